/*
 * Checks, stores, renames and deletes goods records and sets single columns for many goods at
 * once. Both saves convert the editor's texts through goodsValues before they write, so a bad
 * number stops them with the database untouched. Work that touches several rows or tables runs in
 * one transaction: an edit with its stock rows, and a bulk change. Two table lists steer the rest:
 * one names where a rename rewrites the code, the other where a use forbids the delete.
 */
#include "masterdata/GoodsLogic.h"

#include "core/Globals.h"
#include "masterdata/RecordRules.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QCoreApplication>

namespace masterdata {

namespace {

const RecordTable kGoodsTable{{"ZLSPINFO", "SPCODE"}, "SPNAME", {}};
// Bound to the key inside kGoodsTable, so the check, the rename and the delete work on the same
// table and column as the saves. It must stay below kGoodsTable.
const KeyColumn &kGoods = kGoodsTable.key;

// The columns a save writes besides the code, the operator, the stamps and the pinyin code,
// converted from the editor's texts.
ColumnValues goodsValues(const GoodsInput &in)
{
    // The numbers are parsed in this order and the first bad one throws InputError with its label,
    // so the order decides which field the user hears about when several are wrong.
    const db::Decimal4 inPrice = ParseEditorNumber(in.SPINPRICE, QStringLiteral("预设入库价"));
    const db::Decimal4 outPrice = ParseEditorNumber(in.SPOUTPRICE, QStringLiteral("预设出库价"));
    const db::Decimal4 outPrice2 = ParseEditorNumber(in.SPFIELD1, QStringLiteral("预设出库价2"));
    const db::Decimal4 outPrice3 = ParseEditorNumber(in.SPFIELD2, QStringLiteral("预设出库价3"));
    const db::Decimal4 low = ParseEditorNumber(in.SPLOW, QStringLiteral("库存下限"));
    const db::Decimal4 hi = ParseEditorNumber(in.SPHI, QStringLiteral("库存上限"));
    const int classId = ClassIdOf(in.classText, kGoodsClassEmpty, QStringLiteral("cbbCls"));
    ColumnValues v;
    AddTexts(v, in, GoodsTextColumns());
    // The second and third outgoing prices go in as text in the PriceSet form, while the other
    // numbers stay exact decimals. Only "启用" stores true for the state; "停用" or another text
    // stores false.
    v.insert(v.end(), {
        {QStringLiteral("CLASSID"), classId},
        {QStringLiteral("SPOUTPRICE"), outPrice},
        {QStringLiteral("SPFIELD1"), NumberText(outPrice2, PriceSet)},
        {QStringLiteral("SPFIELD2"), NumberText(outPrice3, PriceSet)},
        {QStringLiteral("SPINPRICE"), inPrice},
        {QStringLiteral("SPHI"), hi},
        {QStringLiteral("SPLOW"), low},
        {QStringLiteral("SPSTATE"), in.stateText.trimmed() == QStringLiteral("启用")},
    });
    return v;
}

} // namespace

const RecordTable &GoodsRecordTable()
{
    return kGoodsTable;
}

const std::vector<TextColumn<GoodsInput>> &GoodsTextColumns()
{
    static const std::vector<TextColumn<GoodsInput>> cols{
        {"SPNAME", &GoodsInput::SPNAME}, {"SPPINPAI", &GoodsInput::SPPINPAI},
        {"SPCOLOR", &GoodsInput::SPCOLOR}, {"SPKG", &GoodsInput::SPKG},
        {"SPSN", &GoodsInput::SPSN},     {"SPDW", &GoodsInput::SPDW},
        {"SPNOTE", &GoodsInput::SPNOTE},
    };
    return cols;
}

// A new table that holds a goods code must be added here, or its rows keep the old code after a
// rename. GoodsUseColumns needs it too if its rows are to block a delete.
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
    // Same tables as the rename list except MOVEKEYSP and CUSTOMPRICE. Goods that have only
    // customer prices can therefore be deleted.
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
    // The required texts are tested on their own first, so that a failure returns before the
    // caller's number fields are changed.
    CheckResult r = FirstBlank({{in.SPCODE, kGoodsCodeEmpty, QStringLiteral("edtCode")},
                                {in.SPNAME, kGoodsNameEmpty, QStringLiteral("edtName")},
                                {in.classText, kGoodsClassEmpty, QStringLiteral("cbbCls")},
                                {in.stateText, kGoodsStateEmpty, QStringLiteral("cbbState")}});
    if (!r.ok())
        return r;

    // The input is changed in place: with a two-decimal price mask a blank price comes back as
    // 0.00. Blanks only are filled; a text that is no number stays and is refused later by
    // goodsValues.
    const QString zeroPrice = db::Decimal4().format(PriceSet);
    const QString zeroCount = db::Decimal4().format(CountSet);
    for (QString *f : {&in.SPINPRICE, &in.SPOUTPRICE, &in.SPFIELD1, &in.SPFIELD2})
        if (f->trimmed().isEmpty())
            *f = zeroPrice;
    for (QString *f : {&in.SPHI, &in.SPLOW})
        if (f->trimmed().isEmpty())
            *f = zeroCount;

    // The required fields were tested above, so the first list is empty. The last member of an
    // entry switches its test on: a name is compared only when SameSpName is 1, a model only when
    // SameSpKg is 1 and the model is not blank, since many goods may have none.
    return CheckRecord(conn, addMode, {},
                       {{kGoods, in.SPCODE, kGoodsCodeTaken, QStringLiteral("edtCode")},
                        {{"ZLSPINFO", "SPNAME"}, in.SPNAME, kGoodsSameName, QStringLiteral("edtName"),
                         SameSpName == 1},
                        {{"ZLSPINFO", "SPKG"}, in.SPKG, kGoodsSameKg, QStringLiteral("edtKG"),
                         SameSpKg == 1 && !in.SPKG.trimmed().isEmpty()}},
                       in.stateText, kGoodsStopAsk);
}

QString SaveNewGoods(db::Connection &conn, const GoodsInput &in,
                     const std::function<QString()> &drawCode)
{
    // Converted before a code is drawn, so a wrong number does not use one up. The insert may be
    // repeated with another code, and it then writes the same values and stamp.
    const ColumnValues values = goodsValues(in);
    const QString stamp = NowText();
    return InsertWithCode(conn, in.SPCODE, drawCode, kGoodsCodeEmpty,
                          [&](const QString &code) { InsertRecord(conn, kGoodsTable, code, values, stamp); });
}

void SaveEditGoods(db::Connection &conn, const GoodsInput &in)
{
    const ColumnValues values = goodsValues(in);
    db::Transaction tr(conn);
    // The record comes first: if it no longer exists this throws InputError and the stock rows are
    // not touched. The code only finds the row here; changing it is the work of RenameGoodsCode,
    // which also rewrites the other tables.
    UpdateRecord(conn, kGoodsTable, in.SPCODE, values, NowText());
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
                  {QStringLiteral("SPCODE"), in.SPCODE.trimmed()}});
    // Until this line neither the record nor its stock rows are final, so an error in the second
    // update leaves both as they were.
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
    // The callback answers with the refusal text, and an empty string means the delete may go on.
    // It runs inside the delete's transaction, so a use entered since the list's own check is
    // still found.
    return DeleteUnusedRecord(conn, kGoods, code, [&] {
        return FindGoodsUse(conn, code).isEmpty() ? QString() : kGoodsInUse;
    });
}

void UpdateGoodsColumn(db::Connection &conn, GoodsBatchColumn column, const db::Value &value,
                       const QStringList &codes)
{
    // A column name cannot be a bound parameter, so it is put into the statement's text. It comes
    // from these fixed names and never from the caller's text; only the value and the code are
    // bound.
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
        // The value is the same for each row, only the code changes. A code that matches no row
        // passes without an error.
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
    // The comma follows each code, the last one included, which gives the form "A,B, " before the
    // closing words.
    for (const QString &c : usedCodes)
        list += c + QLatin1Char(',');
    return QStringLiteral("商品编码：") + list + QStringLiteral(" 已经在出入库单据中使用，不能删除。");
}

} // namespace masterdata
