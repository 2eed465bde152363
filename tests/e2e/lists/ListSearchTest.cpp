// Every list window of the main menu that has a search box: opened from its menu command, a search
// text typed key by key and Enter pressed in the box, as a clerk does; the list then shows the rows
// that match and no others.
#include "e2e/mainroad/UiDriver.h"
#include "support/RoadCase.h"

#include "core/Globals.h"
#include "core/MainForm.h"
#include "core/UnitBaseManager.h"
#include "core/UnitDm.h"
#include "core/rules/BillKinds.h"
#include "platform/ui/DataGrid.h"
#include "shell/UnitMain.h"
#include "wiring/Wiring.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

namespace {

using mainroad::waitFor;

class ListSearchTest : public lztest::RoadCase
{
protected:
    // Two records in every table a list shows: one the search finds, one it must leave out.
    void seed() override
    {
        const QDate today = QDate::currentDate();
        for (const char *c : {"甲", "乙"}) {
            const QString x = QString::fromUtf8(c);
            exec("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPSTATE) VALUES (:c, :n, TRUE)",
                 {{"c", QStringLiteral("SP") + x}, {"n", x + QStringLiteral("号商品")}});
            exec("INSERT INTO ZLCUSTOM (CUSCODE, CUSNAME, CUSSTATE) VALUES (:c, :n, TRUE)",
                 {{"c", QStringLiteral("KH") + x}, {"n", x + QStringLiteral("号客户")}});
            exec("INSERT INTO ZLEMPLOYEE (EMPCODE, EMPNAME, EMPSTATE) VALUES (:c, :n, TRUE)",
                 {{"c", QStringLiteral("YG") + x}, {"n", x + QStringLiteral("号员工")}});
            exec("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPNAME, SPQTY, SPPRICE) VALUES (:w, :c, :n, 1, 1)",
                 {{"w", x + QStringLiteral("号仓")}, {"c", QStringLiteral("SP") + x}, {"n", x + QStringLiteral("号商品")}});
            for (const bills::BillKind &k : bills::AllBillKinds()) {
                if (!k.hasAuditState)
                    continue;
                // Heads only; each kind's head table has these columns.
                const QString code = k.codeHead + x;
                const QString sql = QStringLiteral("INSERT INTO %1 (BILLCODE, DDATE, BILLMAN, ISSH%2) VALUES "
                                                   "(:c, :d, :m, FALSE%3)")
                                        .arg(k.headTable, k.hasBillType() ? QStringLiteral(", BILLTYPE") : QString(),
                                             k.hasBillType() ? QStringLiteral(", :t") : QString());
                std::vector<std::pair<QString, db::Value>> p = {
                    {"c", code}, {"d", today}, {"m", x + QStringLiteral("经手")}};
                if (k.hasBillType())
                    p.emplace_back("t", k.billType);
                exec(sql, p);
            }
        }
    }

    // Close, switch account set, lock and quit end the session under test.
    inline static const QStringList kSessionEnders = {"mmClose", "N9", "mmLock", "mmOut"};

    // Every command of the main menu below the top level, in menu order.
    QList<QAction *> menuCommands() const
    {
        QList<QAction *> out;
        for (QAction *top : frm->MainMenu()->actions())
            if (QMenu *m = top->menu())
                for (QAction *a : m->actions())
                    if (!a->isSeparator() && !a->menu() && !a->objectName().isEmpty() &&
                        !kSessionEnders.contains(a->objectName()))
                        out << a;
        return out;
    }
};

// Types text into a box one key at a time (non-ASCII text included), then Enter.
void typeAndEnter(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->clear();
    mainroad::typeText(edit, text);
    mainroad::pressEnter(edit);
}

TEST_F(ListSearchTest, EnterInTheSearchBoxOfEveryListSearches)
{
    QStringList searched;
    for (QAction *a : menuCommands()) {
        const int tabsBefore = frm->findChildren<TfrmBaseManager *>().size();
        msgs->clear();
        // Commands that open a modal dialog (settings, tools) are not lists: close them as they come.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                d->reject();
        });
        closer.start(20);
        a->trigger();
        closer.stop();
        QWidget *w = frm->ActiveForm();
        auto *list = qobject_cast<TfrmBaseManager *>(w);
        if (!list || frm->findChildren<TfrmBaseManager *>().size() == tabsBefore)
            continue;
        auto *edtKey = list->findChild<QLineEdit *>(QStringLiteral("edtKey"));
        auto *cbbField = list->findChild<QComboBox *>(QStringLiteral("cbbField"));
        auto *grid = list->findChild<ui::DataGrid *>(QStringLiteral("DBGridMain"));
        if (!grid)
            grid = list->findChild<ui::DataGrid *>(QStringLiteral("DBGrid"));
        if (!edtKey || !cbbField || !grid) {
            list->close();
            continue;
        }
        SCOPED_TRACE(list->objectName().toStdString());
        ASSERT_TRUE(waitFor([&] { return grid->dataSet() && grid->dataSet()->isOpen(); })) << "nothing loaded";
        db::DataSet *ds = grid->dataSet();
        ds->fetchAll();
        // A text column of the list's field list whose value tells the two records apart.
        cbbField->showPopup();
        cbbField->hidePopup();
        bool done = false;
        for (int i = 0; i < cbbField->count() && !done; ++i) {
            // The field lists carry a field object, or (the stock view) the column itself, "b.SpName".
            const QVariant item = cbbField->itemData(i);
            QString name = item.metaType() == QMetaType::fromType<TFieldObj>() ? item.value<TFieldObj>().FEnName
                                                                                 : item.toString();
            name = name.section(QLatin1Char('.'), -1);
            const int col = ds->fieldIndex(name);
            if (col < 0 || ds->fieldDef(col).type != db::FieldType::Text ||
                cbbField->itemText(i).contains(QStringLiteral("日期")))
                continue;
            QString wanted;
            for (int r = 0; r < ds->recordCount() && wanted.isEmpty(); ++r)
                if (ds->value(r, col).asString().contains(QStringLiteral("甲")))
                    wanted = ds->value(r, col).asString().trimmed();
            if (wanted.isEmpty())
                continue;
            cbbField->setCurrentIndex(i);
            typeAndEnter(edtKey, wanted);
            ASSERT_TRUE(waitFor([&] { return ds->isOpen(); }));
            ds->fetchAll();
            EXPECT_GE(ds->recordCount(), 1) << name.toStdString();
            for (int r = 0; r < ds->recordCount(); ++r)
                EXPECT_TRUE(ds->value(r, col).asString().contains(wanted)) << name.toStdString();
            EXPECT_TRUE(msgs->texts().isEmpty()) << msgs->texts().join(QLatin1Char('|')).toStdString();
            searched << list->objectName();
            done = true;
        }
        EXPECT_TRUE(done) << "no field of the list could be searched";
        list->close();
        QCoreApplication::processEvents();
    }
    // The lists of goods, partners, employees and of every bill kind built so far.
    for (const char *form : {"frmZlSp", "frmZlCustom", "frmZlEmployee", "frmSPRK", "frmSPCK", "frmCKDB", "frmKCPD", "frmViewStock"})
        EXPECT_TRUE(searched.contains(QString::fromLatin1(form))) << form << " not searched: " << searched.join(',').toStdString();
}

} // namespace
