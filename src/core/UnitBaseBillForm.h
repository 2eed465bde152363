// The bill editor frame (TfrmBaseBillForm): the modal window every bill is entered in.
//
// The frame is a skeleton holding parts (BillEditorFrame.h): the head part (BillHead.h) and the
// lines part (BillLines.h: goods lines unless the editor gives other lines) and, here, the flow:
// new, load, save with its optional audit and print, the audit button, print, close, the commands'
// enabled states and the window-size file GridDB/<window name>.ini.
//
// A concrete editor is mostly a declaration. Its kind (core/rules/BillKinds.h) gives tables,
// BILLTYPE, code head, print kind, rights key, window names, titles and the price rule of its
// lines; a BillEditorSpec gives the line columns by field (title, cell kind, width, editable,
// field); the head is declared on the head part (Head()), the warehouse lists and entry aids on the
// goods lines (Goods()). With that the
// frame loads, validates, saves (through the bill store, core/rules/BillStore.h), audits and prints
// the bill. An editor overrides a virtual operation only where it has something of its own.
#pragma once

#include "BillEditorFrame.h"
#include "BillGoodsLines.h"
#include "BillHead.h"
#include "Rights.h"

#include <QSize>
#include <functional>
#include <optional>

class TfrmBaseBillForm : public BillEditorFrame
{
    Q_OBJECT
public:
    explicit TfrmBaseBillForm(QWidget *parent = nullptr);
    ~TfrmBaseBillForm() override;

    // ---- Parts ----------------------------------------------------------------------------------
    BillHead &Head() { return *m_head; }
    const BillHead &Head() const { return *m_head; }
    BillLines &Lines() { return *m_lines; }
    // The goods lines; an editor with other lines has none (std::logic_error).
    BillGoodsLines &Goods();
    const BillGoodsLines &Goods() const;

    // ---- Virtual operations ------------------------------------------------------------------
    // The lines' arithmetic and the foot; editors with figures of their own add to it.
    void RecalcTotals() override;
    // The first declared warehouse of the goods lines.
    QString WarehouseName() const override;
    // The editor's own head checks, run by CheckBillInput after code, handler and the declared
    // required fields.
    virtual void CheckHeadInput() {}
    virtual bool ConfirBill();
    // The saves: false after telling why; bills::SaveAnswerLost passes to the save flow.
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

    // Result of the save flow (for closing): Invalid, the input was refused before anything was
    // stored; Failed, the store refused or failed; Saved, the bill is stored, whatever became of
    // an audit asked for after it; AnswerLost, the connection was lost with the commit's answer
    // (bills::SaveAnswerLost, told): the bill may be stored or not.
    enum class SaveResult { Invalid, Failed, Saved, AnswerLost };
    SaveResult RunSaveFlow();

public Q_SLOTS:
    void btnAddClick();
    void btnSaveClick();
    void btnSHClick();
    void btnPrintClick();
    void btnCloseClick();

protected:
    // The lines part an editor holds in place of goods lines, made over the frame.
    using LinesMaker = std::function<BillLines *(TfrmBaseBillForm &)>;
    TfrmBaseBillForm(QWidget *parent, const LinesMaker &makeLines);

    // The editor's checks of the bill as its save has just written it, in the save's transaction
    // (what the database holds beyond the window: a document the lines name ...): a throw
    // (bills::AuditRefusal naming the line) refuses the save, and nothing is stored. None here.
    virtual void CheckStoredBill(db::Connection &conn, const QString &billCode);
    // Shows the window modally; tests replace it.
    virtual int ShowModal();
    virtual void FormShow();
    // Whether the operator's rights leave him the item of 更多 (an editor that enables one itself
    // asks this too).
    bool RightsAllow(const QAction &moreItem) const;
    // The closing rules; false keeps the window open.
    bool FormCloseQuery();
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void setStamp(bool audited);

    BillHead *m_head;
    BillLines *m_lines;
    std::optional<ControlRights> m_rights;
};
