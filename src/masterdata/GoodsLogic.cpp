#include "masterdata/GoodsLogic.h"

#include "core/Globals.h"
#include "core/IMCode.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QCoreApplication>

namespace masterdata {

namespace {

const KeyColumn kGoods{"ZLSPINFO", "SPCODE"};

// The values a save stores, converted from the editor's texts.
struct GoodsValues
{
    std::vector<std::pair<QString, db::Value>> params;
    QString stamp;   // LASTDATE, and INPUTDATE of a new record
};

GoodsValues goodsValues(const GoodsInput &in)
{
    const db::Decimal4 inPrice = ParseEditorNumber(in.SPINPRICE, QStringLiteral("预设入库价"));
    const db::Decimal4 outPrice = ParseEditorNumber(in.SPOUTPRICE, QStringLiteral("预设出库价"));
    const db::Decimal4 outPrice2 = ParseEditorNumber(in.SPFIELD1, QStringLiteral("预设出库价2"));
    const db::Decimal4 outPrice3 = ParseEditorNumber(in.SPFIELD2, QStringLiteral("预设出库价3"));
    const db::Decimal4 low = ParseEditorNumber(in.SPLOW, QStringLiteral("库存下限"));
    const db::Decimal4 hi = ParseEditorNumber(in.SPHI, QStringLiteral("库存上限"));
    const int classId = ClassIdOf(in.classText, kGoodsClassEmpty, QStringLiteral("cbbCls"));
    const QString name = in.SPNAME.trimmed();
    GoodsValues v;
    v.stamp = NowText();
    v.params = {
        {QStringLiteral("SPNAME"), name},
        {QStringLiteral("SPSN"), in.SPSN.trimmed()},
        {QStringLiteral("SPKG"), in.SPKG.trimmed()},
        {QStringLiteral("SPPINPAI"), in.SPPINPAI.trimmed()},
        {QStringLiteral("SPCOLOR"), in.SPCOLOR.trimmed()},
        {QStringLiteral("CLASSID"), classId},
        {QStringLiteral("SPDW"), in.SPDW.trimmed()},
        {QStringLiteral("SPOUTPRICE"), outPrice},
        {QStringLiteral("SPFIELD1"), NumberText(outPrice2, PriceSet)},
        {QStringLiteral("SPFIELD2"), NumberText(outPrice3, PriceSet)},
        {QStringLiteral("SPINPRICE"), inPrice},
        {QStringLiteral("SPHI"), hi},
        {QStringLiteral("SPLOW"), low},
        {QStringLiteral("SPNOTE"), in.SPNOTE.trimmed()},
        {QStringLiteral("SPSTATE"), in.stateText.trimmed() == QStringLiteral("启用")},
        {QStringLiteral("LASTDATE"), v.stamp},
        {QStringLiteral("OPERMAN"), strUserName.trimmed()},
        {QStringLiteral("IMCODE"), GetIMCode(name).trimmed()},
    };
    return v;
}

} // namespace

const std::vector<KeyColumn> &GoodsCodeColumns()
{
    // The movement journal's key first: the lines renamed after it keep their journal rows.
    static const std::vector<KeyColumn> cols{
        {"MOVEKEYSP", "SPCODE"},
        {"BUSBILL_2", "SPCODE"}, {"RKBILL_2", "SPCODE"}, {"LRBILL_2", "SPCODE"},
        {"DBBILL_2", "SPCODE"},  {"DBILL_2", "SPCODE"},  {"CUSTOMPRICE", "SPCODE"},
        {"PDBILL_2", "SPCODE"},  {"STOCKINFO", "SPCODE"}, {"BOM", "SPCODE"},
        {"BOM_2", "SPCODE"},     {"SPZZ", "SPCODE"},     {"SPZZ_2", "SPCODE"},
        {"SPCX", "SPCODE"},      {"SPCX_2", "SPCODE"},
    };
    return cols;
}

const std::vector<KeyColumn> &GoodsUseColumns()
{
    static const std::vector<KeyColumn> cols{
        {"BUSBILL_2", "SPCODE"}, {"RKBILL_2", "SPCODE"}, {"LRBILL_2", "SPCODE"},
        {"PDBILL_2", "SPCODE"},  {"DBBILL_2", "SPCODE"}, {"DBILL_2", "SPCODE"},
        {"STOCKINFO", "SPCODE"}, {"BOM", "SPCODE"},      {"BOM_2", "SPCODE"},
        {"SPZZ", "SPCODE"},      {"SPZZ_2", "SPCODE"},   {"SPCX", "SPCODE"},
        {"SPCX_2", "SPCODE"},
    };
    return cols;
}

CheckResult CheckGoodsInput(db::Connection &conn, GoodsInput &in, bool addMode)
{
    if (in.SPCODE.trimmed().isEmpty())
        return CheckResult::refuse(kGoodsCodeEmpty, QStringLiteral("edtCode"));
    if (in.SPNAME.trimmed().isEmpty())
        return CheckResult::refuse(kGoodsNameEmpty, QStringLiteral("edtName"));
    if (in.classText.trimmed().isEmpty())
        return CheckResult::refuse(kGoodsClassEmpty, QStringLiteral("cbbCls"));
    if (in.stateText.trimmed().isEmpty())
        return CheckResult::refuse(kGoodsStateEmpty, QStringLiteral("cbbState"));

    const QString zeroPrice = db::Decimal4().format(PriceSet);
    const QString zeroCount = db::Decimal4().format(CountSet);
    for (QString *f : {&in.SPINPRICE, &in.SPOUTPRICE, &in.SPFIELD1, &in.SPFIELD2})
        if (f->trimmed().isEmpty())
            *f = zeroPrice;
    for (QString *f : {&in.SPHI, &in.SPLOW})
        if (f->trimmed().isEmpty())
            *f = zeroCount;

    if (addMode) {
        if (KeyExists(conn, kGoods, in.SPCODE))
            return CheckResult::refuse(kGoodsCodeTaken, QStringLiteral("edtCode"));
        if (SameSpName == 1 && KeyExists(conn, {"ZLSPINFO", "SPNAME"}, in.SPNAME))
            return CheckResult::refuse(kGoodsSameName, QStringLiteral("edtName"));
        if (SameSpKg == 1 && !in.SPKG.trimmed().isEmpty() &&
            KeyExists(conn, {"ZLSPINFO", "SPKG"}, in.SPKG))
            return CheckResult::refuse(kGoodsSameKg, QStringLiteral("edtKG"));
    }
    CheckResult r;
    if (in.stateText.trimmed() == QStringLiteral("停用"))
        r.confirm = kGoodsStopAsk;
    return r;
}

QString SaveNewGoods(db::Connection &conn, const GoodsInput &in,
                     const std::function<QString()> &drawCode)
{
    GoodsValues v = goodsValues(in);
    v.params.emplace_back(QStringLiteral("INPUTDATE"), v.stamp);
    return InsertWithCode(conn, in.SPCODE, drawCode, kGoodsCodeEmpty, [&](const QString &code) {
        auto p = v.params;
        p.emplace_back(QStringLiteral("SPCODE"), code);
        conn.execute(QStringLiteral(
                         "INSERT INTO ZLSPINFO (SPCODE, SPSN, SPNAME, SPKG, SPPINPAI, SPCOLOR, "
                         "CLASSID, SPDW, SPOUTPRICE, SPFIELD1, SPFIELD2, SPINPRICE, SPHI, SPLOW, "
                         "SPNOTE, SPSTATE, INPUTDATE, LASTDATE, OPERMAN, IMCODE) VALUES (:SPCODE, "
                         ":SPSN, :SPNAME, :SPKG, :SPPINPAI, :SPCOLOR, :CLASSID, :SPDW, :SPOUTPRICE, "
                         ":SPFIELD1, :SPFIELD2, :SPINPRICE, :SPHI, :SPLOW, :SPNOTE, :SPSTATE, "
                         ":INPUTDATE, :LASTDATE, :OPERMAN, :IMCODE)"),
                     p);
    });
}

void SaveEditGoods(db::Connection &conn, const GoodsInput &in)
{
    GoodsValues v = goodsValues(in);
    const QString code = in.SPCODE.trimmed();
    v.params.emplace_back(QStringLiteral("SPCODE"), code);
    db::Transaction tr(conn);
    const int64_t n = conn.execute(
        QStringLiteral("UPDATE ZLSPINFO SET SPSN=:SPSN, SPNAME=:SPNAME, SPKG=:SPKG, "
                       "SPPINPAI=:SPPINPAI, SPCOLOR=:SPCOLOR, CLASSID=:CLASSID, SPDW=:SPDW, "
                       "SPOUTPRICE=:SPOUTPRICE, SPFIELD1=:SPFIELD1, SPFIELD2=:SPFIELD2, "
                       "SPINPRICE=:SPINPRICE, SPHI=:SPHI, SPLOW=:SPLOW, SPNOTE=:SPNOTE, "
                       "SPSTATE=:SPSTATE, LASTDATE=:LASTDATE, OPERMAN=:OPERMAN, IMCODE=:IMCODE "
                       "WHERE SPCODE=:SPCODE"),
        v.params);
    if (n != 1)
        throw InputError(kRecordGone);
    // The stock rows carry the goods' descriptive columns for the stock views; they follow the
    // record, bill lines do not.
    conn.execute(QStringLiteral("UPDATE STOCKINFO SET SPNAME=:SPNAME, SPKG=:SPKG, SPDW=:SPDW, "
                                "SPSN=:SPSN, SPPINPAI=:SPPINPAI, SPCOLOR=:SPCOLOR WHERE SPCODE=:SPCODE"),
                 {{QStringLiteral("SPNAME"), in.SPNAME.trimmed()},
                  {QStringLiteral("SPKG"), in.SPKG.trimmed()},
                  {QStringLiteral("SPDW"), in.SPDW.trimmed()},
                  {QStringLiteral("SPSN"), in.SPSN.trimmed()},
                  {QStringLiteral("SPPINPAI"), in.SPPINPAI.trimmed()},
                  {QStringLiteral("SPCOLOR"), in.SPCOLOR.trimmed()},
                  {QStringLiteral("SPCODE"), code}});
    tr.commit();
}

bool RenameGoodsCode(db::Connection &conn, const QString &oldCode, const QString &newCode)
{
    return RenameKey(conn, GoodsCodeColumns(), kGoods, oldCode, newCode, kGoodsRenameTaken);
}

QString FindGoodsUse(db::Connection &conn, const QString &code)
{
    return FindReference(conn, GoodsUseColumns(), code);
}

bool DeleteGoods(db::Connection &conn, const QString &code)
{
    db::Transaction tr(conn);
    if (!FindGoodsUse(conn, code).isEmpty())
        throw InputError(kGoodsInUse);
    const int64_t n = conn.execute(QStringLiteral("DELETE FROM ZLSPINFO WHERE SPCODE=:c"),
                                   {{QStringLiteral("c"), code.trimmed()}});
    tr.commit();
    return n > 0;
}

void UpdateGoodsColumn(db::Connection &conn, GoodsBatchColumn column, const db::Value &value,
                       const QStringList &codes)
{
    const char *col = "SPSTATE";
    switch (column) {
    case GoodsBatchColumn::State: col = "SPSTATE"; break;
    case GoodsBatchColumn::High: col = "SPHI"; break;
    case GoodsBatchColumn::Low: col = "SPLOW"; break;
    case GoodsBatchColumn::ClassId: col = "CLASSID"; break;
    }
    db::Transaction tr(conn);
    db::Query q(conn, QStringLiteral("UPDATE ZLSPINFO SET %1=:num WHERE SPCODE=:p2")
                          .arg(QLatin1String(col)));
    int n = 0;
    for (const QString &code : codes) {
        q.setParam("num", value);
        q.setParam("p2", db::Value(code.trimmed()));
        q.exec();
        // A long list keeps the window painted.
        if (++n % 500 == 0)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    tr.commit();
}

QString GoodsBatchInUseMessage(const QStringList &usedCodes)
{
    QString list;
    for (const QString &c : usedCodes)
        list += c + QLatin1Char(',');
    return QStringLiteral("商品编码：") + list + QStringLiteral(" 已经在出入库单据中使用，不能删除。");
}

} // namespace masterdata
