/*
 * Edits the bills that settle receivables (receipts) or payables (payments) against a partner's
 * documents. The editor owns the head: partner, account, advance balance and total.
 * SettlementLines owns the grid, where each line names one document, shows its amounts and holds
 * the amount settled now. Choosing a partner sets whose documents the picker offers, picked
 * documents fill the lines, and each recalculation brings the total up to date. Only the line's
 * code, label, settled amount and note are stored; the other amounts are read again from the
 * documents when a bill is loaded.
 */
#include "finance/SettlementEditor.h"

#include "core/Common.h"
#include "core/Globals.h"
#include "core/MsgBox.h"
#include "core/UnitBaseInput.h"
#include "core/UnitDm.h"
#include "core/Unit_SelectBill.h"
#include "finance/FinanceUi.h"
#include "finance/rules/FinanceKinds.h"
#include "finance/rules/SettlementPosting.h"
#include "platform/db/Query.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <memory>

using db::Decimal4;

namespace {

const QString kRequired = QStringLiteral("color: red;");

// The document amounts shown on a line: bill, discount, due, settled, outstanding.
enum { kCode = 1, kLabel = 2, kBill = 3, kDiscount = 4, kDue = 5, kSettled = 6, kOutstanding = 7, kNow = 8 };

// Gives nothing both when the window is cancelled and when no row was selected, so the caller has
// one case to handle. The chosen rows are copied out before the shared query is closed, and it is
// closed on failure too, so the next pick starts from a closed query.
std::optional<std::vector<PickedDocument>> pickWithSelectBill(const QString &kind, const QString &partner)
{
    TfrmSelectBill w;
    w.FCusCode = partner;
    std::optional<std::vector<PickedDocument>> out;
    try {
        w.ShowMe(kind);
        if (w.FisSelect) {
            db::Query &q = dm->fdSelectBill;
            std::vector<PickedDocument> docs;
            for (int r : w.SelectedRows()) {
                PickedDocument d;
                d.code = q.value(r, QStringLiteral("BILLCODE")).asString().trimmed();
                d.billMoney = q.value(r, QStringLiteral("BILLMONEY")).asDecimal();
                d.discount = q.value(r, QStringLiteral("YHMONEY")).asDecimal();
                d.due = q.value(r, QStringLiteral("YSMONEY")).asDecimal();
                d.settled = q.value(r, QStringLiteral("GETEDMONEY")).asDecimal();
                d.outstanding = q.value(r, QStringLiteral("NOMONEY")).asDecimal();
                docs.push_back(d);
            }
            if (!docs.empty())
                out = std::move(docs);
        }
    } catch (...) {
        dm->fdSelectBill.close();
        throw;
    }
    dm->fdSelectBill.close();
    return out;
}

} // namespace

// Returns a reference to the one picker shared by all settlement editors, so assigning to it
// replaces the selection window for every one of them.
TfrmSettlementEditor::DocumentPicker &TfrmSettlementEditor::Picker()
{
    static DocumentPicker picker = &pickWithSelectBill;
    return picker;
}

// The factory handed to the frame builds SettlementLines, which the casts further down rely on.
// Any kind other than SK is treated as a payment.
TfrmSettlementEditor::TfrmSettlementEditor(bills::BillKindId kind, QWidget *parent)
    : TfrmBaseBillForm(parent, [](TfrmBaseBillForm &f) { return new SettlementLines(f); }),
      m_receipt(kind == bills::BillKindId::SK)
{
    const bool r = m_receipt;
    using ui::CellKind;
    BillEditorSpec s;
    s.kind = kind;
    s.columns = {
        FieldColumn(kCode, QStringLiteral("BUSBILLCODE"), 150, false, true, QStringLiteral("业务单号")),
        FieldColumn(kLabel, QStringLiteral("BILLTYPE"), r ? 93 : 99, false, true),
        // The document's own amounts: shown, never stored. Blank only when the document is gone:
        // the save names that line (CheckStoredBill) instead of calling the lines incomplete.
        {kBill, QStringLiteral("单据金额"), CellKind::Money, 81, false, QString(), false},
        {kDiscount, QStringLiteral("优惠金额"), CellKind::Money, r ? 76 : 69, false, QString(), false},
        {kDue, r ? QStringLiteral("本单应收") : QStringLiteral("本单应付"), CellKind::Money, r ? 72 : 63, false, QString(), false},
        {kSettled, r ? QStringLiteral("已收金额") : QStringLiteral("已付金额"), CellKind::Money, 81, false, QString(), false},
        {kOutstanding, r ? QStringLiteral("未收金额") : QStringLiteral("未付金额"), CellKind::Money, r ? 86 : 76, false,
         QString(), false},
        FieldColumn(kNow, QStringLiteral("GETEDMONEY"), r ? 105 : 85, true, true,
                    r ? QStringLiteral("本次收款") : QStringLiteral("本次付款")),
        FieldColumn(9, QStringLiteral("GETNOTE"), r ? 112 : 83, true, false),
    };
    // Names the column that holds a line's amount, the one settled now, not the document's own due
    // or outstanding amount.
    s.amountCol = kNow;
    s.incompleteText = QStringLiteral("表格中的业务单据信息填写不完整。");
    SetBillSpec(s);
    // No goods: no barcode row.
    Panel5->hide();

    // First row: handler (the frame's), partner, account; second: advance balance, the choice to
    // settle from it, summary.
    edtCustomName = Head().PickerBox(QStringLiteral("edtCustomName"),
                                     [this](QLineEdit *) { edtCustomNameRightButtonClick(); });
    lbCustomName =
        Head().AddHeadField(r ? QStringLiteral("客户名称") : QStringLiteral("供 应 商"), edtCustomName, 0, 1);
    lbCustomName->setObjectName(QStringLiteral("lbCustomName"));
    lbCustomName->setStyleSheet(kRequired);
    cbbBank = finance::ui::NewAccountBox(Panel2, QStringLiteral("cbbBank"));
    lbBank = Head().AddHeadField(QStringLiteral("结算帐户 "), cbbBank, 0, 2);
    lbBank->setObjectName(QStringLiteral("lbBank"));
    lbBank->setStyleSheet(kRequired);
    edtYs = NewEdit(Panel2, QStringLiteral("edtYs"));
    edtYs->setReadOnly(true);
    edtYs->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbYs = Head().AddHeadField(r ? QStringLiteral("预收余额") : QStringLiteral("预付余额"), edtYs, 1, 0);
    lbYs->setObjectName(QStringLiteral("lbYs"));
    btnYsMoney = new QCheckBox(r ? QStringLiteral("预收款余额结算") : QStringLiteral("预付款余额结算"), Panel2);
    btnYsMoney->setObjectName(QStringLiteral("btnYsMoney"));
    Head().AddHeadField(QString(), btnYsMoney, 1, 1);
    Head().PlaceNote(1, 2, 1);
    // Tab goes over the head before the lines: the handler, then partner, account, advance
    // balance and the choice (a payment takes its account after the choice), the summary, the grid.
    if (r)
        finance::ui::FocusInOrder({edtEmp, edtCustomName, cbbBank, edtYs, btnYsMoney, edtNote, strGrid});
    else
        finance::ui::FocusInOrder({edtEmp, edtCustomName, edtYs, btnYsMoney, cbbBank, edtNote, strGrid});
    OwnHeadTabOrder();
    Head().DeclareField(edtCustomName);
    Head().DeclareField(cbbBank);
    Head().DeclareField(edtYs);
    Head().DeclareField(btnYsMoney);

    edtMoney = NewEdit(Panel3, QStringLiteral("edtMoney"));
    edtMoney->setReadOnly(true);
    edtMoney->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edtMoney->setFixedWidth(160);
    lbMoney = new QLabel(QStringLiteral("合计金额"), Panel3);
    lbMoney->setObjectName(QStringLiteral("lbMoney"));
    // The cast is unchecked: Panel3 must already have a horizontal layout from the frame. The
    // stretch then pushes the total to the right edge.
    auto *foot = static_cast<QHBoxLayout *>(Panel3->layout());
    foot->addStretch();
    foot->addWidget(lbMoney);
    foot->addWidget(edtMoney);

    // The head's columns. The partner and the account are "code)name" boxes stored in two columns;
    // a partner shown (picked or loaded) shows its advance balance.
    Head().BindHeadPartner(QStringLiteral("CUSCODE"), QStringLiteral("CUSNAME"), edtCustomName);
    // The setter ignores the value it is given and takes the code from the box, so the partner
    // binding above must have filled the box by then.
    Head().BindHeadValue(
        QStringLiteral("CUSNAME"), [this] { return db::Value(finance::ui::NameOf(edtCustomName->text())); },
        [this](const db::Value &) {
            FstrCusCode = finance::ui::CodeOf(edtCustomName->text());
            showAdvance();
        });
    // The account is stored in two columns but shown in one box, so the code waits here until the
    // name arrives. BANKCODE must therefore be bound, and set, before BANKNAME. The pointer is
    // shared because both setters outlive the constructor.
    auto bankCode = std::make_shared<QString>();
    Head().BindHeadValue(
        QStringLiteral("BANKCODE"), [this] { return db::Value(finance::ui::CodeOf(cbbBank->currentText())); },
        [bankCode](const db::Value &v) { *bankCode = v.asString().trimmed(); });
    Head().BindHeadValue(
        QStringLiteral("BANKNAME"), [this] { return db::Value(finance::ui::NameOf(cbbBank->currentText())); },
        [this, bankCode](const db::Value &v) {
            const QString name = v.asString().trimmed();
            // With neither code nor name the box is left empty instead of showing a lone ")". Code
            // 01 with name Cash shows as "01)Cash".
            cbbBank->setCurrentText(bankCode->isEmpty() && name.isEmpty() ? QString()
                                                                          : *bankCode + QLatin1Char(')') + name);
        });
    Head().BindHeadValue(
        QStringLiteral("YSYF"), [this] { return db::Value(btnYsMoney->isChecked()); },
        [this](const db::Value &v) { btnYsMoney->setChecked(v.asBool()); });
    // The total is the exact sum of the lines, whatever the box shows.
    Head().BindHeadValue(
        QStringLiteral("BILLMONEY"), [this] { return db::Value(ColumnTotal(kNow)); },
        [this](const db::Value &v) { HeadFields::SetBoxNumber(edtMoney, v.asDecimal(), MoneySet); });
    Head().SetHeadLabel(QStringLiteral("CUSNAME"), lbCustomName);
    Head().SetHeadLabel(QStringLiteral("BANKNAME"), lbBank);
    Head().SetHeadLabel(QStringLiteral("BILLMONEY"), lbMoney);

    // The list drops down only when the box is on screen, as a popup needs a visible box to open
    // from.
    Head().AddRequired(cbbBank, QStringLiteral("请选择结算帐户。"), [this] {
        cbbBank->setFocus();
        if (cbbBank->isVisible())
            cbbBank->showPopup();
    });
    Head().AddRequired(edtCustomName,
                       r ? QStringLiteral("请选择待收款的客户。") : QStringLiteral("请选择待付款的供应商。"), {});
    HeadFields::SetBoxNumber(edtMoney, Decimal4(), MoneySet);
    HeadFields::SetBoxNumber(edtYs, Decimal4(), MoneySet);
}

bool TfrmSettlementEditor::NewBill()
{
    // The account and the own number stay for the next bill.
    const QString bank = cbbBank->currentText();
    const QString own = edtMyCode->text();
    // The account and own number are read before this call and put back after it, because starting
    // a new bill resets the head. They are put back whatever the call returns.
    const bool ok = TfrmBaseBillForm::NewBill();
    cbbBank->setCurrentText(bank);
    edtMyCode->setText(own);
    btnYsMoney->setChecked(false);
    // The new bill has no partner yet, so the previous partner's balance must not stay on show:
    // CheckHeadInput would measure the new bill against it.
    HeadFields::SetBoxNumber(edtYs, Decimal4(), MoneySet);
    HeadFields::SetBoxNumber(edtMoney, Decimal4(), MoneySet);
    return ok;
}

// When the lookup fails the error is shown and the balance becomes 0, not the previous partner's
// figure. Settling a positive total from the advance is then refused.
void TfrmSettlementEditor::showAdvance()
{
    Decimal4 balance;
    try {
        balance = finance::ui::AdvanceBalance(finance::ui::CodeOf(edtCustomName->text()), m_receipt);
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
    HeadFields::SetBoxNumber(edtYs, balance, MoneySet);
}

// Closing the picker without a choice changes nothing. The handler catches errors from SetPartner
// as well as from the pick.
void TfrmSettlementEditor::edtCustomNameRightButtonClick()
{
    // A saved bill's partner stays: its lines are that partner's.
    if (FOpt == otView || !LinesEditable())
        return;
    try {
        if (const auto p = finance::ui::PickPartner())
            SetPartner(p->code, p->name);
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
}

void TfrmSettlementEditor::SetPartner(const QString &code, const QString &name)
{
    // The old code has to be read before the box is overwritten below. Going from 001 to 002
    // clears the lines; picking 001 again, even under a changed name, keeps them.
    const QString before = finance::ui::CodeOf(edtCustomName->text());
    // A settlement settles its own partner's bills only.
    if (before != code.trimmed() && HasLines() && LinesEditable()) {
        // The open cell is committed first, so that its text cannot be written into the grid after
        // the lines were cleared.
        strGrid->commitEditor();
        Lines().Clear();
    }
    edtCustomName->setText(code.trimmed() + QLatin1Char(')') + name.trimmed());
    FstrCusCode = code.trimmed();
    showAdvance();
    // Sent even when no line was cleared, so the total and the frame's view of the lines follow
    // the new partner.
    Lines().LinesEdited();
}

// Applies only when the bill is to be settled from the advance. The exact sum of the lines is
// compared with the balance on show, and a box without a number counts as 0. With a balance of
// 500.00 a total of 500.00 passes and 500.01 is refused.
void TfrmSettlementEditor::CheckHeadInput()
{
    if (!btnYsMoney->isChecked())
        return;
    const Decimal4 balance = HeadFields::BoxNumber(edtYs).value_or(Decimal4());
    if (ColumnTotal(kNow) > balance) {
        WarnMsg(m_receipt ? QStringLiteral("客户预收款余额不足结算本次单据，请取消使用预收款结算。")
                          : QStringLiteral("预付款余额不足结算本次单据，请取消使用预付款结算。"));
        Abort();
    }
}

// Checks the lines as stored under the bill code, over the caller's connection, not the cells of
// the grid. The rules decide what cannot be posted.
void TfrmSettlementEditor::CheckStoredBill(db::Connection &conn, const QString &billCode)
{
    finance::RefuseUnpostableSettlementLines(conn, m_spec.kind, billCode);
}

// The cast holds because the constructor's factory makes no other kind of lines object.
void TfrmSettlementEditor::FillPickedDocuments(const std::vector<PickedDocument> &docs)
{
    static_cast<SettlementLines &>(Lines()).FillPickedDocuments(docs);
}

SettlementLines::SettlementLines(TfrmBaseBillForm &frame) : BillLines(frame) {}

// Valid only while SettlementLines is created by TfrmSettlementEditor; with another frame this
// cast would be undefined behaviour.
TfrmSettlementEditor &SettlementLines::editor() const
{
    return static_cast<TfrmSettlementEditor &>(m_f);
}

// A partner is required first because the picker lists that partner's documents. It is asked for
// XS documents on a receipt and JH documents on a payment. A cancelled pick leaves the lines as
// they were.
void SettlementLines::btnSelectSPClick()
{
    if (!m_f.LinesEditable())
        return;
    const QString partner = finance::ui::CodeOf(editor().edtCustomName->text());
    if (editor().edtCustomName->text().trimmed().isEmpty()) {
        WarnMsg(editor().IsReceipt() ? QStringLiteral("请选择本次收款的客户。")
                                     : QStringLiteral("请选择本次付款的供应商。"));
        return;
    }
    try {
        if (const auto docs = TfrmSettlementEditor::Picker()(
                editor().IsReceipt() ? QStringLiteral("XS") : QStringLiteral("JH"), partner))
            FillPickedDocuments(*docs);
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
}

// The duplicate check runs over all picked documents before the first cell is written, so a
// refused pick leaves the lines unchanged.
void SettlementLines::FillPickedDocuments(const std::vector<PickedDocument> &docs)
{
    if (docs.empty())
        return;
    // Committing first lets a code still being typed take part in the duplicate check. Row 0 is
    // the heading, so the current line is at least 1.
    m_f.strGrid->commitEditor();
    const int current = std::max(m_f.strGrid->row(), 1);
    // A document stands on one line: one already on another line refuses the whole pick.
    for (const PickedDocument &d : docs)
        for (int r = 1; r < m_f.strGrid->rowCount(); ++r)
            if (!(docs.size() == 1 && r == current) && m_f.strGrid->cell(kCode, r).trimmed() == d.code.trimmed()) {
                WarnMsg(QStringLiteral("表格中已存在相同业务单据信息，请重新选择。单号：") + d.code.trimmed());
                return;
            }
    // A single document replaces the current line, filled or not, which is why the check above
    // skips that row for it. Several documents go to empty rows and overwrite nothing.
    std::vector<int> rows;
    if (docs.size() == 1)
        rows = {current};
    else
        rows = EmptyRows(int(docs.size()));
    const bills::BillKindId kind = m_f.BillSpec().kind;
    int last = current;
    // The loop is bounded by both lists, so it never indexes past the rows that EmptyRows
    // returned.
    for (size_t i = 0; i < docs.size() && i < rows.size(); ++i) {
        const PickedDocument &d = docs[i];
        const auto due = finance::DueKindOfCode(kind, d.code);
        if (!due)
            continue;  // no document of this settlement's kinds
        const finance::DueKindInfo &info = finance::InfoOf(*due);
        const int row = rows[i];
        // As the picker shows them: a return's amounts already negative.
        auto put = [&](int col, Decimal4 v) { m_f.strGrid->setNumber(col, row, v); };
        m_f.strGrid->setCell(kCode, row, d.code.trimmed());
        m_f.strGrid->setCell(kLabel, row, info.label);
        put(kBill, d.billMoney);
        put(kDiscount, d.discount);
        put(kDue, d.due);
        put(kSettled, d.settled);
        put(kOutstanding, d.outstanding);
        // The amount settled now starts as the whole outstanding amount. A document with 1000 due
        // and 300 settled proposes 700, which the operator may lower for a part payment.
        put(kNow, d.outstanding);
        last = row;
    }
    // The cursor ends on the settled amount of the last line filled, the cell most likely to be
    // changed next.
    m_f.strGrid->setFocus();
    m_f.strGrid->setCurrentCell(kNow, last);
    LinesEdited();
}

// The check uses the bill code in edtCode, so the head must be filled before the lines are shown.
// Viewing a bill skips it, as do new bills.
void SettlementLines::Show(const std::vector<bills::BillLine> &lines)
{
    BillLines::Show(lines);
    // A draft opened for editing tells, once, of its lines that can no longer be settled (their
    // document was un-audited, deleted or moved to another partner at another workstation); the
    // editor stays open so they can be put right.
    if (m_f.FOpt != otEdit || !dm)
        return;
    try {
        const QStringList stale =
            finance::UnsettleableStoredLines(dm->fdCon, m_f.BillSpec().kind, m_f.edtCode->text().trimmed());
        if (!stale.isEmpty())
            WarnMsg(stale.join(QLatin1Char('\n')));
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
}

void SettlementLines::fillDocumentAmounts()
{
    // The rows of a loaded bill: their documents' amounts, as the documents hold them now.
    std::vector<int> rows;
    // Only rows with a code but no bill amount are looked up. Picked rows already carry their
    // amounts, and loaded rows are skipped once filled, so repeated recalculations do not query
    // them again. A row whose document is not found stays blank and is tried again next time.
    for (int r = 1; r < m_f.strGrid->rowCount(); ++r)
        if (!m_f.strGrid->isBlank(kCode, r) && m_f.strGrid->isBlank(kBill, r))
            rows.push_back(r);
    if (rows.empty() || !dm)
        return;
    // Opening balances are in INITMONEY, other documents in BUSBILL. Both queries are made once
    // and reopened with a new code for each row, so each must be closed before the next use.
    db::Query goods(dm->fdCon, QStringLiteral("SELECT BILLMONEY, YHMONEY, YSMONEY, GETEDMONEY FROM BUSBILL WHERE BILLCODE=:sCode"));
    db::Query opening(dm->fdCon, QStringLiteral("SELECT BILLMONEY, GETEDMONEY FROM INITMONEY WHERE BILLCODE=:sCode"));
    try {
        for (int row : rows) {
            const QString code = m_f.strGrid->cell(kCode, row).trimmed();
            // The kind comes from the stored label here, while a pick derives it from the document
            // code. The label must therefore stay the text that InfoOf gave when the line was
            // filled.
            const auto due = finance::DueKindOfLabel(m_f.BillSpec().kind, m_f.strGrid->cell(kLabel, row));
            if (!due)
                continue;
            const finance::DueKindInfo &info = finance::InfoOf(*due);
            Decimal4 bill, discount, amountDue, settled;
            db::Query &q = info.opening ? opening : goods;
            q.setParam("sCode", code);
            q.open();
            if (q.recordCount() == 0) {
                q.close();
                continue;
            }
            // An opening balance has no discount, so the discount stays 0 and the amount due
            // equals the bill amount.
            if (info.opening) {
                bill = q.value(0, 0).asDecimal();
                amountDue = bill;
                settled = q.value(0, 1).asDecimal();
            } else {
                bill = q.value(0, 0).asDecimal();
                discount = q.value(0, 1).asDecimal();
                amountDue = q.value(0, 2).asDecimal();
                settled = q.value(0, 3).asDecimal();
            }
            q.close();
            // The tables' amounts for a return are negated here to match what the picker shows. A
            // return with 200 due and 50 settled appears as -200 and -50, and its outstanding
            // amount as -150.
            auto put = [&](int col, Decimal4 v) { m_f.strGrid->setNumber(col, row, info.isReturn ? -v : v); };
            put(kBill, bill);
            put(kDiscount, discount);
            put(kDue, amountDue);
            put(kSettled, settled);
            put(kOutstanding, amountDue - settled);
        }
    } catch (const std::exception &e) {
        // An error stops the lookup but not the editor. Rows already filled keep their amounts,
        // and the rest are looked up at the next recalculation.
        ErrMsg(ExceptionText(e));
    }
}

// Filling the document amounts does not touch the settled-now column, so the total depends only on
// what the lines settle. The box is for display; the stored BILLMONEY is summed from the lines
// again.
void SettlementLines::Recalc()
{
    fillDocumentAmounts();
    // An amount settled that is no number is not counted as 0: the total keeps what it showed
    // until the cell is put right (the save refuses it meanwhile).
    if (!RefusedCell({kNow}))
        HeadFields::SetBoxNumber(editor().edtMoney, m_f.ColumnTotal(kNow), MoneySet);
}
