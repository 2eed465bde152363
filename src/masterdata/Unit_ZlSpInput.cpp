#include "masterdata/Unit_ZlSpInput.h"

#include "core/Common.h"
#include "core/Globals.h"
#include "core/IMCode.h"
#include "core/MainForm.h"
#include "core/MsgBox.h"
#include "core/UnitDm.h"
#include "masterdata/GoodsWindowLinks.h"
#include "masterdata/MasterDataCommon.h"
#include "masterdata/Unit_ZlSp.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using masterdata::GoodsInput;

namespace {

void colourLabel(QLabel *l, const QColor &c)
{
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, c);
    l->setPalette(p);
}

QString fieldText(const db::DataSet &ds, const char *field)
{
    return ds.field(QString::fromLatin1(field)).asString().trimmed();
}

// A stored number as the editor shows it: in the form of its mask when that keeps the value,
// else exactly, so saving an unchanged record never rounds it.
QString numberField(const db::DataSet &ds, const char *field, const QString &mask)
{
    return masterdata::NumberText(BcdToMoney(ds.field(QString::fromLatin1(field))), mask);
}

} // namespace

std::function<std::optional<QString>(const QString &, const QString &, const QString &)>
TfrmEditSp::DialogInputBox(QWidget *parent)
{
    return [parent](const QString &title, const QString &prompt, const QString &value) -> std::optional<QString> {
        bool ok = false;
        const QString t = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, value, &ok);
        if (!ok)
            return std::nullopt;
        return t;
    };
}

TfrmEditSp::TfrmEditSp(QWidget *parent) : TfrmBaseBaseInfoInput(parent)
{
    setObjectName(QStringLiteral("frmEditSp"));
    resize(560, 520);

    // The base's code box gives way to one that shares its row with the automatic-code box and
    // the rename button.
    auto *codeRow = new QWidget(Body);
    auto *codeLay = new QHBoxLayout(codeRow);
    codeLay->setContentsMargins(0, 0, 0, 0);
    BodyLayout->removeRow(0);
    edtCode = new QLineEdit(codeRow);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    btnAutoCode = new QCheckBox(QStringLiteral("自动编码"), codeRow);
    btnAutoCode->setObjectName(QStringLiteral("btnAutoCode"));
    btnEditCode = new QPushButton(QStringLiteral("修改编码"), codeRow);
    btnEditCode->setObjectName(QStringLiteral("btnEditCode"));
    btnEditCode->setAutoDefault(false);
    btnEditCode->hide();
    codeLay->addWidget(edtCode, 1);
    codeLay->addWidget(btnAutoCode);
    codeLay->addWidget(btnEditCode);
    lblCode = AddField(QStringLiteral("商品编码"), codeRow);
    lblCode->setObjectName(QStringLiteral("edtCodeLabel"));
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

    setTabOrder(btnClose, edtCode);
    connect(btnAutoCode, &QCheckBox::clicked, this, &TfrmEditSp::btnAutoCodeClick);
    connect(btnEditCode, &QPushButton::clicked, this, &TfrmEditSp::btnEditCodeClick);
    connect(edtName, &QLineEdit::textChanged, this, &TfrmEditSp::edtNameChange);
    // Runs after the base's new-record step, which is connected first.
    connect(btnAdd, &QPushButton::clicked, this, &TfrmEditSp::AfterAddClick);

    InputBox = DialogInputBox(this);
}

QLineEdit *TfrmEditSp::buttonEdit(const char *name, void (TfrmEditSp::*handler)())
{
    auto *e = new QLineEdit(Body);
    e->setObjectName(QString::fromLatin1(name));
    QAction *a = e->addAction(buttonimg(0), QLineEdit::TrailingPosition);
    a->setObjectName(QString::fromLatin1(name) + QStringLiteral("Button"));
    connect(a, &QAction::triggered, this, handler);
    return e;
}

QLineEdit *TfrmEditSp::numberEdit(const char *name)
{
    auto *e = new QLineEdit(Body);
    e->setObjectName(QString::fromLatin1(name));
    e->installEventFilter(this);
    return e;
}

bool TfrmEditSp::eventFilter(QObject *obj, QEvent *ev)
{
    // Number fields (edtInPriceKeyPress): digits, ".", backspace and Enter only; a typed minus
    // or letter is dropped. Keys without text (arrows, Delete) are not typing and pass.
    if (ev->type() == QEvent::KeyPress) {
        for (QLineEdit *e : {edtInPrice, edtOutPrice, edtOutPrice2, edtOutPrice3, edtLow, edtHi}) {
            if (obj != e)
                continue;
            auto *k = static_cast<QKeyEvent *>(ev);
            const QString t = k->text();
            if (k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Return ||
                k->key() == Qt::Key_Enter || t.isEmpty())
                break;
            if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
                break;  // copy, paste and shortcuts
            for (QChar c : t)
                if (!(c.isDigit() && c.unicode() < 128) && c != QLatin1Char('.'))
                    return true;
            break;
        }
    }
    return TfrmBaseBaseInfoInput::eventFilter(obj, ev);
}

void TfrmEditSp::showEvent(QShowEvent *e)
{
    TfrmBaseBaseInfoInput::showEvent(e);
    FormShow();
}

void TfrmEditSp::FormShow()
{
    try {
        auto *list = qobject_cast<TfrmZlSp *>(TabWindow(QStringLiteral("TfrmZlSp")));
        if (!list || !dm || !dm->fdSpInfo.isOpen())
            return;
        const std::pair<QLabel *, const char *> map[] = {
            {lblCode, "SPCODE"},      {lblName, "SPNAME"},          {lblSn, "SPSN"},
            {lblHi, "SPHI"},          {lblLow, "SPLOW"},            {lblState, "SPSTATE"},
            {lblKG, "SPKG"},          {lblPinPai, "SPPINPAI"},      {lblColor, "SPCOLOR"},
            {lblIMCode, "IMCODE"},    {lblDW, "SPDW"},              {lblInPrice, "SPINPRICE"},
            {lblOutPrice, "SPOUTPRICE"}, {lblOutPrice2, "SPFIELD1"}, {lblOutPrice3, "SPFIELD2"},
            {lblRemark, "SPNOTE"},
        };
        for (const auto &m : map) {
            const QString f = QString::fromLatin1(m.second);
            if (list->DBGrid->hasColumn(f) && !list->DBGrid->columnTitle(f).isEmpty())
                m.first->setText(list->DBGrid->columnTitle(f));
        }
    } catch (...) {
    }
}

void TfrmEditSp::AddRecord()
{
    TfrmBaseBaseInfoInput::AddRecord();
    btnEditCode->hide();
    btnAutoCode->setEnabled(true);
    edtCode->setEnabled(true);
    edtCode->setFocus();
    if (AutoSpCode == 1) {
        btnAutoCode->setChecked(true);
        btnAutoCodeClick();
        edtName->setFocus();
        if (edtCode->text().trimmed().isEmpty()) {
            // Numbering failed (its message has been shown): the operator types the code.
            btnAutoCode->setChecked(false);
            btnAutoCodeClick();
        }
    } else {
        btnAutoCode->setChecked(false);
        edtCode->setEnabled(true);
    }
    ShowModal();
}

void TfrmEditSp::EditRecord(const QString &ACode)
{
    TfrmBaseBaseInfoInput::EditRecord(ACode);
    db::Query &ds = dm->fdSpInfo;
    if (!ds.isOpen() || ds.isEmpty() || ds.recNo() < 0)
        return;
    try {
        btnAutoCode->setChecked(AutoSpCode == 1);
        btnAutoCode->setEnabled(false);
        btnEditCode->show();
        edtCode->setEnabled(false);
        edtCode->setText(fieldText(ds, "SPCODE"));
        edtName->setText(fieldText(ds, "SPNAME"));
        edtSn->setText(fieldText(ds, "SPSN"));
        edtKG->setText(fieldText(ds, "SPKG"));
        edtPinPai->setText(fieldText(ds, "SPPINPAI"));
        edtColor->setText(fieldText(ds, "SPCOLOR"));
        edtDW->setText(fieldText(ds, "SPDW"));
        const db::Value cls = ds.field(QStringLiteral("CLASSID"));
        cbbCls->setText(cls.isNull() ? QString()
                                     : dm->GetZlClassCodeAndName(QStringLiteral("zlspclass"),
                                                                 int(cls.asInt())));
        edtOutPrice->setText(numberField(ds, "SPOUTPRICE", PriceSet));
        edtInPrice->setText(numberField(ds, "SPINPRICE", PriceSet));
        edtOutPrice2->setText(fieldText(ds, "SPFIELD1"));
        edtOutPrice3->setText(fieldText(ds, "SPFIELD2"));
        edtHi->setText(numberField(ds, "SPHI", CountSet));
        edtLow->setText(numberField(ds, "SPLOW", CountSet));
        edtRemark->setText(fieldText(ds, "SPNOTE"));
        // The stored pinyin code stays until the name changes.
        edtIMCode->setText(fieldText(ds, "IMCODE"));
        const db::Value st = ds.field(QStringLiteral("SPSTATE"));
        cbbState->setCurrentText(!st.isNull() && st.asBool() ? QStringLiteral("启用")
                                                             : QStringLiteral("停用"));
        edtName->setFocus();
    } catch (const std::exception &e) {
        ErrMsg(masterdata::ErrorText(e));
        return;
    }
    ShowModal();
}

GoodsInput TfrmEditSp::CurrentInput() const
{
    GoodsInput in;
    in.SPCODE = edtCode->text();
    in.SPNAME = edtName->text();
    in.classText = cbbCls->text();
    in.stateText = cbbState->currentText();
    in.SPDW = edtDW->text();
    in.SPKG = edtKG->text();
    in.SPPINPAI = edtPinPai->text();
    in.SPCOLOR = edtColor->text();
    in.SPSN = edtSn->text();
    in.SPINPRICE = edtInPrice->text();
    in.SPOUTPRICE = edtOutPrice->text();
    in.SPFIELD1 = edtOutPrice2->text();
    in.SPFIELD2 = edtOutPrice3->text();
    in.SPLOW = edtLow->text();
    in.SPHI = edtHi->text();
    in.SPNOTE = edtRemark->text();
    return in;
}

void TfrmEditSp::focusControl(const QString &name)
{
    if (name == QLatin1String("cbbState")) {
        if (cbbState->isVisible())
            cbbState->showPopup();
        return;
    }
    auto *e = findChild<QLineEdit *>(name);
    if (!e)
        return;
    if (e->isEnabled())
        e->setFocus();
    e->selectAll();
}

void TfrmEditSp::CheckInput()
{
    if (FOpt == otView)
        return;  // the save flow refuses view mode itself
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
    // A fifth decimal is refused under the caption the dialog shows, never rounded.
    const std::pair<QLineEdit *, QLabel *> numbers[] = {{edtInPrice, lblInPrice},     {edtOutPrice, lblOutPrice},
                                                        {edtOutPrice2, lblOutPrice2}, {edtOutPrice3, lblOutPrice3},
                                                        {edtLow, lblLow},             {edtHi, lblHi}};
    for (const auto &[box, label] : numbers)
        if (const auto refusal = db::DecimalsRefusal(label->text().trimmed(), box->text())) {
            WarnMsg(*refusal);
            focusControl(box->objectName());
            Abort();
        }
    if (!r.confirm.isEmpty() && !AskMsg(r.confirm))
        Abort();
}

bool TfrmEditSp::SaveNewRecord()
{
    std::function<QString()> draw;
    if (btnAutoCode->isChecked())
        draw = [] {
            return dm->GetAutoCode(QStringLiteral("ZlSpInfo"), QStringLiteral("SpCode"),
                                   QStringLiteral("S"));
        };
    QString code;
    try {
        code = masterdata::SaveNewGoods(dm->fdCon, CurrentInput(), draw);
    } catch (const std::exception &e) {
        WarnMsg(QStringLiteral("提示：") + masterdata::ErrorText(e));
        return false;
    }
    ReloadGoodsList(code);
    return true;
}

bool TfrmEditSp::SaveEditRecord()
{
    const GoodsInput in = CurrentInput();
    try {
        masterdata::SaveEditGoods(dm->fdCon, in);
    } catch (const std::exception &e) {
        WarnMsg(QStringLiteral("提示：") + masterdata::ErrorText(e));
        return false;
    }
    ReloadGoodsList(in.SPCODE.trimmed());
    return true;
}

void TfrmEditSp::ReloadGoodsList(const QString &code)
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

void TfrmEditSp::btnAutoCodeClick()
{
    const bool on = btnAutoCode->isChecked();
    AutoSpCode = on ? 1 : 0;
    try {
        masterdata::WriteSysSetString(QStringLiteral("AutoSpCode"), on ? QStringLiteral("1")
                                                                        : QStringLiteral("0"));
    } catch (const std::exception &e) {
        ErrMsg(masterdata::ErrorText(e));
    }
    edtCode->setEnabled(!on);
    if (on)
        edtCode->setText(dm->GetAutoCode(QStringLiteral("ZlSpInfo"), QStringLiteral("SpCode"),
                                         QStringLiteral("S")));
    else
        edtCode->clear();
}

void TfrmEditSp::AfterAddClick()
{
    if (AutoSpCode == 1)
        edtName->setFocus();
}

void TfrmEditSp::btnEditCodeClick()
{
    if (FOpt != otEdit)
        return;
    const std::optional<QString> answer =
        InputBox(QStringLiteral("编码修改"), QStringLiteral("请输入一个新的编码"), QString());
    if (!answer || answer->trimmed().isEmpty())
        return;
    const QString newCode = answer->trimmed();
    try {
        if (!masterdata::RenameGoodsCode(dm->fdCon, edtCode->text(), newCode))
            return;
    } catch (const masterdata::InputError &e) {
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

void TfrmEditSp::edtNameChange()
{
    edtIMCode->setText(GetIMCode(edtName->text(), imMarkUnknown, 255));
}

void TfrmEditSp::cbbClsRightButtonClick()
{
    // The picker's answer replaces the field even when it is empty.
    cbbCls->setText(PickClass());
}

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

QString TfrmEditSp::PickClass()
{
    return goodswin::PickCategory(QStringLiteral("ZlSpClass"));
}

QString TfrmEditSp::PickLookup(int listType)
{
    return goodswin::PickLookupValue(listType);
}
