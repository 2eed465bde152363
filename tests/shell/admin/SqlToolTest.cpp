// The SQL tool: queries fill the grid, change commands commit, errors roll back and are shown
// with their prefixes.
#include "AdminFixture.h"

#include "shell/AdminLogic.h"
#include "shell/Unit_SQL.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QStringEncoder>
#include <QRadioButton>
#include <QTableView>

TEST(SqlToolText, BlankLinesAreDroppedAndOthersKeptAsTheyAre)
{
    EXPECT_EQ(admin::UpdateCommandText({"UPDATE T", "   ", "", "  SET A=1 ", "\t"}), "UPDATE T\n  SET A=1 ");
    EXPECT_EQ(admin::UpdateCommandText({" ", ""}), "");
}

TEST_F(AdminTest, SqlToolLoadsUtf8AndGbkScripts)
{
    TfrmSQL dlg;
    const QString text = "SELECT '岚舟' FROM RDB$DATABASE\n";
    for (const QByteArray &bytes : {text.toUtf8(), QByteArray(QStringEncoder("GBK").encode(text))}) {
        QFile f(app->path() + "script.sql");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        dlg.mmSQL->setPlainText("旧的命令");
        ASSERT_TRUE(dlg.LoadFile(f.fileName()));
        EXPECT_EQ(dlg.mmSQL->toPlainText(), text);
    }
}

TEST_F(AdminTest, SqlToolRunsQueriesAndChangesAndShowsErrors)
{
    TfrmSQL dlg;
    EXPECT_TRUE(dlg.rbUpdate->isChecked());

    dlg.mmSQL->setPlainText("  \n \n");
    dlg.btnRunClick();
    EXPECT_EQ(msgs->texts(), QStringList{"SQL命令不能为空。"});

    // A change split over lines with blank lines between them runs as one command.
    msgs->clear();
    dlg.mmSQL->setPlainText("UPDATE ZLUSERINFO\n\n   \nSET USERNOTE='改'\nWHERE USERCODE='admin'");
    dlg.btnRunClick();
    EXPECT_EQ(msgs->texts(), QStringList{"更新成功。"});
    EXPECT_EQ(msgs->last().title, "友情提示");
    EXPECT_EQ(scalar("SELECT USERNOTE FROM ZLUSERINFO WHERE USERCODE='admin'").asString(), "改");

    // A failing change is rolled back and reported.
    msgs->clear();
    dlg.mmSQL->setPlainText("UPDATE ZLUSERINFO SET USERNOTE='半'; UPDATE ZLUSERINFO SET USERNAME=NULL");
    dlg.btnRunClick();
    ASSERT_EQ(msgs->count(), 1);
    EXPECT_EQ(msgs->last().kind, MsgKind::Warn);
    EXPECT_TRUE(msgs->last().msg.startsWith("更新失败：")) << msgs->last().msg.toStdString();
    EXPECT_EQ(scalar("SELECT USERNOTE FROM ZLUSERINFO WHERE USERCODE='admin'").asString(), "改");

    // A query fills the grid.
    msgs->clear();
    dlg.rbQuery->setChecked(true);
    dlg.mmSQL->setPlainText(" SELECT USERCODE, USERNOTE FROM ZLUSERINFO ");
    dlg.btnRunClick();
    EXPECT_EQ(msgs->count(), 0);
    ASSERT_EQ(dlg.DBGridEh1->model()->rowCount(), 1);
    EXPECT_EQ(dlg.DBGridEh1->model()->columnCount(), 2);
    EXPECT_EQ(dlg.DBGridEh1->model()->index(0, 1).data().toString(), "改");

    // A failing query empties the grid and is reported.
    dlg.mmSQL->setPlainText("SELECT NOSUCH FROM ZLUSERINFO");
    dlg.btnRunClick();
    ASSERT_EQ(msgs->count(), 1);
    EXPECT_TRUE(msgs->last().msg.startsWith("查询失败：")) << msgs->last().msg.toStdString();
    EXPECT_EQ(dlg.DBGridEh1->model()->rowCount(), 0);

    // A SELECT run as a change command shows no rows; closing leaves the result query closed.
    msgs->clear();
    dlg.rbQuery->setChecked(true);
    dlg.mmSQL->setPlainText("SELECT * FROM ZLUSERINFO");
    dlg.btnRunClick();
    EXPECT_TRUE(dm->fdSQLScript.isOpen());
    dlg.rbUpdate->setChecked(true);
    dlg.btnRunClick();
    EXPECT_EQ(msgs->texts(), QStringList{"更新成功。"});
    EXPECT_EQ(dlg.DBGridEh1->model()->rowCount(), 0);
    dlg.rbQuery->setChecked(true);
    dlg.btnRunClick();
    dlg.btnExitClick();
    EXPECT_FALSE(dm->fdSQLScript.isOpen());
}
