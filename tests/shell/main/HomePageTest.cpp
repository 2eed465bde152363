// The home page, the start tip at the first paint and the about box.
#include "MainFixture.h"

#include "core/Common.h"
#include "shell/ShellRegistry.h"
#include "shell/Unit_About.h"
#include "shell/Unit_StartTip.h"
#include "shell/Unit_UI.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <memory>

namespace {

QString readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Closes the next modal window as soon as it shows (polls for up to five seconds).
// The flag says whether one was closed.
std::shared_ptr<QString> closeNextModal(bool tick = false)
{
    auto closed = std::make_shared<QString>();
    auto *poll = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, tries, tick, closed] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w && ++*tries < 500)
            return;
        if (w) {
            if (tick)
                if (auto *box = w->findChild<QCheckBox *>("chkNoTip"))
                    box->setChecked(true);
            *closed = w->objectName();
            w->close();
        }
        poll->deleteLater();
        poll->stop();
    });
    poll->start(10);
    return closed;
}

} // namespace

TEST_F(MainTest, HomePageStartsAtTheConfiguredPage)
{
    const QStringList captions = {"快速入门", "基础信息", "销售管理", "采购管理",
                                  "仓库管理", "生产管理", "财务管理", "系统管理"};
    const QStringList names = {"TabSheet1", "tbBase", "tbXS", "tbJH", "tbCK", "tbSC", "btCW", "btnSys"};
    const std::vector<std::pair<int, int>> cases = {{0, 0}, {1, 1}, {7, 7}, {8, 1}, {-1, 1}, {3, 3}};
    for (const auto &c : cases) {
        iDefaultUI = c.first;
        TfrmUI ui;
        EXPECT_EQ(ui.UIPage()->currentIndex(), c.second) << c.first;
        ASSERT_EQ(ui.UIPage()->count(), 8);
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(ui.UIPage()->tabText(i), captions[i]);
            EXPECT_EQ(ui.UIPage()->widget(i)->objectName(), names[i]);
        }
        EXPECT_EQ(ui.windowTitle(), QStringLiteral("软件首页"));
    }
}

TEST_F(MainTest, HomePageRunsOnlyEnabledCommands)
{
    RegisterShellWindows();
    registerStub("TfrmSXCH", "销售送货单管理");
    registerStub("TfrmKCPD", "仓库盘点管理");
    registerStub("TfrmDaySale", "每日商品送货统计");
    registerStub("TfrmYearSaleBill", "年终销售报表");
    makeMain();
    auto *ui = static_cast<TfrmUI *>(frm->ShowMPIForm("TfrmUI"));
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(frm->MainPage()->count(), 1);

    // Buttons click the main-menu items.
    frm->MenuItem("mmSXCH")->setEnabled(false);
    ui->Button(2, "销售送货单")->click();
    EXPECT_EQ(msgs->last().msg, TfrmUI::RightsMessage());
    EXPECT_EQ(TabWindow("TfrmSXCH"), nullptr);
    frm->MenuItem("mmSXCH")->setEnabled(true);
    ui->Button(0, "录销售单")->click();
    EXPECT_NE(TabWindow("TfrmSXCH"), nullptr);

    // A pop-up item runs its command the same way.
    QMenu *ckReport = ui->findChild<QMenu *>("mmCKReport");
    ASSERT_NE(ckReport, nullptr);
    msgs->clear();
    ui->findChild<QAction *>("mmCKReport_mmKCPDDetail")->trigger();
    EXPECT_EQ(msgs->last().msg, TfrmMain::NotAvailableText());   // allowed, not built yet
    ui->Button(4, "仓库盘点单")->click();
    EXPECT_NE(TabWindow("TfrmKCPD"), nullptr);

    // Trees act on the node selected last; without a selection nothing happens.
    auto *tree = ui->findChild<QTreeWidget *>("tvSXCH");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->topLevelItemCount(), 13);
    msgs->clear();
    ui->TreeClick(tree);
    EXPECT_EQ(msgs->count(), 0);
    frm->MenuItem("mmSXCHDetail")->setEnabled(false);
    tree->setCurrentItem(tree->topLevelItem(0));
    ui->TreeClick(tree);
    ui->TreeClick(tree);   // an empty part of the tree repeats the last node
    EXPECT_EQ(msgs->count(), 2);
    EXPECT_EQ(msgs->last().msg, TfrmUI::RightsMessage());

    // The daily report node offers by bill or by goods; by goods opens the goods report.
    tree->setCurrentItem(tree->topLevelItem(6));
    ui->TreeClick(tree);
    ui->findChild<QAction *>("SalePopByGoods")->trigger();
    EXPECT_NE(TabWindow("TfrmDaySale"), nullptr);
    tree->setCurrentItem(tree->topLevelItem(8));
    ui->findChild<QAction *>("SalePopByBill")->trigger();
    EXPECT_NE(TabWindow("TfrmYearSaleBill"), nullptr);
    // Not allowed: the rights message instead of the choice.
    frm->MenuItem("mmMonthSaleReport")->setEnabled(false);
    tree->setCurrentItem(tree->topLevelItem(7));
    msgs->clear();
    ui->TreeClick(tree);
    EXPECT_EQ(msgs->last().msg, TfrmUI::RightsMessage());

    // The tutorial link runs the help command.
    links.clear();
    ui->findChild<QPushButton *>("lblHelp")->click();
    EXPECT_EQ(links, QStringList{shelllinks::HelpUrl()});
}

TEST_F(MainTest, FirstPaintShowsTheStartTipOnce)
{
    iShowWarning = 1;
    HelpTip = 1;
    int warnings = 0;
    RegisterStockWarning([&warnings] { ++warnings; });
    makeMain();
    auto shown = closeNextModal();
    frm->FormPaint();
    EXPECT_EQ(*shown, QStringLiteral("frmStartTip"));
    EXPECT_EQ(HelpTip, 0);
    EXPECT_EQ(iShowWarning, 0);
    EXPECT_EQ(warnings, 0);   // the template has no goods outside their limits
    // Closed without the tick: the settings file is not touched.
    EXPECT_FALSE(QFile::exists(app->path() + "SysSet.ini"));
    frm->FormPaint();   // once per run
}

TEST_F(MainTest, FirstPaintShowsTheStockWarningWhenGoodsAreShort)
{
    tdm->fdCon.execute("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPSTATE, SPLOW) VALUES ('S1', 'x', true, 5)");
    iShowWarning = 1;
    int warnings = 0;
    RegisterStockWarning([&warnings] { ++warnings; });
    makeMain();
    frm->FormPaint();
    frm->FormPaint();
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(iShowWarning, 0);
}

TEST_F(MainTest, StartTipTickedSwitchesItselfOff)
{
    tdm->InitVar();   // writes the first-run SysSet.ini
    const QString path = app->path() + "SysSet.ini";
    const QString before = readFile(path);
    {
        TfrmStartTip tip;
        EXPECT_EQ(tip.windowTitle(), QStringLiteral("提示"));
        tip.close();
    }
    EXPECT_EQ(readFile(path), before);
    {
        TfrmStartTip tip;
        tip.chkNoTip()->setChecked(true);
        tip.reject();
    }
    const QString after = readFile(path);
    EXPECT_TRUE(after.contains(QStringLiteral("HelpTip=0"))) << after.toStdString();

    // The blue panel runs the help command of the main window.
    makeMain();
    TfrmStartTip tip;
    tip.pnlHelpClick();
    EXPECT_EQ(links, QStringList{shelllinks::HelpUrl()});
}

TEST_F(MainTest, AboutBoxShowsTitleAndVersion)
{
    QApplication::setApplicationDisplayName(QStringLiteral("岚舟ERP7300"));
    RegisterShellWindows();
    makeMain();
    {
        TfrmAbout about;
        EXPECT_EQ(about.findChild<QLabel *>("lblTitle")->text(), QStringLiteral("岚舟ERP7300"));
        EXPECT_EQ(about.findChild<QLabel *>("lblVersion")->text(),
                  QStringLiteral("v") + GetFileVersion(QCoreApplication::applicationFilePath()));
        about.SetOkHot(true);
        EXPECT_TRUE(about.pnlOK()->styleSheet().contains("#037ae7"));
        EXPECT_TRUE(about.pnlOK()->styleSheet().contains("color: #ffffff"));
        about.SetOkHot(false);
        EXPECT_TRUE(about.pnlOK()->styleSheet().contains("color: #494949"));
    }
    // The menu item opens it modally.
    auto shown = closeNextModal();
    frm->MenuItem("mmAbout")->trigger();
    EXPECT_EQ(*shown, QStringLiteral("frmAbout"));
    EXPECT_EQ(msgs->count(), 0);
}
