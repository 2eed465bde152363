/*
 * Binds the controls of the warehouse form to a WarehouseInput and leaves checking, saving and
 * renaming to the warehouse rules. The default mark is the exception to the binding: ShowRecord
 * sets the button from the stored default, and Input() adds its state to the record by hand. The
 * employee picker only fills a text box, so its choice takes effect when the record is saved.
 */
#include "masterdata/Unit_ZlCkInfoEdit.h"

#include "core/MsgBox.h"
#include "core/UnitDm.h"
#include "masterdata/PartyWindows.h"
#include "platform/db/Query.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace masterdata;

TfrmEditCkInfo::TfrmEditCkInfo(QWidget *parent)
    : TfrmRecordEditor({QStringLiteral("TfrmZlCkInfo"), &Tdm::fdZlCkInfo, QStringLiteral("CKNAME")}, parent)
{
    setObjectName(QStringLiteral("frmEditCkInfo"));
    lblCode->setText(QStringLiteral("仓库名称"));

    // The rename button sits beside the name.
    OfferRename(QStringLiteral("修改名称"), QStringLiteral("名称修改"), QStringLiteral("请输入一个新的名称"),
                kWarehouseRenamed,
                [](const QString &from, const QString &to) { return RenameWarehouse(dm->fdCon, from, to); });
    party::PutBesideCode(this, {btnEditCode});

    edtAddr = party::NewLineEdit(Body, "edtAddr");
    lblAddr = AddField(QStringLiteral("所在位置"), edtAddr);
    edtMan = party::NewLineEdit(Body, "edtMan");
    party::AddPickerButton(edtMan, [this] { edtManRightButtonClick(); });
    lblMan = AddField(QStringLiteral("仓管员"), edtMan);
    edtPhone = party::NewLineEdit(Body, "edtPhone");
    lblPhone = AddField(QStringLiteral("联系电话"), edtPhone);
    edtNote = party::NewLineEdit(Body, "edtNote");
    lblNote = AddField(QStringLiteral("备注说明"), edtNote);
    cbbState = party::NewChoiceBox(Body, "cbbState", {QStringLiteral("启用"), QStringLiteral("停用")});
    lblState = AddField(QStringLiteral("使用状态"), cbbState);
    OfferDefault(QStringLiteral("设为默认仓库"));

    // The name goes through edtCode, the key box of the base editor, because CKNAME is the key of
    // this table. A new field needs its control created above before it is bound here.
    m_fields.Text(QStringLiteral("CKNAME"), edtCode, lblCode, &WarehouseInput::CKNAME);
    m_fields.Text(QStringLiteral("ADDR"), edtAddr, lblAddr, &WarehouseInput::ADDR);
    m_fields.Text(QStringLiteral("CKMAN"), edtMan, lblMan, &WarehouseInput::CKMAN);
    m_fields.Text(QStringLiteral("CKPHONE"), edtPhone, lblPhone, &WarehouseInput::CKPHONE);
    m_fields.Text(QStringLiteral("CKNOTE"), edtNote, lblNote, &WarehouseInput::CKNOTE);
    m_fields.State(QStringLiteral("CKSTATE"), cbbState, lblState, &WarehouseInput::stateText, 0);
}

WarehouseInput TfrmEditCkInfo::Input() const
{
    // Read() covers only the bound fields, so the default mark is added here. Without this line,
    // checking and saving would not see the button's state.
    WarehouseInput in = m_fields.Read();
    in.makeDefault = btnDefault->isChecked();
    return in;
}

void TfrmEditCkInfo::ShowRecord(const db::DataSet &row)
{
    // Whether a warehouse is the default is found by comparing its trimmed name, not from a column
    // of the row.
    btnDefault->setChecked(IsDefaultWarehouse(row.field(QStringLiteral("CKNAME")).asString().trimmed()));
}

CheckResult TfrmEditCkInfo::CheckRecord(bool adding)
{
    return CheckWarehouseInput(dm->fdCon, Input(), adding);
}

// The record is read from the controls once, so the name returned is the one passed to the save.
QString TfrmEditCkInfo::StoreRecord(bool adding)
{
    const WarehouseInput in = Input();
    if (adding)
        SaveNewWarehouse(dm->fdCon, in);
    else
        SaveEditWarehouse(dm->fdCon, in);
    return in.CKNAME;
}

QString TfrmEditCkInfo::EditFailureText(const std::exception &e) const
{
    return WarehouseEditFailureText(e);
}

void TfrmEditCkInfo::edtManRightButtonClick()
{
    try {
        // When no name comes back, the text already in the box stays. An error from the picker is
        // shown here and leaves the editor open with its entries.
        if (const auto name = party::PickEmployeeName())
            edtMan->setText(*name);
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
}
