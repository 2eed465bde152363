/*
 * Shows the company data, the decimal places and the system parameters on three tabs and saves one
 * tab at a time. Opening the window or switching tabs calls LoadTab, which fills the page afresh
 * through the admin functions: the company from the database, the other two from settings under
 * strAppPath. Saving collects the widgets of the current tab into a value struct, hands it to the
 * matching admin function and closes the dialog on success. Loaded numbers that a choice box
 * cannot show are remembered in members, so that saving can write them back unchanged. Each load
 * must therefore come before its save.
 */
#include "shell/Unit_SysSet.h"

#include "core/Globals.h"
#include "core/MsgBox.h"
#include "core/OperatorError.h"
#include "core/UnitDm.h"
#include "platform/db/Error.h"
#include "shell/AdminLogic.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QVBoxLayout>

#include <chrono>
#include <thread>

namespace {

// A choice box that refills its items from a callback each time its list opens.
class PopupFillComboBox : public QComboBox
{
public:
    std::function<void()> onPopup;
    using QComboBox::QComboBox;
    // The callback runs before the base class opens the list, because the popup is built from the
    // items present at that moment.
    void showPopup() override
    {
        if (onPopup)
            onPopup();
        QComboBox::showPopup();
    }
};

// Returns the same pointer with its own type, so a widget can be created, named and stored in one
// expression. The widgets start without a parent and get one when their layout is attached to a
// page.
template <class W>
W *named(W *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QLineEdit *edit(const char *name) { return named(new QLineEdit, name); }
QCheckBox *check(const char *name, const QString &text) { return named(new QCheckBox(text), name); }
QRadioButton *radio(const char *name, const QString &text) { return named(new QRadioButton(text), name); }

QComboBox *choice(const char *name, const QStringList &items)
{
    auto *c = named(new QComboBox, name);
    c->setEditable(false);   // a choice only: typing is ignored
    c->addItems(items);
    return c;
}

// Attempts of a company save that meets another transaction's hold on the company row or table;
// each waits up to the connection's lock time-out.
constexpr int kCompanySaveAttempts = 3;

// The item texts are the numbers themselves: loading finds an item by its text and saving converts
// the text back to a number.
QStringList decimalItems() { return {"0", "1", "2", "3", "4"}; }

// Selects the item whose text is value; none when absent.
void selectText(QComboBox *c, const QString &value) { c->setCurrentIndex(c->findText(value)); }

} // namespace

TfrmSysSet::TfrmSysSet(QWidget *parent) : TfrmBase(parent)
{
    setObjectName(QStringLiteral("frmSysSet"));
    setWindowTitle(QStringLiteral("系统设置"));

    PageControl1 = named(new QTabWidget, "PageControl1");

    // ---- 公司信息
    tsCompany = named(new QWidget, "tsCompany");
    {
        auto *form = new QFormLayout(tsCompany);
        edtName = edit("edtName");
        edtAddr = edit("edtAddr");
        edtMan = edit("edtMan");
        edtPhone = edit("edtPhone");
        edtFax = edit("edtFax");
        edtEmail = edit("edtEmail");
        edtYB = edit("edtYB");
        edtURL = edit("edtURL");
        edtNote = edit("edtNote");
        form->addRow(QStringLiteral("公司名称"), edtName);
        form->addRow(QStringLiteral("联系地址"), edtAddr);
        form->addRow(QStringLiteral("联系人"), edtMan);
        form->addRow(QStringLiteral("联系电话"), edtPhone);
        form->addRow(QStringLiteral("传真号码"), edtFax);
        form->addRow(QStringLiteral("电子邮箱"), edtEmail);
        form->addRow(QStringLiteral("邮政编码"), edtYB);
        form->addRow(QStringLiteral("公司网址"), edtURL);
        form->addRow(QStringLiteral("公司描述"), edtNote);
    }
    PageControl1->addTab(tsCompany, QStringLiteral("公司信息"));

    // ---- 小数点设置
    tsFloat = named(new QWidget, "tsFloat");
    {
        auto *v = new QVBoxLayout(tsFloat);
        auto *form = new QFormLayout;
        cbbPrice = choice("cbbPrice", decimalItems());
        cbbCnt = choice("cbbCnt", decimalItems());
        cbbMoney = choice("cbbMoney", decimalItems());
        form->addRow(QStringLiteral("单价小数位数 "), cbbPrice);
        form->addRow(QStringLiteral("数量小数位数 "), cbbCnt);
        form->addRow(QStringLiteral("金额小数位数 "), cbbMoney);
        v->addLayout(form);
        auto *note = named(new QLabel(QStringLiteral(
                               "提示：建议在系统正式开帐前设置好小数位数，使用过程中设置小数点\r\n"
                               "位数会影响已录入单据的小数点位数。")),
                           "lblFloatNote");
        v->addWidget(note);
        v->addStretch();
    }
    PageControl1->addTab(tsFloat, QStringLiteral("小数点设置"));

    // ---- 系统参数
    tsSys = named(new QWidget, "tsSys");
    {
        auto *grid = new QGridLayout(tsSys);
        int row = 0;
        btnUpUser = check("btnUpUser", QStringLiteral("记住上次登陆的用户名"));
        grid->addWidget(btnUpUser, row++, 0, 1, 2);

        auto *dirRow = new QHBoxLayout;
        dirRow->addWidget(new QLabel(QStringLiteral("自动备份目录：")));
        edtAutoDir = edit("edtAutoDir");
        edtAutoDir->setReadOnly(true);
        dirRow->addWidget(edtAutoDir, 1);
        btnAutoDir = named(new QPushButton(QStringLiteral("...")), "btnAutoDir");
        dirRow->addWidget(btnAutoDir);
        grid->addLayout(dirRow, row++, 0, 1, 2);

        auto *fontRow = new QHBoxLayout;
        fontRow->addWidget(new QLabel(QStringLiteral("设置表格中的字体为")));
        QStringList sizes;
        // Fifteen sizes, 8 to 22. A stored size outside them leaves the box blank, and saving then
        // falls back to 8.
        for (int i = 8; i <= 22; ++i)
            sizes << QString::number(i);
        cbbFontSize = choice("cbbFontSize", sizes);
        fontRow->addWidget(cbbFontSize);
        fontRow->addWidget(new QLabel(QStringLiteral("号")));
        fontRow->addStretch();
        grid->addLayout(fontRow, row++, 0, 1, 2);

        btnSpAutoCode = check("btnSpAutoCode", QStringLiteral("商品资料自动编码"));
        btnEmpAutoCode = check("btnEmpAutoCode", QStringLiteral("职员档案自动编码"));
        btnCusAutoCode = check("btnCusAutoCode", QStringLiteral("客户供应商自动编码"));
        btnSavedPopPrint = check("btnSavedPopPrint", QStringLiteral("单据保存成功后弹出打印窗口"));
        btnSaveAndSh = check("btnSaveAndSh", QStringLiteral("单据保存成功后自动执行审核过程"));

        auto *imeBox = named(new PopupFillComboBox, "cbbIme");
        imeBox->setEditable(false);
        // Looking for input methods searches the executable path, so it waits until the operator
        // opens the list. Until then the box holds at most the saved name.
        imeBox->onPopup = [this] { fillImeList(); };
        cbbIme = imeBox;

        btnOpMan = check("btnOpMan", QStringLiteral("经手人默认为当前操作员"));
        btnOutPriceInCos = check("btnOutPriceInCos", QStringLiteral("出库时使用平均成本价"));
        btnInPriceInCos = check("btnInPriceInCos", QStringLiteral("入库时使用平均成本价"));
        btnStockTip = check("btnStockTip", QStringLiteral("出库数量大于库存数量给出提示"));
        btnShowZero = check("btnShowZero", QStringLiteral("不显示库存数量为0的记录"));
        btnShowWarning = check("btnShowWarning", QStringLiteral("显示库存上下限报警窗口"));
        btnPage = check("btnPage", QStringLiteral("启用分批分页机制显示数据"));
        QStringList pages;
        // Nine sizes from 100 to 500 in steps of 50. Another stored size, such as 120, shows as
        // blank and is kept through m_pageCount.
        for (int i = 100; i <= 500; i += 50)
            pages << QString::number(i);
        cbbPage = choice("cbbPage", pages);
        // The position in this list is the stored value, 0 for the first page to 7 for the last.
        // Reordering the entries would change the meaning of settings already saved.
        cbbDefaultUI = choice("cbbDefaultUI",
                              {QStringLiteral("快速入门"), QStringLiteral("基础资料"), QStringLiteral("销售管理"),
                               QStringLiteral("采购管理"), QStringLiteral("仓库管理"), QStringLiteral("生产管理"),
                               QStringLiteral("财务管理"), QStringLiteral("系统管理")});
        btnState = check("btnState", QStringLiteral("库存窗口不显示已停用商品"));
        btnSameName = check("btnSameName", QStringLiteral("录入商品时不允许商品名称相同"));
        btnSameKg = check("btnSameKg", QStringLiteral("录入商品时不允许规格型号相同"));

        const QList<QCheckBox *> left = {btnSpAutoCode, btnEmpAutoCode, btnCusAutoCode, btnSavedPopPrint,
                                         btnSaveAndSh, btnOpMan, btnOutPriceInCos};
        const QList<QCheckBox *> right = {btnInPriceInCos, btnStockTip, btnShowZero, btnShowWarning,
                                          btnPage, btnState, btnSameName, btnSameKg};
        // Both columns of tick boxes start at this row and are counted separately, row for the
        // left and r2 for the right.
        const int top = row;
        for (QCheckBox *c : left)
            grid->addWidget(c, row++, 0);
        int r2 = top;
        for (QCheckBox *c : right)
            grid->addWidget(c, r2++, 1);
        // The next row has to lie below the longer column. Here top is 3, the seven boxes on the
        // left end with row = 10 and the eight on the right with r2 = 11, so the layout goes on at
        // 11.
        row = std::max(row, r2);

        auto *imeRow = new QHBoxLayout;
        imeRow->addWidget(new QLabel(QStringLiteral("设置默认输入法 ")));
        imeRow->addWidget(cbbIme, 1);
        // The row number is not advanced here, because the default-page choice goes into the
        // second column of the same row.
        grid->addLayout(imeRow, row, 0);
        auto *uiRow = new QHBoxLayout;
        uiRow->addWidget(new QLabel(QStringLiteral("导航界面默认页")));
        uiRow->addWidget(cbbDefaultUI, 1);
        grid->addLayout(uiRow, row++, 1);

        auto *pageRow = new QHBoxLayout;
        auto *lblPage1 = named(new QLabel(QStringLiteral("每次每页显示")), "lblPage1");
        auto *lblPage2 = named(new QLabel(QStringLiteral("条数据")), "lblPage2");
        pageRow->addWidget(lblPage1);
        pageRow->addWidget(cbbPage);
        pageRow->addWidget(lblPage2);
        // The page-size choice and its two labels stay hidden, yet cbbPage is still loaded and
        // saved with the other parameters.
        lblPage1->setVisible(false);
        lblPage2->setVisible(false);
        cbbPage->setVisible(false);
        grid->addLayout(pageRow, row++, 0, 1, 2);

        auto *gbSX = named(new QGroupBox(QStringLiteral("销售价格设置")), "gbSXPrice");
        auto *vSX = new QVBoxLayout(gbSX);
        btnSXPrice1 = radio("btnSXPrice1", QStringLiteral("使用商品资料中的预设售价作为销售单中的单价"));
        btnSXPrice2 = radio("btnSXPrice2", QStringLiteral("使用商品的最后一次售价作为销售单中的单价"));
        btnSXPrice3 = radio("btnSXPrice3", QStringLiteral("使用客户的最后一次售价作为销售单中的单价"));
        btnCusPrice = radio("btnCusPrice", QStringLiteral("使用客户价格设置中的售价作为销售单中的单价"));
        grpSXPrice = new QButtonGroup(this);
        // The ids 1 to 4 follow the order of the list below and are the stored values of the price
        // source. A new button belongs at the end, or existing settings would select a different
        // source.
        int id = 1;
        for (QRadioButton *b : {btnSXPrice1, btnSXPrice2, btnSXPrice3, btnCusPrice}) {
            vSX->addWidget(b);
            grpSXPrice->addButton(b, id++);
        }
        grid->addWidget(gbSX, row, 0);

        auto *gbJH = named(new QGroupBox(QStringLiteral("采购价格设置")), "gbJHPrice");
        auto *vJH = new QVBoxLayout(gbJH);
        btnJHprice1 = radio("btnJHprice1", QStringLiteral("使用商品资料中的预设进价作为采购单中的单价"));
        btnJHPrice2 = radio("btnJHPrice2", QStringLiteral("使用商品的最后一次进货作为采购单中的单价"));
        btnJHPrice3 = radio("btnJHPrice3", QStringLiteral("使用供应商的最后一次进货作为采购单中的单价"));
        btnCosprice = radio("btnCosprice", QStringLiteral("使用商品成本平均价作为采购单中的单价"));
        grpJHPrice = new QButtonGroup(this);
        // Purchase prices are numbered from 1 again in a group of their own, so the sales and
        // purchase choices do not affect each other.
        id = 1;
        for (QRadioButton *b : {btnJHprice1, btnJHPrice2, btnJHPrice3, btnCosprice}) {
            vJH->addWidget(b);
            grpJHPrice->addButton(b, id++);
        }
        grid->addWidget(gbJH, row++, 1);
    }
    PageControl1->addTab(tsSys, QStringLiteral("系统参数"));

    btnSave = named(new QPushButton(QStringLiteral("保存(&S)")), "btnSave");
    btnClose = named(new QPushButton(QStringLiteral("关闭(&C)")), "btnClose");
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);

    auto *main = new QVBoxLayout(this);
    main->addWidget(PageControl1);
    main->addLayout(buttons);

    // Exceptions from saving end here with a message. Since accept() is the last step of
    // btnSaveClick, the dialog then stays open with the typed values.
    connect(btnSave, &QPushButton::clicked, this, [this] {
        try {
            btnSaveClick();
        } catch (const std::exception &e) {
            ErrMsg(QString::fromStdString(e.what()));
        }
    });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnAutoDir, &QPushButton::clicked, this, &TfrmSysSet::chooseAutoDir);
    // Connected only after the tabs were added, so building the pages does not set off a load.
    // Coming back to a tab reads its stored values again, which replaces edits there that were not
    // saved.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        try {
            LoadTab(index);
        } catch (const std::exception &e) {
            ErrMsg(QString::fromStdString(e.what()));
        }
    });

    // Opening: the first tab is active and loaded.
    PageControl1->setCurrentIndex(0);
    // Tab 0 is already current, so setCurrentIndex sends no change signal and the first page has
    // to be loaded by hand. A failure is reported here and the window still opens.
    try {
        LoadTab(0);
    } catch (const std::exception &e) {
        ErrMsg(QString::fromStdString(e.what()));
    }
}

QStringList TfrmSysSet::InstalledInputMethods()
{
    // Input-method frameworks of the desktop: the configured Qt module first, then the
    // frameworks whose daemons are installed.
    QStringList out;
    const QString configured = qEnvironmentVariable("QT_IM_MODULE").trimmed();
    if (!configured.isEmpty())
        out << configured;
    for (const char *name : {"fcitx5", "fcitx", "ibus"}) {
        const QString n = QString::fromLatin1(name);
        // The ibus daemon's executable has a different name from the module; for the other two
        // both names agree.
        const QString daemon = n == QLatin1String("ibus") ? QStringLiteral("ibus-daemon") : n;
        // The configured module is listed even if its program is not found, and it is not listed
        // twice. With QT_IM_MODULE set to fcitx and both fcitx programs installed, the result is
        // fcitx, fcitx5.
        if (!out.contains(n) && !QStandardPaths::findExecutable(daemon).isEmpty())
            out << n;
    }
    return out;
}

// Replaces the saved name with the input methods found now and selects the first of them. When
// none is found the box is left empty, and a save then stores an empty name.
void TfrmSysSet::fillImeList()
{
    cbbIme->clear();
    const QStringList ims = InstalledInputMethods();
    cbbIme->addItems(ims);
    cbbIme->setCurrentIndex(ims.isEmpty() ? -1 : 0);
}

void TfrmSysSet::chooseAutoDir()
{
    // The dialog starts in the present directory and returns an empty string when cancelled, in
    // which case the old directory stays. The edit is read-only, so this is the operator's only
    // way to change it.
    const QString dir =
        QFileDialog::getExistingDirectory(this, QStringLiteral("自动备份目录选择"), edtAutoDir->text()).trimmed();
    if (!dir.isEmpty())
        edtAutoDir->setText(dir);
}

void TfrmSysSet::LoadTab(int index)
{
    // Pages are compared by pointer, so loading depends neither on the order of the tabs nor on
    // their captions. An index without a page gives null and loads nothing.
    QWidget *page = PageControl1->widget(index);
    if (page == tsCompany)
        loadCompany();
    else if (page == tsFloat)
        loadFloat();
    else if (page == tsSys)
        loadSys();
}

void TfrmSysSet::loadCompany()
{
    const admin::CompanyInfo c = admin::LoadCompany(dm->fdCon);
    edtName->setText(c.CompanyName);
    edtAddr->setText(c.CompanyAddr);
    edtMan->setText(c.CompanyMan);
    edtPhone->setText(c.CompanyPhone);
    edtFax->setText(c.CompanyFax);
    edtEmail->setText(c.CompanyEmail);
    edtYB->setText(c.CompanyYB);
    edtURL->setText(c.CompanyURL);
    edtNote->setText(c.CompanyNote);
}

void TfrmSysSet::loadFloat()
{
    const admin::FloatSetValues v = admin::LoadFloatSet(strAppPath);
    // Kept for saveFloat, which needs the number when the box has no item for it.
    m_loadedDecimals[0] = v.price;
    m_loadedDecimals[1] = v.count;
    m_loadedDecimals[2] = v.money;
    selectText(cbbPrice, QString::number(v.price));
    selectText(cbbCnt, QString::number(v.count));
    selectText(cbbMoney, QString::number(v.money));
}

void TfrmSysSet::loadSys()
{
    const admin::SysParams p = admin::LoadSysParams(strAppPath);
    btnUpUser->setChecked(p.IfLogin);
    edtAutoDir->setText(p.AutoDir);
    selectText(cbbFontSize, QString::number(p.FontSize));
    btnSpAutoCode->setChecked(p.AutoSpCode);
    btnEmpAutoCode->setChecked(p.AutoEmpCode);
    btnCusAutoCode->setChecked(p.AutoCusCode);
    btnSavedPopPrint->setChecked(p.SavedPopPrint);
    btnSaveAndSh->setChecked(p.SaveAndSh);
    // Only the saved name is put in, whether or not that input method is installed here. With a
    // blank name the box stays empty.
    cbbIme->clear();
    if (!p.IME.trimmed().isEmpty()) {
        cbbIme->addItem(p.IME.trimmed());
        cbbIme->setCurrentIndex(0);
    }
    btnOpMan->setChecked(p.ManType);
    btnOutPriceInCos->setChecked(p.iOutPriceInCos);
    btnInPriceInCos->setChecked(p.iInPriceInCos);
    btnStockTip->setChecked(p.iStockTip);
    btnShowZero->setChecked(p.iShowZero);
    btnShowWarning->setChecked(p.iShowWarning);
    btnPage->setChecked(p.iPage);
    // The raw number is kept because the box can be blank after the next line.
    m_pageCount = p.PageCount;
    selectText(cbbPage, QString::number(p.PageCount));
    m_defaultUI = p.iDefaultUI;
    // An index outside the list clears the box, while m_defaultUI still holds the stored number.
    // With eight entries, 7 is selected but 8 gives -1.
    cbbDefaultUI->setCurrentIndex(p.iDefaultUI >= 0 && p.iDefaultUI < cbbDefaultUI->count() ? p.iDefaultUI : -1);
    btnState->setChecked(p.SpState);
    btnSameName->setChecked(p.SameSpName);
    btnSameKg->setChecked(p.SameSpKg);
    // A stored source outside 1..4 leaves the whole group unticked.
    for (auto [grp, value] : {std::pair{grpSXPrice, p.SXPrice}, std::pair{grpJHPrice, p.JHPrice}}) {
        // An exclusive group does not let its ticked button be unticked, so exclusivity is lifted
        // while the old choice is cleared. Otherwise the choice of an earlier load would survive a
        // stored value that has no button.
        grp->setExclusive(false);
        for (QAbstractButton *b : grp->buttons())
            b->setChecked(false);
        grp->setExclusive(true);
        // The group returns null for an id that it does not hold, so a stored 5 ticks nothing.
        if (QAbstractButton *b = grp->button(value))
            b->setChecked(true);
    }
}

// Saves only the tab in view; edits on the others are not written. Returns false when the company
// data was refused or could not be saved, and the dialog then stays open.
bool TfrmSysSet::btnSaveClick()
{
    const QString caption = PageControl1->tabText(PageControl1->currentIndex()).trimmed();
    // The captions must match the addTab texts in the constructor. If one were changed alone, no
    // branch would run and the dialog would close without saving.
    if (caption == QStringLiteral("公司信息")) {
        if (!saveCompany())
            return false;
    } else if (caption == QStringLiteral("小数点设置")) {
        saveFloat();
    } else if (caption == QStringLiteral("系统参数")) {
        saveSys();
    }
    accept();
    return true;
}

// Checks the name, then writes the company data with retries on conflicts. Returns true only after
// SaveCompany has come back without an error; each refusal has already been shown to the operator.
bool TfrmSysSet::saveCompany()
{
    if (edtName->text().trimmed().isEmpty()) {
        WarnMsg(QStringLiteral("公司名称不能为空，这里将作为所有报表的标题信息打印。"));
        edtName->setFocus();
        return false;
    }
    // The edits are copied once before the loop, so each attempt writes the same values. Only the
    // name is checked for blanks; all fields are passed on as typed.
    admin::CompanyInfo c;
    c.CompanyName = edtName->text();
    c.CompanyAddr = edtAddr->text();
    c.CompanyMan = edtMan->text();
    c.CompanyPhone = edtPhone->text();
    c.CompanyFax = edtFax->text();
    c.CompanyEmail = edtEmail->text();
    c.CompanyYB = edtYB->text();
    c.CompanyURL = edtURL->text();
    c.CompanyNote = edtNote->text();
    // Another workstation entering an updated set holds the company table for its turn, and
    // another operator may be saving this row: a few attempts ride over a short hold. A save
    // that does not go through keeps the dialog open with what was typed.
    for (int attempt = 1;; ++attempt) {
        try {
            admin::SaveCompany(dm->fdCon, c);
            break;
        } catch (const db::Error &e) {
            // A retry needs all three conditions: a conflict, an attempt left, and no transaction
            // still open on the connection. Any other database error is reported at once, since
            // repeating it would not help.
            if (e.isConflict() && attempt < kCompanySaveAttempts && !dm->fdCon.activeTransaction()) {
                // The pause grows from 200 ms after the first attempt to 400 ms after the second;
                // a third conflict goes to the message. The wait blocks the window, so both values
                // should stay small.
                std::this_thread::sleep_for(std::chrono::milliseconds(200 * attempt));
                continue;
            }
            // A conflict gets a text asking the operator to try again later, with the database
            // message attached. Other errors show their own operator text.
            ErrMsg(e.isConflict()
                       ? OperatorError::compose(QStringLiteral("公司信息没有保存：其他工作站正在更新本账套或修改公司信息，"
                                                               "请稍后再点“保存”。"),
                                                e.message())
                       : QStringLiteral("公司信息没有保存。") + e.operatorText());
            return false;
        }
    }
    TipMsg(QStringLiteral("公司信息保存成功！"));
    return true;
}

void TfrmSysSet::saveFloat()
{
    // Gives the chosen number, or the loaded one when the box is blank. If 6 was loaded, no item
    // matches, the empty text fails to convert, and 6 is written back instead of 0.
    auto decimals = [this](QComboBox *c, int loaded) {
        bool ok = false;
        const int n = c->currentText().toInt(&ok);
        return ok ? n : loaded;
    };
    admin::FloatSetValues v;
    v.price = decimals(cbbPrice, m_loadedDecimals[0]);
    v.count = decimals(cbbCnt, m_loadedDecimals[1]);
    v.money = decimals(cbbMoney, m_loadedDecimals[2]);
    admin::SaveFloatSet(strAppPath, v);
    TipMsg(QStringLiteral("小数点设置成功！"));
}

// Builds a complete parameter set from the widgets and writes it in one call. For a box or group
// without a selection, each value has its own fallback: a fixed default or the number remembered
// by loadSys.
void TfrmSysSet::saveSys()
{
    admin::SysParams p;
    p.IfLogin = btnUpUser->isChecked();
    p.AutoDir = edtAutoDir->text().trimmed();
    bool ok = false;
    p.FontSize = cbbFontSize->currentText().toInt(&ok);
    // A failed conversion leaves 0 in the field, which is no usable font size, so the smallest
    // entry of the list is taken. The loaded size is not kept here, unlike the page size below.
    if (!ok)
        p.FontSize = 8;
    p.AutoSpCode = btnSpAutoCode->isChecked();
    p.AutoEmpCode = btnEmpAutoCode->isChecked();
    p.AutoCusCode = btnCusAutoCode->isChecked();
    p.SavedPopPrint = btnSavedPopPrint->isChecked();
    p.SaveAndSh = btnSaveAndSh->isChecked();
    p.IME = cbbIme->currentText().trimmed();
    p.ManType = btnOpMan->isChecked();
    p.iOutPriceInCos = btnOutPriceInCos->isChecked();
    p.iInPriceInCos = btnInPriceInCos->isChecked();
    p.iStockTip = btnStockTip->isChecked();
    p.iShowZero = btnShowZero->isChecked();
    p.iShowWarning = btnShowWarning->isChecked();
    p.iPage = btnPage->isChecked();
    p.PageCount = cbbPage->currentText().toInt(&ok);
    // The flag is set anew by the conversion above, so the result for the font size does not carry
    // over.
    if (!ok)
        p.PageCount = m_pageCount;
    // Without a selection the stored index goes back unchanged, even one that this list does not
    // contain.
    p.iDefaultUI = cbbDefaultUI->currentIndex() >= 0 ? cbbDefaultUI->currentIndex() : m_defaultUI;
    p.SpState = btnState->isChecked();
    p.SameSpName = btnSameName->isChecked();
    p.SameSpKg = btnSameKg->isChecked();
    // checkedId() is -1 when no button is ticked. A stored source outside 1 to 4 therefore becomes
    // 1, the preset price from the goods data, at the next save, and the purchase group follows
    // the same rule.
    p.SXPrice = grpSXPrice->checkedId() > 0 ? grpSXPrice->checkedId() : 1;
    p.JHPrice = grpJHPrice->checkedId() > 0 ? grpJHPrice->checkedId() : 1;
    admin::SaveSysParams(strAppPath, p);
    TipMsg(QStringLiteral("参数已更改成功！"));
}
