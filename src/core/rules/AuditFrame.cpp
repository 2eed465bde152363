/*
 * Switches the audit state of a stored bill on or off and holds the registry of functions that
 * each bill kind adds to that work. Functions are registered by kind, point and name;
 * AuditStoredBill copies the ones of its kind and hands RunRetried a sequence of state change,
 * checks or unaudit guards, and then the posting, extra and ledger hooks. A step stops the rest by
 * throwing. The registry is one process-wide object behind a mutex, and readers take copies out of
 * it, so hooks run without the lock held.
 */
#include "core/rules/AuditFrame.h"

#include "core/rules/BillStore.h"
#include "core/rules/SqlText.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QHash>
#include <mutex>

namespace bills {

namespace {

QString stateMessage(BillStateError::Reason reason, const QString &code)
{
    switch (reason) {
    case BillStateError::Reason::NotFound:
        return BillNotFoundText(code);
    case BillStateError::Reason::AlreadyAudited:
        return QStringLiteral("单据【%1】已被其他操作员审核，本次操作未执行，请刷新后查看。").arg(code);
    case BillStateError::Reason::NotAudited:
        return QStringLiteral("单据【%1】已被其他操作员去审，本次操作未执行，请刷新后查看。").arg(code);
    }
    // Reached only by a value outside the three cases; with no default label, a compiler can warn
    // when an enumerator is added and not handled.
    return {};
}

template <class Fn>
struct Named
{
    QString name;
    Fn fn;
};

// Registering a name again replaces its function in place, so it neither runs twice nor changes
// its turn: A, B and then A again leaves the order A, B.
template <class Fn>
void putNamed(std::vector<Named<Fn>> &list, const QString &name, Fn fn)
{
    for (Named<Fn> &n : list)
        if (n.name == name) {
            n.fn = std::move(fn);
            return;
        }
    list.push_back({name, std::move(fn)});
}

template <class Fn>
std::vector<Fn> fns(const std::vector<Named<Fn>> &list)
{
    std::vector<Fn> out;
    out.reserve(list.size());
    for (const Named<Fn> &n : list)
        out.push_back(n.fn);
    return out;
}

// The points from 0 to Ledger index the hook arrays, so Ledger has to be the highest audit point;
// isAuditPoint takes every higher value for a guard.
constexpr int kAuditPoints = int(AuditHookPoint::Ledger) + 1;

struct KindHooks
{
    std::vector<Named<AuditHook>> points[kAuditPoints];
    std::vector<Named<DeleteGuard>> deleteGuards;
    std::vector<Named<EditGuard>> editGuards;
};

struct HookRegistry
{
    std::mutex lock;
    QHash<int, KindHooks> kinds;
};

// The local static is built on first use, so registrations made during static initialization of
// other sources find it ready.
HookRegistry &hookRegistry()
{
    static HookRegistry r;
    return r;
}

bool isAuditPoint(AuditHookPoint point)
{
    return int(point) < kAuditPoints;
}

// The kind's audit hooks, each point in the order of registration.
struct AuditHooks
{
    std::vector<AuditHook> points[kAuditPoints];
    const std::vector<AuditHook> &at(AuditHookPoint p) const { return points[int(p)]; }
};

AuditHooks registeredAuditHooks(BillKindId kind)
{
    HookRegistry &r = hookRegistry();
    std::lock_guard<std::mutex> g(r.lock);
    // value() gives a copy, and an empty KindHooks for a kind that has none, without inserting it.
    // The lock ends with this function; a hook may therefore call the registry itself, which would
    // deadlock on the non-recursive mutex if it were still held.
    const KindHooks k = r.kinds.value(int(kind));
    AuditHooks h;
    for (int p = 0; p < kAuditPoints; ++p)
        h.points[p] = fns(k.points[p]);
    return h;
}

// Empty hooks are passed over. The first hook that throws ends the loop, and the ones after it do
// not run.
void runAll(const std::vector<AuditHook> &hooks, const AuditStep &step)
{
    for (const AuditHook &h : hooks)
        if (h)
            h(step);
}

} // namespace

// The base class keeps the text as UTF-8 for what(), m_message keeps it as a QString, so showing
// it needs no conversion back.
BillStateError::BillStateError(Reason reason, const QString &billCode)
    : std::runtime_error(stateMessage(reason, billCode).toStdString()), m_reason(reason), m_code(billCode),
      m_message(stateMessage(reason, billCode))
{
}

AuditRefusal::AuditRefusal(const QString &message) : std::runtime_error(message.toStdString()), m_message(message)
{
}

void RegisterAuditHook(BillKindId kind, AuditHookPoint point, const QString &name, AuditHook hook)
{
    // Guards have no slot in the points array, so a guard's point would index past its end.
    if (!isAuditPoint(point))
        throw std::invalid_argument("RegisterAuditHook: not a point of the audit");
    HookRegistry &r = hookRegistry();
    std::lock_guard<std::mutex> g(r.lock);
    putNamed(r.kinds[int(kind)].points[int(point)], name, std::move(hook));
}

void RegisterDeleteGuard(BillKindId kind, const QString &name, DeleteGuard guard)
{
    HookRegistry &r = hookRegistry();
    std::lock_guard<std::mutex> g(r.lock);
    putNamed(r.kinds[int(kind)].deleteGuards, name, std::move(guard));
}

void RegisterEditGuard(BillKindId kind, const QString &name, EditGuard guard)
{
    HookRegistry &r = hookRegistry();
    std::lock_guard<std::mutex> g(r.lock);
    putNamed(r.kinds[int(kind)].editGuards, name, std::move(guard));
}

// Each row's function must be of the type its point calls for. Rows are registered one at a time,
// so a throw leaves the rows before the bad one registered. No lock is taken here, because the
// Register functions take it themselves.
void RegisterHooks(const std::vector<BillHook> &table)
{
    for (const BillHook &h : table) {
        const std::string why = "RegisterHooks: the function of " + h.name.toStdString() + " does not fit its point";
        if (isAuditPoint(h.point)) {
            if (!std::holds_alternative<AuditHook>(h.run))
                throw std::invalid_argument(why);
            RegisterAuditHook(h.kind, h.point, h.name, std::get<AuditHook>(h.run));
        } else if (h.point == AuditHookPoint::DeleteGuard) {
            if (!std::holds_alternative<DeleteGuard>(h.run))
                throw std::invalid_argument(why);
            RegisterDeleteGuard(h.kind, h.name, std::get<DeleteGuard>(h.run));
        } else {
            if (!std::holds_alternative<EditGuard>(h.run))
                throw std::invalid_argument(why);
            RegisterEditGuard(h.kind, h.name, std::get<EditGuard>(h.run));
        }
    }
}

QStringList RegisteredHookNames(BillKindId kind, AuditHookPoint point)
{
    HookRegistry &r = hookRegistry();
    std::lock_guard<std::mutex> g(r.lock);
    const KindHooks k = r.kinds.value(int(kind));
    QStringList names;
    // Generic, because the three lists hold different Named types.
    auto collect = [&names](const auto &list) {
        for (const auto &n : list)
            names << n.name;
    };
    if (isAuditPoint(point))
        collect(k.points[int(point)]);
    else if (point == AuditHookPoint::DeleteGuard)
        collect(k.deleteGuards);
    else
        collect(k.editGuards);
    return names;
}

std::vector<DeleteGuard> RegisteredDeleteGuards(BillKindId kind)
{
    HookRegistry &r = hookRegistry();
    std::lock_guard<std::mutex> g(r.lock);
    return fns(r.kinds.value(int(kind)).deleteGuards);
}

std::vector<EditGuard> RegisteredEditGuards(BillKindId kind)
{
    HookRegistry &r = hookRegistry();
    std::lock_guard<std::mutex> g(r.lock);
    return fns(r.kinds.value(int(kind)).editGuards);
}

// An audit already under way is not affected, since it works on its own copy of the hooks.
void ClearAuditHooks()
{
    HookRegistry &r = hookRegistry();
    std::lock_guard<std::mutex> g(r.lock);
    r.kinds.clear();
}

// Test and change are one UPDATE: when two operators audit the same bill, the condition on ISSH
// lets only one of them match the row. IS NOT TRUE also accepts a NULL ISSH, so a bill whose state
// was never set can be audited but not unaudited.
void SetBillAuditState(db::Connection &conn, const BillKind &k, const QString &billCode, bool audit,
                       const QString &operatorName)
{
    const QString code = billCode.trimmed();
    const QString table = CheckedIdentifier(k.headTable);
    db::Query upd(conn, QStringLiteral("UPDATE ") + table +
                            QStringLiteral(" SET ISSH=:S, SHMAN=:M WHERE BILLCODE=:C") + KindCondition(k) +
                            (audit ? QStringLiteral(" AND ISSH IS NOT TRUE") : QStringLiteral(" AND ISSH IS TRUE")));
    upd.setParam(QStringLiteral("S"), audit);
    upd.setParam(QStringLiteral("M"), operatorName.trimmed());
    upd.setParam(QStringLiteral("C"), code);
    if (k.hasBillType())
        upd.setParam(QStringLiteral("BT"), k.billType);
    if (upd.exec() == 1)
        return;

    // The update did not hit exactly one row, so this reads the bill only to choose the error.
    // Auditing an audited bill updates 0 rows, finds 1 here and reports AlreadyAudited; an unknown
    // code finds 0 and reports NotFound.
    db::Query probe(conn, QStringLiteral("SELECT ISSH FROM ") + table + QStringLiteral(" WHERE BILLCODE=:C") +
                              KindCondition(k));
    probe.setParam(QStringLiteral("C"), code);
    if (k.hasBillType())
        probe.setParam(QStringLiteral("BT"), k.billType);
    probe.open();
    if (probe.recordCount() == 0)
        throw BillStateError(BillStateError::Reason::NotFound, code);
    throw BillStateError(audit ? BillStateError::Reason::AlreadyAudited : BillStateError::Reason::NotAudited, code);
}

void AuditStoredBill(db::Connection &conn, BillKindId kind, const QString &billCode, bool audit, AuditOrigin origin,
                     const QString &operatorName, std::optional<int> attempts)
{
    const BillKind &k = KindOf(kind);
    if (!k.hasAuditState)
        throw AuditRefusal(k.name + QStringLiteral("不需要审核，保存后即已生效。"));
    // Copied once ahead of the attempts, so each of them runs the same hooks even if the registry
    // changes meanwhile.
    const AuditHooks hooks = registeredAuditHooks(kind);
    // A bill that moves stock and would post nothing must not pass for audited.
    if (k.movesStock() && hooks.at(AuditHookPoint::Posting).empty())
        throw std::runtime_error((k.name + QStringLiteral("的审核暂不可用。")).toStdString());
    const AuditStep step{conn, k, billCode.trimmed(), audit, origin, operatorName.trimmed()};
    // The work may run again after a failed attempt, so it holds just what has to be repeated; the
    // tests of the kind stay outside and refuse before anything is written. A number of attempts
    // from the caller takes precedence over the kind's own.
    RunRetried(
        conn,
        [&] {
            // Comes first because it throws unless the bill exists in the opposite state;
            // otherwise a second audit could post the same bill twice. The hooks therefore find
            // ISSH already changed.
            SetBillAuditState(conn, k, step.billCode, audit, step.operatorName);
            if (audit) {
                // Done for auditing only, so a goods record deleted afterwards does not by itself
                // block taking the audit back.
                RefuseGoodsWithoutRecord(conn, k, step.billCode, GoodsCheckStep::Audit);
                runAll(hooks.at(AuditHookPoint::Check), step);
            } else {
                runAll(hooks.at(AuditHookPoint::UnauditGuard), step);
            }
            runAll(hooks.at(AuditHookPoint::Posting), step);
            runAll(hooks.at(AuditHookPoint::Extra), step);
            runAll(hooks.at(AuditHookPoint::Ledger), step);
        },
        attempts.value_or(k.auditAttempts));
}

void RefuseGoodsWithoutRecord(db::Connection &conn, const BillKind &k, const QString &billCode,
                              GoodsCheckStep step)
{
    if (!k.movesStock())
        return;
    // The goods codes as the posting reads them (trimmed) that have no goods record; the head's
    // product, where the kind posts one, as line 0.
    const QString missing = QStringLiteral(" WHERE X.BILLCODE=:C AND NOT EXISTS "
                                           "(SELECT 1 FROM ZLSPINFO G WHERE G.SPCODE = TRIM(X.SPCODE))");
    QString sql = QStringLiteral("SELECT FIRST 1 M.SH, M.SPCODE FROM (");
    if (k.hasHeadStep)
        sql += QStringLiteral("SELECT 0 AS SH, TRIM(X.SPCODE) AS SPCODE FROM ") + CheckedIdentifier(k.headTable) +
               QStringLiteral(" X") + missing + QStringLiteral(" UNION ALL ");
    sql += QStringLiteral("SELECT X.SH, TRIM(X.SPCODE) AS SPCODE FROM ") + CheckedIdentifier(k.lineTable) +
           QStringLiteral(" X") + missing + QStringLiteral(") M ORDER BY M.SH");
    db::Query q(conn, sql);
    q.setParam(QStringLiteral("C"), billCode.trimmed());
    q.open();
    if (q.isEmpty())
        return;
    const int sh = int(q.value(0, 0).asInt());
    const QString code = q.value(0, 1).asString();
    QString why;
    if (code.isEmpty())
        why = sh == 0 ? QStringLiteral("没有产品编码，") : QStringLiteral("第%1行没有商品编码，").arg(sh);
    else
        why = (sh == 0 ? QStringLiteral("产品【%1】").arg(code) : QStringLiteral("第%1行的商品【%2】").arg(sh).arg(code)) +
              QStringLiteral("没有商品资料（已被删除或从未建立），");
    throw AuditRefusal(why + (step == GoodsCheckStep::Audit
                                  ? QStringLiteral("整张单据未审核。")
                                  : QStringLiteral("单据未保存。请重新选择商品后再保存。")));
}

} // namespace bills
