/*
 * Imports goods, partners or employees from a sheet whose first row holds the headings. An
 * ImportFamily describes what a window offers and requires, while a RowRecipe describes how a row
 * becomes an editor input and insert parameters. ImportSheet joins the two: it tests the choices,
 * reads all rows once without writing, then reads them again, checks each as a new record and
 * inserts it in a single transaction. An error leaves as ImportError with the sheet and row, and
 * no row of the sheet is kept. Class, state and sex are chosen once and apply to all rows.
 */
#include "masterdata/ImportLogic.h"

#include "core/rules/Formats.h"
#include "masterdata/EmployeeLogic.h"
#include "masterdata/GoodsLogic.h"
#include "masterdata/PartnerLogic.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace masterdata {

namespace {

// Used twice: as the required message when no class is chosen, and by ImportSheet when the chosen
// text holds no usable class id.
const QString kClassMessage = QStringLiteral("请选择本次导入的分类，如没有选择，请新建好对应的分类再导。");
const QString kHelpSecondLine = QStringLiteral("格式必须按照模版中的格式设置，请选择“打开导入模板”按钮");

// A field filled from a sheet column. Its key is the database column's name and also the key under
// which ImportChoices::columns keeps the chosen sheet column.
ImportField col(const char *key, const char *label, const char *control)
{
    return {QString::fromLatin1(key), QString::fromUtf8(label), QString::fromLatin1(control),
            ImportField::Column, {}};
}

// A field with one value for the whole import, picked in the window instead of read from the
// sheet. items are the words offered; a category has none here, as its choices come from
// classTable.
ImportField fixed(const char *key, const char *label, const char *control, ImportField::Source src,
                  QStringList items = {})
{
    return {QString::fromLatin1(key), QString::fromUtf8(label), QString::fromLatin1(control), src,
            std::move(items)};
}

// A family's own facts; the open dialog's filter and the second help line are every family's.
struct FamilyFacts
{
    ImportKind kind;
    const char *windowClass;
    const char *caption;
    const char *templateFile;
    const char *classTable;
    const char *emptyNameMessage;
    const char *failurePrefix;
    const char *help[3];   // the first, third and fourth line of "导入帮助"
};

ImportFamily family(const FamilyFacts &facts, std::vector<ImportField> fields,
                    std::vector<std::pair<QString, QString>> required)
{
    ImportFamily f;
    f.kind = facts.kind;
    f.windowClass = QString::fromLatin1(facts.windowClass);
    f.caption = QString::fromUtf8(facts.caption);
    f.fileFilter = QStringLiteral("EXCEL文件 (*.xls *.xlsx)");
    f.templateFile = QString::fromUtf8(facts.templateFile);
    f.classTable = QString::fromLatin1(facts.classTable);
    f.emptyNameMessage = QString::fromUtf8(facts.emptyNameMessage);
    f.failurePrefix = QString::fromUtf8(facts.failurePrefix);
    // The shared line goes in second place, so help[1] and help[2] become the third and fourth
    // line.
    f.helpLines = {QString::fromUtf8(facts.help[0]), kHelpSecondLine, QString::fromUtf8(facts.help[1]),
                   QString::fromUtf8(facts.help[2])};
    f.fields = std::move(fields);
    // The order matters twice. The first entry must be the code and the second the name, because
    // ImportSheet takes them by position, and MissingChoice reports the first one missing.
    f.required = std::move(required);
    return f;
}

ImportFamily goodsFamily()
{
    // STATE is a key of the window, not a column; the recipe names the real column, SPSTATE. Each
    // required key must also stand in the field list, where MissingChoice looks it up.
    return family({ImportKind::Goods, "TfrmExcelToSp", "商品资料导入", "Excel/商品资料模板.xls", "ZlSpClass",
                   "EXCEL文件中的商品名称字段为空，不能导入。请填好EXCEL列。", "导入商品资料失败：",
                   {"点打开要导入的EXCEL文件按钮选择要导入的商品文件，",
                    "查看模版，其中商品编码，商品名称，所属类别，使用状态为必填项。",
                    "请检查待导入的商品资料文件是否规范，商品编码具有唯一性，不能重复。"}},
                  {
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
                  },
                  {{QStringLiteral("SPCODE"), QStringLiteral("请选择商品编码对应的EXCEL列。")},
                   {QStringLiteral("SPNAME"), QStringLiteral("请选择商品名称对应的EXCEL列。")},
                   {QStringLiteral("CLASSID"), kClassMessage},
                   {QStringLiteral("STATE"), QStringLiteral("请选择商品的使用状态。")}});
}

ImportFamily partnerFamily()
{
    // The state is required before the class here, so with both missing the user is first asked
    // for the state.
    return family({ImportKind::Partners, "TfrmExcelToCustom", "往来单位EXCEL文件导入", "Excel/往来单位模板.xls",
                   "ZlCustomClass", "EXCEL文件中的客户名称列为空，不能导入。请填好EXCEL的客户名称列。",
                   "导客户资料失败：",
                   {"点打开要导入的EXCEL文件按钮选择要导入的往来单位信息文件，",
                    "查看模版，其中单位编码，单位名称，所属类别，使用状态为必选项。",
                    "请检查待导入的资料文件是否规范，单位编码具有唯一性，不能重复。"}},
                  {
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
                  },
                  {{QStringLiteral("CUSCODE"), QStringLiteral("请选择客户编码对应的EXCEL列。")},
                   {QStringLiteral("CUSNAME"), QStringLiteral("请选择客户名称对应的EXCEL列。")},
                   {QStringLiteral("STATE"), QStringLiteral("请选择使用状态。")},
                   {QStringLiteral("CLASSID"), kClassMessage}});
}

ImportFamily employeeFamily()
{
    // The entry date can be mapped but is not required: without a column each employee gets
    // today's date. SEX and STATE are window keys, stored as EMPSEX and EMPSTATE by the recipe.
    return family({ImportKind::Employees, "TfrmExceltoEmp", "职员信息EXCEL文件导入", "Excel/职员模板.xls",
                   "ZlEmployeeClass", "EXCEL文件中的姓名字段为空，不能导入。请填好EXCEL列。", "导入职员信息失败：",
                   {"点打开要导入的EXCEL文件按钮选择要导入的商品文件，",
                    "查看模版，其中工号，姓名，性别，所属类别，使用状态为必填项。",
                    "请检查待导入的资料文件是否规范，工号具有唯一性，不能重复。"}},
                  {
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
                  },
                  {{QStringLiteral("EMPCODE"), QStringLiteral("请选择工号对应的EXCEL列。")},
                   {QStringLiteral("EMPNAME"), QStringLiteral("请选择姓名对应的EXCEL列。")},
                   {QStringLiteral("SEX"), QStringLiteral("请选择性别对应的EXCEL列。")},
                   {QStringLiteral("STATE"), QStringLiteral("请选择职员的在职状态。")},
                   {QStringLiteral("CLASSID"), kClassMessage}});
}

// ---- Reading rows ---------------------------------------------------------------------------

// One data row as read from the sheet, before the database has seen it.
struct ReadRow
{
    // Stays 0 until ImportSheet sets it from the sheet's row number; readRecord does not know it.
    int sheetRow = 0;
    QString code;
    QString name;
    // The checks of the record editor for a new record, and the insert's parameters.
    std::function<CheckResult(db::Connection &)> check;
    // Holds the whole row, key and stamps included, under the names the prepared insert uses as
    // parameters.
    ColumnValues params;
};

// Reads one sheet row by field key instead of column position, and turns bad cells into errors
// that name sheet and row. It keeps references only, so the family, sheet, choices and row must
// outlive it, and nothing that is kept may point into it.
class RowReader
{
public:
    RowReader(const ImportFamily &f, const sheet::Sheet &s, const ImportChoices &c, const sheet::Row &r)
        : m_family(f), m_sheet(s), m_choices(c), m_row(r)
    {
    }

    const sheet::Cell &cell(const QString &key) const
    {
        // Returned by reference for an unmapped key, so it has to outlive the call. Callers then
        // see a blank cell and need no separate case for a column that was not chosen.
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
        // Tested on the text before parsing, while the digits are still as typed: 1.2345 passes,
        // 1.23456 is refused.
        if (const auto r = db::DecimalsRefusal(label(key), t))
            throw rowError(*r);
        try {
            return ParseEditorNumber(t, label(key));
        } catch (const InputError &e) {
            // An InputError knows neither sheet nor row, so it is rethrown as a row error with the
            // column's label in front.
            throw rowError(label(key) + QStringLiteral("：") + e.message());
        }
    }

    // A date column: a date cell, or text such as "2024-03-05" or "2024/3/5" (a time after it is
    // dropped); blank: today.
    QDate date(const QString &key) const
    {
        const sheet::Cell &c = cell(key);
        // A real date cell is taken as it is. If its date is not valid, control goes on to the
        // text below, which ends in today for a blank and in an error otherwise.
        if (c.type == sheet::CellType::Date) {
            const QDate d = c.dateTime().date();
            if (d.isValid())
                return d;
        }
        const QString t = c.toString().trimmed();
        if (t.isEmpty())
            return QDate::currentDate();
        // Text cells alone are parsed. A plain number such as 45000 is refused, since nothing says
        // that it means a day.
        if (c.type == sheet::CellType::Text) {
            // "2024/3/5 10:30" is cut at the first space to "2024/3/5" and becomes "2024-3-5";
            // "2024.3.5" ends the same way.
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
        // The error is returned, not thrown, so callers write the throw themselves.
        return ImportError(kind, m_sheet.name, m_row.number, reason);
    }

    QString label(const QString &key) const
    {
        // A parameter that is no field of the window, such as one added for the stored row, has no
        // label; its column name is shown instead.
        const ImportField *f = m_family.field(key);
        return f ? f->label : key;
    }

private:
    const ImportFamily &m_family;
    const sheet::Sheet &m_sheet;
    const ImportChoices &m_choices;
    const sheet::Row &m_row;
};

// How a family's data row becomes the editor's input for its check and the row it stores.
template <class Input>
struct RowRecipe
{
    // The table and the text list are held by reference. That works because the functions that
    // supply them return objects that live as long as the program.
    const RecordTable &table;
    QString Input::*code;
    // The record's text columns (the name first), read as trimmed cell texts; their widths are
    // checked after the code's, in this order.
    const std::vector<TextColumn<Input>> &texts;
    // The number columns, read (and refused) in this order; the input holds their exact text.
    std::vector<TextColumn<Input>> numbers;
    const char *stateColumn;   // true when the state chosen is stateOn
    const char *stateOn;
    // The family's own reading besides texts and numbers (employees' sex and entry date).
    std::function<void(Input &, ColumnValues &, const RowReader &, const ImportChoices &)> more;
    // The record editor's check of a new record.
    std::function<CheckResult(db::Connection &, Input &)> check;
};

// Fills two things side by side from the same cells: the editor's input, for the check, and the
// column values, for the insert. A column added to one must be added to the other, or the check
// judges something other than what is stored. It needs no database; reading errors are thrown from
// here.
template <class Input>
ReadRow readRecord(const RowRecipe<Input> &recipe, const RowReader &r, const ImportChoices &c, int classId,
                   const QString &stamp)
{
    Input in;
    in.classText = c.classText;
    in.stateText = c.stateText;
    in.*recipe.code = r.text(QString::fromLatin1(recipe.table.key.column));
    for (const TextColumn<Input> &t : recipe.texts)
        in.*t.member = r.text(QString::fromLatin1(t.column));
    ColumnValues own;
    AddTexts(own, in, recipe.texts);
    for (const TextColumn<Input> &n : recipe.numbers) {
        const db::Decimal4 v = r.number(QString::fromLatin1(n.column));
        // The input gets the parsed number's text, so a blank cell reaches the editor's check as
        // zero and not as an empty field.
        in.*n.member = v.toString();
        own.emplace_back(QString::fromLatin1(n.column), v);
    }
    // Goods and partners leave this function empty; calling an empty std::function would throw.
    if (recipe.more)
        recipe.more(in, own, r, c);
    own.emplace_back(QStringLiteral("CLASSID"), classId);
    // The recipe's word is compared with the trimmed choice: "启用" against "启用" stores true, "停用"
    // stores false.
    own.emplace_back(QString::fromLatin1(recipe.stateColumn), c.stateText.trimmed() == QString::fromUtf8(recipe.stateOn));
    ReadRow out;
    out.code = in.*recipe.code;
    // Relies on the name being the first entry of the text list.
    out.name = in.*recipe.texts.front().member;
    out.params = NewRowValues(recipe.table, out.code, std::move(own), stamp);
    // The check runs later, so it keeps its own copy of the input. The lambda is mutable because
    // CheckGoodsInput fills blank fields in place; that changes the copy, not the parameters built
    // above.
    out.check = [in, check = recipe.check](db::Connection &conn) mutable { return check(conn, in); };
    return out;
}

const RowRecipe<GoodsInput> &goodsRecipe()
{
    // The columns' order is also the order in which bad numbers are reported. The check passes
    // true for add mode, which turns on the duplicate tests against rows already stored.
    static const RowRecipe<GoodsInput> recipe{
        GoodsRecordTable(),
        &GoodsInput::SPCODE,
        GoodsTextColumns(),
        {{"SPINPRICE", &GoodsInput::SPINPRICE},
         {"SPOUTPRICE", &GoodsInput::SPOUTPRICE},
         {"SPLOW", &GoodsInput::SPLOW},
         {"SPHI", &GoodsInput::SPHI}},
        "SPSTATE",
        "启用",
        {},
        [](db::Connection &conn, GoodsInput &in) { return CheckGoodsInput(conn, in, true); }};
    return recipe;
}

const RowRecipe<PartnerInput> &partnerRecipe()
{
    // Partners have no number columns and no reading of their own, so the shared steps cover them.
    static const RowRecipe<PartnerInput> recipe{
        PartnerRecordTable(), &PartnerInput::CUSCODE, PartnerTextColumns(), {}, "CUSSTATE", "启用", {},
        [](db::Connection &conn, PartnerInput &in) { return CheckPartnerInput(conn, in, true); }};
    return recipe;
}

const RowRecipe<EmployeeInput> &employeeRecipe()
{
    static const RowRecipe<EmployeeInput> recipe{
        EmployeeRecordTable(), &EmployeeInput::EMPCODE, EmployeeTextColumns(), {}, "EMPSTATE", "在职",
        [](EmployeeInput &in, ColumnValues &own, const RowReader &r, const ImportChoices &c) {
            // The sex is the one picked in the window, while the entry date comes from the row.
            // Both go into the input and into the stored values.
            in.EMPSEX = c.sexText;
            in.EMPINDATE = r.date(QStringLiteral("EMPINDATE"));
            own.emplace_back(QStringLiteral("EMPSEX"), in.EMPSEX.trimmed());
            own.emplace_back(QStringLiteral("EMPINDATE"), in.EMPINDATE);
        },
        [](db::Connection &conn, EmployeeInput &in) { return CheckEmployeeInput(conn, in, true); }};
    return recipe;
}

ReadRow readFamilyRow(ImportKind kind, const RowReader &r, const ImportChoices &c, int classId, const QString &stamp)
{
    // Each family has its own input type, so the kind is turned into a recipe here, and from then
    // on callers handle the same ReadRow. Employees leave the switch and use the last return,
    // which gives every path a result.
    switch (kind) {
    case ImportKind::Goods: return readRecord(goodsRecipe(), r, c, classId, stamp);
    case ImportKind::Partners: return readRecord(partnerRecipe(), r, c, classId, stamp);
    case ImportKind::Employees: break;
    }
    return readRecord(employeeRecipe(), r, c, classId, stamp);
}

// The table a family's rows go into.
const RecordTable &tableOf(ImportKind kind)
{
    // Must name the same table as the family's recipe, since the widths and the insert statement
    // are taken from here and the parameters from the recipe.
    switch (kind) {
    case ImportKind::Goods: return GoodsRecordTable();
    case ImportKind::Partners: return PartnerRecordTable();
    case ImportKind::Employees: break;
    }
    return EmployeeRecordTable();
}

} // namespace

const ImportField *ImportFamily::field(const QString &key) const
{
    // The pointer leads into this family's own list and is valid as long as the family is. The
    // families of ImportFamilyOf are static, so theirs stays valid.
    for (const ImportField &f : fields)
        if (f.key == key)
            return &f;
    return nullptr;
}

const ImportFamily &ImportFamilyOf(ImportKind kind)
{
    // Built on the first call and kept, so callers may hold the reference.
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
    // Returns the key of the first requirement not met, or an empty string when all are. message
    // is written only in the first case and may be null.
    for (const auto &req : family.required) {
        const ImportField *f = family.field(req.first);
        bool present = false;
        switch (f->source) {
        // For a sheet column it is enough that one was chosen. Whether the cells hold anything is
        // decided row by row in ImportSheet.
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
    // Row 0 means the error concerns the whole sheet and the text is the reason alone. With row 5
    // of "Sheet1" the text starts with 工作表“Sheet1”第 5 行.
    m_text = sheetRow > 0
        ? QStringLiteral("工作表“%1”第 %2 行：%3").arg(sheetName).arg(sheetRow).arg(reason)
        : reason;
}

namespace {

// The characters each text column of the table holds, from the database's own description.
std::map<QString, int> textWidths(db::Connection &conn, ImportKind kind)
{
    // Read from Firebird's system tables, whose names come padded and are therefore trimmed.
    // Numbers and dates have no character length and are left out, so a column missing from the
    // map has no limit to test.
    db::Query q(conn,
                QStringLiteral("SELECT TRIM(RF.RDB$FIELD_NAME), F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS RF "
                               "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                               "WHERE RF.RDB$RELATION_NAME = :t AND F.RDB$CHARACTER_LENGTH IS NOT NULL"));
    q.setParam("t", QString::fromLatin1(tableOf(kind).key.table));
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
    // Choices are tested before any row is read. These errors carry row 0, as no single row is to
    // blame.
    if (!MissingChoice(family, choices, &missing).isEmpty())
        throw ImportError(ImportError::Rejected, sheet.name, 0, missing);
    int classId = 0;
    try {
        // MissingChoice only knows that a class text is there; this finds out whether it starts
        // with an id.
        classId = ClassIdOf(choices.classText, kClassMessage, QString());
    } catch (const InputError &e) {
        throw ImportError(ImportError::Rejected, sheet.name, 0, e.message());
    }
    // Taken by position, which is why each family lists its code first and its name second.
    const QString codeKey = family.required[0].first;
    const QString nameKey = family.required[1].first;
    // One stamp for the whole import, so its rows share the same entry time however long it runs.
    const QString stamp = NowText();
    const std::map<QString, int> widths = textWidths(conn, kind);

    // A data row as it will be stored, with the checks that need no database: empty codes and
    // names, numbers, dates, texts longer than their columns.
    const auto readRow = [&](const sheet::Row &source) {
        const RowReader r(family, sheet, choices, source);
        // Code and name are tested before the rest of the row, so an unfinished row is reported as
        // such and not for a bad number in it. The two error kinds let a caller tell these cases
        // from other refusals.
        if (r.text(codeKey).isEmpty())
            throw r.rowError(kImportEmptyCode, ImportError::EmptyCode);
        if (r.text(nameKey).isEmpty())
            throw r.rowError(family.emptyNameMessage, ImportError::EmptyName);
        ReadRow row = readFamilyRow(kind, r, choices, classId, stamp);
        row.sheetRow = source.number;
        // The finished parameters are measured, after trimming and with the columns added for a
        // new row, so the test sees the text the database would get.
        for (const auto &p : row.params) {
            const auto w = widths.find(p.first);
            if (w == widths.end() || p.second.type() != db::FieldType::Text)
                continue;
            // size() counts UTF-16 units, so a character outside the basic plane counts as two.
            // With a width of 20, a text of 20 passes and one of 21 is refused.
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
    // Starts at 1 because row 0 holds the headings. The row read is dropped; this pass is there
    // for its errors, so a bad last row is found before the first insert.
    for (int i = 1; i <= total; ++i) {
        readRow(sheet.rows[size_t(i)]);
        // 1200 rows report at 500, 1000 and 1200.
        if (checking && (i % 500 == 0 || i == total))
            checking(i, total);
    }
    // Must come before the statement is prepared, because that reads rows[1].
    if (total == 0)
        return 0;

    // One transaction: each row is checked as the editor checks a new record, against the table
    // as it stands with the rows before it already inserted, so a code repeated inside the sheet
    // is refused like one that was stored before.
    db::Transaction tr(conn);
    // Prepared once from the first data row and used for all. This relies on each row giving the
    // same columns: a blank cell must still yield its parameter, as the readers above do.
    db::Query insert(conn, InsertStatement(tableOf(kind), readRow(sheet.rows[1]).params));
    int done = 0;
    for (int i = 1; i <= total; ++i) {
        const ReadRow row = readRow(sheet.rows[size_t(i)]);
        const auto fail = [&](const QString &why) {
            // Adds the code to the row error, so the user can find the record by its own number
            // too.
            return ImportError(ImportError::Rejected, sheet.name, row.sheetRow,
                               QStringLiteral("编码“%1”，").arg(row.code) + why);
        };
        const CheckResult cr = row.check(conn);
        // Only a failed result stops the import. A question that comes with a passing result, such
        // as the one for stopped goods, is not asked.
        if (!cr.ok())
            throw fail(cr.message);
        // All parameters are set again for each row, so no value is left over from the row before.
        for (const auto &p : row.params)
            insert.setParam(p.first, p.second);
        try {
            // The insert can still fail after a passing check, for example on a database rule the
            // check does not know. The error is given the row's number and code, and throwing
            // skips the commit.
            insert.exec();
        } catch (const std::exception &e) {
            throw fail(ErrorText(e));
        }
        ++done;
        // With 120 rows this reports 50, 100 and 120. The last report comes before the commit, so
        // it does not yet mean that the rows are stored.
        if (progress && (done % 50 == 0 || done == total))
            progress(done, total);
    }
    tr.commit();
    return done;
}

} // namespace masterdata
