// The main window: caption, status bar, the whole main menu, the tab management and closing.
#include "MainFixture.h"

#include "core/Common.h"
#include "core/Rights.h"
#include "core/rules/BillKinds.h"
#include "core/rules/LineReports.h"
#include "shell/ShellRegistry.h"
#include "shell/Unit_UI.h"
#include "shell/Unit_About.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTabBar>
#include <QSet>
#include <QTimer>
#include <functional>

namespace {

// Every top-level menu with its items in order: "name=caption", "-" for a separator, and
// "name=caption{...}" for a submenu.
const std::vector<std::pair<QString, QString>> kMenus = {
    {"N38=系统管理",
     "mmSysSet=系统参数设置|mmOperMan=操作员管理|mmModWenTi=修改密码提示问题|mmModPas=修改我的登陆密码|-|"
     "mmBackup=备份当前账套|mmRest=恢复旧的账套|-|mmSQL=SQL脚本维护工具|mmClean=清除系统数据|"
     "mmClose=关闭所有页面|-|N9=重启软件|mmLock=锁定系统|mmOut=退出系统"},
    {"N15=基础资料",
     "mmSpInfo=商品资料管理|mmCustom=客户资料管理|mmEmp=员工资料管理|mmCkInfo=仓库设置管理|"
     "mmZlBank=结算帐户管理|mmCustomPrice=销售价格设置|-|mmColor=商品颜色管理|mmPinPai=商品品牌管理|"
     "mmSpKG=规格型号管理|mmDW=计量单位管理|mmMoneyType=结算方式管理|mmShType=送货方式管理|"
     "mmCarNO=送货车号管理|-|mmOutType=出库类型管理|mmInType=入库类型管理"},
    {"N5=采购管理", "mmCKJHD=采购订单管理|mmCKJH=采购进货管理|mmCKTH=采购退货管理"},
    {"N6=销售管理", "mmSXCHD=客户订单管理|mmSXCH=销售送货管理|mmSXTH=销售退货管理"},
    {"N7=仓库管理",
     "mmCKPD=仓库盘点管理|mmCKDB=仓库调货管理|-|mmSPRK=其它入库管理|mmSPCK=其它出库管理|-|"
     "mmViewStock=查看库存报表|mmJXCSUM=进出存汇总表|mmJXCDetail=库存出入明细表|-|"
     "mmInOutDetailByDept=部门出入明细表|mmInOutDetailByUnit=往来单位出入明细"},
    {"N25=生产管理",
     "mmBOM=BOM物料表管理|mmLRCH=领料出库管理|mmLRTH=领料退回管理|mmSCRK=生产入库管理|"
     "mmZZ=成品组装单管理|mmCX=成品拆卸单管理"},
    {"N2=财务管理",
     "mmInitGetMoney=期初应收款管理|mmInitPayMoney=期初应付款管理|-|mmYsMoney=客户预收款管理|"
     "mmYfMoney=供应商预付款管理|-|mmSXSK=销售收款单管理|mmJHFK=采购付款单管理|-|"
     "mmSZMoney=日常费用收支管理|-|mmYs=客户应收款统计|mmYf=供应商应付款统计|-|mmBankDetail=帐户余额明细表"},
    {"N14=明细报表",
     "mmSXCHDetail=销售送货明细表|mmSXTHDetail=销售退货明细表|mmSXCHDDetail=客户订货单明细|-|"
     "mmCKJHDetail=采购进货明细表|mmCKTHDetail=采购退货明细表|mmCKJHDDetail=采购订货单明细|-|"
     "mmSPRKDetail=其它入库明细表|mmSPCKDetail=其它出库明细表|mmKCPDDetail=仓库盘点明细表|"
     "mmCKDBDetail=仓库调货明细表|-|mmBOMDetail=BOM物料明细表|mmLRCHDetail=领料出库明细表|"
     "mmLRTHDetail=领料退回明细表|mmSCRKDetail=生产入库明细表|mmZZDetail=产品组装明细表|"
     "mmCXDetail=产品拆卸明细表"},
    {"N8=统计报表",
     "mmCKCount=采购进货退货统计|mmXSCount=销售送货退货统计|mmSXCHDCount=客户订货单统计|"
     "mmCKJHDCount=采购订货单统计|-|mmLRCount=领料出库退回统计|mmOtherCount=其它出入库统计|"
     "mmSCCount=生产入库单统计|-|mmSpLR=送货商品利润明细|mmBillLR=整张送货单利润统计|-|"
     "mmDaySaleReport=每日商品销售送货统计{N12=按整单统计|N30=按商品统计}|"
     "mmMonthSaleReport=每月商品销售送货统计{N32=按整单统计|N34=按商品统计}|"
     "mmYearSaleReport=年终商品销售送货统计{N35=按整单统计|N37=按商品统计}|-|"
     "mmkhsum=按客户统计销售送货|mmEmpSum=按经手人统计销售送货"},
    {"N57=系统帮助",
     "mmHelp=操作说明|-|N11=联系我们{mmUrl=访问官方网站|QQQQ1=在线QQ咨询(本机需装QQ软件)}|-|mmAbout=关于..."},
};

// Calls itself for each submenu, so nesting of any depth comes out in braces inside its parent's
// entry, as in N11=联系我们{mmUrl=访问官方网站|QQQQ1=...}. The parts follow the order of the actions, so a
// moved item or separator changes the string just as a renamed one does.
QString describe(QMenu *menu)
{
    QStringList parts;
    for (QAction *a : menu->actions()) {
        if (a->isSeparator()) {
            parts << QStringLiteral("-");
            continue;
        }
        QString s = a->objectName() + QLatin1Char('=') + a->text();
        if (a->menu())
            s += QLatin1Char('{') + describe(a->menu()) + QLatin1Char('}');
        parts << s;
    }
    return parts.join(QLatin1Char('|'));
}

} // namespace

// Builds the window twice, since the caption and the panels are checked against globals that are
// set before each construction.
TEST_F(MainTest, CaptionAndStatusBar)
{
    CompanyName = QStringLiteral("岚舟贸易");
    makeMain();
    const QString version = GetVersionNo(QCoreApplication::applicationFilePath());
    // Guards the caption check below: with an empty version on both sides the comparison could
    // still pass and prove nothing.
    ASSERT_FALSE(version.isEmpty());
    EXPECT_EQ(frm->windowTitle(), QStringLiteral("岚舟ERP7300 ") + version + QStringLiteral(" - 【岚舟贸易】"));
    EXPECT_EQ(frm->objectName(), QStringLiteral("frmMain"));
    EXPECT_EQ(frm->PanelText(0), QStringLiteral("当前帐套：TEST"));
    EXPECT_EQ(frm->PanelText(1), QStringLiteral("操作员：[admin]管理员"));
    EXPECT_EQ(frm->PanelText(2), shelllinks::SupportText(1));
    EXPECT_EQ(frm->PanelText(3), shelllinks::SupportText(2));
    EXPECT_EQ(frm->PanelText(4),
              QStringLiteral("程序版本：") + GetFileVersion(QCoreApplication::applicationFilePath()));
    EXPECT_EQ(frm->PanelText(5), QStringLiteral("单机版"));
    // One width per panel, in the order of sbMainPanel0 to sbMainPanel5; a panel added to the bar
    // needs an entry here and a higher loop limit.
    const int widths[6] = {200, 220, 220, 220, 230, 100};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(frm->sbMain()->findChild<QWidget *>(QStringLiteral("sbMainPanel%1").arg(i))->width(),
                  widths[i]);
    EXPECT_EQ(MainForm(), frm.get());

    // An empty company name and a server mode.
    frm.reset();
    // The destroyed window must take itself out of MainForm(). StubTab::closeEvent relies on this,
    // as it tests the pointer before calling CloseMPISheet.
    EXPECT_EQ(MainForm(), nullptr);
    CompanyName.clear();
    DBType = 929;
    makeMain();
    // The brackets stay when the company name is empty; only the text between them goes.
    EXPECT_TRUE(frm->windowTitle().endsWith(QStringLiteral(" - 【】")));
    EXPECT_EQ(frm->PanelText(5), QStringLiteral("网络版"));
}

// Compares the live menu with kMenus in both directions: the size check catches an extra or
// missing top-level menu, and the described string catches any change below it.
TEST_F(MainTest, MenuHoldsEveryItemWithItsCaption)
{
    makeMain();
    const QList<QAction *> top = frm->MainMenu()->actions();
    // Stops the test on a mismatch, because the loop indexes the live list with positions taken
    // from kMenus.
    ASSERT_EQ(top.size(), int(kMenus.size()));
    for (size_t i = 0; i < kMenus.size(); ++i) {
        QAction *a = top.at(int(i));
        EXPECT_EQ(a->objectName() + QLatin1Char('=') + a->text(), kMenus[i].first);
        ASSERT_NE(a->menu(), nullptr);
        EXPECT_EQ(describe(a->menu()), kMenus[i].second) << kMenus[i].first.toStdString();
        // Qt by default merges neighbouring separators and hides those at either end of a menu.
        // With that switched off, the separators on screen match the "-" entries in kMenus.
        EXPECT_FALSE(a->menu()->separatorsCollapsible());
    }
    // Items are found by name, the home page's way to them.
    EXPECT_EQ(frm->MenuItem("mmSXCH")->text(), QStringLiteral("销售送货管理"));
    // N37 sits inside the mmYearSaleReport submenu, so the lookup by name has to reach nested
    // items and not just the direct entries of a menu.
    EXPECT_EQ(frm->MenuItem("N37")->text(), QStringLiteral("按商品统计"));
    // An unknown name gives a null pointer, so a caller that is not sure of the name must test the
    // result.
    EXPECT_EQ(frm->MenuItem("nothing"), nullptr);
    // Every line report has its item: a new one names itself when its menu entry is forgotten.
    for (const reports::LineReportRow &row : reports::LineReportFamily()) {
        // The key of a report row doubles as the object name of its menu item, which ties the
        // report table to the menu.
        const QAction *item = frm->MenuItem(row.key);
        ASSERT_NE(item, nullptr) << row.key.toStdString() << " has no main-menu item";
        EXPECT_EQ(item->text(), row.menuCaption) << row.key.toStdString();
    }
}

// Walks the table of bill kinds, so a new kind is covered without a change here. It needs a menu
// item named by its rightsKey and a list window under its listClass.
TEST_F(MainTest, EachBillListItemOpensItsKindsListUnderTheListCaption)
{
    for (const bills::BillKind &k : bills::AllBillKinds())
        registerStub(k.listClass, QString());   // no caption of its own: the menu's tab caption
    makeMain();
    QStringList tabs;
    for (const bills::BillKind &k : bills::AllBillKinds()) {
        SCOPED_TRACE(k.code.toStdString());
        QAction *item = frm->MenuItem(k.rightsKey);
        ASSERT_NE(item, nullptr);
        // The menu text and the tab caption are separate values of a kind: menuText() is checked
        // here, while listCaption is gathered below for the tabs.
        EXPECT_EQ(item->text(), k.menuText());
        item->trigger();
        ASSERT_NE(TabWindow(k.listClass), nullptr);
        EXPECT_EQ(frm->ActiveForm(), TabWindow(k.listClass));
        // The expected tabs grow in the order of opening. Two kinds sharing one listClass would
        // fail at the end, since the second command would reuse the first tab and the strip would
        // be one short.
        tabs << k.listCaption;
    }
    EXPECT_EQ(tabTexts(), tabs);
    EXPECT_EQ(msgs->count(), 0);
}

TEST_F(MainTest, TabWindowOpensOnceAndComesForward)
{
    // The spaces around the caption are deliberate: the tab text expected below has them trimmed
    // off.
    registerStub("TfrmSXCH", QStringLiteral("  销售送货单管理 "));
    registerStub("TfrmCKJH", QString());   // no caption of its own: the menu's tab caption
    makeMain();

    frm->MenuItem("mmSXCH")->trigger();
    QWidget *sxch = TabWindow("TfrmSXCH");
    ASSERT_NE(sxch, nullptr);
    frm->MenuItem("mmCKJH")->trigger();
    QWidget *ckjh = TabWindow("TfrmCKJH");
    ASSERT_NE(ckjh, nullptr);
    EXPECT_EQ(tabTexts(), (QStringList{"销售送货单管理", "采购进货管理"}));
    EXPECT_EQ(frm->ActiveForm(), ckjh);

    // The second command only brings the window forward.
    frm->MenuItem("mmSXCH")->trigger();
    // Comparing with the pointer kept from the first opening shows that the same window came back,
    // not a new one of the same class.
    EXPECT_EQ(TabWindow("TfrmSXCH"), sxch);
    EXPECT_EQ(frm->MainPage()->count(), 2);
    EXPECT_EQ(frm->ActiveForm(), sxch);
    EXPECT_EQ(frm->MdiArea()->activeSubWindow()->widget(), sxch);
    EXPECT_TRUE(frm->MdiArea()->activeSubWindow()->isMaximized());
    EXPECT_TRUE(frm->MdiArea()->activeSubWindow()->windowFlags() & Qt::FramelessWindowHint);
    // Qt places the buttons of a maximized MDI window in the corner of the menu bar; the frameless
    // tab windows must leave that corner empty.
    EXPECT_EQ(frm->menuBar()->cornerWidget(Qt::TopRightCorner), nullptr);
    // The main window is not shown in this test, so isVisible() would be false whatever the strip
    // does. isVisibleTo() tells whether it would appear together with its parent.
    EXPECT_TRUE(frm->MainPage()->isVisibleTo(frm.get()));

    // A click on a tab brings its window forward.
    frm->MainPage()->setCurrentIndex(1);
    EXPECT_EQ(frm->MdiArea()->activeSubWindow()->widget(), ckjh);
    EXPECT_EQ(msgs->count(), 0);
}

// The tabs stand as home page 0, TfrmSXCH 1, TfrmCKJH 2 and TfrmViewStock 3, and each step below
// removes one by a different route.
TEST_F(MainTest, CloseMPISheetActivatesTheTabToTheLeft)
{
    RegisterShellWindows();
    registerStub("TfrmSXCH", "销售送货单管理");
    registerStub("TfrmCKJH", "采购进货管理");
    registerStub("TfrmViewStock", "库存查看");
    makeMain();
    frm->ShowMPIForm("TfrmUI");
    EXPECT_FALSE(frm->MainPage()->isVisibleTo(frm.get()));   // only the home page
    frm->ShowMPIForm("TfrmSXCH");
    EXPECT_TRUE(frm->MainPage()->isVisibleTo(frm.get()));
    frm->ShowMPIForm("TfrmCKJH");
    frm->ShowMPIForm("TfrmViewStock");
    frm->MainPage()->setCurrentIndex(2);   // 采购进货管理

    // A double click on the tab strip closes the active window; its left neighbour comes.
    QPoint at = frm->MainPage()->tabRect(2).center();
    // The event is sent straight to the tab bar, at the middle of tab 2, which is also the active
    // one.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, frm->MainPage()->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frm->MainPage(), &dbl);
    // StubTab frees itself with deleteLater, so the window still exists until the deferred
    // deletions have run; the checks below would be too early without this.
    settle();
    EXPECT_EQ(TabWindow("TfrmCKJH"), nullptr);
    EXPECT_EQ(tabTexts(), (QStringList{"软件首页", "销售送货单管理", "库存查看"}));
    // Closing tab 2 activates tab 1, not the 库存查看 window that moves into its place from the right.
    EXPECT_EQ(frm->ActiveForm(), TabWindow("TfrmSXCH"));
    // The MDI frame around the closed window must go as well: four windows were open and three
    // frames are left.
    EXPECT_EQ(frm->MdiArea()->subWindowList().size(), 3);

    // A window that frees itself without a word loses its tab too.
    delete TabWindow("TfrmViewStock");
    // A direct delete sends no close event, so CloseMPISheet is not called by the stub; the main
    // window has to notice the destruction itself.
    settle();
    EXPECT_EQ(tabTexts(), (QStringList{"软件首页", "销售送货单管理"}));

    // Called directly here, without the stub's closeEvent. The tab must go, and the class name
    // must no longer lead to a window, or the reopening below would find the old one.
    frm->CloseMPISheet(TabWindow("TfrmSXCH"));
    settle();
    EXPECT_EQ(tabTexts(), QStringList{"软件首页"});
    EXPECT_FALSE(frm->MainPage()->isVisibleTo(frm.get()));
    EXPECT_EQ(TabWindow("TfrmSXCH"), nullptr);
    // Reopening makes a new window.
    EXPECT_NE(frm->ShowMPIForm("TfrmSXCH"), nullptr);
    EXPECT_EQ(frm->MainPage()->count(), 2);
}

TEST_F(MainTest, HomePageRefusesEveryClose)
{
    RegisterShellWindows();
    for (const char *cls : {"TfrmSXCH", "TfrmSXTH", "TfrmCKJH", "TfrmCKTH", "TfrmSPRK", "TfrmSPCK"})
        registerStub(cls, QString::fromLatin1(cls));
    makeMain();
    QWidget *home = frm->ShowMPIForm("TfrmUI");
    ASSERT_NE(home, nullptr);
    for (const char *cls : {"TfrmSXCH", "TfrmSXTH", "TfrmCKJH", "TfrmCKTH", "TfrmSPRK", "TfrmSPCK"})
        frm->ShowMPIForm(cls);
    // A plain window that just accepts the close loses its tab as well.
    RegisterTabWindow("TfrmKCPD", [] {
        // Unlike StubTab, this widget neither calls CloseMPISheet nor frees itself on closing, so
        // giving up the tab is left to the main window.
        auto *w = new QWidget;
        w->setWindowTitle("仓库盘点管理");
        return w;
    });
    frm->ShowMPIForm("TfrmKCPD");
    // The home page, the six stubs and the plain window make eight.
    EXPECT_EQ(frm->MainPage()->count(), 8);

    frm->MenuItem("mmClose")->trigger();
    settle();
    EXPECT_EQ(tabTexts(), QStringList{"软件首页"});
    // The same pointer as before, so the home page survived the closing and was not closed and
    // built again.
    EXPECT_EQ(TabWindow("TfrmUI"), home);
    EXPECT_FALSE(frm->MainPage()->isVisibleTo(frm.get()));

    // A double click on the home tab leaves it.
    EXPECT_FALSE(frm->RequestClose(home));
    EXPECT_EQ(frm->MainPage()->count(), 1);
}

// SetUp clears the registry and nothing is registered here, so each command finds no window or
// handler behind it. N30 stands for items inside a submenu.
TEST_F(MainTest, CommandsWithoutTheirWindowSaySoPlainly)
{
    makeMain();
    for (const char *item : {"mmSXCH", "mmSysSet", "mmColor", "mmLock", "N30"}) {
        msgs->clear();
        frm->MenuItem(item)->trigger();
        ASSERT_EQ(msgs->count(), 1) << item;
        EXPECT_EQ(msgs->last().kind, MsgKind::Tip);
        EXPECT_EQ(msgs->last().msg, TfrmMain::NotAvailableText());
    }
    // A failed opening must not leave an empty tab behind.
    EXPECT_EQ(frm->MainPage()->count(), 0);
}

TEST_F(MainTest, CommandsRunThroughTheRegistry)
{
    QStringList ran;
    RegisterCommand("mmLock", [&ran] { ran << "lock"; });
    // The four lookup items share this one handler and differ only in the number passed: mmColor
    // gives 1, mmDW 6, mmInType 10 and mmOutType 11.
    RegisterLookupLists([&ran](int type) { ran << QString::number(type); });
    RegisterCommand("mmSysSet", [] { throw std::runtime_error("broken"); });
    RegisterCommand("mmSQL", [] { throw std::runtime_error("SQL window failed"); });
    RegisterTabWindow("TfrmZlSp", []() -> QWidget * { throw std::runtime_error("init failed"); });
    makeMain();

    frm->MenuItem("mmLock")->trigger();
    for (const char *item : {"mmColor", "mmDW", "mmInType", "mmOutType"})
        frm->MenuItem(item)->trigger();
    EXPECT_EQ(ran, (QStringList{"lock", "1", "6", "10", "11"}));

    // Two ways to report a failed command: mmSysSet shows a fixed plain message and drops the
    // exception's own text, while mmSQL passes that text on as an error.
    frm->MenuItem("mmSysSet")->trigger();
    EXPECT_EQ(msgs->last().kind, MsgKind::Plain);
    EXPECT_EQ(msgs->last().msg, QStringLiteral("打开窗体失败。"));
    frm->MenuItem("mmSQL")->trigger();
    EXPECT_EQ(msgs->last().kind, MsgKind::Err);
    EXPECT_EQ(msgs->last().msg, QStringLiteral("SQL window failed"));

    // A window that fails while it is created gets neither a tab nor its form variable.
    frm->MenuItem("mmSpInfo")->trigger();
    EXPECT_EQ(msgs->last().msg, QStringLiteral("init failed"));
    EXPECT_EQ(frm->MainPage()->count(), 0);
    EXPECT_EQ(TabWindow("TfrmZlSp"), nullptr);

    // The web commands go to the configured addresses.
    frm->MenuItem("mmHelp")->trigger();
    frm->MenuItem("mmUrl")->trigger();
    frm->MenuItem("QQQQ1")->trigger();
    EXPECT_EQ(links, (QStringList{shelllinks::HelpUrl(), shelllinks::MakerSiteUrl(),
                                  shelllinks::ChatUrl(shelllinks::SupportQQ(1))}));

    // Nothing takes the link: each web link of the menu, the status bar and the about box says no
    // browser started and gives the address to open by hand; each QQ link says no program opens QQ
    // links and gives the number to add in QQ.
    shelllinks::SetLinkOpener([](const QString &) { return false; });
    const auto click = [](QWidget *w) {
        // Inside a lambda this assertion leaves only the lambda. For a missing widget no message
        // box follows, so the count check in the loop fails too.
        ASSERT_NE(w, nullptr);
        // Only the release is sent, with no press before it, so the panels and labels clicked this
        // way must act on the release alone.
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &up);
    };
    const auto web = [](const char *page, const QString &url) {
        // Both values go in through a single arg() call, so a percent sequence inside the address
        // is not taken for a place marker.
        return QStringLiteral("无法启动网页浏览器打开%1。\n请安装或设置默认的网页浏览器，或在浏览器中手工打开以下地址：\n%2")
            .arg(QString::fromUtf8(page), url);
    };
    const auto qq = [](const char *chat, int contact) {
        return QStringLiteral("无法打开%1：本机没有可打开QQ链接的程序。\n请安装QQ软件后再试，或在QQ中添加号码：%2")
            .arg(QString::fromUtf8(chat), shelllinks::SupportQQ(contact));
    };
    TfrmAbout about;
    // Each row pairs a link with the action that opens it and the exact message expected. lblSite
    // and lblBuy share an address but name different pages, so their texts differ.
    const struct
    {
        const char *link;
        std::function<void()> open;
        QString text;
    } pages[] = {
        {"mmHelp", [&] { frm->MenuItem("mmHelp")->trigger(); }, web("操作说明", shelllinks::HelpUrl())},
        {"mmUrl", [&] { frm->MenuItem("mmUrl")->trigger(); }, web("官方网站", shelllinks::MakerSiteUrl())},
        {"QQQQ1", [&] { frm->MenuItem("QQQQ1")->trigger(); }, qq("售前咨询QQ对话", 1)},
        {"sbMainPanel2", [&] { click(frm->findChild<QWidget *>("sbMainPanel2")); }, qq("售前咨询QQ对话", 1)},
        {"sbMainPanel3", [&] { click(frm->findChild<QWidget *>("sbMainPanel3")); }, qq("技术支持QQ对话", 2)},
        {"lblSite", [&] { click(about.findChild<QWidget *>("lblSite")); }, web("官方网站", shelllinks::MakerSiteUrl())},
        {"lblBuy", [&] { click(about.findChild<QWidget *>("lblBuy")); }, web("软件购买", shelllinks::MakerSiteUrl())},
    };
    for (const auto &p : pages) {
        SCOPED_TRACE(p.link);
        // Clearing for each row makes the count of one below belong to this link alone.
        msgs->clear();
        p.open();
        ASSERT_EQ(msgs->count(), 1);
        EXPECT_EQ(msgs->last().kind, MsgKind::Warn);
        EXPECT_EQ(msgs->last().msg, p.text);
    }
}

TEST_F(MainTest, ClosingAsksTheExitDialog)
{
    RegisterShellWindows();
    registerStub("TfrmSXCH", "销售送货单管理");
    // The query reads this variable by reference, so changing it later alters the reply without
    // registering again.
    bool answer = false;
    int asked = 0;
    RegisterCloseQuery([&] {
        ++asked;
        return answer;
    });
    makeMain();
    frm->ShowMPIForm("TfrmUI");
    frm->ShowMPIForm("TfrmSXCH");
    frm->show();

    EXPECT_FALSE(frm->close());   // "X" in the exit dialog
    settle();
    EXPECT_EQ(asked, 1);
    // A refused close must leave the tabs alone, so the query has to be answered before any tab
    // window is closed.
    EXPECT_EQ(frm->MainPage()->count(), 2);

    answer = true;
    // The menu command goes through the same query as closing the window, which the second count
    // below confirms.
    frm->MenuItem("mmOut")->trigger();
    settle();
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(frm->isVisible());
    // After a yes the tab windows are closed, but the home page keeps its tab even then.
    EXPECT_EQ(tabTexts(), QStringList{"软件首页"});
}

TEST_F(MainTest, PartlyAllowedOperatorSeesExactlyTheAllowedCommands)
{
    // Copies every row of the module table as a right of the operator zhang, with CANPOP 1 for the
    // four named commands and 0 for the rest.
    tdm->fdCon.execute(
        "INSERT INTO ZLUSERMODULE (USERCODE, MAINKEY, UPKEY, MODULEENNAME, MODULECHNAME, IFFORM, CANPOP)"
        " SELECT 'zhang', MAINKEY, UPKEY, TRIM(MODULEENNAME), TRIM(MODULECHNAME), IFFORM,"
        " CASE WHEN MODULEENNAME IN ('mmSXCH', 'mmViewStock', 'mmModPas', 'mmDaySaleReport')"
        " THEN 1 ELSE 0 END FROM ZLFUNMODULE");
    // Replaces the admin set by SetUp, and must come before makeMain() because the enabled states
    // are checked on the window as built.
    strUserCode = QStringLiteral("zhang");
    makeMain();

    // Must name the same commands as the SQL above; a change to one list needs the same change in
    // the other.
    const QSet<QString> allowed = {"mmSXCH", "mmViewStock", "mmModPas", "mmDaySaleReport"};
    int governed = 0;
    for (QAction *top : frm->MainMenu()->actions()) {
        // Top-level menus stay enabled even where none of their items is allowed. Only their
        // direct items are checked below, not those inside submenus.
        EXPECT_TRUE(top->isEnabled()) << top->objectName().toStdString();
        for (QAction *item : top->menu()->actions()) {
            if (item->isSeparator())
                continue;
            const QString name = item->objectName();
            // Commands free of rights stay enabled although their rows, if they have one, carry
            // CANPOP 0.
            const bool expected = allowed.contains(name) || IsRightsFreeCommand(name);
            EXPECT_EQ(item->isEnabled(), expected) << name.toStdString();
            governed += IsRightsFreeCommand(name) ? 0 : 1;
        }
    }
    EXPECT_GT(governed, 50);   // the loop saw the real menu

    // The home page acts only through enabled commands.
    RegisterShellWindows();
    registerStub("TfrmSXCH", "销售送货单管理");
    // Registered although it must not open: with the window available, its absence below can only
    // come from the refused right.
    registerStub("TfrmSXTH", "销售退货单管理");
    frm->ShowMPIForm("TfrmUI");
    msgs->clear();
    TfrmUI::RunMenuItem("mmSXTH");
    EXPECT_EQ(msgs->count(), 1);
    EXPECT_EQ(msgs->last().kind, MsgKind::Err);
    EXPECT_EQ(msgs->last().msg, TfrmUI::RightsMessage());
    EXPECT_EQ(msgs->last().title, QStringLiteral("错误提示"));
    EXPECT_EQ(TabWindow("TfrmSXTH"), nullptr);
    // The allowed command takes the same path and does open its window, which shows that the
    // refusal above was not a general failure.
    TfrmUI::RunMenuItem("mmSXCH");
    EXPECT_NE(TabWindow("TfrmSXCH"), nullptr);
}
