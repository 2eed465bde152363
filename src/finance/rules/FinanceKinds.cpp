/*
 * Holds the fixed table of documents that settlements can name and answers lookups on it by label,
 * code, bill kind or number. It also does the arithmetic of a settlement: SettledChange turns a
 * line's amount into a change, and Settle applies that change to the amount settled so far and
 * judges the result.
 */
#include "finance/rules/FinanceKinds.h"

#include "core/rules/BillStore.h"
#include "platform/db/Query.h"

#include <algorithm>
#include <stdexcept>

namespace finance {

namespace {

using I = bills::BillKindId;

const std::vector<DueKindInfo> &infos()
{
    // The rows must stand in the order of the DueKind numbers, because InfoOf finds a row by
    // position and not by its kind field.
    static const std::vector<DueKindInfo> v = {
        {DueKind::Delivery, QStringLiteral("销售送货单"), QStringLiteral("XS"), I::XS, false, false},
        {DueKind::SalesReturn, QStringLiteral("销售退货单"), QStringLiteral("XT"), I::XT, false, true},
        {DueKind::OpeningReceivable, QStringLiteral("期初应收款"), QStringLiteral("YS"), I::YS, true, false},
        {DueKind::PurchaseReceipt, QStringLiteral("采购进货单"), QStringLiteral("JH"), I::JH, false, false},
        {DueKind::PurchaseReturn, QStringLiteral("采购退货单"), QStringLiteral("TH"), I::TH, false, true},
        {DueKind::OpeningPayable, QStringLiteral("期初应付款"), QStringLiteral("YF"), I::YF, true, false},
    };
    return v;
}

} // namespace

const DueKindInfo &InfoOf(DueKind kind)
{
    // DueKind starts at 1 and the vector at 0: PurchaseReturn, 5, is read at index 4. A number
    // outside the table makes at() throw.
    return infos().at(size_t(int(kind) - 1));
}

std::vector<DueKind> SettledKinds(bills::BillKindId settlement)
{
    if (settlement == I::SK)
        return {DueKind::Delivery, DueKind::SalesReturn, DueKind::OpeningReceivable};
    if (settlement == I::FK)
        return {DueKind::PurchaseReceipt, DueKind::PurchaseReturn, DueKind::OpeningPayable};
    return {};
}

std::optional<DueKind> DueKindOfLabel(bills::BillKindId settlement, const QString &label)
{
    const QString l = label.trimmed();
    for (DueKind k : SettledKinds(settlement))
        if (InfoOf(k).label == l)
            return k;
    return std::nullopt;
}

std::optional<DueKind> DueKindOfCode(bills::BillKindId settlement, const QString &code)
{
    // The settlement kind limits the search: "xs01" gives XS and so Delivery for a receipt, but
    // nothing for a payment.
    const QString head = code.trimmed().left(2).toUpper();
    for (DueKind k : SettledKinds(settlement))
        if (InfoOf(k).codeHead == head)
            return k;
    return std::nullopt;
}

std::optional<DueKind> DueKindOfBill(bills::BillKindId kind)
{
    for (const DueKindInfo &i : infos())
        if (i.billKind == kind)
            return i.kind;
    return std::nullopt;
}

db::Decimal4 SettledChange(DueKind kind, db::Decimal4 lineAmount)
{
    // A return line of -50 gives a change of +50, so returns settle upward like goods bills.
    return InfoOf(kind).isReturn ? -lineAmount : lineAmount;
}

SettledAmount Settle(db::Decimal4 due, db::Decimal4 before, db::Decimal4 change, bool checked)
{
    SettledAmount r;
    r.settled = before + change;
    // The range is tested for un-audits too, before a result is returned.
    if (r.settled > db::Decimal4::max() || r.settled < db::Decimal4::min())
        throw std::overflow_error("settled amount out of range");
    if (checked) {
        // Toward the amount due and never past it: what is outstanding moves toward zero.
        const db::Decimal4 low = std::min(before, due);
        const db::Decimal4 high = std::max(before, due);
        // With 100 due and 30 settled, a change of 50 gives 80 and is allowed, while 80 gives 110
        // and is not. With -100 due and nothing settled, -40 lies between -100 and 0 and is
        // allowed.
        r.allowed = r.settled >= low && r.settled <= high;
    }
    // Worked out for un-audits as well, so taking 40 back from a fully settled 100 clears the
    // flag.
    r.settledFully = r.settled == due;
    return r;
}

std::optional<QString> DecimalsRefusal(const QString &field, const QString &typed)
{
    return db::DecimalsRefusal(field, typed);
}

void OpenStoredHead(db::Query &head, const QString &code, const db::Value &billType)
{
    head.setParam("C", code);
    // BT is bound only when given, so a caller passing a null type needs a statement without :BT.
    if (!billType.isNull())
        head.setParam("BT", billType);
    head.open();
    if (head.recordCount() == 0)
        throw std::runtime_error(bills::BillNotFoundText(code).toStdString());
}

} // namespace finance
