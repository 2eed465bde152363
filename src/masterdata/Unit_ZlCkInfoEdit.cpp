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

namespace {

const QString kList = QStringLiteral("TfrmZlCkInfo");

} // namespace

TfrmEditCkInfo::TfrmEditCkInfo(QWidget *parent) : TfrmBaseBaseInfoInput(parent)
{
    setObjectName(QStringLiteral("frmEditCkInfo"));
    lblCode->setText(QStringLiteral("仓库名称"));

    // The rename button sits beside the name.
    btnEditCode = party::NewRenameButton(Body, QStringLiteral("修改名称"));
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
    btnDefault = new QCheckBox(QStringLiteral("设为默认仓库"), Body);
    btnDefault->setObjectName(QStringLiteral("btnDefault"));
    BodyLayout->addRow(QString(), btnDefault);

    m_fields.Text(QStringLiteral("CKNAME"), edtCode, lblCode, &WarehouseInput::CKNAME);
    m_fields.Text(QStringLiteral("ADDR"), edtAddr, lblAddr, &WarehouseInput::ADDR);
    m_fields.Text(QStringLiteral("CKMAN"), edtMan, lblMan, &WarehouseInput::CKMAN);
    m_fields.Text(QStringLiteral("CKPHONE"), edtPhone, lblPhone, &WarehouseInput::CKPHONE);
    m_fields.Text(QStringLiteral("CKNOTE"), edtNote, lblNote, &WarehouseInput::CKNOTE);
    m_fields.State(QStringLiteral("CKSTATE"), cbbState, lblState, &WarehouseInput::stateText, 0);

    InputBox = party::AskText;
    connect(btnEditCode, &QPushButton::clicked, this, &TfrmEditCkInfo::btnEditCodeClick);
}

WarehouseInput TfrmEditCkInfo::Input() const
{
    WarehouseInput in = m_fields.Read();
    in.makeDefault = btnDefault->isChecked();
    return in;
}

void TfrmEditCkInfo::FormShow()
{
    party::CopyGridCaptions(kList, m_fields.Labels());
}

void TfrmEditCkInfo::AddRecord()
{
    TfrmBaseBaseInfoInput::AddRecord();
    btnEditCode->hide();
    edtCode->setEnabled(true);
    edtCode->setFocus();
    FormShow();
    ShowModal();
}

void TfrmEditCkInfo::EditRecord(const QString &ACode)
{
    TfrmBaseBaseInfoInput::EditRecord(ACode);
    edtCode->setEnabled(false);
    btnEditCode->show();
    try {
        db::Query &q = dm->fdZlCkInfo;
        if (!q.isOpen() || q.recNo() < 0)
            return;
        const QString name = q.field(QStringLiteral("CKNAME")).asString().trimmed();
        btnDefault->setChecked(IsDefaultWarehouse(name));
        m_fields.Show(q);
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
        return;
    }
    FormShow();
    ShowModal();
}

void TfrmEditCkInfo::CheckInput()
{
    const CheckResult r = CheckWarehouseInput(dm->fdCon, Input(), FOpt == otAdd);
    if (!r.ok())
        party::Refuse(this, r.message, r.control);
}

bool TfrmEditCkInfo::SaveNewRecord()
{
    const WarehouseInput in = Input();
    try {
        SaveNewWarehouse(dm->fdCon, in);
    } catch (const std::exception &e) {
        return party::SaveFailed(QStringLiteral("提示：") + ErrorText(e), btnDefault);
    }
    btnDefault->setChecked(false);
    party::ReloadAndLocate(dm->fdZlCkInfo, QStringLiteral("CKNAME"), in.CKNAME);
    return true;
}

bool TfrmEditCkInfo::SaveEditRecord()
{
    const WarehouseInput in = Input();
    try {
        SaveEditWarehouse(dm->fdCon, in);
    } catch (const std::exception &e) {
        return party::SaveFailed(WarehouseEditFailureText(e), btnDefault);
    }
    btnDefault->setChecked(false);
    party::ReloadAndLocate(dm->fdZlCkInfo, QStringLiteral("CKNAME"), in.CKNAME);
    return true;
}

void TfrmEditCkInfo::btnEditCodeClick()
{
    if (FOpt != otEdit)
        return;
    auto rename = [](const QString &from, const QString &to) { return RenameWarehouse(dm->fdCon, from, to); };
    if (party::RenameKeyFromBox(InputBox, QStringLiteral("名称修改"), QStringLiteral("请输入一个新的名称"), edtCode,
                                rename, kWarehouseRenamed))
        close();
}

void TfrmEditCkInfo::edtManRightButtonClick()
{
    try {
        if (const auto name = party::PickEmployeeName())
            edtMan->setText(*name);
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
}
