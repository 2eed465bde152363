// The receipt and payment editors (TfrmSXSKBill "销售收款单", TfrmJHFKBill "采购付款单"): a
// customer's or supplier's unsettled bills picked through the unsettled-bill picker, the amount
// settled on each typed, the money taken into an account or from the partner's advance balance.
//
// Both are this one editor on the bill-editor frame, told apart by their kind (SK or FK), holding
// settlement lines (SettlementLines) where other editors hold goods lines: the
// frame saves through the bill store, audits through the kind's auditor (the settlement posting of
// finance/rules, on the stored bill: what the screen shows after a save never posts), prints and
// applies the rights of the kind's list to every command, the audit button included.
//
// Lines are the picked documents: the code and kind label are stored with the amount settled now
// and a note; the document's amounts (bill, discount, due, settled, outstanding) are shown from the
// document itself, negated for returns. A document stands on one line only. The partner's own bills
// only: changing the partner clears the picked lines. The total is the exact sum of the lines.
#pragma once

#include "core/BillLines.h"
#include "core/UnitBaseBillForm.h"

#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;

// A document chosen in the unsettled-bill picker, as the picker shows it: a return's amounts
// negative, as its line shows them.
struct PickedDocument
{
    QString code;
    db::Decimal4 billMoney, discount, due, settled, outstanding;
};

class TfrmSettlementEditor;

// The lines of a settlement: one document settled per line, picked from the partner's unsettled
// bills; the total is the exact sum of the amounts settled now.
class SettlementLines : public BillLines
{
    Q_OBJECT
public:
    // Made by the settlement editor for its own frame.
    explicit SettlementLines(TfrmBaseBillForm &frame);

    // A stored bill's lines shown; opened for editing, the lines whose document can no longer be
    // settled are told once.
    void Show(const std::vector<bills::BillLine> &lines) override;
    // The documents' amounts of loaded lines, then the total.
    void Recalc() override;
    // The bill pick (the grid's select button, a double click in columns 1 and 2).
    void btnSelectSPClick() override;
    // Puts the chosen documents into the grid: one onto the current row, several onto empty rows
    // (the grid grows for them). A document already on another row refuses the whole pick.
    void FillPickedDocuments(const std::vector<PickedDocument> &docs);

private:
    // Shows the document amounts (columns 3 to 7) of the rows that have a document but no amounts
    // yet (a loaded bill), read from the documents themselves.
    void fillDocumentAmounts();
    // The editor these lines belong to (known once it is made).
    TfrmSettlementEditor &editor() const;
};

class TfrmSettlementEditor : public TfrmBaseBillForm
{
    Q_OBJECT
public:
    // The unsettled-bill picker over a partner's documents of a kind ("XS" receipts, "JH"
    // payments): the rows chosen, in the order they were ticked; nothing when none was chosen.
    using DocumentPicker =
        std::function<std::optional<std::vector<PickedDocument>>(const QString &pickKind, const QString &partnerCode)>;
    static DocumentPicker &Picker();

    bool NewBill() override;
    void CheckHeadInput() override;

    // The documents chosen in the picker put into the lines (SettlementLines::FillPickedDocuments).
    void FillPickedDocuments(const std::vector<PickedDocument> &docs);
    // The partner picked (the partner box's button): a different partner clears the lines.
    void SetPartner(const QString &code, const QString &name);

    bool IsReceipt() const { return m_receipt; }

    QLineEdit *edtCustomName;
    QComboBox *cbbBank;
    QLineEdit *edtYs;
    QCheckBox *btnYsMoney;
    QLineEdit *edtMoney;
    QLabel *lbCustomName, *lbBank, *lbYs, *lbMoney;

public Q_SLOTS:
    void edtCustomNameRightButtonClick();

protected:
    // kind: SK or FK.
    TfrmSettlementEditor(bills::BillKindId kind, QWidget *parent);
    // A save refuses a line its audit could not post: a document deleted, un-audited or moved to
    // another partner at another workstation after it was picked (finance/rules/SettlementPosting.h).
    void CheckStoredBill(db::Connection &conn, const QString &billCode) override;

private:
    friend class SettlementLines;
    void showAdvance();
    bool m_receipt;
};
