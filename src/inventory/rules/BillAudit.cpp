#include "BillAudit.h"

#include "core/rules/BillStore.h"
#include "inventory/rules/StocktakingRules.h"
#include "inventory/rules/TransferRules.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace inventory {

namespace {

QString stateMessage(BillStateError::Reason reason, const QString &code)
{
    switch (reason) {
    case BillStateError::Reason::NotFound:
        return QStringLiteral("单据【%1】不存在，原因：没保存或已被删除。").arg(code);
    case BillStateError::Reason::AlreadyAudited:
        return QStringLiteral("单据【%1】已被其他操作员审核，本次操作未执行，请刷新后查看。").arg(code);
    case BillStateError::Reason::NotAudited:
        return QStringLiteral("单据【%1】已被其他操作员去审，本次操作未执行，请刷新后查看。").arg(code);
    }
    return {};
}

QString kindFilter(const bills::BillKind &k)
{
    return bills::KindCondition(k, QStringLiteral("T"));
}

} // namespace

BillStateError::BillStateError(Reason reason, const QString &billCode)
    : std::runtime_error(stateMessage(reason, billCode).toStdString()), m_reason(reason),
      m_code(billCode), m_message(stateMessage(reason, billCode))
{
}

void SetBillAuditState(db::Connection &conn, BillKind kind, const QString &billCode,
                       PostDirection dir, const QString &operatorName)
{
    const bills::BillKind &k = PostingFor(kind);
    const QString code = billCode.trimmed();
    const bool audit = dir == PostDirection::Audit;
    const QString table = k.headTable;

    db::Query upd(conn, QStringLiteral("UPDATE ") + table +
                            QStringLiteral(" SET ISSH=:S, SHMAN=:M WHERE BILLCODE=:C") + kindFilter(k) +
                            (audit ? QStringLiteral(" AND ISSH IS NOT TRUE")
                                   : QStringLiteral(" AND ISSH IS TRUE")));
    upd.setParam(QStringLiteral("S"), audit);
    upd.setParam(QStringLiteral("M"), operatorName.trimmed());
    upd.setParam(QStringLiteral("C"), code);
    if (k.hasBillType())
        upd.setParam(QStringLiteral("T"), k.billType);
    if (upd.exec() == 1)
        return;

    db::Query probe(conn, QStringLiteral("SELECT ISSH FROM ") + table +
                              QStringLiteral(" WHERE BILLCODE=:C") + kindFilter(k));
    probe.setParam(QStringLiteral("C"), code);
    if (k.hasBillType())
        probe.setParam(QStringLiteral("T"), k.billType);
    probe.open();
    if (probe.recordCount() == 0)
        throw BillStateError(BillStateError::Reason::NotFound, code);
    throw BillStateError(audit ? BillStateError::Reason::AlreadyAudited
                               : BillStateError::Reason::NotAudited,
                         code);
}

void CheckStoredBill(db::Connection &conn, BillKind kind, const QString &billCode)
{
    if (kind == BillKind::DB)
        CheckStoredTransfer(conn, billCode);
    else if (kind == BillKind::PD)
        CheckStoredStocktaking(conn, billCode);
}

void AuditBill(db::Connection &conn, BillKind kind, const QString &billCode, PostDirection dir,
               const QString &operatorName, const AuditExtra &extra, int attempts)
{
    bills::RunRetried(
        conn,
        [&] {
            SetBillAuditState(conn, kind, billCode, dir, operatorName);
            // A bill stored by another writer is checked as its editor checks it.
            if (dir == PostDirection::Audit)
                CheckStoredBill(conn, kind, billCode);
            PostBillLines(conn, kind, billCode, dir);
            if (extra)
                extra(conn);
        },
        attempts);
}

} // namespace inventory
