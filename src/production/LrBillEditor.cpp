/*
 * Sets up the editor of the material bills. The words for the kind are looked up first; the grid's
 * columns and Enter path then go to the base as a spec, the head fields are added and tied to
 * their stored values, and the command for picking from another source comes last. The department
 * and person pickers serve both their boxes and the required-field checks, and both go through
 * hooks that may be unset.
 */
#include "production/LrBillEditor.h"

#include "core/Common.h"
#include "core/MsgBox.h"
#include "core/PickerHooks.h"
#include "core/UnitBaseInput.h"
#include "core/UnitBaseManager.h"
#include "core/UnitDm.h"
#include "production/MaterialBillWords.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <stdexcept>

namespace {

using bills::BillKindId;

const QString kRequired = QStringLiteral("color: red;");

} // namespace

TfrmLrBillEditor::TfrmLrBillEditor(BillKindId kind, QWidget *parent) : TfrmBaseBillForm(parent)
{
    const MaterialBillWords &t = MaterialWordsOf(kind);

    BillEditorSpec s;
    s.kind = kind;
    s.columns = GoodsColumns({QString(), QString(), {94, 99, 81, 69, 63, 81, 76}});
    s.columns << FieldColumn(colPrice, QStringLiteral("SPPRICE"), 85, true, true)
              << FieldColumn(colQty, QStringLiteral("SPQTY"), 83, true, true)
              // Wider than the 40 pixels of the first design: an amount of thousands stays readable.
              << FieldColumn(colMoney, QStringLiteral("SPMONEY"), 85, true, true)
              << FieldColumn(colNote, QStringLiteral("SPNOTE"), 120, true, false, QStringLiteral("备注"));
    // Enter does not follow the column order: it visits the quantity first, steps back left to the
    // price, then goes on to the amount and the memo.
    s.enterSequence = {colQty, colPrice, colMoney, colNote};
    s.stockTip = kind == BillKindId::LR;
    SetBillSpec(s);

    // Handler, department, warehouse; person and memo. Checked in that order after the handler:
    // department, person, warehouse.
    edtDept = Head().PickerBox(QStringLiteral("edtDept"), [this](QLineEdit *) { edtDeptRightButtonClick(); });
    Label1 = Head().AddHeadField(QString::fromUtf8(t.dept), edtDept, 0, 1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setStyleSheet(kRequired);
    Head().DeclareField(edtDept);
    Head().AddRequired(edtDept, QString::fromUtf8(t.deptMissing), [this] { edtDeptRightButtonClick(); });
    // The department is stored as its id; a loaded bill shows "<id>)<name>", or nothing when the
    // department is gone (a save then asks for one).
    Head().BindHeadValue(
        QStringLiteral("DEPTID"),
        [this]() -> db::Value {
            // A text such as "12)Workshop" is stored as 12. When the part before the bracket is
            // not a whole number, ok is false and a null value is returned, so no false id 0 is
            // stored.
            bool ok = false;
            const int id = GetStrBefore(edtDept->text(), QStringLiteral(")")).trimmed().toInt(&ok);
            return ok ? db::Value(id) : db::Value();
        },
        [this](const db::Value &v) {
            edtDept->setText(v.isNull() || !dm ? QString()
                                               : dm->GetZlClassCodeAndName(QStringLiteral("ZlEmployeeClass"),
                                                                           int(v.asInt())));
        });

    edtLRMan = Head().PickerBox(QStringLiteral("edtLRMan"), [this](QLineEdit *) { edtLRManRightButtonClick(); });
    Label5 = Head().AddHeadField(QString::fromUtf8(t.person), edtLRMan, 1, 0);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setStyleSheet(kRequired);
    Head().DeclareField(edtLRMan);
    Head().AddRequired(edtLRMan, QString::fromUtf8(t.personMissing), [this] { edtLRManRightButtonClick(); });
    // Unlike the department, the person has no id to split off: the field is tied directly to the
    // box's text.
    Head().BindHeadText(QStringLiteral("LRMAN"), edtLRMan);
    Head().SetHeadLabel(QStringLiteral("LRMAN"), Label5);

    cbbStock =
        Goods().AddWarehouseField(QStringLiteral("CKNAME"), QString::fromUtf8(t.warehouse), QStringLiteral("cbbStock"),
                                  QStringLiteral("Label6"), 0, 2, QStringLiteral("请选择仓库"));
    // The label is found by the object name passed in the call above, so the two strings must stay
    // equal; a mismatch would leave Label6 null without an error.
    Label6 = findChild<QLabel *>(QStringLiteral("Label6"));
    Head().PlaceNote(1, 1, 2);
    Head().AddTotalsFoot();
    // The material bills offer no "增加表格行": their grid grows by itself where picks need rows.
    mmAddRow->setVisible(false);

    // LR reuses the existing N4 action for picking from a BOM, while LT adds a command for picking
    // from LR bills; other kinds get neither.
    if (kind == BillKindId::LR) {
        N4->setText(QStringLiteral("从BOM物料单中选择"));
        N4->setVisible(true);
        connect(N4, &QAction::triggered, this, [this] { Goods().PickBom(); });
    } else if (kind == BillKindId::LT) {
        Goods().AddOtherBillCommand(QStringLiteral("N4"), QStringLiteral("从领用出库单中选择"), QStringLiteral("LR"));
    }
}

void TfrmLrBillEditor::edtDeptRightButtonClick()
{
    if (FOpt == otView || !SelectClassHook)
        return;
    try {
        // The picked text needs the "<id>)<name>" form, because the id is read back out of this
        // box. If the hook throws, the box keeps its old text.
        edtDept->setText(SelectClassHook(QStringLiteral("ZlEmployeeClass")).trimmed());
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
}

void TfrmLrBillEditor::edtLRManRightButtonClick()
{
    if (FOpt == otView || !BillHooks().selectEmployee)
        return;
    try {
        // An empty result leaves the name already in the box; only a returned name replaces it,
        // trimmed.
        if (auto name = BillHooks().selectEmployee())
            edtLRMan->setText(name->trimmed());
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
}

void TfrmLrBillEditor::FormShow()
{
    TfrmBaseBillForm::FormShow();
    // Comes after the base's own show handling, so that the department has the last word on the
    // focus.
    edtDept->setFocus();
}
