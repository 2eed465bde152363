#include "masterdata/ImportLogic.h"

#include "core/rules/Formats.h"
#include "core/Globals.h"
#include "core/IMCode.h"
#include "masterdata/EmployeeLogic.h"
#include "masterdata/GoodsLogic.h"
#include "masterdata/PartnerLogic.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace masterdata {

namespace {

const QString kClassMessage = QStringLiteral("请选择本次导入的分类，如没有选择，请新建好对应的分类再导。");
const QString kHelpSecondLine = QStringLiteral("格式必须按照模版中的格式设置，请选择“打开导入模板”按钮");

ImportField col(const char *key, const char *label, const char *control)
{
    return {QString::fromLatin1(key), QString::fromUtf8(label), QString::fromLatin1(control),
            ImportField::Column, {}};
}

ImportField fixed(const char *key, const char *label, const char *control, ImportField::Source src,
                  QStringList items = {})
{
    return {QString::fromLatin1(key), QString::fromUtf8(label), QString::fromLatin1(control), src,
            std::move(items)};
}

ImportFamily goodsFamily()
{
    ImportFamily f;
    f.kind = ImportKind::Goods;
    f.windowClass = QStringLiteral("TfrmExcelToSp");
    f.caption = QStringLiteral("商品资料导入");
    f.fileFilter = QStringLiteral("EXCEL文件 (*.xls *.xlsx)");
    f.templateFile = QStringLiteral("Excel/商品资料模板.xls");
    f.classTable = QStringLiteral("ZlSpClass");
    f.emptyNameMessage = QStringLiteral("EXCEL文件中的商品名称字段为空，不能导入。请填好EXCEL列。");
    f.failurePrefix = QStringLiteral("导入商品资料失败：");
    f.helpLines = {QStringLiteral("点打开要导入的EXCEL文件按钮选择要导入的商品文件，"), kHelpSecondLine,
                   QStringLiteral("查看模版，其中商品编码，商品名称，所属类别，使用状态为必填项。"),
                   QStringLiteral("请检查待导入的商品资料文件是否规范，商品编码具有唯一性，不能重复。")};
    f.fields = {
        col("SPCODE", "商品编码", "cbbSpCode"),
        col("SPNAME", "商品名称", "cbbSpName"),
        col("SPPINPAI", "品牌", "cbbSpPinPai"),
        col("SPCOLOR", "颜色", "cbbSpColor"),
        col("SPKG", "规格型号", "cbbSpKg"),
        col("SPSN", "商品条码", "cbbSpSn"),
        fixed("CLASSID", "所属类别", "cbbSpClass", ImportField::Category),
        col("SPDW", "计量单位", "cbbSpDw"),
        col("SPINPRICE", "成本单价", "cbbSpInPrice"),
        col("SPOUTPRICE", "送货单价", "cbbSpOutPrice"),
        col("SPNOTE", "备注", "cbbSpNote"),
        fixed("STATE", "使用状态", "cbbSpState", ImportField::State,
              {QStringLiteral("启用"), QStringLiteral("停用")}),
        col("SPLOW", "库存下限", "cbbSpLow"),
        col("SPHI", "库存上限", "cbbSpHi"),
    };
    f.required = {{QStringLiteral("SPCODE"), QStringLiteral("请选择商品编码对应的EXCEL列。")},
                  {QStringLiteral("SPNAME"), QStringLiteral("请选择商品名称对应的EXCEL列。")},
                  {QStringLiteral("CLASSID"), kClassMessage},
                  {QStringLiteral("STATE"), QStringLiteral("请选择商品的使用状态。")}};
    return f;
}

ImportFamily partnerFamily()
{
    ImportFamily f;
    f.kind = ImportKind::Partners;
    f.windowClass = QStringLiteral("TfrmExcelToCustom");
    f.caption = QStringLiteral("往来单位EXCEL文件导入");
    f.fileFilter = QStringLiteral("EXCEL文件 (*.xls *.xlsx)");
    f.templateFile = QStringLiteral("Excel/往来单位模板.xls");
    f.classTable = QStringLiteral("ZlCustomClass");
    f.emptyNameMessage =
        QStringLiteral("EXCEL文件中的客户名称列为空，不能导入。请填好EXCEL的客户名称列。");
    f.failurePrefix = QStringLiteral("导客户资料失败：");
    f.helpLines = {QStringLiteral("点打开要导入的EXCEL文件按钮选择要导入的往来单位信息文件，"), kHelpSecondLine,
                   QStringLiteral("查看模版，其中单位编码，单位名称，所属类别，使用状态为必选项。"),
                   QStringLiteral("请检查待导入的资料文件是否规范，单位编码具有唯一性，不能重复。")};
    f.fields = {
        col("CUSCODE", "客户编码", "cbbCode"),
        col("CUSNAME", "客户名称", "cbbName"),
        col("CUSMAN", "联系人", "cbbMan"),
        col("CUSADDR", "联系地址", "cbbAddr"),
        col("CUSPHONE", "联系电话", "cbbPhone"),
        col("CUSEMAIL", "电子邮箱", "cbbEmail"),
        col("CUSURL", "网址", "cbbUrl"),
        col("CUSFAX", "传真", "cbbFax"),
        col("CUSBANK", "开户行", "cbbBank"),
        col("CUSACCNO", "帐号", "cbbAccNo"),
        col("CUSTAXNO", "税号", "cbbTaxNo"),
        col("CUSNOTE", "备注", "cbbNote"),
        fixed("STATE", "使用状态", "cbbState", ImportField::State,
              {QStringLiteral("启用"), QStringLiteral("停用")}),
        fixed("CLASSID", "所属分类", "cbbClass", ImportField::Category),
    };
    f.required = {{QStringLiteral("CUSCODE"), QStringLiteral("请选择客户编码对应的EXCEL列。")},
                  {QStringLiteral("CUSNAME"), QStringLiteral("请选择客户名称对应的EXCEL列。")},
                  {QStringLiteral("STATE"), QStringLiteral("请选择使用状态。")},
                  {QStringLiteral("CLASSID"), kClassMessage}};
    return f;
}

ImportFamily employeeFamily()
{
    ImportFamily f;
    f.kind = ImportKind::Employees;
    f.windowClass = QStringLiteral("TfrmExceltoEmp");
    f.caption = QStringLiteral("职员信息EXCEL文件导入");
    f.fileFilter = QStringLiteral("EXCEL文件 (*.xls *.xlsx)");
    f.templateFile = QStringLiteral("Excel/职员模板.xls");
    f.classTable = QStringLiteral("ZlEmployeeClass");
    f.emptyNameMessage = QStringLiteral("EXCEL文件中的姓名字段为空，不能导入。请填好EXCEL列。");
    f.failurePrefix = QStringLiteral("导入职员信息失败：");
    f.helpLines = {QStringLiteral("点打开要导入的EXCEL文件按钮选择要导入的商品文件，"), kHelpSecondLine,
                   QStringLiteral("查看模版，其中工号，姓名，性别，所属类别，使用状态为必填项。"),
                   QStringLiteral("请检查待导入的资料文件是否规范，工号具有唯一性，不能重复。")};
    f.fields = {
        col("EMPCODE", "工号", "cbbCode"),
        col("EMPNAME", "姓名", "cbbName"),
        fixed("SEX", "姓别", "cbbSex", ImportField::Sex,
              {QStringLiteral("男性"), QStringLiteral("女性"), QStringLiteral("未知")}),
        col("EMPPHONE", "联系电话", "cbbPhone"),
        col("EMPADDR", "联系地址", "cbbAddr"),
        col("EMPINDATE", "入职日期", "cbbInDate"),
        col("EMPNOTE", "备注", "cbbNote"),
        fixed("STATE", "在职状态", "cbbState", ImportField::State,
              {QStringLiteral("在职"), QStringLiteral("离职")}),
        fixed("CLASSID", "所属分类", "cbbClass", ImportField::Category),
    };
    f.required = {{QStringLiteral("EMPCODE"), QStringLiteral("请选择工号对应的EXCEL列。")},
                  {QStringLiteral("EMPNAME"), QStringLiteral("请选择姓名对应的EXCEL列。")},
                  {QStringLiteral("SEX"), QStringLiteral("请选择性别对应的EXCEL列。")},
                  {QStringLiteral("STATE"), QStringLiteral("请选择职员的在职状态。")},
                  {QStringLiteral("CLASSID"), kClassMessage}};
    return f;
}

// ---- Reading rows ---------------------------------------------------------------------------

using Params = std::vector<std::pair<QString, db::Value>>;

// One data row as read from the sheet, before the database has seen it.
struct ReadRow
{
    int sheetRow = 0;
    QString code;
    QString name;
    // The checks of the record editor for a new record, and the insert's parameters.
    std::function<CheckResult(db::Connection &)> check;
    Params params;
};

class RowReader
{
public:
    RowReader(const ImportFamily &f, const sheet::Sheet &s, const ImportChoices &c, const sheet::Row &r)
        : m_family(f), m_sheet(s), m_choices(c), m_row(r)
    {
    }

    const sheet::Cell &cell(const QString &key) const
    {
        static const sheet::Cell empty;
        const auto it = m_choices.columns.find(key);
        return it == m_choices.columns.end() ? empty : m_row.cell(it->second);
    }
    // A mapped text column: the trimmed cell text; unmapped or empty: "".
    QString text(const QString &key) const { return cell(key).toString().trimmed(); }

    // A number column as the editors take numbers: blank 0, else a non-negative number, exact.
    // The columns keep four decimals: a number with more is refused, never rounded.
    db::Decimal4 number(const QString &key) const
    {
        const QString t = text(key);
        if (const auto r = db::DecimalsRefusal(label(key), t))
            throw rowError(*r);
        try {
            return ParseEditorNumber(t, label(key));
        } catch (const InputError &e) {
            throw rowError(label(key) + QStringLiteral("：") + e.message());
        }
    }

    // A date column: a date cell, or text such as "2024-03-05" or "2024/3/5" (a time after it is
    // dropped); blank: today.
    QDate date(const QString &key) const
    {
        const sheet::Cell &c = cell(key);
        if (c.type == sheet::CellType::Date) {
            const QDate d = c.dateTime().date();
            if (d.isValid())
                return d;
        }
        const QString t = c.toString().trimmed();
        if (t.isEmpty())
            return QDate::currentDate();
        if (c.type == sheet::CellType::Text) {
            QString day = t.section(QLatin1Char(' '), 0, 0);
            day.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char('.'), QLatin1Char('-'));
            const QDate d = fmt::ParseDate(day);
            if (d.isValid())
                return d;
        }
        throw rowError(QStringLiteral("%1“%2”不是有效的日期。").arg(label(key), t));
    }

    ImportError rowError(const QString &reason, ImportError::Kind kind = ImportError::Rejected) const
    {
        return ImportError(kind, m_sheet.name, m_row.number, reason);
    }

    QString label(const QString &key) const
    {
        const ImportField *f = m_family.field(key);
        return f ? f->label : key;
    }

private:
    const ImportFamily &m_family;
    const sheet::Sheet &m_sheet;
    const ImportChoices &m_choices;
    const sheet::Row &m_row;
};

ReadRow readGoods(const RowReader &r, const ImportChoices &c, int classId, const QString &stamp)
{
    ReadRow out;
    GoodsInput in;
    in.SPCODE = r.text(QStringLiteral("SPCODE"));
    in.SPNAME = r.text(QStringLiteral("SPNAME"));
    in.classText = c.classText;
    in.stateText = c.stateText;
    in.SPPINPAI = r.text(QStringLiteral("SPPINPAI"));
    in.SPCOLOR = r.text(QStringLiteral("SPCOLOR"));
    in.SPKG = r.text(QStringLiteral("SPKG"));
    in.SPSN = r.text(QStringLiteral("SPSN"));
    in.SPDW = r.text(QStringLiteral("SPDW"));
    in.SPNOTE = r.text(QStringLiteral("SPNOTE"));
    const db::Decimal4 inPrice = r.number(QStringLiteral("SPINPRICE"));
    const db::Decimal4 outPrice = r.number(QStringLiteral("SPOUTPRICE"));
    const db::Decimal4 low = r.number(QStringLiteral("SPLOW"));
    const db::Decimal4 hi = r.number(QStringLiteral("SPHI"));
    in.SPINPRICE = inPrice.toString();
    in.SPOUTPRICE = outPrice.toString();
    in.SPLOW = low.toString();
    in.SPHI = hi.toString();
    out.code = in.SPCODE;
    out.name = in.SPNAME;
    out.params = {
        {QStringLiteral("SPCODE"), in.SPCODE},
        {QStringLiteral("SPNAME"), in.SPNAME},
        {QStringLiteral("SPPINPAI"), in.SPPINPAI},
        {QStringLiteral("SPCOLOR"), in.SPCOLOR},
        {QStringLiteral("SPKG"), in.SPKG},
        {QStringLiteral("SPSN"), in.SPSN},
        {QStringLiteral("CLASSID"), classId},
        {QStringLiteral("SPDW"), in.SPDW},
        {QStringLiteral("SPINPRICE"), inPrice},
        {QStringLiteral("SPOUTPRICE"), outPrice},
        {QStringLiteral("SPNOTE"), in.SPNOTE},
        {QStringLiteral("INPUTDATE"), stamp},
        {QStringLiteral("LASTDATE"), stamp},
        {QStringLiteral("OPERMAN"), strUserName.trimmed()},
        {QStringLiteral("SPSTATE"), c.stateText.trimmed() == QStringLiteral("启用")},
        {QStringLiteral("SPLOW"), low},
        {QStringLiteral("SPHI"), hi},
        {QStringLiteral("IMCODE"), GetIMCode(in.SPNAME).trimmed()},
    };
    out.check = [in](db::Connection &conn) mutable { return CheckGoodsInput(conn, in, true); };
    return out;
}

ReadRow readPartner(const RowReader &r, const ImportChoices &c, int classId, const QString &stamp)
{
    ReadRow out;
    PartnerInput in;
    in.CUSCODE = r.text(QStringLiteral("CUSCODE"));
    in.CUSNAME = r.text(QStringLiteral("CUSNAME"));
    in.stateText = c.stateText;
    in.classText = c.classText;
    in.CUSMAN = r.text(QStringLiteral("CUSMAN"));
    in.CUSPHONE = r.text(QStringLiteral("CUSPHONE"));
    in.CUSADDR = r.text(QStringLiteral("CUSADDR"));
    in.CUSFAX = r.text(QStringLiteral("CUSFAX"));
    in.CUSEMAIL = r.text(QStringLiteral("CUSEMAIL"));
    in.CUSURL = r.text(QStringLiteral("CUSURL"));
    in.CUSBANK = r.text(QStringLiteral("CUSBANK"));
    in.CUSACCNO = r.text(QStringLiteral("CUSACCNO"));
    in.CUSTAXNO = r.text(QStringLiteral("CUSTAXNO"));
    in.CUSNOTE = r.text(QStringLiteral("CUSNOTE"));
    out.code = in.CUSCODE;
    out.name = in.CUSNAME;
    out.params = {
        {QStringLiteral("CUSCODE"), in.CUSCODE},
        {QStringLiteral("CUSNAME"), in.CUSNAME},
        {QStringLiteral("CUSADDR"), in.CUSADDR},
        {QStringLiteral("CUSPHONE"), in.CUSPHONE},
        {QStringLiteral("CUSEMAIL"), in.CUSEMAIL},
        {QStringLiteral("CUSURL"), in.CUSURL},
        {QStringLiteral("CUSFAX"), in.CUSFAX},
        {QStringLiteral("CUSNOTE"), in.CUSNOTE},
        {QStringLiteral("CUSBANK"), in.CUSBANK},
        {QStringLiteral("CUSACCNO"), in.CUSACCNO},
        {QStringLiteral("CUSTAXNO"), in.CUSTAXNO},
        {QStringLiteral("CUSSTATE"), c.stateText.trimmed() == QStringLiteral("启用")},
        {QStringLiteral("INPUTDATE"), stamp},
        {QStringLiteral("LASTDATE"), stamp},
        {QStringLiteral("OPERMAN"), strUserName.trimmed()},
        {QStringLiteral("CLASSID"), classId},
        {QStringLiteral("CUSMAN"), in.CUSMAN},
        {QStringLiteral("IMCODE"), GetIMCode(in.CUSNAME).trimmed()},
    };
    out.check = [in](db::Connection &conn) { return CheckPartnerInput(conn, in, true); };
    return out;
}

ReadRow readEmployee(const RowReader &r, const ImportChoices &c, int classId, const QString &stamp)
{
    ReadRow out;
    EmployeeInput in;
    in.EMPCODE = r.text(QStringLiteral("EMPCODE"));
    in.EMPNAME = r.text(QStringLiteral("EMPNAME"));
    in.EMPSEX = c.sexText;
    in.stateText = c.stateText;
    in.classText = c.classText;
    in.EMPPHONE = r.text(QStringLiteral("EMPPHONE"));
    in.EMPADDR = r.text(QStringLiteral("EMPADDR"));
    in.EMPNOTE = r.text(QStringLiteral("EMPNOTE"));
    in.EMPINDATE = r.date(QStringLiteral("EMPINDATE"));
    out.code = in.EMPCODE;
    out.name = in.EMPNAME;
    out.params = {
        {QStringLiteral("EMPCODE"), in.EMPCODE},
        {QStringLiteral("EMPNAME"), in.EMPNAME},
        {QStringLiteral("EMPSEX"), in.EMPSEX.trimmed()},
        {QStringLiteral("EMPPHONE"), in.EMPPHONE},
        {QStringLiteral("EMPADDR"), in.EMPADDR},
        {QStringLiteral("EMPINDATE"), in.EMPINDATE},
        {QStringLiteral("EMPNOTE"), in.EMPNOTE},
        {QStringLiteral("EMPSTATE"), c.stateText.trimmed() == QStringLiteral("在职")},
        {QStringLiteral("OPERMAN"), strUserName.trimmed()},
        {QStringLiteral("INPUTDATE"), stamp},
        {QStringLiteral("LASTDATE"), stamp},
        {QStringLiteral("CLASSID"), classId},
        {QStringLiteral("IMCODE"), GetIMCode(in.EMPNAME).trimmed()},
    };
    out.check = [in](db::Connection &conn) { return CheckEmployeeInput(conn, in, true); };
    return out;
}

// The insert of a family: its table and the parameter names of ReadRow::params, in order.
QString insertSql(ImportKind kind, const Params &sample)
{
    const char *table = kind == ImportKind::Goods      ? "ZLSPINFO"
                        : kind == ImportKind::Partners ? "ZLCUSTOM"
                                                       : "ZLEMPLOYEE";   // as tableOf() below
    QStringList cols, marks;
    for (const auto &p : sample) {
        cols << p.first;
        marks << QLatin1Char(':') + p.first;
    }
    QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(QLatin1String(table), cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    if (kind == ImportKind::Partners)   // both advance balances start at 0
        sql = QStringLiteral("INSERT INTO ZLCUSTOM (%1, YSMONEY, YFMONEY) VALUES (%2, 0, 0)")
                  .arg(cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    return sql;
}

} // namespace

const ImportField *ImportFamily::field(const QString &key) const
{
    for (const ImportField &f : fields)
        if (f.key == key)
            return &f;
    return nullptr;
}

const ImportFamily &ImportFamilyOf(ImportKind kind)
{
    static const ImportFamily goods = goodsFamily();
    static const ImportFamily partners = partnerFamily();
    static const ImportFamily employees = employeeFamily();
    switch (kind) {
    case ImportKind::Goods: return goods;
    case ImportKind::Partners: return partners;
    case ImportKind::Employees: return employees;
    }
    return goods;
}

QString MissingChoice(const ImportFamily &family, const ImportChoices &choices, QString *message)
{
    for (const auto &req : family.required) {
        const ImportField *f = family.field(req.first);
        bool present = false;
        switch (f->source) {
        case ImportField::Column: present = choices.columns.count(f->key) > 0; break;
        case ImportField::Category: present = !choices.classText.trimmed().isEmpty(); break;
        case ImportField::State: present = !choices.stateText.trimmed().isEmpty(); break;
        case ImportField::Sex: present = !choices.sexText.trimmed().isEmpty(); break;
        }
        if (!present) {
            if (message)
                *message = req.second;
            return f->key;
        }
    }
    return {};
}

QStringList SheetColumnNames(const sheet::Sheet &sheet)
{
    QStringList names;
    const int n = sheet.columnCount();
    for (int c = 0; c < n; ++c) {
        const QString name = sheet.rows.empty() ? QString() : sheet.rows.front().cell(c).toString().trimmed();
        names << (name.isEmpty() ? QStringLiteral("F%1").arg(c + 1) : name);
    }
    return names;
}

ImportError::ImportError(Kind kind, const QString &sheetName, int sheetRow, const QString &reason)
    : std::runtime_error(reason.toStdString()), m_kind(kind), m_row(sheetRow), m_reason(reason)
{
    m_text = sheetRow > 0
        ? QStringLiteral("工作表“%1”第 %2 行：%3").arg(sheetName).arg(sheetRow).arg(reason)
        : reason;
}

namespace {

const char *tableOf(ImportKind kind)
{
    return kind == ImportKind::Goods ? "ZLSPINFO" : kind == ImportKind::Partners ? "ZLCUSTOM" : "ZLEMPLOYEE";
}

// The characters each text column of the table holds, from the database's own description.
std::map<QString, int> textWidths(db::Connection &conn, ImportKind kind)
{
    db::Query q(conn,
                QStringLiteral("SELECT TRIM(RF.RDB$FIELD_NAME), F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS RF "
                               "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                               "WHERE RF.RDB$RELATION_NAME = :t AND F.RDB$CHARACTER_LENGTH IS NOT NULL"));
    q.setParam("t", QString::fromLatin1(tableOf(kind)));
    q.open();
    q.fetchAll();
    std::map<QString, int> widths;
    for (int r = 0; r < q.recordCount(); ++r)
        widths[q.value(r, 0).asString().trimmed()] = int(q.value(r, 1).asInt());
    return widths;
}

} // namespace

int ImportSheet(db::Connection &conn, ImportKind kind, const sheet::Sheet &sheet, const ImportChoices &choices,
                const std::function<void(int, int)> &progress, const std::function<void(int, int)> &checking)
{
    const ImportFamily &family = ImportFamilyOf(kind);
    QString missing;
    if (!MissingChoice(family, choices, &missing).isEmpty())
        throw ImportError(ImportError::Rejected, sheet.name, 0, missing);
    int classId = 0;
    try {
        classId = ClassIdOf(choices.classText, kClassMessage, QString());
    } catch (const InputError &e) {
        throw ImportError(ImportError::Rejected, sheet.name, 0, e.message());
    }
    const QString codeKey = family.required[0].first;
    const QString nameKey = family.required[1].first;
    const QString stamp = NowText();
    const std::map<QString, int> widths = textWidths(conn, kind);

    // A data row as it will be stored, with the checks that need no database: empty codes and
    // names, numbers, dates, texts longer than their columns.
    const auto readRow = [&](const sheet::Row &source) {
        const RowReader r(family, sheet, choices, source);
        if (r.text(codeKey).isEmpty())
            throw r.rowError(kImportEmptyCode, ImportError::EmptyCode);
        if (r.text(nameKey).isEmpty())
            throw r.rowError(family.emptyNameMessage, ImportError::EmptyName);
        ReadRow row = kind == ImportKind::Goods      ? readGoods(r, choices, classId, stamp)
                      : kind == ImportKind::Partners ? readPartner(r, choices, classId, stamp)
                                                     : readEmployee(r, choices, classId, stamp);
        row.sheetRow = source.number;
        for (const auto &p : row.params) {
            const auto w = widths.find(p.first);
            if (w == widths.end() || p.second.type() != db::FieldType::Text)
                continue;
            const qsizetype chars = p.second.asString().size();
            if (chars > w->second)
                throw r.rowError(QStringLiteral("%1的内容有%2个字符，超过了可以保存的%3个字符。")
                                     .arg(r.label(p.first))
                                     .arg(chars)
                                     .arg(w->second));
        }
        return row;
    };

    // Every row is read and checked before the database is written; none is kept, so the memory
    // of an import is the sheet's and no more, whatever its length.
    const int total = sheet.rows.size() > 1 ? int(sheet.rows.size()) - 1 : 0;
    for (int i = 1; i <= total; ++i) {
        readRow(sheet.rows[size_t(i)]);
        if (checking && (i % 500 == 0 || i == total))
            checking(i, total);
    }
    if (total == 0)
        return 0;

    // One transaction: each row is checked as the editor checks a new record, against the table
    // as it stands with the rows before it already inserted, so a code repeated inside the sheet
    // is refused like one that was stored before.
    db::Transaction tr(conn);
    db::Query insert(conn, insertSql(kind, readRow(sheet.rows[1]).params));
    int done = 0;
    for (int i = 1; i <= total; ++i) {
        const ReadRow row = readRow(sheet.rows[size_t(i)]);
        const auto fail = [&](const QString &why) {
            return ImportError(ImportError::Rejected, sheet.name, row.sheetRow,
                               QStringLiteral("编码“%1”，").arg(row.code) + why);
        };
        const CheckResult cr = row.check(conn);
        if (!cr.ok())
            throw fail(cr.message);
        for (const auto &p : row.params)
            insert.setParam(p.first, p.second);
        try {
            insert.exec();
        } catch (const std::exception &e) {
            throw fail(ErrorText(e));
        }
        ++done;
        if (progress && (done % 50 == 0 || done == total))
            progress(done, total);
    }
    tr.commit();
    return done;
}

} // namespace masterdata
