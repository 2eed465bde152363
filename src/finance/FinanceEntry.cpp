/*
 * Runs the common part of the finance entry dialogs: it builds the shared fields, binds them to
 * head columns and drives saving, starting a new bill and auditing. A save goes from the checks
 * through DocumentFromDialog to InsertDocument or UpdateDocument and ends in Saved. The audit
 * works on the stored bill by its code, so it needs a successful save first. FOpt, FIfSave,
 * m_audited and m_rights together decide which buttons UpdateButtons enables, so code that changes
 * one of them calls it afterwards. Derived dialogs supply CheckInput and may replace the storing
 * steps.
 */
#include "finance/FinanceEntry.h"

#include "core/Common.h"
#include "core/Globals.h"
#include "core/MsgBox.h"
#include "core/UnitDm.h"
#include "core/rules/AuditFrame.h"
#include "core/rules/Formats.h"
#include "finance/FinanceUi.h"
#include "finance/rules/FinanceKinds.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

// Only the date gets its row here. The handler, amount and note boxes are created and bound but
// not laid out, which leaves their place and caption to the derived dialog.
TfrmFinanceEntry::TfrmFinanceEntry(bills::BillKindId kind, QWidget *parent)
    : TfrmBaseBaseInfoInput(parent), m_head(new HeadFields(this)), m_kind(kind)
{
    lblCode->setText(QStringLiteral("单据编码"));
    edtCode->setReadOnly(true);
    edtCode->setStyleSheet(QStringLiteral("background-color: #E0E0E0;"));
    dDate = new QDateEdit(QDate::currentDate(), Body);
    dDate->setObjectName(QStringLiteral("dDate"));
    dDate->setCalendarPopup(true);
    dDate->setDisplayFormat(fmt::kDateFormat);
    AddField(QStringLiteral("业务日期"), dDate);
    edtMan = new QLineEdit(Body);
    edtMan->setObjectName(QStringLiteral("edtMan"));
    edtMan->setReadOnly(true);
    connect(edtMan->addAction(buttonimg(0), QLineEdit::TrailingPosition), &QAction::triggered, this,
            &TfrmFinanceEntry::edtManRightButtonClick);
    m_head->DeclarePicked(edtMan, nullptr);
    edtMoney = new QLineEdit(Body);
    edtMoney->setObjectName(QStringLiteral("edtMoney"));
    finance::ui::AcceptAmountKeysOnly(edtMoney);
    edtNote = new QPlainTextEdit(Body);
    edtNote->setObjectName(QStringLiteral("edtNote"));
    edtNote->setMaximumHeight(60);
    // Tab moves on from the summary as from every other field.
    edtNote->setTabChangesFocus(true);
    // A binding pairs a reader with a writer for one column: DocumentFromDialog collects values
    // through the first, ShowDocument fills the box through the second. A date box has no empty
    // state, so a null date leaves the one already showing.
    m_head->BindHeadValue(
        QStringLiteral("DDATE"), [this] { return db::Value(dDate->date()); },
        [this](const db::Value &v) {
            if (!v.isNull())
                dDate->setDate(v.asDate());
        });
    m_head->BindHeadText(QStringLiteral("BILLMAN"), edtMan);
    m_head->BindHeadText(QStringLiteral("BILLNOTE"), edtNote);
    // The amount with all its places: the mask only shows, it never rounds what is stored.
    m_head->BindHeadValue(
        QStringLiteral("BILLMONEY"),
        [this] { return db::Value(db::Decimal4::parseTyped(edtMoney->text().trimmed()).value_or(db::Decimal4())); },
        [this](const db::Value &v) { edtMoney->setText(v.asDecimal().toString()); });

    // The save and "新增" flows are the finance bills' own.
    disconnect(btnSave, nullptr, this, nullptr);
    disconnect(btnAdd, nullptr, this, nullptr);
    // These connections must come after the disconnects, which drop whatever links the two buttons
    // to this dialog. With an inherited handler still attached, one click would run both flows.
    connect(btnSave, &QPushButton::clicked, this, &TfrmFinanceEntry::btnSaveFlow);
    connect(btnAdd, &QPushButton::clicked, this, &TfrmFinanceEntry::btnAddFlow);
    // Decided once, by the kind given to the constructor: SetKind changes m_kind but neither adds
    // nor removes the button. For other kinds btnSH stays null, so it is tested before use.
    if (bills::KindOf(kind).hasAuditState) {
        btnSH = new QPushButton(QStringLiteral("审核(&Y)"), this);
        btnSH->setObjectName(QStringLiteral("btnSH"));
        // Push buttons in a QDialog are auto-default unless told otherwise; this keeps Enter from
        // picking the audit as the dialog's default button.
        btnSH->setAutoDefault(false);
        // Beside the other buttons, before "关闭".
        for (int i = 0; layout() && i < layout()->count(); ++i)
            if (auto *bar = qobject_cast<QHBoxLayout *>(layout()->itemAt(i)->layout()))
                if (bar->indexOf(btnClose) >= 0) {
                    bar->insertWidget(bar->indexOf(btnClose), btnSH);
                    break;
                }
        connect(btnSH, &QPushButton::clicked, this, &TfrmFinanceEntry::btnSHClick);
    }
}

TfrmFinanceEntry::~TfrmFinanceEntry() = default;

void TfrmFinanceEntry::showEvent(QShowEvent *e)
{
    // Done at the first show and not in the constructor, because derived constructors add their
    // rows after this one has run. The flag keeps later shows from repeating it.
    if (!m_focusOrdered) {
        // The frame makes some fields before the dialog adds its own: Tab and Enter follow the
        // rows as the dialog shows them, then the buttons.
        m_focusOrdered = true;
        QList<QWidget *> order;
        // A row whose field is a nested layout has no widget of its own and is left out of the
        // order.
        for (int row = 0; row < BodyLayout->rowCount(); ++row)
            if (QLayoutItem *item = BodyLayout->itemAt(row, QFormLayout::FieldRole); item && item->widget())
                order << item->widget();
        order << btnSave << btnAdd;
        if (btnSH)
            order << btnSH;
        order << btnClose;
        finance::ui::FocusInOrder(order);
    }
    TfrmBaseBaseInfoInput::showEvent(e);
    // Read once and kept for later shows. NewInput and EditRecord have called UpdateButtons before
    // this point, so it has to run again now that the rights are known.
    if (!m_rights && dm)
        m_rights = RightsOfControls(*dm, Kind().rightsKey);
    UpdateButtons();
}

void TfrmFinanceEntry::UpdateButtons()
{
    // While m_rights is empty nothing is withheld on account of rights and only the dialog's state
    // counts.
    auto allowed = [this](QWidget *w) { return !m_rights || m_rights->allows(w->objectName()); };
    const bool view = FOpt == otView;
    // For a new bill Save is on and "新增" off; saving swaps them. After saving an edited bill both
    // are off, since "新增" also requires otAdd.
    btnSave->setEnabled(!view && !FIfSave && allowed(btnSave));
    btnAdd->setEnabled(FOpt == otAdd && FIfSave && allowed(btnAdd));
    if (btnSH)
        btnSH->setEnabled(!view && !m_audited && allowed(btnSH));
}

void TfrmFinanceEntry::Refuse(const QString &message, QWidget *focus)
{
    WarnMsg(message);
    if (focus)
        focus->setFocus();
    // Leaves by the EAbort that btnSaveFlow catches without a further message. Code after a Refuse
    // is not reached, so the checks can stand one after another with no return values.
    Abort();
}

// The first failing check ends the validation, so one warning shows at a time. The account box
// must exist; it is read without a null test.
void TfrmFinanceEntry::CheckCodeAndAccount(const QComboBox *account)
{
    if (edtCode->text().trimmed().isEmpty())
        Refuse(QStringLiteral("单据编号不能为空。"), edtCode);
    if (account->currentText().trimmed().isEmpty())
        Refuse(QStringLiteral("结算帐户不能为空。"));
}

void TfrmFinanceEntry::CheckHandlerAndAmount(const QString &caption)
{
    if (edtMan->text().trimmed().isEmpty())
        Refuse(QStringLiteral("经办人不能为空。"), edtMan);
    if (edtMoney->text().trimmed().isEmpty())
        Refuse(caption + QStringLiteral("不能为空。"), edtMoney);
    if (const auto r = finance::DecimalsRefusal(caption, edtMoney->text()))
        Refuse(*r, edtMoney);
    // Text that cannot be parsed counts as zero here and gets the same refusal as a typed "0". The
    // BILLMONEY binding reads it as zero too, so without this test such a bill would be stored
    // with an amount of 0.
    if (db::Decimal4::parseTyped(edtMoney->text().trimmed()).value_or(db::Decimal4()).isZero())
        Refuse(QStringLiteral("请正确输入") + caption + QStringLiteral("。"), edtMoney);
}

// Only otAdd is refused: saving again there would run InsertDocument a second time, while in
// otEdit it updates the same bill.
void TfrmFinanceEntry::CheckNotSavedYet()
{
    // This dialog's own entry, not the code shown: a code another workstation stored meanwhile is
    // passed over by the save, which takes the next free one.
    if (FOpt == otAdd && FIfSave)
        Refuse(QStringLiteral("本单据已经保存，请新增另一张单据。"));
}

// Used both when the dialog opens for a new bill and by "新增" inside it. It does not touch edtMoney
// or edtCustom, so an override that wants them empty clears them itself.
void TfrmFinanceEntry::NewInput()
{
    FOpt = otAdd;
    setWindowTitle(QStringLiteral("新增记录"));
    const bills::BillKind &k = Kind();
    // Only a proposal: btnSaveFlow replaces it with the code InsertDocument returns. Without dm it
    // stays empty, which CheckCodeAndAccount refuses.
    edtCode->setText(dm ? dm->GetBillCode(k.headTable, QStringLiteral("BillCode"), k.codeHead).trimmed() : QString());
    dDate->setDate(QDate::currentDate());
    edtMan->clear();
    edtNote->clear();
    FIfSave = false;
    m_audited = false;
    UpdateButtons();
}

void TfrmFinanceEntry::AddRecord()
{
    NewInput();
    ShowModal();
}

void TfrmFinanceEntry::EditRecord(const QString &ACode)
{
    TfrmBaseBaseInfoInput::EditRecord(ACode);
    std::optional<bills::BillDocument> doc;
    try {
        doc = bills::LoadBill(dm->fdCon, m_kind, ACode);
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
        return;
    }
    // Like the failed load above, a missing bill returns before ShowModal, so the dialog does not
    // open on fields that were never filled.
    if (!doc) {
        WarnMsg(bills::BillNotFoundText(ACode));
        return;
    }
    ShowDocument(*doc);
    FIfSave = false;
    // Tells only of an audit made in this dialog; the stored state is not read into it.
    m_audited = false;
    UpdateButtons();
    ShowModal();
}

bills::BillDocument TfrmFinanceEntry::DocumentFromDialog() const
{
    bills::BillDocument doc;
    doc.kind = m_kind;
    doc.code = edtCode->text().trimmed();
    doc.head = m_head->HeadValues();
    return doc;
}

void TfrmFinanceEntry::ShowDocument(const bills::BillDocument &doc)
{
    edtCode->setText(doc.code.trimmed());
    m_head->ShowHeadValues(doc.head, false);
}

// The store works on a local copy, so the caller's document stays unchanged. The code returned is
// the stored one and may differ from doc.code.
QString TfrmFinanceEntry::InsertDocument(const bills::BillDocument &doc)
{
    bills::BillDocument d = doc;
    return bills::InsertBill(dm->fdCon, d, strUserName);
}

void TfrmFinanceEntry::UpdateDocument(const bills::BillDocument &doc)
{
    bills::UpdateDraft(dm->fdCon, doc, strUserName);
}

void TfrmFinanceEntry::Saved()
{
    // Set before UpdateButtons, which reads it. An override that keeps the bill on screen needs it
    // as well, or btnSHClick goes on refusing the audit and "新增" stays off.
    FIfSave = true;
    UpdateButtons();
    TipMsg(QStringLiteral("已成功保存为草稿单据，需【审核】后单据才能生效入账。"));
}

void TfrmFinanceEntry::btnSaveFlow()
{
    // The checks have a try of their own because Refuse has already shown its warning: an EAbort
    // here just ends the save.
    try {
        m_head->CheckPickedBoxes();
        CheckInput();
    } catch (const EAbort &) {
        return;
    }
    bool ok = false;
    try {
        if (FOpt == otAdd) {
            // The stored code must be back in the box before anything else happens, since
            // ConfirRecord reads the bill to audit from there.
            edtCode->setText(InsertDocument(DocumentFromDialog()));
            ok = true;
        } else if (FOpt == otEdit) {
            UpdateDocument(DocumentFromDialog());
            ok = true;
        }
    } catch (const bills::AuditRefusal &e) {
        WarnMsg(e.message());
        return;
    } catch (const bills::SaveAnswerLost &e) {
        // Not a failure: the entry may be stored; the dialog keeps it while the operator looks.
        WarnMsg(e.message());
        return;
    } catch (const std::exception &e) {
        WarnMsg(QStringLiteral("提示：") + ExceptionText(e));
    }
    // Reached with ok false after a general exception, or when FOpt is neither otAdd nor otEdit;
    // the other refusals have returned after their own message.
    if (!ok) {
        if (btnSH)
            ErrMsg(QStringLiteral("保存失败"));
        return;
    }
    // Outside the try, so an error in what follows a save is not reported as a failed save.
    Saved();
}

void TfrmFinanceEntry::btnAddFlow()
{
    NewInput();
}

bool TfrmFinanceEntry::ConfirRecord()
{
    try {
        bills::AuditStoredBill(m_kind, edtCode->text().trimmed(), true, bills::AuditOrigin::Editor);
    } catch (const bills::AuditRefusal &e) {
        WarnMsg(e.message());
        return false;
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
        return false;
    }
    m_audited = true;
    UpdateButtons();
    // UpdateButtons turns Save off only once FIfSave is set. This covers a direct call of this
    // public method without a save, after which the audited bill should not be written from here.
    btnSave->setEnabled(false);
    return true;
}

void TfrmFinanceEntry::btnSHClick()
{
    // EditRecord clears FIfSave, so a bill opened for editing must be saved before its audit too;
    // otherwise changes still in the boxes would be missing from what is audited.
    if (!FIfSave) {
        WarnMsg(QStringLiteral("单据未保存，不能执行审核过程。"));
        return;
    }
    if (ConfirRecord()) {
        if (FOpt == otAdd)
            btnAdd->setEnabled(!m_rights || m_rights->allows(btnAdd->objectName()));
        TipMsg(QStringLiteral("单据审核成功,本单已生效！"));
    } else {
        ErrMsg(QStringLiteral("单据（审核）失败！"));
    }
}

void TfrmFinanceEntry::edtManRightButtonClick()
{
    // The box is read-only but its button can still be clicked, so view mode is tested here. A
    // pick that returns no name leaves the old one standing.
    if (FOpt == otView)
        return;
    try {
        if (const auto name = finance::ui::PickEmployee())
            edtMan->setText(*name);
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
}

// Called by a dialog that has a partner, at the point where the row belongs and before the first
// show, when the Tab order is fixed. Until then edtCustom is null.
void TfrmFinanceEntry::AddPartnerField()
{
    edtCustom = new QLineEdit(Body);
    edtCustom->setObjectName(QStringLiteral("edtCustom"));
    edtCustom->setReadOnly(true);
    connect(edtCustom->addAction(buttonimg(0), QLineEdit::TrailingPosition), &QAction::triggered, this,
            &TfrmFinanceEntry::edtCustomRightButtonClick);
    m_head->DeclarePicked(edtCustom, AddField(QStringLiteral("往来单位"), edtCustom));
    m_head->BindHeadPartner(QStringLiteral("CUSCODE"), QStringLiteral("CUSNAME"), edtCustom);
}

void TfrmFinanceEntry::edtCustomRightButtonClick()
{
    if (FOpt == otView || !edtCustom)
        return;
    try {
        // Takes the combined text and not the name alone, because the partner binding fills both
        // CUSCODE and CUSNAME from this one box.
        if (const auto p = finance::ui::PickPartner())
            edtCustom->setText(p->text());
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
}
