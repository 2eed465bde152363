/*
 * Checks, stores and rewrites opening balances from the dialog's raw text. Both saves turn the
 * input into a bill document through one helper, so they trim and split fields alike, and then
 * refresh the ledger's copy inside the same save. CheckOpening answers early for the dialog, but
 * the rules that depend on other workstations are tested again within the saves, where a refusal
 * is thrown instead of returned.
 */
#include "finance/rules/OpeningBalances.h"

#include "core/rules/AuditFrame.h"
#include "core/rules/BillStore.h"
#include "finance/rules/FinanceAudit.h"
#include "finance/rules/FinanceKinds.h"
#include "finance/rules/Ledgers.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace finance {

namespace {

// The code part of "code)name": "C01)North" gives "C01". Text without a bracket gives an empty
// code, not the whole text.
QString before(const QString &text)
{
    const int at = int(text.indexOf(QLatin1Char(')')));
    return at < 0 ? QString() : text.left(at).trimmed();
}

// Only the first bracket splits, so a name may hold more of them: "C01)A(B)" gives "A(B)".
QString after(const QString &text)
{
    const int at = int(text.indexOf(QLatin1Char(')')));
    return at < 0 ? QString() : text.mid(at + 1).trimmed();
}

// Builds the fields that insert and update share. GETEDMONEY is left out on purpose of both:
// InsertOpening adds it, and an update's document never carries it.
bills::BillDocument document(const OpeningInput &in)
{
    bills::BillDocument doc;
    doc.kind = OpeningKind(in.billType);
    doc.code = in.code.trimmed();
    // An invalid date is passed on as an empty value rather than as a date.
    doc.setHead(QStringLiteral("DDATE"), in.day.isValid() ? db::Value(in.day) : db::Value());
    doc.setHead(QStringLiteral("BILLMAN"), in.handler.trimmed());
    doc.setHead(QStringLiteral("CUSCODE"), before(in.partner));
    doc.setHead(QStringLiteral("CUSNAME"), after(in.partner));
    doc.setHead(QStringLiteral("BILLNOTE"), in.note.trimmed());
    doc.setHead(QStringLiteral("BILLMONEY"), OpeningAmount(in.amount));
    return doc;
}

const QString kPartnerHasOpening = QStringLiteral("本往来单位已经录入期初，不需要再录。");

// Whether the partner of the input has an opening balance of its kind stored.
bool partnerHasOpening(db::Connection &conn, const OpeningInput &in)
{
    // A null answer can only mean no row, because a row whose CUSCODE is NULL never matches the
    // equality.
    return !conn.scalar(QStringLiteral("SELECT FIRST 1 CUSCODE FROM INITMONEY WHERE CUSCODE = :C AND BILLTYPE = :T"),
                        {{QStringLiteral("C"), before(in.partner)}, {QStringLiteral("T"), in.billType}})
                .isNull();
}

} // namespace

bills::BillKindId OpeningKind(int billType)
{
    // Any value but 2 counts as receivable; the saves choose their DueKind by the same test, so
    // the bill and its ledger copy stay on the same side.
    return billType == 2 ? bills::BillKindId::YF : bills::BillKindId::YS;
}

db::Decimal4 OpeningAmount(const QString &text)
{
    return db::Decimal4::parseTyped(text.trimmed()).value_or(db::Decimal4());
}

QString SettledReason(int settlementType)
{
    // Settlement types and opening types number their sides alike, which lets the two refusals
    // below pass a billType straight in.
    return settlementType == 2 ? QStringLiteral("在采购付款单中已有本单据的付款记录")
                               : QStringLiteral("在销售收款单中已有本单据的收款记录");
}

QString OpeningEditRefusal(int billType)
{
    return QStringLiteral("不能修改，原因：") + SettledReason(billType);
}

QString OpeningDeleteRefusal(int billType)
{
    return QStringLiteral("不能删除，原因：") + SettledReason(billType);
}

std::optional<OpeningRefusal> CheckOpening(db::Connection &conn, const OpeningInput &in, bool addMode)
{
    if (in.code.trimmed().isEmpty())
        return OpeningRefusal{QStringLiteral("单据编号不能为空。"), QStringLiteral("edtCode")};
    if (in.partner.trimmed().isEmpty())
        return OpeningRefusal{QStringLiteral("往来单位不能为空。"), QStringLiteral("edtCustom")};
    if (in.handler.trimmed().isEmpty())
        return OpeningRefusal{QStringLiteral("经办人不能为空。"), QStringLiteral("edtMan")};
    // Tested before the amount is parsed, since empty text would otherwise become 0 and get the
    // message meant for a zero amount.
    if (in.amount.trimmed().isEmpty())
        return OpeningRefusal{QStringLiteral("期初金额不能为空。"), QStringLiteral("edtMoney")};
    if (const auto r = DecimalsRefusal(QStringLiteral("期初金额"), in.amount))
        return OpeningRefusal{*r, QStringLiteral("edtMoney")};
    // Also stops text that is no number and got this far, because OpeningAmount turns it into 0.
    if (OpeningAmount(in.amount).isZero())
        return OpeningRefusal{QStringLiteral("请正确输入期初金额。"), QStringLiteral("edtMoney")};
    // The code shown is not looked for: the save takes the next free one when another
    // workstation stored it meanwhile.
    if (!addMode)
        return std::nullopt;
    // Names no control to focus. This is only the early answer; InsertOpening repeats the test
    // under the partner's lock.
    if (partnerHasOpening(conn, in))
        return OpeningRefusal{kPartnerHasOpening, QString()};
    return std::nullopt;
}

QString InsertOpening(db::Connection &conn, const OpeningInput &in, const QString &operatorName)
{
    bills::BillDocument doc = document(in);
    // A new balance starts with nothing settled.
    doc.setHead(QStringLiteral("GETEDMONEY"), db::Decimal4());
    const DueKind kind = in.billType == 2 ? DueKind::OpeningPayable : DueKind::OpeningReceivable;
    QString code;
    bills::RunNewBillSave(conn, doc, [&] {
        // One opening balance of a kind per partner, looked for again in the save's transaction
        // with the partner's row locked: of two workstations entering it at once, the second
        // waits for the first's commit, then finds its balance and is told so. (The check before
        // the save alone let both store theirs.)
        conn.execute(QStringLiteral("SELECT CUSCODE FROM ZLCUSTOM WHERE CUSCODE = :C WITH LOCK"),
                     {{QStringLiteral("C"), before(in.partner)}});
        if (partnerHasOpening(conn, in))
            throw bills::AuditRefusal(kPartnerHasOpening);
        code = bills::InsertBill(conn, doc, operatorName);
        // Uses the code InsertBill returned, which may differ from in.code, so the ledger copy
        // belongs to the row really stored.
        RecordDue(conn, kind, code);
    });
    return code;
}

void UpdateOpening(db::Connection &conn, const OpeningInput &in, const QString &operatorName)
{
    const bills::BillDocument doc = document(in);
    const DueKind kind = in.billType == 2 ? DueKind::OpeningPayable : DueKind::OpeningReceivable;
    bills::RunBillSave(conn, doc.code, [&] {
        // Asked inside the save and before anything is written, so a refusal leaves both the
        // balance and its ledger copy as they were.
        if (SettlementNamesBill(conn, doc.code))
            throw bills::AuditRefusal(OpeningEditRefusal(in.billType));
        bills::UpdateDraft(conn, doc, operatorName);
        // RecordDue gets only the kind and code, no amounts, so it comes after the row has been
        // rewritten.
        RecordDue(conn, kind, doc.code);
    });
}

} // namespace finance
