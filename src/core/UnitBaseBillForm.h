// The bill editor frame (TfrmBaseBillForm): the modal window every bill is entered in.
//
// The frame is built in layers (BillEditorFrame.h): the window's skeleton, the head
// (BillHeadPart.h), the lines (BillGoodsPart.h) and, here, the flow: new, load, save with its
// optional audit and print, the audit button, print, close, the commands' enabled states and the
// window-size file GridDB/<window name>.ini.
//
// A concrete editor is mostly a declaration. Its kind (core/rules/BillKinds.h) gives tables,
// BILLTYPE, code head, print kind, rights key, window names, titles and the price rule of its
// lines; a BillEditorSpec gives the line columns by field (title, cell kind, width, editable,
// field); the head is declared with the Add* helpers of the head and the lines. With that the
// frame loads, validates, saves (through the bill store, core/rules/BillStore.h), audits and prints
// the bill. An editor overrides a virtual operation only where it has something of its own.
#pragma once

#include "BillGoodsPart.h"
#include "Rights.h"

#include <QSize>
#include <optional>

class TfrmBaseBillForm : public BillGoodsPart
{
    Q_OBJECT
public:
    explicit TfrmBaseBillForm(QWidget *parent = nullptr);
    ~TfrmBaseBillForm() override;

    // ---- Virtual operations ------------------------------------------------------------------
    virtual bool ConfirBill();
    virtual bool SaveNewBill();
    virtual bool SaveEditBill();
    virtual void PrintBill();
    // Validates; on bad input shows the message and calls Abort().
    virtual void CheckBillInput();
    virtual bool NewBill();
    virtual void AddRecord();
    virtual void EditRecord(const QString &ABillCode);
    virtual void ViewRecord(const QString &ABillCode);

    // ---- Frame operations ---------------------------------------------------------------------
    // Loads head and lines of the stored bill (the grid grows to hold every line); false after
    // telling the operator when there is no such bill.
    bool LoadBill(const QString &billCode);
    // The window as a bill document, and a document shown in the window.
    bills::BillDocument DocumentFromWindow() const;
    void ShowDocument(const bills::BillDocument &doc);
    void SaveFormInfo();
    void GetFormInfo();
    // The size file of this window.
    QString FormInfoPath() const;
    // The size an editor opens at when it has no size file, on a screen with this much room: the
    // room, less the window's frame, and never below the designed 900 x 560.
    static QSize DefaultSize(const QSize &available);
    // Decides every command's enabled state from the window's state and the operator's rights.
    void UpdateCommands();
    // The operator's rights on the window's controls (read from the rights rows when the window
    // is first shown).
    void SetControlRights(const ControlRights &rights);

    // Result of the save flow (for closing).
    enum class SaveResult { Invalid, Failed, Saved };
    SaveResult RunSaveFlow();

public Q_SLOTS:
    void btnAddClick();
    void btnSaveClick();
    void btnSHClick();
    void btnPrintClick();
    void btnCloseClick();

protected:
    // Shows the window modally; tests replace it.
    virtual int ShowModal();
    virtual void FormShow();
    // The closing rules; false keeps the window open.
    bool FormCloseQuery();
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void setStamp(bool audited);

    std::optional<ControlRights> m_rights;
};
