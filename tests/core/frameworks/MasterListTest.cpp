// A tiny master-data list with the search strip over ZLCKINFO: bound searches, the date check,
// the gated menu entries, and the layout saved when the window closes.
#include "support/DmFixture.h"
#include "core/UnitBaseManager.h"
#include "core/Unit_ColSet.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Declares a small list window through a list spec and drives it with direct handler calls and
// button clicks against rows the fixture inserts. The window and the tests share one dataset,
// dm->fdZlCkInfo: a search changes what it holds, and names() reads the result back from it. Each
// test calls FormShow before it uses the list. The last test opens a column dialog on the list's
// grid and checks the captions it saves in SYSFIELDINFO.
class TinyCkList : public TfrmBaseBaseInfoManager
{
public:
    int edits = 0;
    TinyCkList()
    {
        setObjectName("frmZlCkInfo");
        dm->fdZlCkInfo.setSql("SELECT * FROM ZLCKINFO");
        TListSpec s;
        s.query = &dm->fdZlCkInfo;
        s.table = "ZLCKINFO";
        s.rightsKey = "mmCkInfo";
        s.columns = {{"CKNAME", "仓库名称"}, {"CKMAN", "仓库员"}, {"INPUTDATE", "录入时间"}};
        s.searchFields = {{"CKNAME", "仓库名称"}, {"INPUTDATE", "录入日期"}};
        s.orderBy = " ORDER BY CKNAME";
        SetListSpec(s);
    }
    void EditRecord() override { ++edits; }
    QStringList names()
    {
        QStringList out;
        for (int r = 0; r < dm->fdZlCkInfo.recordCount(); ++r)
            out << dm->fdZlCkInfo.value(r, "CKNAME").asString();
        return out;
    }
    // Calls the drop-down handler first because no popup opens here, then looks the caption up
    // among the field box's items. A caption that is not there gives index -1, which leaves no
    // field chosen.
    void search(const QString &caption, const QString &text, bool exact)
    {
        cbbFieldDropDown();
        cbbField->setCurrentIndex(cbbField->findText(caption));
        edtKey->setText(text);
        cbxLike->setChecked(exact);
        btnSearch->click();
    }
};

class MasterListTest : public DmTest
{
protected:
    void SetUp() override
    {
        DmTest::SetUp();
        connectForWindows();
        // The quote and the percent sign would break or widen a search that pasted its text into
        // the SQL.
        for (const char *n : {"O'Neil 库", "100%库", "北库"})
            exec("INSERT INTO ZLCKINFO (CKNAME, INPUTDATE) VALUES (:n, '2024-01-05')", {{"n", QString::fromUtf8(n)}});
    }
};

TEST_F(MasterListTest, SearchStripBindsValuesAndChecksDates)
{
    TinyCkList w;
    w.FormShow();
    EXPECT_EQ(w.names().size(), 3);
    w.search("仓库名称", "O'Neil", false);
    EXPECT_EQ(w.names(), QStringList{"O'Neil 库"});
    // Taken as a wildcard, "%" would match all three names; only the one containing the character
    // may come back.
    w.search("仓库名称", "%", false);
    EXPECT_EQ(w.names(), QStringList{"100%库"});
    // With the box ticked the whole name must match, so "北" does not find "北库".
    w.search("仓库名称", "北", true);
    EXPECT_TRUE(w.names().isEmpty());
    w.search("仓库名称", "", true);
    EXPECT_EQ(w.names().size(), 3);

    w.search("录入日期", "2024-13-01", false);
    EXPECT_EQ(msgs->last().msg, "日期非法，请重新输入。格式如：2011-01-01");
    EXPECT_EQ(w.names().size(), 3);   // the rows stay
    w.search("录入日期", "2024-01-05", false);
    EXPECT_EQ(w.names().size(), 3);

    w.cbbField->setCurrentIndex(-1);
    w.btnSearch->click();
    EXPECT_EQ(msgs->last().msg, "请选择查询字段。");
}

TEST_F(MasterListTest, MenuFollowsTheButtonsAndCloseSavesTheLayout)
{
    // Held on the heap through a QPointer because closing the window deletes it; the pointer
    // turning null proves that.
    QPointer<TinyCkList> w = new TinyCkList;
    w->FormShow();
    w->N2->trigger();
    w->DBGridDblClick();
    // One edit from the menu entry and one from the double-click; with the button disabled, both
    // leave the count at 2.
    EXPECT_EQ(w->edits, 2);
    w->btnMod->setEnabled(false);   // as rights do
    w->N2->trigger();
    w->DBGridDblClick();
    EXPECT_EQ(w->edits, 2);
    w->N4->trigger();               // the view button is hidden in master-data lists

    w->DBGrid->setFieldWidth("CKMAN", 260);
    w->close();
    EXPECT_TRUE(QFile::exists(app->path() + "GridDB/frmZlCkInfo.db"));
    // Deferred deletes wait for an event loop, which the test does not run, so they are delivered
    // by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
    EXPECT_FALSE(tdm->fdZlCkInfo.isOpen());
}

} // namespace

namespace {

// The column dialog renames the caption of its own list key only.
class RenamingSetCol : public TfrmSetCol
{
public:
    QString answer;

protected:
    // Replaces the prompt for a name, so answer must be set before btnRenameClick.
    QString AskNewName(const QString &) override { return answer; }
};

TEST_F(MasterListTest, ACaptionRenamedWithoutAListKeyLeavesTheListsWithAKeyAlone)
{
    exec("INSERT INTO SYSFIELDINFO (FTABLENAME, FFIELDNAME, SHOWNAME, FLAG) VALUES ('ZLCKINFO', 'CKMAN', '管库员', 'SPRK')");
    exec("INSERT INTO SYSFIELDINFO (FTABLENAME, FFIELDNAME, SHOWNAME, FLAG) VALUES ('ZLCKINFO', 'CKMAN', '保管员', NULL)");
    TinyCkList w;
    w.FormShow();
    RenamingSetCol dlg;
    dlg.Fill(w.DBGrid, "ZLCKINFO", true, w.objectName());
    ASSERT_TRUE(dlg.FFlag.isEmpty());
    for (int i = 0; i < dlg.lView->topLevelItemCount(); ++i)
        if (dlg.lView->topLevelItem(i)->text(2) == "CKMAN")
            dlg.lView->setCurrentItem(dlg.lView->topLevelItem(i));
    dlg.answer = "仓管";
    dlg.btnRenameClick();
    msgs->queueAnswer(true);
    dlg.btnSaveClick();
    EXPECT_EQ(scalar("SELECT SHOWNAME FROM SYSFIELDINFO WHERE FFIELDNAME='CKMAN' AND FLAG='SPRK'").asString(), "管库员");
    EXPECT_EQ(scalar("SELECT SHOWNAME FROM SYSFIELDINFO WHERE FFIELDNAME='CKMAN' AND COALESCE(FLAG, '')=''")
                  .asString(), "仓管");
    // Still two rows: the rename changed the row without a key and added no third.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SYSFIELDINFO WHERE FFIELDNAME='CKMAN'").asInt(), 2);
}

} // namespace
