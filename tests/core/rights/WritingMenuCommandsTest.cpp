// The commands of a free button's menu (更多) that write stored data are governed like buttons:
// each has its row below its window, a clerk given only the window runs none of them, the row
// grants one, the administrator always runs them, and a set made before the rows existed gets them
// refused to everyone but the administrator.
#include "core/frameworks/WiredWindowsTest.h"
#include "core/Globals.h"
#include "core/Rights.h"
#include "inventory/Unit_ViewStock.h"
#include "masterdata/Unit_ZlSp.h"
#include "platform/db/Query.h"
#include "shell/AdminLogic.h"
#include "shell/SetVersion.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QToolButton>
#include <algorithm>
#include <memory>

namespace {

struct WritingItem
{
    const char *window;   // the window's class
    const char *key;      // its rights key
    const char *item;     // the menu item, its row's name
    int mainKey;          // its row
};

const WritingItem kWriting[] = {
    {"TfrmViewStock", "mmViewStock", "actCustomCost", 50503},
    {"TfrmViewStock", "mmViewStock", "actPresetCost", 50504},
    {"TfrmViewStock", "mmViewStock", "actLastCost", 50505},
    {"TfrmViewStock", "mmViewStock", "actBatchPreset", 50506},
    {"TfrmViewStock", "mmViewStock", "actBatchLast", 50507},
    {"TfrmViewStock", "mmViewStock", "actRecalc", 50508},
    {"TfrmViewStock", "mmViewStock", "actDelete", 50509},
    {"TfrmZlSp", "mmSpInfo", "N9", 20108},
    {"TfrmZlSp", "mmSpInfo", "N11", 20109},
    {"TfrmZlSp", "mmSpInfo", "N15", 20110},
    {"TfrmZlSp", "mmSpInfo", "N16", 20111},
    {"TfrmZlSp", "mmSpInfo", "N17", 20112},
    {"TfrmZlSp", "mmSpInfo", "N18", 20113},
    {"TfrmZlCustom", "mmCustom", "N9", 20207},
    {"TfrmZlEmployee", "mmEmp", "N9", 20307},
};

const char *const kWindows[] = {"TfrmViewStock", "TfrmZlSp", "TfrmZlCustom", "TfrmZlEmployee"};

class WritingMenuCommands : public WiredWindowsTest
{
protected:
    void SetUp() override
    {
        WiredWindowsTest::SetUp();
        // Something for every command to write: a goods in stock, a partner, an employee.
        exec("INSERT INTO ZLCKINFO (CKNAME, CKSTATE) VALUES ('主仓', TRUE)");
        exec("INSERT INTO ZLSPCLASS (PARENTID, CLASSNAME) VALUES (0, '食品')");
        exec("INSERT INTO ZLSPINFO (SPCODE, SPNAME, CLASSID, SPSTATE, SPLOW, SPHI, IMCODE, SPINPRICE) "
             "SELECT 'A1', '苹果', MAX(ID), TRUE, 0, 0, 'X', 9.5 FROM ZLSPCLASS");
        exec("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPNAME, SPQTY, SPPRICE) VALUES ('主仓', 'A1', '苹果', 2, 1)");
        exec("INSERT INTO ZLCUSTOM (CUSCODE, CUSNAME, CUSSTATE, YSMONEY, YFMONEY, IMCODE) "
             "VALUES ('K1', '华东商贸', TRUE, 0, 0, 'X')");
        exec("INSERT INTO ZLEMPLOYEE (EMPCODE, EMPNAME, EMPSTATE, IMCODE) VALUES ('E1', '张三', TRUE, 'X')");
    }

    // A clerk with a row, refused, for every module of the tree; then the four windows and their
    // menus granted, and the named rows.
    void makeClerk(const QList<int> &granted = {})
    {
        exec("INSERT INTO ZLUSERINFO (USERCODE, USERNAME, USESTATE) VALUES ('clerk', '王五', 1)");
        exec("INSERT INTO ZLUSERMODULE (USERCODE, MAINKEY, UPKEY, MODULEENNAME, MODULECHNAME, IFFORM, CANPOP)"
             " SELECT 'clerk', MAINKEY, UPKEY, TRIM(MODULEENNAME), TRIM(MODULECHNAME), IFFORM, 0 FROM ZLFUNMODULE");
        exec("UPDATE ZLUSERMODULE SET CANPOP = 1 WHERE USERCODE = 'clerk' AND (UPKEY = 0 OR "
             "(IFFORM = 1 AND MODULEENNAME IN ('mmViewStock', 'mmSpInfo', 'mmCustom', 'mmEmp')))");
        for (int key : granted)
            exec("UPDATE ZLUSERMODULE SET CANPOP = 1 WHERE USERCODE = 'clerk' AND MAINKEY = :k", {{"k", key}});
    }

    void loginAs(const QString &code)
    {
        strUserCode = code;
        if (!IsAdminOperator(code))
            ASSERT_TRUE(LoadUserRights(*tdm, code));
    }

    // The window of that class as the operator opens it, the questions answered "是" and the
    // input boxes given a number, so a command that runs writes.
    std::unique_ptr<QWidget> open(const char *cls)
    {
        std::unique_ptr<QWidget> w(TabWindowFactory(QString::fromLatin1(cls))());
        if (auto *v = qobject_cast<TfrmViewStock *>(w.get()))
            v->InputBox = [](const QString &, const QString &) { return std::optional<QString>("3"); };
        if (auto *g = qobject_cast<TfrmZlSp *>(w.get()))
            g->InputBox = [](const QString &, const QString &, const QString &) { return std::optional<QString>("3"); };
        w->show();
        QApplication::processEvents();
        return w;
    }

    // The item of the window's 更多 menu (through its submenus).
    static QAction *item(QWidget *w, const char *name)
    {
        auto *more = w->findChild<QToolButton *>(QStringLiteral("btnSet"));
        QAction *a = more && more->menu() ? more->menu()->findChild<QAction *>(QString::fromLatin1(name)) : nullptr;
        EXPECT_NE(a, nullptr) << name;
        return a;
    }

    // Whatever the commands can change.
    QString stored()
    {
        QString all;
        for (const char *sql : {"SELECT CKNAME, SPCODE, SPQTY, SPPRICE FROM STOCKINFO",
                                "SELECT SPCODE, SPSTATE, SPLOW, SPHI, CLASSID, IMCODE FROM ZLSPINFO",
                                "SELECT CUSCODE, IMCODE FROM ZLCUSTOM", "SELECT EMPCODE, IMCODE FROM ZLEMPLOYEE"}) {
            db::Query q(tdm->fdCon, QString::fromLatin1(sql));
            q.open();
            for (int r = 0; r < q.recordCount(); ++r)
                for (int c = 0; c < q.fieldCount(); ++c)
                    all += q.value(r, c).asString() + QLatin1Char('|');
            all += QLatin1Char('\n');
        }
        return all;
    }
};

} // namespace

TEST_F(WritingMenuCommands, AClerkGivenOnlyTheWindowsRunsNoneOfThem)
{
    makeClerk();
    loginAs(QStringLiteral("clerk"));
    const QString before = stored();
    for (const char *cls : kWindows) {
        SCOPED_TRACE(cls);
        const std::unique_ptr<QWidget> w = open(cls);
        for (const WritingItem &c : kWriting) {
            if (QLatin1String(c.window) != QLatin1String(cls))
                continue;
            QAction *a = item(w.get(), c.item);
            ASSERT_TRUE(a);
            EXPECT_FALSE(a->isEnabled()) << c.item;
            // 批量设置当前表格的商品分类 would ask for a category in a window of its own.
            if (QLatin1String(c.item) != QLatin1String("N18"))
                a->trigger();
        }
        // 表格列设置 stays his.
        QAction *columns = item(w.get(), qobject_cast<TfrmViewStock *>(w.get()) ? "N1" : "N8");
        ASSERT_TRUE(columns);
        EXPECT_TRUE(columns->isEnabled());
    }
    EXPECT_EQ(stored().toStdString(), before.toStdString());
}

TEST_F(WritingMenuCommands, TheirRowGrantsThemAndTheAdministratorAlwaysHasThem)
{
    // Granted one row of each window: that item opens, the others stay shut.
    const QList<int> granted = {50508, 20109, 20207, 20307};
    makeClerk(granted);
    for (const char *user : {"clerk", "admin"}) {
        loginAs(QString::fromLatin1(user));
        for (const char *cls : kWindows) {
            SCOPED_TRACE(std::string(user) + " " + cls);
            const std::unique_ptr<QWidget> w = open(cls);
            for (const WritingItem &c : kWriting)
                if (QLatin1String(c.window) == QLatin1String(cls)) {
                    QAction *a = item(w.get(), c.item);
                    ASSERT_TRUE(a);
                    EXPECT_EQ(a->isEnabled(), granted.contains(c.mainKey) || QLatin1String(user) == "admin")
                        << c.item;
                }
        }
    }

    // And runs: the clerk stops every goods of the list.
    loginAs(QStringLiteral("clerk"));
    const std::unique_ptr<QWidget> goods = open("TfrmZlSp");
    item(goods.get(), "N11")->trigger();
    EXPECT_FALSE(scalar("SELECT SPSTATE FROM ZLSPINFO WHERE SPCODE = 'A1'").asBool());
}

TEST_F(WritingMenuCommands, ASetMadeBeforeTheRowsGetsThemRefusedToAllButTheAdministrator)
{
    // A set of the release before: the tree without the rows, a clerk granted all it had.
    QStringList keys;
    for (const WritingItem &c : kWriting)
        keys << QString::number(c.mainKey);
    const QString ours = QStringLiteral(" MAINKEY IN (%1)").arg(keys.join(QLatin1Char(',')));
    const QString rowsSql = QStringLiteral("SELECT f.MAINKEY, f.UPKEY, TRIM(f.MODULEENNAME), TRIM(f.MODULECHNAME), "
                                           "f.IFFORM, TRIM(w.MODULEENNAME) FROM ZLFUNMODULE f JOIN ZLFUNMODULE w "
                                           "ON w.MAINKEY = f.UPKEY WHERE f.") + ours.trimmed() +
                            QStringLiteral(" ORDER BY f.MAINKEY");
    auto rows = [&] {
        db::Query q(tdm->fdCon, rowsSql);
        q.open();
        QStringList out;
        for (int r = 0; r < q.recordCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < q.fieldCount(); ++c)
                cells << q.value(r, c).asString();
            out << cells.join(QLatin1Char(' '));
        }
        return out;
    };
    const QStringList inTemplate = rows();
    ASSERT_EQ(inTemplate.size(), int(std::size(kWriting)));
    // Each hangs under its window.
    for (const WritingItem &c : kWriting) {
        const QString head = QStringLiteral("%1 %2 %3 ").arg(c.mainKey).arg(c.mainKey / 100).arg(c.item);
        EXPECT_TRUE(std::any_of(inTemplate.begin(), inTemplate.end(), [&](const QString &row) {
            return row.startsWith(head) && row.endsWith(QLatin1Char(' ') + QLatin1String(c.key));
        })) << c.item;
    }
    exec(QStringLiteral("DELETE FROM ZLFUNMODULE WHERE") + ours);
    makeClerk();
    exec("UPDATE ZLUSERMODULE SET CANPOP = 1 WHERE USERCODE = 'clerk'");

    // Entered by this program: the rows come, not granted to the clerk; the administrator gets no
    // rows (he is never restricted).
    shell::BringSetUpToDate(tdm->fdCon);
    EXPECT_EQ(rows(), inTemplate);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ZLUSERMODULE WHERE USERCODE = 'clerk' AND CANPOP = 0 AND") +
                     ours)
                  .asInt(),
              int(std::size(kWriting)));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ZLUSERMODULE WHERE USERCODE = 'admin' AND") + ours).asInt(), 0);
    // The operators window shows them under their windows, unchecked, for the administrator to grant.
    const std::vector<admin::TNoteRecord> shown = admin::LoadRights(tdm->fdCon, QStringLiteral("clerk"));
    auto shownRow = [&](int key) {
        return std::find_if(shown.begin(), shown.end(), [key](const admin::TNoteRecord &n) { return n.MainKey == key; });
    };
    for (const WritingItem &c : kWriting) {
        const auto it = shownRow(c.mainKey);
        ASSERT_NE(it, shown.end()) << c.item;
        EXPECT_NE(shownRow(it->UpKey), shown.end()) << c.item;
        EXPECT_EQ(it->UpKey, c.mainKey / 100) << c.item;
        EXPECT_EQ(it->IsPop, 0) << c.item;
    }

    // His windows open as before, the new commands shut.
    loginAs(QStringLiteral("clerk"));
    const std::unique_ptr<QWidget> w = open("TfrmViewStock");
    EXPECT_TRUE(w->findChild<QToolButton *>(QStringLiteral("btnExcel"))->isEnabled());
    EXPECT_FALSE(item(w.get(), "actCustomCost")->isEnabled());
    EXPECT_FALSE(item(w.get(), "actDelete")->isEnabled());
}
