/*
 * Enters one daily income or expense on the common finance entry dialog, adding an account box, a
 * type box and a fee type. The constructor binds these controls to the bill's head fields, which
 * carries their values between screen and document. CheckInput tests them before a save, and
 * NewInput empties them for the next bill, except for the type.
 */
#include "finance/Unit_SZBill.h"

#include "core/Globals.h"
#include "core/ListParts.h"
#include "core/MsgBox.h"
#include "core/PickerHooks.h"
#include "core/UnitDm.h"
#include "finance/FinanceUi.h"
#include "finance/rules/FinanceKinds.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

TfrmSZBill::TfrmSZBill(QWidget *parent) : TfrmFinanceEntry(bills::BillKindId::SZ, parent)
{
    setObjectName(QStringLiteral("frmSZBill"));
    edtBank = finance::ui::NewAccountBox(Body, QStringLiteral("edtBank"));
    AddField(QStringLiteral("结算帐户"), edtBank);
    auto *type = new TDropDownComboBox(Body);
    // Income or expense turns the audit's sign: a stray wheel notch or key must not.
    type->setChosenByPickOnly(true);
    cbbSZType = type;
    cbbSZType->setObjectName(QStringLiteral("cbbSZType"));
    cbbSZType->addItems({finance::kIncome, finance::kExpense});
    // Starts with no type chosen, so the user has to pick one before CheckInput accepts the bill.
    cbbSZType->setCurrentIndex(-1);
    AddField(QStringLiteral("收支类型"), cbbSZType);
    edtFeeType = new QLineEdit(Body);
    edtFeeType->setObjectName(QStringLiteral("edtFeeType"));
    connect(edtFeeType->addAction(buttonimg(0), QLineEdit::TrailingPosition), &QAction::triggered, this,
            &TfrmSZBill::edtFeeTypeRightButtonClick);
    AddField(QStringLiteral("费用类型"), edtFeeType);
    AddField(QStringLiteral("收支金额"), edtMoney);
    Head().BindHeadPartner(QStringLiteral("BANKCODE"), QStringLiteral("BANKNAME"), edtBank);
    // The type is stored as its text, not its index. On loading, a text that matches neither entry
    // makes findText return -1, which leaves the box without a choice.
    Head().BindHeadValue(
        QStringLiteral("SZTYPE"), [this] { return db::Value(cbbSZType->currentText().trimmed()); },
        [this](const db::Value &v) { cbbSZType->setCurrentIndex(cbbSZType->findText(v.asString().trimmed())); });
    Head().BindHeadText(QStringLiteral("FEETYPE"), edtFeeType);
    AddField(QStringLiteral("经手人"), edtMan);
    AddField(QStringLiteral("摘要说明"), edtNote);
    edtBank->setFocus();
}

void TfrmSZBill::NewInput()
{
    TfrmFinanceEntry::NewInput();
    // The kind stays what it was for the next bill; the amount is left empty.
    edtBank->setCurrentText(QString());
    edtFeeType->clear();
    edtMoney->clear();
    edtBank->setFocus();
}

void TfrmSZBill::CheckInput()
{
    // The checks follow the order of the fields on screen, except that the already-saved check
    // comes last.
    CheckCodeAndAccount(edtBank);
    if (cbbSZType->currentText().trimmed().isEmpty())
        Refuse(QStringLiteral("请选择收支类型。"));
    if (edtFeeType->text().trimmed().isEmpty())
        Refuse(QStringLiteral("请选择或输入费用类型。"));
    CheckHandlerAndAmount(QStringLiteral("收支金额"));
    CheckNotSavedYet();
}

void TfrmSZBill::edtFeeTypeRightButtonClick()
{
    // Viewing must not change the bill, and without an installed picker hook there is nothing to
    // open; the fee type can still be typed.
    if (FOpt == otView || !ShowGroupHook)
        return;
    try {
        // An empty or blank result leaves the present fee type as it was.
        const QString picked = ShowGroupHook(12).trimmed();
        if (!picked.isEmpty())
            edtFeeType->setText(picked);
    } catch (const std::exception &e) {
        // Caught here because this runs as a Qt slot, and exceptions must not travel back through
        // the signal that called it.
        ErrMsg(ExceptionText(e));
    }
}
