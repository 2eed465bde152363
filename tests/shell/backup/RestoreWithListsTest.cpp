// "恢复旧的账套" from the main menu in the state of a working day: the purchase, delivery and
// receipt lists are open, each counting its footer totals on a connection of its own, or the
// in/out/stock summary and the daily deliveries by goods are open, each reading on a connection
// of its own. Those are the program's own: the restore lets them go, replaces the set and the
// windows count again on the restored set. An attachment that is not the program's still refuses
// the restore.
#include "e2e/mainroad/UiDriver.h"
#include "support/RoadCase.h"

#include "core/MainForm.h"
#include "core/UnitBaseDataManager.h"
#include "core/UnitBaseQueryManager.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DataGrid.h"

#include <QAction>
#include <QApplication>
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

    // Backs the set up from the menu into Backup/morning.fbz; the file.
    QString backUp()
    {
        const QString backupDir = app->path() + QStringLiteral("Backup");
        EXPECT_TRUE(QDir().mkpath(backupDir));
        const QString fbz = backupDir + QStringLiteral("/morning.fbz");
        EXPECT_EQ(runWithFile("mmBackup", fbz), QStringLiteral("已成功备份当前账套。"));
        return fbz;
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
    exec(QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME) VALUES ('R1', '备份前的商品')"));
    const QString fbz = backUp();
    ASSERT_FALSE(HasFailure());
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

TEST_F(RestoreWithLists, TheMenuRestoreRunsWithReportWindowsOpenAndTheyCountAgainOnTheRestoredSet)
{
    mainroad::Watchdog dog(300000);
    // Today, as the backup was made: 10 received into 甲仓 and 2 delivered, of goods named 备份前.
    const QDate today = QDate::currentDate();
    exec(QStringLiteral("INSERT INTO ZLCKINFO (CKNAME, CKSTATE) VALUES ('甲仓', TRUE)"));
    exec(QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME) VALUES ('G1', '备份前')"));
    exec(QStringLiteral("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPNAME, SPQTY) "
                        "VALUES ('甲仓', 'G1', '备份前', 8)"));
    const auto receive = [&](const char *code, int qty) {
        exec(QStringLiteral("INSERT INTO RKBILL (BILLCODE, BILLTYPE, DDATE, CKNAME, ISSH) "
                            "VALUES (:c, 'RK', :d, '甲仓', TRUE)"),
             {{"c", code}, {"d", today}});
        exec(QStringLiteral("INSERT INTO RKBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPQTY, SPMONEY) "
                            "VALUES (:c, 1, 'G1', '备份前', :q, :q)"),
             {{"c", code}, {"q", qty}});
    };
    receive("RK1", 10);
    exec(QStringLiteral("INSERT INTO BUSBILL (BILLCODE, BILLTYPE, DDATE, CUSNAME, CKNAME, ISSH, BILLQTY, BILLMONEY, "
                        "YHMONEY, YSMONEY) VALUES ('XS1', 'XS', :d, '客户甲', '甲仓', TRUE, 2, 20, 0, 20)"),
         {{"d", today}});
    exec(QStringLiteral("INSERT INTO BUSBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPQTY, SPPRICE, JK, JKPRICE, SPMONEY) "
                        "VALUES ('XS1', 1, 'G1', '备份前', 2, 10, 1, 10, 20)"));
    const QString fbz = backUp();
    ASSERT_FALSE(HasFailure());
    // Later in the day: 5 more received, and the goods renamed.
    receive("RK2", 5);
    exec(QStringLiteral("UPDATE ZLSPINFO SET SPNAME = '备份后' WHERE SPCODE = 'G1'"));

    // The summary totals the receipts on its own connection; the deliveries report reads the
    // goods' names on its own. Both count as they open, for today.
    const auto open = [&](const char *item, const char *cls) {
        frm->MenuItem(QString::fromLatin1(item))->trigger();
        return qobject_cast<TfrmBaseQueryManager *>(TabWindow(QString::fromLatin1(cls)));
    };
    TfrmBaseQueryManager *summary = open("mmJXCSUM", "TfrmInOutSum");
    TfrmBaseQueryManager *deliveries = open("N30", "TfrmDaySale");
    ASSERT_NE(summary, nullptr);
    ASSERT_NE(deliveries, nullptr);
    // The field of the report's row of G1.
    const auto shown = [](TfrmBaseQueryManager *w, const char *field) {
        db::DataSet *ds = w->DBGrid->dataSet();
        const int row = ds && ds->isOpen() ? lztest::RowOf(*ds, QStringLiteral("SPCODE"), QStringLiteral("G1")) : -1;
        if (row < 0)
            return QStringLiteral("(no row)");
        const db::Value v = ds->value(row, QString::fromLatin1(field));
        return v.type() == db::FieldType::Decimal ? v.asDecimal().toString() : v.asString();
    };
    QApplication::processEvents();
    EXPECT_EQ(shown(summary, "SPRKQTY"), QStringLiteral("15"));
    EXPECT_EQ(shown(deliveries, "SPNAME"), QStringLiteral("备份后"));
    ASSERT_EQ(otherAttachments(), 2);   // one reading connection each

    msgs->clear();
    ASSERT_EQ(runWithFile("mmRest", fbz), QStringLiteral("数据恢复成功，请重新启动本软件。"))
        << msgs->texts().join('|').toStdString();
    // Counted again, they read the restored set.
    msgs->clear();
    for (TfrmBaseQueryManager *w : {summary, deliveries})
        w->btnCount->click();
    EXPECT_EQ(msgs->count(), 0) << msgs->texts().join('|').toStdString();
    EXPECT_EQ(shown(summary, "SPRKQTY"), QStringLiteral("10"));
    EXPECT_EQ(shown(deliveries, "SPNAME"), QStringLiteral("备份前"));
    EXPECT_EQ(otherAttachments(), 2);
}

} // namespace
