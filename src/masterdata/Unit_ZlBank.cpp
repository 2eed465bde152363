/*
 * Connects the account table to the common list window and adds the steps around editing and
 * deleting. Adding and editing both pass through RunEditor, which reloads the list and restores a
 * sensible current row. Deleting checks for use, asks, deletes and only then reloads, so a refusal
 * at any step leaves the list as it was.
 */
#include "masterdata/Unit_ZlBank.h"

#include "core/MsgBox.h"
#include "core/UnitBaseInput.h"
#include "core/UnitDm.h"
#include "core/rules/Fields.h"
#include "masterdata/BankLogic.h"
#include "masterdata/PartyWindows.h"
#include "masterdata/Unit_ZlBankEdit.h"
#include "platform/db/Query.h"

#include <QToolButton>

using namespace masterdata;

TfrmZlBank::TfrmZlBank(QWidget *parent) : TfrmBaseBaseInfoManager(parent)
{
    setObjectName(QStringLiteral("frmZlBank"));
    setWindowTitle(QStringLiteral("结算帐户管理"));
    btnClass->hide();

    TListSpec s;
    s.query = &dm->fdZlBank;
    s.table = QStringLiteral("ZLBANK");
    s.rightsKey = QStringLiteral("mmZlBank");
    // BankMoney is the query's computed balance, not the stored movement total.
    fields::Apply(s, {{"BANKCODE"}, {"BANKNAME"}, {"BANKSTATE"}, {"INITMONEY"}, {"BANKNOTE"}, {"OPERMAN"},
                      {"BankMoney"}, {"INPUTDATE"}, {"LASTDATE"}});
    SetListSpec(s);

    EditorFactory = [] { return std::make_unique<TfrmEditBank>(); };
}

void TfrmZlBank::RunEditor(const std::function<void(TfrmEditBank &)> &run)
{
    db::Query &q = dm->fdZlBank;
    // Read before the editor opens, since the editor works on the same query and the reload
    // discards the position.
    QString keep = q.isOpen() && q.recNo() >= 0 ? q.field(QStringLiteral("BANKCODE")).asString().trimmed()
                                                : QString();
    party::OpenEditor([&] {
        std::unique_ptr<TfrmEditBank> ed = EditorFactory();
        run(*ed);
        if (!ed->LastCode().isEmpty())
            keep = ed->LastCode();
    });
    try {
        RefreshRecord(QString());
        // If A1 was current and the editor saved B2, the list is placed on B2; if nothing was
        // saved, it returns to A1. A code that is gone after the reload puts the list on its first
        // row.
        if (!keep.isEmpty() && !q.locate(QStringLiteral("BANKCODE"), db::Value(keep)))
            q.first();
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
}

void TfrmZlBank::AddRecord()
{
    RunEditor([](TfrmEditBank &ed) { ed.AddRecord(); });
}

void TfrmZlBank::EditRecord()
{
    if (!HasRows() || dm->fdZlBank.recNo() < 0) {
        WarnMsg(kBankNoRows);
        return;
    }
    RunEditor([](TfrmEditBank &ed) { ed.EditRecord(QString()); });
}

void TfrmZlBank::DelRecord()
{
    db::Query &q = dm->fdZlBank;
    if (!HasRows() || q.recNo() < 0) {
        WarnMsg(kBankNoRows);
        return;
    }
    const QString code = q.field(QStringLiteral("BANKCODE")).asString().trimmed();
    try {
        // Use is checked before the question, so the user is not asked to confirm a deletion that
        // would be refused.
        const QString use = FindBankUse(dm->fdCon, code);
        if (!use.isEmpty()) {
            WarnMsg(use);
            return;
        }
        if (!AskMsg(kBankDeleteAsk))
            return;
        DeleteBank(dm->fdCon, code);
    } catch (const InputError &e) {
        WarnMsg(e.message());
        return;
    } catch (const std::exception &e) {
        party::DeleteFailed(e);
        return;
    }
    // A separate try block, so that a failed reload is not reported as a failed deletion.
    try {
        party::ReopenNear(q);
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
}
