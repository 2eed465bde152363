/*
 * Turns the partner editor's typed fields into column values and passes them, with the tables
 * concerned, to the shared record rules that do the checking, inserting, renaming and deleting.
 * New and changed partners take the same path through partnerValues, so both store a field alike.
 * The two table lists decide what a rename reaches and what blocks a delete.
 */
#include "masterdata/PartnerLogic.h"

#include "masterdata/RecordRules.h"
#include "platform/db/Query.h"

namespace masterdata {

namespace {

// Both advance balances of a new partner start at 0.
const RecordTable kPartnerTable{{"ZLCUSTOM", "CUSCODE"},
                                "CUSNAME",
                                {{QStringLiteral("YSMONEY"), db::Decimal4()},
                                 {QStringLiteral("YFMONEY"), db::Decimal4()}}};
// A reference into kPartnerTable, so the duplicate check, rename and delete work on the same key
// column as the saves.
const KeyColumn &kPartner = kPartnerTable.key;

// The columns a save writes besides the code, the operator, the stamps and the pinyin code.
ColumnValues partnerValues(const PartnerInput &in)
{
    const int classId = ClassIdOf(in.classText, kPartnerClassEmpty, QStringLiteral("edtClass"));
    ColumnValues v;
    AddTexts(v, in, PartnerTextColumns());
    // CUSFIELD1 keeps the whole item, such as "2)" with its caption, not just the digit. The state
    // is true for "启用" after trimming; a blank or any other text stores false without an error.
    v.insert(v.end(), {
        {QStringLiteral("CUSFIELD1"), in.CUSFIELD1.trimmed()},
        {QStringLiteral("CLASSID"), classId},
        {QStringLiteral("CUSSTATE"), in.stateText.trimmed() == QStringLiteral("启用")},
    });
    return v;
}

} // namespace

const RecordTable &PartnerRecordTable()
{
    return kPartnerTable;
}

// partnerValues walks this list through AddTexts, so a column added here is saved without further
// code. CUSFIELD1 stays outside it and is added by hand.
const std::vector<TextColumn<PartnerInput>> &PartnerTextColumns()
{
    static const std::vector<TextColumn<PartnerInput>> cols{
        {"CUSNAME", &PartnerInput::CUSNAME},   {"CUSADDR", &PartnerInput::CUSADDR},
        {"CUSPHONE", &PartnerInput::CUSPHONE}, {"CUSEMAIL", &PartnerInput::CUSEMAIL},
        {"CUSURL", &PartnerInput::CUSURL},     {"CUSFAX", &PartnerInput::CUSFAX},
        {"CUSNOTE", &PartnerInput::CUSNOTE},   {"CUSBANK", &PartnerInput::CUSBANK},
        {"CUSACCNO", &PartnerInput::CUSACCNO}, {"CUSTAXNO", &PartnerInput::CUSTAXNO},
        {"CUSMAN", &PartnerInput::CUSMAN},
    };
    return cols;
}

// ZLCUSTOM is absent because RenamePartnerCode passes its key separately. A new table that stores
// partner codes has to be added, or its rows would keep the old code after a rename.
const std::vector<KeyColumn> &PartnerCodeColumns()
{
    // The movement journal's key first: the bills renamed after it keep their journal rows.
    static const std::vector<KeyColumn> cols{
        {"MOVEKEYCUS", "CUSCODE"},
        {"BUSBILL", "CUSCODE"},   {"RKBILL", "CUSCODE"},   {"DBILL", "CUSCODE"},
        {"INITMONEY", "CUSCODE"}, {"YSYFMONEY", "CUSCODE"}, {"SKFKBILL", "CUSCODE"},
        {"CUSTOMPRICE", "CUSCODE"}, {"FINPARTY", "CUSCODE"},
    };
    return cols;
}

// CUSTOMPRICE must stay out: DeletePartner removes those rows itself, and listing it would block
// the delete of any partner that has a price.
const std::vector<KeyColumn> &PartnerUseColumns()
{
    static const std::vector<KeyColumn> cols{
        {"BUSBILL", "CUSCODE"},   {"RKBILL", "CUSCODE"},    {"DBILL", "CUSCODE"},
        {"INITMONEY", "CUSCODE"}, {"YSYFMONEY", "CUSCODE"}, {"SKFKBILL", "CUSCODE"},
    };
    return cols;
}

CheckResult CheckPartnerInput(db::Connection &conn, const PartnerInput &in, bool addMode)
{
    return CheckRecord(conn, addMode,
                       {{in.CUSCODE, kPartnerCodeEmpty, QStringLiteral("edtCode")},
                        {in.CUSNAME, kPartnerNameEmpty, QStringLiteral("edtName")},
                        {in.stateText, kPartnerStateEmpty, QStringLiteral("cbbState")},
                        {in.classText, kPartnerClassEmpty, QStringLiteral("edtClass")}},
                       {{kPartner, in.CUSCODE, kPartnerCodeTaken, QStringLiteral("edtCode")}},
                       in.stateText, kPartnerStopAsk);
}

QString SaveNewPartner(db::Connection &conn, const PartnerInput &in,
                       const std::function<QString()> &drawCode)
{
    // Stamp and values are fixed before a code is settled, so whatever partnerValues throws ends
    // the save before the insert starts. The lambda takes the code as an argument because a drawn
    // one can differ from in.CUSCODE.
    const QString stamp = NowText();
    const ColumnValues values = partnerValues(in);
    return InsertWithCode(conn, in.CUSCODE, drawCode, kPartnerCodeEmpty,
                          [&](const QString &code) { InsertRecord(conn, kPartnerTable, code, values, stamp); });
}

void SaveEditPartner(db::Connection &conn, const PartnerInput &in)
{
    // in.CUSCODE picks the row to rewrite, so an edit cannot change the code itself; that is
    // RenamePartnerCode's job.
    UpdateRecord(conn, kPartnerTable, in.CUSCODE, partnerValues(in), NowText());
}

QStringList PriceSourceItems(db::Connection &conn)
{
    static const char *const fields[4] = {"SPINPRICE", "SPOUTPRICE", "SPFIELD1", "SPFIELD2"};
    static const char *const defaults[4] = {"预设入库价", "预设出库价1", "预设出库价2", "预设出库价3"};
    // One query fetches the captions of all four fields. Its rows come in no set order and some
    // may be missing, hence the search per field below.
    db::Query q(conn, QStringLiteral("SELECT FFIELDNAME, SHOWNAME FROM SYSFIELDINFO WHERE "
                                     "FFIELDNAME IN (:f0, :f1, :f2, :f3) AND FTABLENAME=:t"));
    for (int i = 0; i < 4; ++i)
        q.setParam(QStringLiteral("f%1").arg(i), QString::fromLatin1(fields[i]));
    q.setParam("t", QStringLiteral("ZLSPINFO"));
    q.open();
    QStringList items;
    for (int i = 0; i < 4; ++i) {
        // The default stands unless a row matches the field name, ignoring case and outer blanks;
        // the first match wins. If the table holds just SPOUTPRICE with the caption "零售价", the
        // items are "0)预设入库价", "1)零售价", "2)预设出库价2" and "3)预设出库价3".
        QString caption = QString::fromUtf8(defaults[i]);
        for (int r = 0; r < q.recordCount(); ++r)
            if (q.value(r, 0).asString().trimmed().compare(QLatin1String(fields[i]),
                                                           Qt::CaseInsensitive) == 0) {
                caption = q.value(r, 1).asString();
                break;
            }
        items << QString::number(i) + QLatin1Char(')') + caption;
    }
    q.close();
    return items;
}

bool RenamePartnerCode(db::Connection &conn, const QString &oldCode, const QString &newCode)
{
    return RenameKey(conn, PartnerCodeColumns(), kPartner, oldCode, newCode, kPartnerRenameTaken);
}

QString FindPartnerUse(db::Connection &conn, const QString &code)
{
    return FindReference(conn, PartnerUseColumns(), code);
}

bool DeletePartner(db::Connection &conn, const QString &code)
{
    // The partner's customer prices go with it.
    const QString c = code.trimmed();
    // The lambda answers with the reason for refusing: an empty string lets the delete go on,
    // kPartnerInUse stops it. Check and delete both get the trimmed code, so they mean the same
    // partner.
    return DeleteUnusedRecord(
        conn, kPartner, c, [&] { return FindPartnerUse(conn, c).isEmpty() ? QString() : kPartnerInUse; },
        {{"CUSTOMPRICE", "CUSCODE"}});
}

} // namespace masterdata
