// "恢复旧的账套" from the main menu in the state of a working day: the purchase, delivery and
// receipt lists are open, each counting its footer totals on a connection of its own. Those are
// the program's own: the restore lets them go, replaces the set and the lists count again on the
// restored set. An attachment that is not the program's still refuses the restore.
#include "e2e/mainroad/UiDriver.h"
#include "support/RoadCase.h"

#include "core/MainForm.h"
#include "core/UnitBaseDataManager.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DataGrid.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QToolButton>

namespace {

using mainroad::whenModal;

const QString kBusy = QStringLiteral("数据恢复失败，可能数据文件已经被占用，请稍后再试。");

class RestoreWithLists : public lztest::RoadCase
{
protected:
    // Runs the menu command, choosing `file` in its file dialog; what the program said last.
    QString runWithFile(const char *command, const QString &file)
    {
        msgs->clear();
        whenModal("QFileDialog", [file](QDialog *d) {
            auto *dialog = static_cast<QFileDialog *>(d);
            // The name typed into the dialog's name box, as the operator does, and accepted.
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(file);
            d->accept();
        });
        frm->MenuItem(QString::fromLatin1(command))->trigger();
        mainroad::expectAllModalStepsRan(command);
        return msgs->count() ? msgs->last().msg : QString();
    }

    // The user attachments to the set but the data module's own.
    int otherAttachments()
    {
        db::Transaction t(tdm->fdCon);
        const int n = int(scalar(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0 "
                                                "AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION"))
                              .asInt());
        t.commit();
        return n;
    }
};

TEST_F(RestoreWithLists, TheMenuRestoreRunsWithBillListsOpenAndTheirTotalsCountAgain)
{
    mainroad::Watchdog dog(300000);
    const QString backupDir = app->path() + QStringLiteral("Backup");
    ASSERT_TRUE(QDir().mkpath(backupDir));
    const QString fbz = backupDir + QStringLiteral("/morning.fbz");
    exec(QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME) VALUES ('R1', '备份前的商品')"));
    ASSERT_EQ(runWithFile("mmBackup", fbz), QStringLiteral("已成功备份当前账套。"));
    exec(QStringLiteral("DELETE FROM ZLSPINFO WHERE SPCODE = 'R1'"));

    // The morning's lists, opened from the menu, with their footers counted.
    std::vector<TfrmBaseDataManager *> lists;
    for (const char *item : {"mmCKJH", "mmSXCH", "mmSXSK"}) {
        frm->MenuItem(QString::fromLatin1(item))->trigger();
        QWidget *shown = TabWindow(QString::fromLatin1(item).replace(QStringLiteral("mm"), QStringLiteral("Tfrm")));
        auto *list = qobject_cast<TfrmBaseDataManager *>(shown);
        ASSERT_NE(list, nullptr) << item;
        ASSERT_TRUE(list->WaitForTotals()) << item;
        lists.push_back(list);
    }
    ASSERT_EQ(otherAttachments(), 3);   // one counting connection each

    // Another user of the set refuses the restore; the lists go on counting.
    {
        db::Connection other;
        other.open(tdm->fdCon.params());
        EXPECT_EQ(runWithFile("mmRest", fbz), kBusy);
        other.close();
    }
    for (TfrmBaseDataManager *list : lists) {
        list->btnRefresh->click();
        EXPECT_TRUE(list->WaitForTotals()) << list->objectName().toStdString();
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ZLSPINFO WHERE SPCODE = 'R1'")).asInt(), 0);

    // Searched again just before: their counts are under way as the restore runs.
    for (TfrmBaseDataManager *list : lists)
        list->btnRefresh->click();
    ASSERT_EQ(runWithFile("mmRest", fbz), QStringLiteral("数据恢复成功，请重新启动本软件。"))
        << msgs->texts().join('|').toStdString();
    ASSERT_TRUE(tdm->fdCon.isOpen());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ZLSPINFO WHERE SPCODE = 'R1'")).asInt(), 1);
    // The counts held back run again, on the restored set, and so do new searches.
    for (TfrmBaseDataManager *list : lists) {
        SCOPED_TRACE(list->objectName().toStdString());
        EXPECT_TRUE(list->WaitForTotals());
        EXPECT_EQ(list->DBGridMain->footerState(), ui::DataGrid::FooterState::Ready);
        list->btnRefresh->click();
        EXPECT_TRUE(list->WaitForTotals());
        EXPECT_EQ(list->DBGridMain->footerState(), ui::DataGrid::FooterState::Ready);
    }
    EXPECT_EQ(otherAttachments(), 3);
}

} // namespace
