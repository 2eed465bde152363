/*
 * Lists the finance bills of one kind and lets the operator add, edit, delete and audit them. An
 * action takes the bill's code from CurrentCode, leaves the work to the editor or the bill store,
 * and then calls ReloadKeeping to read the rows again. The code, not the row number, identifies a
 * bill across a reload. Editing and deleting first ask the database through stateRefuses, while
 * auditing starts from the state the list shows and leaves the final answer to the store.
 */
#include "finance/FinanceHeadList.h"

#include "core/BillListQueries.h"
#include "core/Common.h"
#include "core/MsgBox.h"
#include "core/UnitBaseInput.h"
#include "core/UnitDm.h"
#include "core/rules/AuditFrame.h"
#include "core/rules/BillStore.h"
#include "finance/rules/FinanceAudit.h"
#include "platform/db/Query.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace {

// KindQueries gives the kind's query as a member of dm, so the list only borrows it and dm must
// outlive its use. Without dm the query pointer is null.
TListSpec kindSpec(const bills::BillKind &k, const QList<fields::Column> &columns)
{
    TListSpec s;
    s.query = dm ? &(dm->*KindQueries(k.id).list) : nullptr;
    s.table = k.headTable;
    s.rightsKey = k.rightsKey;
    fields::Apply(s, columns);
    s.orderBy = QStringLiteral(" ORDER BY BILLCODE ASC");
    return s;
}

} // namespace

TfrmFinanceHeadList::TfrmFinanceHeadList(bills::BillKindId kind, const QList<fields::Column> &columns,
                                         const FinanceListTexts &texts, QWidget *parent)
    : TfrmBaseBaseInfoManager(parent), m_kind(kind), m_texts(texts)
{
    const bills::BillKind &k = bills::KindOf(kind);
    setObjectName(k.listForm);
    setWindowTitle(k.listCaption);
    btnClass->hide();
    btnView->hide();
    btnPrint->hide();
    SetListSpec(kindSpec(k, columns));
    if (k.hasAuditState) {
        // "审核" and "去审" after "刷新", as the other lists have them.
        auto *bar = static_cast<QHBoxLayout *>(ttBar->layout());
        btnSh = AddToolButton(ttBar, QStringLiteral("btnSh"), QStringLiteral("审核"));
        btnNoSh = AddToolButton(ttBar, QStringLiteral("btnNoSh"), QStringLiteral("去审"));
        bar->removeWidget(btnSh);
        bar->removeWidget(btnNoSh);
        // The position of btnExcel is looked up anew for each insert, which keeps the order: if it
        // stands at 5, btnSh takes 5 and pushes it to 6, then btnNoSh takes 6.
        bar->insertWidget(bar->indexOf(btnExcel), btnSh);
        bar->insertWidget(bar->indexOf(btnExcel), btnNoSh);
        connect(btnSh, &QToolButton::clicked, this, [this] { ConfirRecord(); });
        connect(btnNoSh, &QToolButton::clicked, this, [this] { CancelRecord(); });
    }
}

// Kinds with a bill type are told apart by it; the others take the whole table. Either way the
// result is a complete WHERE clause, and a parameter is appended only when the clause names it.
QString TfrmFinanceHeadList::Condition(SqlParams &params) const
{
    const bills::BillKind &k = bills::KindOf(m_kind);
    if (!k.hasBillType())
        return QStringLiteral(" WHERE 1 = 1");
    params.push_back({QStringLiteral("sBillType"), k.billType});
    return QStringLiteral(" WHERE BillType=:sBillType");
}

// The condition and parameters passed in are ignored and built afresh, so a refresh through here
// cannot show bills of another type.
void TfrmFinanceHeadList::RefreshRecord(const QString &, const SqlParams &)
{
    SqlParams params;
    const QString where = Condition(params);
    TfrmBaseBaseInfoManager::RefreshRecord(where, params);
}

// Empty when there is no current row. Editing and deleting answer that with noRow, auditing with
// noBill, and ReloadKeeping then leaves the row alone.
QString TfrmFinanceHeadList::CurrentCode() const
{
    const db::DataSet *ds = DBGrid->dataSet();
    if (!HasRows() || ds->recNo() < 0)
        return {};
    return ds->field(QStringLiteral("BILLCODE")).asString().trimmed();
}

// Rows may have come, gone or moved, so the bill is searched by code and the grid set to where it
// now stands; one no longer listed is not looked for further. Errors are reported here, apart from
// the outcome of the action before it.
void TfrmFinanceHeadList::ReloadKeeping(const QString &code)
{
    try {
        ReloadRows();
        db::DataSet *ds = DBGrid->dataSet();
        if (!code.isEmpty() && ds && ds->isOpen() && ds->locate(QStringLiteral("BILLCODE"), db::Value(code)))
            DBGrid->setCurrentRow(ds->recNo());
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
}

// An auditable kind is locked by its stored audit state, another kind by a settlement that names
// the bill. A bill with no stored state counts as not locked and is left to the next step.
// Database errors pass to the caller's catch.
bool TfrmFinanceHeadList::stateRefuses(const QString &code, const QString &refusal) const
{
    // The database has the last word on the state, whatever the list shows.
    const bool locked = bills::KindOf(m_kind).hasAuditState
                            ? bills::StoredAuditState(dm->fdCon, m_kind, code).value_or(false)
                            : finance::SettlementNamesBill(dm->fdCon, code);
    if (locked)
        WarnMsg(refusal);
    return locked;
}

void TfrmFinanceHeadList::AddRecord()
{
    try {
        bills::OpenBillEditor(m_kind, otAdd, QString());
    } catch (const std::exception &e) {
        ErrMsg(QStringLiteral("打开窗体失败。") + ExceptionText(e));
    }
    // Also runs after a failed opening. The list returns to the row that was current before, not
    // to the bill just added.
    ReloadKeeping(CurrentCode());
}

void TfrmFinanceHeadList::EditRecord()
{
    const QString code = CurrentCode();
    if (code.isEmpty()) {
        WarnMsg(m_texts.noRow);
        return;
    }
    try {
        if (stateRefuses(code, m_texts.editAudited))
            return;
        bills::OpenBillEditor(m_kind, otEdit, code);
    } catch (const std::exception &e) {
        ErrMsg(QStringLiteral("打开窗体失败。") + ExceptionText(e));
    }
    // Reloads after an error as well as after a normal close, but not after a refusal, where the
    // editor never opened.
    ReloadKeeping(code);
}

void TfrmFinanceHeadList::DelRecord()
{
    const QString code = CurrentCode();
    if (code.isEmpty()) {
        WarnMsg(m_texts.noRow);
        return;
    }
    try {
        // Asked before the confirmation, so nobody confirms a deletion that is then refused. The
        // bill can still change while the question is open, so DeleteDraft may refuse in its turn;
        // a BillChangedError also reloads the outdated list.
        if (stateRefuses(code, m_texts.deleteAudited))
            return;
        if (!AskMsg(m_texts.deleteAsk))
            return;
        bills::DeleteDraft(dm->fdCon, m_kind, code);
    } catch (const bills::AuditRefusal &e) {
        WarnMsg(e.message());
        return;
    } catch (const bills::BillChangedError &e) {
        WarnMsg(e.message());
        ReloadKeeping(code);
        return;
    } catch (const std::exception &e) {
        ErrMsg(QStringLiteral("删除失败。错误信息：") + ExceptionText(e));
        return;
    }
    // The deleted bill cannot be found again, so no code is passed on.
    ReloadKeeping(QString());
}

void TfrmFinanceHeadList::postCurrent(bool audit)
{
    const QString code = CurrentCode();
    if (code.isEmpty()) {
        TipMsg(m_texts.noBill);
        return;
    }
    // A dataset exists here, since CurrentCode returned a code from it. ISSH is the state as last
    // loaded and only spares a pointless call; the failure paths below reload because it may be
    // out of date.
    const bool audited = DBGrid->dataSet()->field(QStringLiteral("ISSH")).asBool();
    if (audit && audited) {
        WarnMsg(QStringLiteral("此单据已经处于审核状态，不需执行此操作。"));
        return;
    }
    if (!audit && !audited) {
        WarnMsg(QStringLiteral("此单据已经处于去审核状态，不需执行此操作。"));
        return;
    }
    try {
        bills::AuditStoredBill(m_kind, code, audit, bills::AuditOrigin::List);
    } catch (const bills::AuditRefusal &e) {
        WarnMsg(e.message());
        ReloadKeeping(code);
        return;
    } catch (const std::exception &e) {
        ErrMsg(FailureText(audit ? QStringLiteral("单据审核失败。") : QStringLiteral("单据去审核失败。"), e));
        ReloadKeeping(code);
        return;
    }
    // Reloaded before the message, so the grid already shows the new state while the operator
    // reads it.
    ReloadKeeping(code);
    TipMsg(audit ? QStringLiteral("单据审核成功。") : QStringLiteral("单据去审核成功。"));
}

void TfrmFinanceHeadList::ConfirRecord()
{
    postCurrent(true);
}

void TfrmFinanceHeadList::CancelRecord()
{
    postCurrent(false);
}
