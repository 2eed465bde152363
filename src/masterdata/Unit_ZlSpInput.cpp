/*
 * Builds the goods dialog and ties each widget to a database column and, where it is stored, to a
 * GoodsInput member through the field table m_fields. CheckInput reads the widgets, lets the goods
 * rules judge them and writes completed numbers back; StoreRecord then reads the widgets again, so
 * it counts on CheckInput having run first. Refusals name a widget by its object name, which is
 * how the cursor gets to the faulty field. A code rename takes its own path straight to the
 * database and closes the dialog.
 */
#include "masterdata/Unit_ZlSpInput.h"

#include "core/Common.h"
#include "core/Globals.h"
#include "core/MainForm.h"
#include "core/MsgBox.h"
#include "core/UnitDm.h"
#include "masterdata/GoodsWindowLinks.h"
#include "masterdata/MasterDataCommon.h"
#include "masterdata/Unit_ZlSp.h"
#include "platform/ui/NumberKeys.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using masterdata::GoodsInput;

namespace {

// Works on a copy of the palette and changes the text role alone, so the label keeps its other
// colours.
void colourLabel(QLabel *l, const QColor &c)
{
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, c);
    l->setPalette(p);
}

} // namespace

// The returned function holds parent as a plain pointer and must not be called after that window
// is gone.
std::function<std::optional<QString>(const QString &, const QString &, const QString &)>
TfrmEditSp::DialogInputBox(QWidget *parent)
{
    return [parent](const QString &title, const QString &prompt, const QString &value) -> std::optional<QString> {
        bool ok = false;
        const QString t = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, value, &ok);
        // Cancel gives nullopt, while an empty box closed with OK gives an empty string. Callers
        // that need a text have to test for both, as btnEditCodeClick does.
        if (!ok)
            return std::nullopt;
        return t;
    };
}

TfrmEditSp::TfrmEditSp(QWidget *parent) : TfrmRecordEditor({QString(), &Tdm::fdSpInfo, QStringLiteral("SPCODE")}, parent)
{
    setObjectName(QStringLiteral("frmEditSp"));
    resize(560, 520);

    // The base's code box gives way to one that shares its row with the automatic-code box and
    // the rename button.
    auto *codeRow = new QWidget(Body);
    auto *codeLay = new QHBoxLayout(codeRow);
    codeLay->setContentsMargins(0, 0, 0, 0);
    // removeRow also deletes the row's widgets, so edtCode points at a dead object until the next
    // line replaces it. Nothing may use it in between.
    BodyLayout->removeRow(0);
    edtCode = new QLineEdit(codeRow);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    OfferAutoCode(QStringLiteral("自动编码"),
                  {&AutoSpCode, QStringLiteral("AutoSpCode"), QStringLiteral("ZlSpInfo"), QStringLiteral("SpCode"),
                   QStringLiteral("S")},
                  codeRow);
    btnEditCode = new QPushButton(QStringLiteral("修改编码"), codeRow);
    btnEditCode->setObjectName(QStringLiteral("btnEditCode"));
    // Push buttons in a dialog are auto-default unless told otherwise; without this, Enter in a
    // text field could start a rename.
    btnEditCode->setAutoDefault(false);
    btnEditCode->hide();
    codeLay->addWidget(edtCode, 1);
    codeLay->addWidget(btnAutoCode);
    codeLay->addWidget(btnEditCode);
    lblCode = AddField(QStringLiteral("商品编码"), codeRow);
    lblCode->setObjectName(QStringLiteral("edtCodeLabel"));
    // The form row holds the container, so the label is pointed at the edit box inside it.
    lblCode->setBuddy(edtCode);
    colourLabel(lblCode, Qt::red);

    edtName = new QLineEdit(Body);
    edtName->setObjectName(QStringLiteral("edtName"));
    lblName = AddField(QStringLiteral("商品名称"), edtName);
    colourLabel(lblName, Qt::red);

    edtIMCode = new QLineEdit(Body);
    edtIMCode->setObjectName(QStringLiteral("edtIMCode"));
    edtIMCode->setReadOnly(true);
    lblIMCode = AddField(QStringLiteral("拼音简码"), edtIMCode);

    cbbCls = buttonEdit("cbbCls", &TfrmEditSp::cbbClsRightButtonClick);
    // Typing is blocked so that the text comes from the picker or a loaded row and keeps the
    // "<id>)<name>" form.
    cbbCls->setReadOnly(true);
    lblCls = AddField(QStringLiteral("所属类别"), cbbCls);

    cbbState = new QComboBox(Body);
    cbbState->setObjectName(QStringLiteral("cbbState"));
    cbbState->addItems({QStringLiteral("停用"), QStringLiteral("启用")});
    cbbState->setCurrentText(QStringLiteral("启用"));
    lblState = AddField(QStringLiteral("使用状态 "), cbbState);

    edtDW = buttonEdit("edtDW", &TfrmEditSp::edtDWRightButtonClick);
    lblDW = AddField(QStringLiteral("计量单位"), edtDW);
    edtKG = buttonEdit("edtKG", &TfrmEditSp::edtKGRightButtonClick);
    lblKG = AddField(QStringLiteral("商品规格"), edtKG);
    edtPinPai = buttonEdit("edtPinPai", &TfrmEditSp::edtPinPaiRightButtonClick);
    lblPinPai = AddField(QStringLiteral("品牌名称"), edtPinPai);
    edtColor = buttonEdit("edtColor", &TfrmEditSp::edtColorRightButtonClick);
    lblColor = AddField(QStringLiteral("商品颜色"), edtColor);

    edtSn = new QLineEdit(Body);
    edtSn->setObjectName(QStringLiteral("edtSn"));
    lblSn = AddField(QStringLiteral("条形码"), edtSn);

    edtInPrice = numberEdit("edtInPrice");
    lblInPrice = AddField(QStringLiteral("成本单价"), edtInPrice);
    edtOutPrice = numberEdit("edtOutPrice");
    lblOutPrice = AddField(QStringLiteral("送货单价"), edtOutPrice);
    edtOutPrice2 = numberEdit("edtOutPrice2");
    lblOutPrice2 = AddField(QStringLiteral("预设出库价2"), edtOutPrice2);
    edtOutPrice3 = numberEdit("edtOutPrice3");
    lblOutPrice3 = AddField(QStringLiteral("预设出库价3"), edtOutPrice3);
    for (QLabel *l : {lblInPrice, lblOutPrice, lblOutPrice2, lblOutPrice3})
        colourLabel(l, Qt::blue);
    edtLow = numberEdit("edtLow");
    lblLow = AddField(QStringLiteral("库存下限"), edtLow);
    edtHi = numberEdit("edtHi");
    lblHi = AddField(QStringLiteral("库存上限"), edtHi);

    edtRemark = new QLineEdit(Body);
    edtRemark->setObjectName(QStringLiteral("edtRemark"));
    lblRemark = AddField(QStringLiteral("备注"), edtRemark);

    // In the order a loaded row fills them: the pinyin after the name, so the stored one shows.
    m_fields.Text(QStringLiteral("SPCODE"), edtCode, lblCode, &GoodsInput::SPCODE);
    m_fields.Text(QStringLiteral("SPNAME"), edtName, lblName, &GoodsInput::SPNAME);
    // Registered without a GoodsInput member: the pinyin is displayed, but CurrentInput does not
    // carry it.
    m_fields.Shown(QStringLiteral("IMCODE"), edtIMCode, lblIMCode);
    m_fields.Class(QStringLiteral("CLASSID"), cbbCls, &GoodsInput::classText, QStringLiteral("zlspclass"));
    m_fields.State(QStringLiteral("SPSTATE"), cbbState, lblState, &GoodsInput::stateText, 1);
    m_fields.Text(QStringLiteral("SPDW"), edtDW, lblDW, &GoodsInput::SPDW);
    m_fields.Text(QStringLiteral("SPKG"), edtKG, lblKG, &GoodsInput::SPKG);
    m_fields.Text(QStringLiteral("SPPINPAI"), edtPinPai, lblPinPai, &GoodsInput::SPPINPAI);
    m_fields.Text(QStringLiteral("SPCOLOR"), edtColor, lblColor, &GoodsInput::SPCOLOR);
    m_fields.Text(QStringLiteral("SPSN"), edtSn, lblSn, &GoodsInput::SPSN);
    // The two further prices are stored as text, shown as stored.
    m_fields.Number(QStringLiteral("SPINPRICE"), edtInPrice, lblInPrice, &GoodsInput::SPINPRICE, &PriceSet);
    m_fields.Number(QStringLiteral("SPOUTPRICE"), edtOutPrice, lblOutPrice, &GoodsInput::SPOUTPRICE, &PriceSet);
    m_fields.Number(QStringLiteral("SPFIELD1"), edtOutPrice2, lblOutPrice2, &GoodsInput::SPFIELD1);
    m_fields.Number(QStringLiteral("SPFIELD2"), edtOutPrice3, lblOutPrice3, &GoodsInput::SPFIELD2);
    m_fields.Number(QStringLiteral("SPLOW"), edtLow, lblLow, &GoodsInput::SPLOW, &CountSet);
    m_fields.Number(QStringLiteral("SPHI"), edtHi, lblHi, &GoodsInput::SPHI, &CountSet);
    m_fields.Text(QStringLiteral("SPNOTE"), edtRemark, lblRemark, &GoodsInput::SPNOTE);

    setTabOrder(btnClose, edtCode);
    connect(btnEditCode, &QPushButton::clicked, this, &TfrmEditSp::btnEditCodeClick);
    connect(edtName, &QLineEdit::textChanged, this, &TfrmRecordEditor::edtNameChange);
    // Runs after the base's new-record step, which is connected first.
    connect(btnAdd, &QPushButton::clicked, this, &TfrmEditSp::AfterAddClick);

    InputBox = DialogInputBox(this);
}

// Makes a text field with a picker button at its right end. The button is a child of the field and
// is named after it, so "edtDW" gets "edtDWButton". The field stays open to typing unless the
// caller makes it read-only, as is done for cbbCls.
QLineEdit *TfrmEditSp::buttonEdit(const char *name, void (TfrmEditSp::*handler)())
{
    auto *e = new QLineEdit(Body);
    e->setObjectName(QString::fromLatin1(name));
    QAction *a = e->addAction(buttonimg(0), QLineEdit::TrailingPosition);
    a->setObjectName(QString::fromLatin1(name) + QStringLiteral("Button"));
    connect(a, &QAction::triggered, this, handler);
    return e;
}

// The key filter is just the first guard; CheckInput still refuses a text that is no number.
QLineEdit *TfrmEditSp::numberEdit(const char *name)
{
    auto *e = new QLineEdit(Body);
    e->setObjectName(QString::fromLatin1(name));
    // Number fields (edtInPriceKeyPress): a typed minus or letter is dropped.
    ui::FilterNumberKeys(e, ui::NumberSign::Dropped);
    return e;
}

// Captions are fetched on each show, not once at construction, so a title changed in the list
// appears the next time the dialog opens.
void TfrmEditSp::showEvent(QShowEvent *e)
{
    TfrmRecordEditor::showEvent(e);
    FormShow();
}

// Replaces a caption only where the list's grid has the column and its title is not empty;
// otherwise the label keeps the text it had. With no list window, or with the goods query closed,
// the labels stay as they are.
void TfrmEditSp::FormShow()
{
    // Captions are decoration, so a failure here is swallowed: it must not stop the dialog from
    // opening, nor leave a Qt event handler as an exception.
    try {
        auto *list = qobject_cast<TfrmZlSp *>(TabWindow(QStringLiteral("TfrmZlSp")));
        if (!list || !dm || !dm->fdSpInfo.isOpen())
            return;
        for (const auto &[column, label] : m_fields.Labels())
            if (list->DBGrid->hasColumn(column) && !list->DBGrid->columnTitle(column).isEmpty())
                label->setText(list->DBGrid->columnTitle(column));
    } catch (...) {
    }
}

void TfrmEditSp::StartAdd()
{
    if (AutoSpCode == 1) {
        btnAutoCode->setChecked(true);
        // setChecked does not emit clicked, so the click handler is called by hand to draw the
        // code.
        btnAutoCodeClick();
        edtName->setFocus();
        // The handler returns no result; a code box that is still empty is the sign that no number
        // was drawn.
        if (edtCode->text().trimmed().isEmpty()) {
            // Numbering failed (its message has been shown): the operator types the code.
            btnAutoCode->setChecked(false);
            // Called again after the tick is removed, so that the handler now sets the dialog up
            // for a typed code.
            btnAutoCodeClick();
        }
    } else {
        btnAutoCode->setChecked(false);
        edtCode->setEnabled(true);
    }
}

// Sets the tick to match the setting and, unlike StartAdd, does not call the click handler, so no
// new code is drawn over that of the loaded record.
void TfrmEditSp::ShowRecord(const db::DataSet &)
{
    btnAutoCode->setChecked(AutoSpCode == 1);
}

GoodsInput TfrmEditSp::CurrentInput() const
{
    return m_fields.Read();
}

// Takes the object name given in a check result. The names set in the constructor must therefore
// match those the goods rules use; an unknown name is ignored, as the message has already been
// shown.
void TfrmEditSp::focusControl(const QString &name)
{
    // The state field is a combo box, which the QLineEdit search below would not find. Its list is
    // opened instead, so the operator can choose at once.
    if (name == QLatin1String("cbbState")) {
        if (cbbState->isVisible())
            cbbState->showPopup();
        return;
    }
    auto *e = findChild<QLineEdit *>(name);
    if (!e)
        return;
    // A disabled field cannot take the focus, but its text is still selected to point it out.
    if (e->isEnabled())
        e->setFocus();
    e->selectAll();
}

// Each refusal shows its message and ends in Abort, and the code relies on Abort not returning:
// after a failed look-up, for instance, r holds no result.
void TfrmEditSp::CheckInput()
{
    if (FOpt == otView)
        return;  // the save flow refuses view mode itself
    // Not const, because the check fills empty numbers in this copy. They go back to the widgets
    // before the result is tested, so they show even when the input is refused, and StoreRecord
    // picks them up from there.
    GoodsInput in = CurrentInput();
    masterdata::CheckResult r;
    try {
        r = masterdata::CheckGoodsInput(dm->fdCon, in, FOpt == otAdd);
    } catch (const std::exception &e) {
        // The duplicate look-ups failed (connection lost): nothing is saved.
        WarnMsg(QStringLiteral("提示：") + masterdata::ErrorText(e));
        Abort();
    }
    // Empty prices and limits now read 0 in the form of their masks.
    edtInPrice->setText(in.SPINPRICE);
    edtOutPrice->setText(in.SPOUTPRICE);
    edtOutPrice2->setText(in.SPFIELD1);
    edtOutPrice3->setText(in.SPFIELD2);
    edtHi->setText(in.SPHI);
    edtLow->setText(in.SPLOW);
    if (!r.ok()) {
        WarnMsg(r.message);
        focusControl(r.control);
        Abort();
    }
    // A fifth decimal, or a text that is no number, is refused under the caption the dialog shows.
    if (const auto refusal = Fields().TypedNumberRefusal()) {
        WarnMsg(refusal->second);
        focusControl(refusal->first->objectName());
        Abort();
    }
    // Asked last, so the operator has to decide only when nothing else stands against the save.
    // Answering no stops it without a further message.
    if (!r.confirm.isEmpty() && !AskMsg(r.confirm))
        Abort();
}

// Returns the code the record is stored under. For a new record that is the one SaveNewGoods
// reports, not the text in the box. Errors are not caught here and go to the caller.
QString TfrmEditSp::StoreRecord(bool adding)
{
    const GoodsInput in = CurrentInput();
    if (adding)
        return masterdata::SaveNewGoods(dm->fdCon, in, CodeDraw());
    masterdata::SaveEditGoods(dm->fdCon, in);
    return in.SPCODE.trimmed();
}

// Closing and opening runs the query again. The result of locate is ignored: a record that the
// list's condition leaves out is simply not selected. A closed query is left closed.
void TfrmEditSp::ReloadList(const QString &code)
{
    db::Query &q = dm->fdSpInfo;
    if (!q.isOpen())
        return;
    try {
        q.close();
        q.open();
        q.locate(QStringLiteral("SPCODE"), db::Value(code));
    } catch (const std::exception &e) {
        ErrMsg(masterdata::ErrorText(e));
    }
}

void TfrmEditSp::AfterAddClick()
{
    if (AutoSpCode == 1)
        edtName->setFocus();
}

void TfrmEditSp::btnEditCodeClick()
{
    // The text in edtCode is used as the old code below, so a rename makes sense only for a record
    // loaded for editing.
    if (FOpt != otEdit)
        return;
    const std::optional<QString> answer =
        InputBox(QStringLiteral("编码修改"), QStringLiteral("请输入一个新的编码"), QString());
    if (!answer || answer->trimmed().isEmpty())
        return;
    const QString newCode = answer->trimmed();
    try {
        // False means nothing was renamed: the dialog stays open without a message. The rename
        // calls neither CheckInput nor StoreRecord, so other changes in the dialog are not stored
        // with it.
        if (!masterdata::RenameGoodsCode(dm->fdCon, edtCode->text(), newCode))
            return;
    } catch (const masterdata::InputError &e) {
        // A code already in use is an ordinary answer and is shown as a plain warning; other
        // refusals get the error prefix.
        if (e.message() == masterdata::kGoodsRenameTaken)
            WarnMsg(e.message());
        else
            TipMsg(QStringLiteral("错误：") + e.message());
        return;
    } catch (const std::exception &e) {
        TipMsg(QStringLiteral("错误：") + masterdata::ErrorText(e));
        return;
    }
    edtCode->setText(newCode);
    TipMsg(masterdata::kGoodsRenamed);
    close();
}

void TfrmEditSp::cbbClsRightButtonClick()
{
    // The picker's answer replaces the field even when it is empty.
    cbbCls->setText(PickClass());
}

// An empty answer keeps what the field holds, so closing the picker does not wipe a typed value.
// The category field behaves differently and is overwritten.
void TfrmEditSp::pickLookupInto(QLineEdit *edit, int listType)
{
    const QString v = PickLookup(listType).trimmed();
    if (!v.isEmpty())
        edit->setText(v);
}

void TfrmEditSp::edtColorRightButtonClick() { pickLookupInto(edtColor, 1); }
void TfrmEditSp::edtPinPaiRightButtonClick() { pickLookupInto(edtPinPai, 2); }
void TfrmEditSp::edtKGRightButtonClick() { pickLookupInto(edtKG, 3); }
void TfrmEditSp::edtDWRightButtonClick() { pickLookupInto(edtDW, 6); }

// Virtual, like PickLookup, so a subclass can supply the answer without opening a window.
QString TfrmEditSp::PickClass()
{
    return goodswin::PickCategory(QStringLiteral("ZlSpClass"));
}

QString TfrmEditSp::PickLookup(int listType)
{
    return goodswin::PickLookupValue(listType);
}
