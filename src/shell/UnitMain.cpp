/*
 * Builds the main window: a menu made from a table, a tab strip over an MDI area, and a status
 * bar. A menu click reaches runEntry(), which opens a tab window by class name, runs a registered
 * command or lookup list, or opens a link. ShowMPIForm() keeps one window per class and ties three
 * things together: the tab, whose data is the form's address, the frame in m_subs, and the
 * registered form variable. CloseMPISheet() undoes all three, and onFormDestroyed() clears the tab
 * and frame of a form that was deleted directly. While m_switching is set, changes of the tab
 * strip made by the code itself are ignored. The globals shown in the title and status bar are
 * read during construction, so they must be filled before the window is created.
 */
#include "UnitMain.h"

#include "Unit_StartTip.h"
#include "core/Common.h"
#include "core/Globals.h"
#include "core/MsgBox.h"
#include "core/Rights.h"
#include "core/UnitDm.h"
#include "core/rules/BillKinds.h"
#include "core/rules/LineReports.h"
#include "platform/sys/OpenUrl.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

// ---- Links -------------------------------------------------------------------------------

namespace shelllinks {

namespace {
// Returns a reference, so SetLinkOpener() writes and OpenLink() reads the same function object. An
// empty function means that the system opens the link.
std::function<bool(const QString &)> &opener()
{
    static std::function<bool(const QString &)> fn;
    return fn;
}
} // namespace

QString HelpUrl() { return QStringLiteral("https://www.example.com/lanzhou-erp/help"); }
QString MakerSiteUrl() { return QStringLiteral("https://www.example.com/lanzhou-erp"); }

// 2 selects the technical support number; every other value falls back to the pre-sales number, so
// no caller gets an empty string.
QString SupportQQ(int contact)
{
    return contact == 2 ? QStringLiteral("100000002") : QStringLiteral("100000001");
}

QString SupportText(int contact)
{
    return (contact == 2 ? QStringLiteral("技术支持QQ：") : QStringLiteral("售前咨询QQ："))
           + SupportQQ(contact);
}

QString ChatUrl(const QString &uin)
{
    return QStringLiteral("tencent://message/?uin=") + uin;
}

// An installed opener replaces the system call completely, and its result decides whether
// OpenPage() and OpenChat() show their warnings.
bool OpenLink(const QString &url)
{
    if (opener())
        return opener()(url);
    return sys::openUrlOrFile(url);
}

// Passing an empty function restores opening through the system.
void SetLinkOpener(std::function<bool(const QString &)> fn) { opener() = std::move(fn); }

// Both texts go into one arg() call, which replaces the markers in a single pass: a percent
// sequence inside the address is not taken for a marker.
void OpenPage(const QString &url, const QString &page)
{
    // Without a browser nothing would show: the operator gets the address to open himself.
    if (!OpenLink(url))
        WarnMsg(QStringLiteral("无法启动网页浏览器打开%1。\n请安装或设置默认的网页浏览器，"
                               "或在浏览器中手工打开以下地址：\n%2")
                    .arg(page, url));
}

void OpenChat(int contact)
{
    // A QQ link is opened by the QQ client, not by a browser: without one the operator gets the
    // number to add in QQ himself.
    if (!OpenLink(ChatUrl(SupportQQ(contact))))
        WarnMsg(QStringLiteral("无法打开%1：本机没有可打开QQ链接的程序。\n请安装QQ软件后再试，或在QQ中添加号码：%2")
                    .arg(contact == 2 ? QStringLiteral("技术支持QQ对话") : QStringLiteral("售前咨询QQ对话"),
                         SupportQQ(contact)));
}

} // namespace shelllinks

// ---- Menu table ----------------------------------------------------------------------------

namespace {

// updateTabStripVisibility() recognises the home page by comparing the tab's text with this one,
// so the home tab must carry exactly this caption or the strip stays visible over it.
const QString kHomeCaption = QStringLiteral("软件首页");

// Selects the branch in runEntry(). None belongs to separators and submenu heads, which get no
// click handler.
enum class Act { None, Tab, Command, Lookup, CloseAll, Exit, Help, Url, Chat1 };

QPixmap chatIcon()
{
    // A new pixmap has undefined content, so it is made transparent before the bubble is drawn on
    // it.
    QPixmap pm(24, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(18, 150, 219));
    p.drawRoundedRect(QRectF(3, 1, 18, 11), 4, 4);
    QPolygonF tail;
    tail << QPointF(7, 11) << QPointF(7, 15) << QPointF(11, 11);
    p.drawPolygon(tail);
    p.setBrush(Qt::white);
    // The dots are centred at x = 8, 12 and 16, inside the bubble that spans 3 to 21.
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(8 + i * 4, 6.5), 1.2, 1.2);
    return pm;
}

} // namespace

// One node of the menu table. addEntries() tests in this order: an empty name gives a separator, a
// filled sub gives a submenu, and anything else becomes a clickable action. The name becomes the
// action's object name, by which MenuItem() finds it.
struct TfrmMain::MenuEntry
{
    QString name;      // empty: separator
    QString caption;
    Act act = Act::None;
    QString target;    // the class of a tab command
    int type = 0;      // the lookup list of a lookup command
    QString tabCaption;
    std::vector<MenuEntry> sub;
};

// The whole table is a local value that is turned into Qt menus at the end and then discarded, so
// nothing in the menus may point into it.
void TfrmMain::buildMenu()
{
    const auto sep = [] { return MenuEntry{}; };
    const auto cmd = [](const char *name, const char *caption, Act act = Act::Command) {
        MenuEntry e;
        e.name = QString::fromUtf8(name);
        e.caption = QString::fromUtf8(caption);
        e.act = act;
        return e;
    };
    const auto tab = [&cmd](const char *name, const char *caption, const char *cls, const char *tabCaption) {
        MenuEntry e = cmd(name, caption, Act::Tab);
        e.target = QString::fromUtf8(cls);
        e.tabCaption = QString::fromUtf8(tabCaption);
        return e;
    };
    // A line report: its menu text, class and tab caption are those of its row in the family.
    const auto lineReport = [&cmd](const char *name) {
        // The item name is also the key of the row. The empty caption given to cmd() is only a
        // placeholder, replaced by the row's menu text.
        const reports::LineReportRow &r = reports::LineReport(QString::fromLatin1(name));
        MenuEntry e = cmd(name, "", Act::Tab);
        e.caption = r.menuCaption;
        e.target = r.className;
        e.tabCaption = r.caption;
        return e;
    };
    // A bill list: its menu item (the rights key), text, class and tab caption are those of its
    // kind's row.
    const auto billList = [](bills::BillKindId kind) {
        const bills::BillKind &k = bills::KindOf(kind);
        MenuEntry e;
        e.act = Act::Tab;
        e.name = k.rightsKey;
        e.caption = k.menuText();
        e.target = k.listClass;
        e.tabCaption = k.listCaption;
        return e;
    };
    using K = bills::BillKindId;
    // The type is the number runEntry() passes to RunLookupList(). It identifies the list and is
    // unrelated to the item's place in the menu: 3 is followed by 6 here.
    const auto lookup = [&cmd](const char *name, const char *caption, int type) {
        MenuEntry e = cmd(name, caption, Act::Lookup);
        e.type = type;
        return e;
    };
    const auto submenu = [&cmd](const char *name, const char *caption, std::vector<MenuEntry> items) {
        MenuEntry e = cmd(name, caption, Act::None);
        e.sub = std::move(items);
        return e;
    };

    // For tab entries the class, not the caption, decides which window opens. N12 and N30 name the
    // same tab caption but the classes TfrmDaySaleBill and TfrmDaySale, so both can be open at
    // once. The caption after the class is only a fallback for the tab's text.
    const std::vector<MenuEntry> top = {
        submenu("N38", "系统管理",
                {cmd("mmSysSet", "系统参数设置"),
                 tab("mmOperMan", "操作员管理", "TfrmUserManager", "操作员权限管理"),
                 cmd("mmModWenTi", "修改密码提示问题"),
                 cmd("mmModPas", "修改我的登陆密码"),
                 sep(),
                 cmd("mmBackup", "备份当前账套"),
                 cmd("mmRest", "恢复旧的账套"),
                 sep(),
                 cmd("mmSQL", "SQL脚本维护工具"),
                 cmd("mmClean", "清除系统数据"),
                 cmd("mmClose", "关闭所有页面", Act::CloseAll),
                 sep(),
                 cmd("N9", "重启软件"),
                 cmd("mmLock", "锁定系统"),
                 cmd("mmOut", "退出系统", Act::Exit)}),
        submenu("N15", "基础资料",
                {tab("mmSpInfo", "商品资料管理", "TfrmZlSp", "商品资料管理"),
                 tab("mmCustom", "客户资料管理", "TfrmZlCustom", "客户供应商资料管理"),
                 tab("mmEmp", "员工资料管理", "TfrmZlEmployee", "员工资料管理"),
                 tab("mmCkInfo", "仓库设置管理", "TfrmZlCkInfo", "仓库设置"),
                 tab("mmZlBank", "结算帐户管理", "TfrmZlBank", "结算帐户管理"),
                 tab("mmCustomPrice", "销售价格设置", "TfrmCustomPrice", "销售价格设置"),
                 sep(),
                 lookup("mmColor", "商品颜色管理", 1),
                 lookup("mmPinPai", "商品品牌管理", 2),
                 lookup("mmSpKG", "规格型号管理", 3),
                 lookup("mmDW", "计量单位管理", 6),
                 lookup("mmMoneyType", "结算方式管理", 7),
                 lookup("mmShType", "送货方式管理", 8),
                 lookup("mmCarNO", "送货车号管理", 9),
                 sep(),
                 lookup("mmOutType", "出库类型管理", 11),
                 lookup("mmInType", "入库类型管理", 10)}),
        submenu("N5", "采购管理",
                {billList(K::JD),
                 billList(K::JH),
                 billList(K::TH)}),
        submenu("N6", "销售管理",
                {billList(K::XD),
                 billList(K::XS),
                 billList(K::XT)}),
        submenu("N7", "仓库管理",
                {billList(K::PD),
                 billList(K::DB),
                 sep(),
                 billList(K::RK),
                 billList(K::CK),
                 sep(),
                 tab("mmViewStock", "查看库存报表", "TfrmViewStock", "库存查看"),
                 tab("mmJXCSUM", "进出存汇总表", "TfrmInOutSum", "进出存汇总"),
                 tab("mmJXCDetail", "库存出入明细表", "TfrmInOutDetail", "库存出入明细报表"),
                 sep(),
                 tab("mmInOutDetailByDept", "部门出入明细表", "TfrmInOutDetailByDept", "部门出入明细表"),
                 tab("mmInOutDetailByUnit", "往来单位出入明细", "TfrmInOutDetailByUnit",
                     "往来单位出入库明细")}),
        submenu("N25", "生产管理",
                {billList(K::BOM),
                 billList(K::LR),
                 billList(K::LT),
                 billList(K::SC),
                 billList(K::ZZ),
                 billList(K::CX)}),
        submenu("N2", "财务管理",
                {billList(K::YS),
                 billList(K::YF),
                 sep(),
                 billList(K::RS),
                 billList(K::RF),
                 sep(),
                 billList(K::SK),
                 billList(K::FK),
                 sep(),
                 billList(K::SZ),
                 sep(),
                 tab("mmYs", "客户应收款统计", "TfrmYsGetCount", "客户应收款统计"),
                 tab("mmYf", "供应商应付款统计", "TfrmYfGetCount", "供应商应付款统计"),
                 sep(),
                 tab("mmBankDetail", "帐户余额明细表", "TfrmBankDetail", "帐户余额明细表")}),
        submenu("N14", "明细报表",
                {lineReport("mmSXCHDetail"),
                 lineReport("mmSXTHDetail"),
                 lineReport("mmSXCHDDetail"),
                 sep(),
                 lineReport("mmCKJHDetail"),
                 lineReport("mmCKTHDetail"),
                 lineReport("mmCKJHDDetail"),
                 sep(),
                 lineReport("mmSPRKDetail"),
                 lineReport("mmSPCKDetail"),
                 lineReport("mmKCPDDetail"),
                 lineReport("mmCKDBDetail"),
                 sep(),
                 lineReport("mmBOMDetail"),
                 lineReport("mmLRCHDetail"),
                 lineReport("mmLRTHDetail"),
                 lineReport("mmSCRKDetail"),
                 lineReport("mmZZDetail"),
                 lineReport("mmCXDetail")}),
        submenu("N8", "统计报表",
                {tab("mmCKCount", "采购进货退货统计", "TfrmCKCount", "采购进货退货统计表"),
                 tab("mmXSCount", "销售送货退货统计", "TfrmXSCount", "销售送货退货统计表"),
                 tab("mmSXCHDCount", "客户订货单统计", "TfrmSXCHDCount", "客户订单统计表"),
                 tab("mmCKJHDCount", "采购订货单统计", "TfrmCKJHDCount", "采购订货单统计表"),
                 sep(),
                 tab("mmLRCount", "领料出库退回统计", "TfrmLRCount", "领料出库退回统计"),
                 tab("mmOtherCount", "其它出入库统计", "TfrmOtherCount", "其它入库出库统计表"),
                 tab("mmSCCount", "生产入库单统计", "TfrmSCCount", "生产入库统计"),
                 sep(),
                 tab("mmSpLR", "送货商品利润明细", "TfrmSpLR", "商品利润明细"),
                 tab("mmBillLR", "整张送货单利润统计", "TfrmBillLRSum", "整张销售送货单利润统计"),
                 sep(),
                 submenu("mmDaySaleReport", "每日商品销售送货统计",
                         {tab("N12", "按整单统计", "TfrmDaySaleBill", "每日商品送货统计"),
                          tab("N30", "按商品统计", "TfrmDaySale", "每日商品送货统计")}),
                 submenu("mmMonthSaleReport", "每月商品销售送货统计",
                         {tab("N32", "按整单统计", "TfrmMonthSaleBill", "每月商品送货统计"),
                          tab("N34", "按商品统计", "TfrmMonthSale", "每月商品送货统计")}),
                 submenu("mmYearSaleReport", "年终商品销售送货统计",
                         {tab("N35", "按整单统计", "TfrmYearSaleBill", "年终销售报表"),
                          tab("N37", "按商品统计", "TfrmYearSale", "年终销售报表")}),
                 sep(),
                 tab("mmkhsum", "按客户统计销售送货", "TfrmKhSum", "按客户统计送货"),
                 tab("mmEmpSum", "按经手人统计销售送货", "TfrmEmpSum", "按经手人统计报表")}),
        submenu("N57", "系统帮助",
                {cmd("mmHelp", "操作说明", Act::Help),
                 sep(),
                 submenu("N11", "联系我们",
                         {cmd("mmUrl", "访问官方网站", Act::Url),
                          cmd("QQQQ1", "在线QQ咨询(本机需装QQ软件)", Act::Chat1)}),
                 sep(),
                 cmd("mmAbout", "关于...")}),
    };

    for (const MenuEntry &e : top)
        m_menu->addMenu(newSubmenu(m_menu, e));
}

// The name is set on the menu and on its menuAction(), because MenuItem() searches for QAction
// objects: with the name on the QMenu alone, a submenu could not be found that way. Nested
// submenus come from the mutual recursion with addEntries(), which ends at entries without a sub
// list.
QMenu *TfrmMain::newSubmenu(QWidget *parent, const MenuEntry &e)
{
    QMenu *m = new QMenu(e.caption, parent);
    m->setObjectName(e.name);
    m->menuAction()->setObjectName(e.name);
    // By default Qt hides separators that are doubled or stand at an edge of the menu; here they
    // stay as the table places them, also when items around them are hidden.
    m->setSeparatorsCollapsible(false);
    addEntries(m, e.sub);
    return m;
}

void TfrmMain::addEntries(QMenu *menu, const std::vector<MenuEntry> &entries)
{
    for (const MenuEntry &e : entries) {
        if (e.name.isEmpty()) {
            menu->addSeparator();
            continue;
        }
        if (!e.sub.empty()) {
            menu->addMenu(newSubmenu(menu, e));
            continue;
        }
        QAction *a = new QAction(e.caption, menu);
        a->setObjectName(e.name);
        menu->addAction(a);
        // Remembered per class for ShowMPIForm(), which uses it when neither the window nor its
        // registration supplies a caption.
        if (e.act == Act::Tab && !e.tabCaption.isEmpty())
            m_tabCaptions.insert(e.target, e.tabCaption);
        // The entry is captured by value, since the table it comes from is gone once buildMenu()
        // returns.
        connect(a, &QAction::triggered, this, [this, e] { runEntry(e); });
    }
}

QString TfrmMain::NotAvailableText() { return QStringLiteral("该功能窗口尚未提供。"); }

void TfrmMain::runEntry(const MenuEntry &e)
{
    // No exception may leave a menu handler: it is shown where the operator sees it.
    try {
        switch (e.act) {
        case Act::Tab:
            ShowMPIForm(e.target);
            break;
        case Act::Command:
            if (e.name == QLatin1String("mmSysSet")) {
                // For this command any exception gives one fixed message; the inner handler keeps
                // it from reaching the outer ones, which would show the exception's own text.
                try {
                    if (!RunRegisteredCommand(e.name))
                        TipMsg(NotAvailableText());
                } catch (...) {
                    PlainMsg(QStringLiteral("打开窗体失败。"));
                }
            } else if (!RunRegisteredCommand(e.name)) {
                TipMsg(NotAvailableText());
            }
            break;
        case Act::Lookup:
            if (!RunLookupList(e.type))
                TipMsg(NotAvailableText());
            break;
        case Act::CloseAll:
            CloseAllPages();
            break;
        case Act::Exit:
            // A registered exit command takes over completely. Without one, close() leads to
            // closeEvent() and so to the installed close query.
            if (!RunRegisteredCommand(e.name))
                close();
            break;
        case Act::Help:
            shelllinks::OpenPage(shelllinks::HelpUrl(), QStringLiteral("操作说明"));
            break;
        case Act::Url:
            shelllinks::OpenPage(shelllinks::MakerSiteUrl(), QStringLiteral("官方网站"));
            break;
        case Act::Chat1:
            shelllinks::OpenChat(1);
            break;
        case Act::None:
            break;
        }
    } catch (const std::exception &ex) {
        ErrMsg(QString::fromUtf8(ex.what()));
    } catch (...) {
        ErrMsg(QStringLiteral("操作失败。"));
    }
}

// ---- Window ----------------------------------------------------------------------------------

TfrmMain::TfrmMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    // Closing only hides the window; its owner deletes it. The code that created it can therefore
    // still use the pointer after the window was closed.
    setAttribute(Qt::WA_DeleteOnClose, false);

    m_menu = new QMenuBar(this);
    m_menu->setObjectName(QStringLiteral("MainMenu"));
    setMenuBar(m_menu);

    auto *central = new QWidget(this);
    auto *lay = new QVBoxLayout(central);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    m_mainPage = new QTabBar(central);
    m_mainPage->setObjectName(QStringLiteral("MainPage"));
    m_mainPage->setDrawBase(true);
    m_mainPage->setExpanding(false);
    // When the current tab is removed, its left neighbour becomes current, the same direction
    // dropTab() takes.
    m_mainPage->setSelectionBehaviorOnRemove(QTabBar::SelectLeftTab);
    m_mainPage->setMinimumHeight(22);
    m_mainPage->installEventFilter(this);
    m_mdi = new QMdiArea(central);
    m_mdi->setObjectName(QStringLiteral("MDIClient"));
    // The MDI area shows plain frames and not its own tabs, because the separate strip above it
    // does the switching.
    m_mdi->setViewMode(QMdiArea::SubWindowView);
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lay->addWidget(m_mainPage);
    lay->addWidget(m_mdi, 1);
    setCentralWidget(central);
    connect(m_mainPage, &QTabBar::currentChanged, this, &TfrmMain::onCurrentTabChanged);

    // 1. Caption
    const QString exe = QCoreApplication::applicationFilePath();
    // The company name is copied into the title here; a later change of the global does not alter
    // the title by itself.
    setWindowTitle(QStringLiteral("岚舟ERP7300 ") + GetVersionNo(exe) + QStringLiteral(" - 【")
                   + CompanyName + QStringLiteral("】"));

    // 2. Status bar, menu
    buildMenu();
    buildStatusBar();

    // 3. The operator's rights on the menu.
    if (dm)
        MenuPop(*dm, m_menu);
    else if (!IsAdminOperator(strUserCode))
        DisableGovernedMenuItems(m_menu);   // no data module: no rights can be read

    // Registered last, so that code asking for the main form during construction does not get a
    // half-built window.
    SetMainForm(this);
}

TfrmMain::~TfrmMain()
{
    // Clears the registration only if it is still this window's, so the destruction of one window
    // cannot unregister another.
    if (MainForm() == this)
        SetMainForm(nullptr);
    // The child windows go now, while this window's members still exist; their form variables
    // empty themselves.
    m_dying = true;
    // Deleting the central widget deletes the strip, the frames and the forms in them. Each form's
    // destroyed signal then calls onFormDestroyed(), which returns at once because m_dying is set;
    // otherwise it would work on a tab strip that may already be deleted.
    delete centralWidget();
}

void TfrmMain::buildStatusBar()
{
    m_sbMain = new QStatusBar(this);
    m_sbMain->setObjectName(QStringLiteral("sbMain"));
    m_sbMain->setSizeGripEnabled(false);
    setStatusBar(m_sbMain);

    // Widths, texts and m_panels share the same index. Panels 2 and 3 are the contacts, and
    // eventFilter() relies on these positions and on the total of 6, so a panel inserted before
    // them means changing the tests there too.
    const int widths[6] = {200, 220, 220, 220, 230, 100};
    // A DBType of 326 is shown as the stand-alone edition, any other value as the network edition.
    const QString texts[6] = {
        QStringLiteral("当前帐套：") + strDBName,
        QStringLiteral("操作员：[") + strUserCode + QStringLiteral("]") + strUserName,
        shelllinks::SupportText(1),
        shelllinks::SupportText(2),
        QStringLiteral("程序版本：") + GetFileVersion(QCoreApplication::applicationFilePath()),
        DBType == 326 ? QStringLiteral("单机版") : QStringLiteral("网络版"),
    };
    const QPixmap icon = chatIcon();
    for (int i = 0; i < 6; ++i) {
        auto *l = new QLabel(texts[i], m_sbMain);
        l->setObjectName(QStringLiteral("sbMainPanel%1").arg(i));
        l->setFixedWidth(widths[i]);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        if (i == 2 || i == 3) {
            // The contact panels: a picture at their left edge, the hand cursor, a click opens
            // the chat with that contact.
            auto *img = new QLabel(l);
            img->setObjectName(i == 2 ? QStringLiteral("Image1") : QStringLiteral("Image2"));
            img->setPixmap(icon);
            img->setFixedSize(24, 16);
            img->move(0, 0);
            // Starts the text at 26 pixels, clear of the 24-pixel picture at the left edge.
            l->setIndent(26);
            l->setCursor(Qt::PointingHandCursor);
            // QLabel has no click signal, so the mouse release is caught in eventFilter().
            l->installEventFilter(this);
        }
        m_sbMain->addWidget(l);
        m_panels.append(l);
    }
}

// An index outside the panels gives an empty string.
QString TfrmMain::PanelText(int panel) const
{
    return panel >= 0 && panel < m_panels.size() ? m_panels.at(panel)->text() : QString();
}

QAction *TfrmMain::MenuItem(const QString &name) const
{
    // findChild() takes a null name as "any name", and an empty one would match an unnamed action
    // such as a separator; both must yield nothing here.
    if (name.isEmpty())
        return nullptr;
    return m_menu->findChild<QAction *>(name);
}

// Compares addresses only and never follows the pointer, so it also works for a form that is
// already being destroyed. The stored QWidget address equals the QObject address because QObject
// is QWidget's first base class. Gives -1 when the form has no tab.
int TfrmMain::tabIndexOf(const QObject *form) const
{
    for (int i = 0; i < m_mainPage->count(); ++i)
        if (m_mainPage->tabData(i).value<quintptr>() == reinterpret_cast<quintptr>(form))
            return i;
    return -1;
}

QWidget *TfrmMain::tabForm(int index) const
{
    if (index < 0 || index >= m_mainPage->count())
        return nullptr;
    // The number in the tab data is not trusted as a pointer: it serves only as a key into m_subs,
    // and the form is taken from the frame found there. A tab whose form has gone yields null and
    // not a dangling pointer.
    const auto *o = reinterpret_cast<const QObject *>(m_mainPage->tabData(index).value<quintptr>());
    auto it = m_subs.constFind(o);
    if (it == m_subs.constEnd() || !it.value())
        return nullptr;
    return it.value()->widget();
}

// The list follows the order of the tabs and has one element per tab, so an element is null where
// tabForm() finds no form.
QList<QWidget *> TfrmMain::TabForms() const
{
    QList<QWidget *> out;
    for (int i = 0; i < m_mainPage->count(); ++i)
        out.append(tabForm(i));
    return out;
}

QWidget *TfrmMain::ActiveForm() const { return tabForm(m_mainPage->currentIndex()); }

// Opens the window of a class or, if it already exists, just brings it forward. Returns null when
// the class has no factory or the creation fails; in both cases the tab strip is unchanged.
QWidget *TfrmMain::ShowMPIForm(const QString &className)
{
    QWidget *form = TabWindow(className);
    if (!form) {
        const FormFactory factory = TabWindowFactory(className);
        if (!factory) {
            TipMsg(NotAvailableText());
            return nullptr;
        }
        // A window that fails while it is being created gets no tab and no form variable.
        try {
            form = factory();
        } catch (const std::exception &ex) {
            ErrMsg(QString::fromUtf8(ex.what()));
            return nullptr;
        } catch (...) {
            ErrMsg(QStringLiteral("打开窗体失败。"));
            return nullptr;
        }
        if (!form)
            return nullptr;

        // The first non-empty caption wins: the window's own title, then the registered caption,
        // then the one from the menu table. If TfrmZlCkInfo has neither of the first two, its tab
        // reads "仓库设置", not the menu text "仓库设置管理".
        QString caption = form->windowTitle().trimmed();
        if (caption.isEmpty())
            caption = TabWindowCaption(className).trimmed();
        if (caption.isEmpty())
            caption = m_tabCaptions.value(className);

        auto *sub = new QMdiSubWindow(nullptr, Qt::FramelessWindowHint);
        sub->setObjectName(QStringLiteral("sub_") + className);
        // Closing must not delete the frame on its own; CloseMPISheet() and onFormDestroyed()
        // decide when it goes.
        sub->setAttribute(Qt::WA_DeleteOnClose, false);
        // The frame becomes the parent of the form, so deleting the frame later deletes the form
        // with it.
        sub->setWidget(form);
        m_mdi->addSubWindow(sub, Qt::FramelessWindowHint);
        m_subs.insert(form, sub);
        SetTabWindow(className, form);
        connect(form, &QObject::destroyed, this, &TfrmMain::onFormDestroyed);

        // The first tab added to an empty strip becomes current at once and emits currentChanged,
        // before its tab data holds the form. The flag keeps onCurrentTabChanged() from acting on
        // that incomplete tab.
        m_switching = true;
        const int idx = m_mainPage->addTab(caption);
        m_mainPage->setTabData(idx, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(form)));
        m_switching = false;
    }

    // The signal is suppressed and bringToFront() called directly, because currentChanged is not
    // emitted when the tab is already current: a reopened window would then not come forward.
    m_switching = true;
    m_mainPage->setCurrentIndex(tabIndexOf(form));
    m_switching = false;
    bringToFront(form, true);
    updateTabStripVisibility(false);
    return form;
}

void TfrmMain::bringToFront(QWidget *form, bool giveFocus)
{
    if (!form)
        return;
    QMdiSubWindow *sub = m_subs.value(form);
    if (!sub)
        return;
    // A form that was hidden by itself does not reappear when only its frame is shown, so both are
    // shown.
    form->show();
    sub->showMaximized();
    sub->raise();
    m_mdi->setActiveSubWindow(sub);
    if (giveFocus)
        form->setFocus();
}

// With false, the current tab decides: the strip is hidden when it is the home page. With true,
// used after a tab was removed, nothing happens unless exactly one tab is left. Closing the only
// other page beside the home page leaves a count of 1 and the home caption, so the strip
// disappears. Clicking a tab does not come here and leaves the strip as it is.
void TfrmMain::updateTabStripVisibility(bool onlyWhenSingle)
{
    if (onlyWhenSingle && m_mainPage->count() != 1)
        return;
    const int cur = onlyWhenSingle ? 0 : m_mainPage->currentIndex();
    m_mainPage->setVisible(m_mainPage->tabText(cur) != kHomeCaption);
}

void TfrmMain::onCurrentTabChanged(int index)
{
    // The code that set the flag brings the right form forward itself.
    if (m_switching)
        return;
    try {
        bringToFront(tabForm(index), true);
    } catch (...) {
    }
}

void TfrmMain::dropTab(const QObject *form)
{
    const int idx = tabIndexOf(form);
    if (idx < 0)
        return;
    m_switching = true;
    m_mainPage->removeTab(idx);
    // The left neighbour of the removed tab becomes current even if another tab was current
    // before. With home, A and B open and B current, removing A (index 1) selects index 0, the
    // home page. For index 0 the choice is left to the tab bar.
    if (idx > 0)
        m_mainPage->setCurrentIndex(idx - 1);
    m_switching = false;
    // The selection changed while the signal was ignored, so the form of the new current tab must
    // be shown here.
    if (m_mainPage->count() > 0)
        bringToFront(tabForm(m_mainPage->currentIndex()), true);
    updateTabStripVisibility(true);
}

// Gives up a form's tab without asking the form. The form variable is emptied first, so
// ShowMPIForm() creates a new window for the class from then on. The destroyed signal is
// disconnected because this function already does the work of onFormDestroyed().
void TfrmMain::CloseMPISheet(QWidget *form)
{
    if (!form)
        return;
    const QString cls = TabWindowClass(form);
    if (!cls.isEmpty())
        SetTabWindow(cls, nullptr);
    QPointer<QMdiSubWindow> sub = m_subs.take(form);
    disconnect(form, &QObject::destroyed, this, &TfrmMain::onFormDestroyed);
    dropTab(form);
    if (sub) {
        sub->hide();
        // Deletion waits for the event loop, since the call may come from the form's own code,
        // which must be able to return before the form is deleted with its frame.
        sub->deleteLater();
    }
}

void TfrmMain::onFormDestroyed(QObject *form)
{
    // A window that freed itself without giving up its tab: drop the tab and its empty frame.
    if (m_dying)
        return;
    // QObject emits destroyed from its destructor, when the derived parts of the form no longer
    // exist; the pointer is therefore used only as a key.
    QPointer<QMdiSubWindow> sub = m_subs.take(form);
    dropTab(form);
    if (sub)
        sub->deleteLater();
}

// Asks the form to close; its close event may refuse, and then the result is false and the tab
// stays. True means that the form accepted.
bool TfrmMain::RequestClose(QWidget *form)
{
    if (!form)
        return false;
    QPointer<QWidget> guard(form);
    if (!form->close())
        return false;
    // While closing, the form may have been deleted or have called CloseMPISheet() itself. Only a
    // form that still exists and still has an entry in m_subs is cleaned up here, so the work is
    // not done twice.
    if (guard && m_subs.contains(guard.data()))
        CloseMPISheet(guard);
    return true;
}

void TfrmMain::CloseAllPages()
{
    // The forms are collected before the first one closes, because each close changes the tab
    // indexes. The guarded pointers turn null if closing one form deletes another. The order is
    // from the last tab to the first, and a form that refuses does not stop the rest.
    QList<QPointer<QWidget>> forms;
    for (int i = m_mainPage->count() - 1; i >= 0; --i)
        forms.append(tabForm(i));
    for (const QPointer<QWidget> &f : forms)
        if (f)
            RequestClose(f);
}

void TfrmMain::closeEvent(QCloseEvent *e)
{
    try {
        // The query runs before any page is closed, so a "no" leaves the window and its tabs as
        // they were. Without an installed query the pages are closed directly.
        if (const std::function<bool()> query = CloseQuery()) {
            if (!query()) {
                e->ignore();
                return;
            }
        }
        CloseAllPages();
    } catch (const std::exception &ex) {
        ErrMsg(QString::fromUtf8(ex.what()));
    } catch (...) {
    }
    e->accept();
}

void TfrmMain::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    // The timer runs FormPaint() from the event loop, after the show event has finished, so its
    // dialogs do not open in the middle of showing the window.
    if (!m_painted)
        QTimer::singleShot(0, this, &TfrmMain::FormPaint);
}

void TfrmMain::FormPaint()
{
    // Several show events can each queue a timer before the first one fires; only the first call
    // does the work.
    if (m_painted)
        return;
    // Set before processEvents(), which could otherwise deliver another queued call and run the
    // dialogs twice.
    m_painted = true;
    // Lets the window finish drawing, so the warning and the tip appear over a complete main
    // window.
    QCoreApplication::processEvents();

    if (iShowWarning == 1) {
        iShowWarning = 0;   // once per run; the settings file keeps its value
        if (const std::function<void()> show = StockWarning()) {
            try {
                // The warning needs an installed function, a data module and its consent; if one
                // of them is missing, start-up continues without it.
                if (dm && dm->IfShowStockWarning())
                    show();
            } catch (const std::exception &ex) {
                ErrMsg(QString::fromUtf8(ex.what()));
            } catch (...) {
            }
        }
    }
    if (HelpTip == 1) {
        // Cleared before the dialog runs, so another main window in the same run does not show the
        // tip again unless the value is set anew.
        HelpTip = 0;
        TfrmStartTip tip;
        tip.exec();
    }
}

bool TfrmMain::eventFilter(QObject *obj, QEvent *ev)
{
    // The double click is not tested against a particular tab: it closes the active form, which is
    // normally the one under the mouse because the first press selected it. The event is consumed
    // even when the form refuses to close.
    if (obj == m_mainPage && ev->type() == QEvent::MouseButtonDblClick) {
        auto *me = static_cast<QMouseEvent *>(ev);
        if (me->button() == Qt::LeftButton) {
            if (QWidget *f = ActiveForm())
                RequestClose(f);
            return true;
        }
    }
    // The strip's filter is installed before the status bar is built, so events can arrive while
    // m_panels is still empty; the size test keeps at(2) and at(3) within range.
    if (ev->type() == QEvent::MouseButtonRelease && m_panels.size() == 6) {
        auto *me = static_cast<QMouseEvent *>(ev);
        if (me->button() == Qt::LeftButton) {
            if (obj == m_panels.at(2))
                shelllinks::OpenChat(1);
            else if (obj == m_panels.at(3))
                shelllinks::OpenChat(2);
        }
    }
    return QMainWindow::eventFilter(obj, ev);
}
