/*
 * Builds the partner form and ties its controls to the columns of ZLCUSTOM and the members of
 * PartnerInput through m_fields. A loaded row fills the controls through these bindings, and
 * Input() reads them back the other way. CheckRecord and StoreRecord each take a new PartnerInput
 * from the controls and pass it to the PartnerLogic functions, which do the checking and saving.
 * The price list is read from the database each time it is opened, so the box can hold a text that
 * is in no item.
 */
#include "masterdata/Unit_ZlCustomEdit.h"

#include "core/Globals.h"
#include "core/MsgBox.h"
#include "core/UnitBaseManager.h"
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

const char *const kPriceHint =
    "这里使用商品资料中的价格，在开单的时候会根据这个价格选择，引用相对应的商品价格填写到单据上\r"
    "供应商推荐选择第一项，客户可以选择以下的三项，如果不选择留空则默认采购单选择第一项，销售单选择第二项";

} // namespace

TfrmEditCustom::TfrmEditCustom(QWidget *parent)
    : TfrmRecordEditor({QStringLiteral("TfrmZlCustom"), &Tdm::fdZlCustom, QStringLiteral("CUSCODE")}, parent)
{
    // The controls are all created before the m_fields bindings below, because a binding takes the
    // pointers as they are at that moment.
    setObjectName(QStringLiteral("frmEditCustom"));
    resize(560, 520);
    auto edit = [this](const char *name) { return party::NewLineEdit(Body, name); };

    OfferAutoCode(QStringLiteral("自动编码"),
                  {&AutoCusCode, QStringLiteral("AutoCusCode"), QStringLiteral("ZlCustom"), QStringLiteral("CusCode"),
                   QStringLiteral("K")});
    // The rename goes straight to the database through RenamePartnerCode and does not pass through
    // CheckRecord or StoreRecord.
    OfferRename(QStringLiteral("修改编码"), QStringLiteral("编码修改"), QStringLiteral("请输入一个新的编码"),
                kPartnerRenamed,
                [](const QString &from, const QString &to) { return RenamePartnerCode(dm->fdCon, from, to); });
    party::PutBesideCode(this, {btnAutoCode, btnEditCode});

    edtName = edit("edtName");
    lblName = AddField(QStringLiteral("名称"), edtName);
    cbbState = party::NewChoiceBox(Body, "cbbState", {QStringLiteral("启用"), QStringLiteral("停用")});
    lblState = AddField(QStringLiteral("使用状态"), cbbState);
    edtClass = edit("edtClass");
    // The category text comes from the picker alone; typing is shut off so that the field cannot
    // hold a category the picker never gave.
    edtClass->setReadOnly(true);
    party::AddPickerButton(edtClass, [this] { edtClassRightButtonClick(); });
    lblClass = AddField(QStringLiteral("所属分类"), edtClass);
    edtMan = edit("edtMan");
    lblMan = AddField(QStringLiteral("联系人"), edtMan);
    edtPhone = edit("edtPhone");
    lblPhone = AddField(QStringLiteral("电话"), edtPhone);
    edtAddr = edit("edtAddr");
    lblAddr = AddField(QStringLiteral("联系地址"), edtAddr);
    edtFax = edit("edtFax");
    lblFax = AddField(QStringLiteral("传真"), edtFax);
    edtEmail = edit("edtEmail");
    lblEmail = AddField(QStringLiteral("电子邮箱"), edtEmail);
    edtUrl = edit("edtUrl");
    lblUrl = AddField(QStringLiteral("企业网址"), edtUrl);
    edtBank = edit("edtBank");
    lblBank = AddField(QStringLiteral("开户行"), edtBank);
    edtAcc = edit("edtAcc");
    lblAcc = AddField(QStringLiteral("帐号"), edtAcc);
    edtTax = edit("edtTax");
    lblTax = AddField(QStringLiteral("税号"), edtTax);
    edtRemark = edit("edtRemark");
    lblRemark = AddField(QStringLiteral("备注说明"), edtRemark);
    // The price source comes only from its list; a stored text shows as it is.
    cbbPrice = new TDropDownComboBox(Body);
    cbbPrice->setObjectName(QStringLiteral("cbbPrice"));
    // A Qt combo box can show a text outside its items only when it is editable. The read-only
    // line edit then keeps the user from typing into it.
    cbbPrice->setEditable(true);
    cbbPrice->lineEdit()->setReadOnly(true);
    cbbPrice->setToolTip(QString::fromUtf8(kPriceHint));
    lblPrice = AddField(QStringLiteral("价格来源"), cbbPrice);
    edtIMCode = edit("edtIMCode");
    edtIMCode->setReadOnly(true);
    lblIMCode = AddField(QStringLiteral("拼音"), edtIMCode);

    // In the order a loaded row fills them: the pinyin after the name, so the stored one shows.
    m_fields.Text(QStringLiteral("CUSCODE"), edtCode, lblCode, &PartnerInput::CUSCODE);
    m_fields.Text(QStringLiteral("CUSNAME"), edtName, lblName, &PartnerInput::CUSNAME);
    m_fields.State(QStringLiteral("CUSSTATE"), cbbState, lblState, &PartnerInput::stateText, 0);
    m_fields.Class(QStringLiteral("CLASSID"), edtClass, &PartnerInput::classText, QStringLiteral("zlcustomclass"));
    m_fields.Text(QStringLiteral("CUSMAN"), edtMan, lblMan, &PartnerInput::CUSMAN);
    m_fields.Text(QStringLiteral("CUSPHONE"), edtPhone, lblPhone, &PartnerInput::CUSPHONE);
    m_fields.Text(QStringLiteral("CUSADDR"), edtAddr, lblAddr, &PartnerInput::CUSADDR);
    m_fields.Text(QStringLiteral("CUSFAX"), edtFax, lblFax, &PartnerInput::CUSFAX);
    m_fields.Text(QStringLiteral("CUSEMAIL"), edtEmail, lblEmail, &PartnerInput::CUSEMAIL);
    m_fields.Text(QStringLiteral("CUSURL"), edtUrl, lblUrl, &PartnerInput::CUSURL);
    m_fields.Text(QStringLiteral("CUSBANK"), edtBank, lblBank, &PartnerInput::CUSBANK);
    m_fields.Text(QStringLiteral("CUSACCNO"), edtAcc, lblAcc, &PartnerInput::CUSACCNO);
    m_fields.Text(QStringLiteral("CUSTAXNO"), edtTax, lblTax, &PartnerInput::CUSTAXNO);
    m_fields.Text(QStringLiteral("CUSNOTE"), edtRemark, lblRemark, &PartnerInput::CUSNOTE);
    m_fields.Text(QStringLiteral("CUSFIELD1"), cbbPrice, lblPrice, &PartnerInput::CUSFIELD1);
    // The pinyin is bound for display only: no PartnerInput member is given, so Input() does not
    // carry it.
    m_fields.Shown(QStringLiteral("IMCODE"), edtIMCode, lblIMCode);

    connect(cbbPrice, &TDropDownComboBox::dropDown, this, &TfrmEditCustom::cbbPriceDropDown);
    // textChanged is emitted for setText as well as for typing, so filling the name from a row
    // also runs edtNameChange. That is why IMCODE has to stay behind CUSNAME in the bindings
    // above.
    connect(edtName, &QLineEdit::textChanged, this, &TfrmRecordEditor::edtNameChange);
}

PartnerInput TfrmEditCustom::Input() const
{
    return m_fields.Read();
}

CheckResult TfrmEditCustom::CheckRecord(bool adding)
{
    return CheckPartnerInput(dm->fdCon, Input(), adding);
}

QString TfrmEditCustom::StoreRecord(bool adding)
{
    const PartnerInput in = Input();
    // For a new partner the code returned by SaveNewPartner is passed on, not the one in the form,
    // because the save also gets the automatic code draw. An edit keeps the code in the form.
    if (adding)
        return SaveNewPartner(dm->fdCon, in, CodeDraw());
    SaveEditPartner(dm->fdCon, in);
    return in.CUSCODE;
}

// Refills the price list at the moment it drops down and keeps the shown text, whether or not the
// new list contains it.
void TfrmEditCustom::cbbPriceDropDown()
{
    const QString current = cbbPrice->currentText();
    QStringList items;
    // The items are fetched before the box is touched, so a failed query leaves the old list and
    // text in place.
    try {
        items = PriceSourceItems(dm->fdCon);
    } catch (const std::exception &e) {
        ErrMsg(ErrorText(e));
        return;
    }
    // Clearing and refilling would otherwise send out index and text changes for states that last
    // only until the end of this method.
    QSignalBlocker block(cbbPrice);
    cbbPrice->clear();
    cbbPrice->addItems(items);
    // findText gives -1 for a text that is not in the list, and selecting -1 blanks the box. With
    // the items A and B and the stored text C, the index becomes -1 and the next line puts C back.
    cbbPrice->setCurrentIndex(cbbPrice->findText(current));
    cbbPrice->setEditText(current);
}

// An empty optional leaves the category as it was; a contained text replaces it, even when that
// text is empty.
void TfrmEditCustom::edtClassRightButtonClick()
{
    // No choice empties the category, as the picker's result says.
    if (const auto cls = party::PickClass(QStringLiteral("ZlCustomClass")))
        edtClass->setText(*cls);
}
