// The entry dialogs of the finance bills that are a head alone: opening balances (TfrmInitMoneyBill),
// advances (TfrmYsYfMoneyBill) and daily income and expense (TfrmSZBill). They share this frame:
// the code ("单据编码", drawn for a new bill, drawn again by the store at the save and shown as
// stored: a code another workstation took meanwhile is passed over), the date, the
// handler, the amount and the note; the dialog of an auditable kind adds "审核(&Y)". Each dialog
// declares its head on the head part (core/HeadFields.h): which box shows and stores which column.
// Tab and Enter go down the rows as the dialog shows them, then along the buttons.
//
// A bill is saved through the bill store (opening balances through finance/rules/OpeningBalances,
// which keeps the finance ledger) and audited through the kind's auditor, on the stored bill: what
// the dialog shows after a save never posts. The audit button follows the rights of the kind's list.
#pragma once

#include "core/HeadFields.h"
#include "core/Rights.h"
#include "core/UnitBaseInput.h"
#include "core/rules/BillStore.h"

#include <optional>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TfrmFinanceEntry : public TfrmBaseBaseInfoInput
{
    Q_OBJECT
public:
    ~TfrmFinanceEntry() override;

    const bills::BillKind &Kind() const { return bills::KindOf(m_kind); }

    void AddRecord() override;
    // Loads the stored bill of that code (the list's current row); a bill that is gone is told.
    void EditRecord(const QString &ACode) override;

    // NewInput: a fresh bill (a new code, today, the fields emptied); the subclasses add theirs.
    virtual void NewInput();
    // The dialog as a bill of its kind, and a stored bill shown in it, through the head's bindings.
    bills::BillDocument DocumentFromDialog() const;
    void ShowDocument(const bills::BillDocument &doc);
    // The head part the dialog's fields are declared on.
    HeadFields &Head() { return *m_head; }
    // Validation; a refusal shows its warning and aborts silently.
    void CheckInput() override = 0;

    // The audit of the bill saved in this dialog (auditable kinds); false after telling why.
    bool ConfirRecord();

    // True once a save succeeded since the dialog was opened or "新增" was pressed.
    bool FIfSave = false;

    QDateEdit *dDate;
    QLineEdit *edtMan;
    QLineEdit *edtMoney;
    QPlainTextEdit *edtNote;
    QPushButton *btnSH = nullptr;   // "审核(&Y)", auditable kinds only
    QLineEdit *edtCustom = nullptr;   // "往来单位", where declared (AddPartnerField)

public Q_SLOTS:
    void btnSaveFlow();
    void btnAddFlow();
    void btnSHClick();
    void edtManRightButtonClick();
    // The partner pick of edtCustom.
    void edtCustomRightButtonClick();

protected:
    TfrmFinanceEntry(bills::BillKindId kind, QWidget *parent);

    // Inserts the new bill and returns its stored code; writes the edited one. Throw on failure.
    virtual QString InsertDocument(const bills::BillDocument &doc);
    virtual void UpdateDocument(const bills::BillDocument &doc);
    // The partner box edtCustom "往来单位" (read-only, its button picks the partner), shown as
    // "code)name" and stored in CUSCODE and CUSNAME.
    void AddPartnerField();
    // What a successful save says and does next (the subclasses of opening balances differ).
    virtual void Saved();
    // Enables the buttons from the dialog's state and the operator's rights.
    void UpdateButtons();
    // The kind whose bill the dialog edits (a dialog shared by two kinds is told its own).
    void SetKind(bills::BillKindId kind) { m_kind = kind; }
    // A refusal of the input: its warning, the control focused, silent abort.
    [[noreturn]] void Refuse(const QString &message, QWidget *focus = nullptr);
    // The checks every entry of an account shares: the code, then the account.
    void CheckCodeAndAccount(const QComboBox *account);
    // The handler, then the amount (`caption`: "本次金额" ...): typed, at most four decimals, not 0.
    void CheckHandlerAndAmount(const QString &caption);
    // A new bill this dialog has saved already (FIfSave) is refused: its check against saving it
    // twice, whatever codes others stored.
    void CheckNotSavedYet();
    void showEvent(QShowEvent *e) override;

    HeadFields *m_head;
    bills::BillKindId m_kind;
    bool m_audited = false;   // audited in this dialog
    bool m_focusOrdered = false;
    std::optional<ControlRights> m_rights;
};
