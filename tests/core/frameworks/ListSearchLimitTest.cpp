// The search box of every list the program registers takes no more characters than the column of
// the chosen field holds (written as text, for a number or a truth value), so that a search never
// ends in the data layer's refusal of a long text.
#include "WiredWindowsTest.h"
#include "core/ListParts.h"
#include "core/MainForm.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <memory>

namespace {

class ListSearchLimitTest : public WiredWindowsTest
{
};

// The characters the list's own query says a text column holds; none for other columns.
int columnLength(const db::DataSet &ds, const QString &column)
{
    const int f = ds.fieldIndex(column);
    if (f < 0 || ds.fieldDef(f).type != db::FieldType::Text)
        return 0;
    return ds.fieldDef(f).size;
}

TEST_F(ListSearchLimitTest, EachListsSearchBoxTakesWhatTheChosenColumnHolds)
{
    QStringList searched;
    forEachTabWindow([&](const QString &cls, QWidget *w) {
        auto *search = w->findChild<ListSearch *>();
        if (!search)
            return;
        w->show();
        QCoreApplication::processEvents();
        auto *grid = w->findChild<ui::DataGrid *>(QStringLiteral("DBGrid"));
        if (!grid)
            grid = w->findChild<ui::DataGrid *>(QStringLiteral("DBGridMain"));
        ASSERT_TRUE(grid && grid->dataSet() && grid->dataSet()->isOpen());
        search->Refill();
        ASSERT_GT(search->cbbField->count(), 0);
        int texts = 0;
        for (int i = 0; i < search->cbbField->count(); ++i) {
            search->cbbField->setCurrentIndex(i);
            const QString column = search->FieldName();
            const int length = columnLength(*grid->dataSet(), column);
            if (grid->dataSet()->fieldIndex(column) < 0)
                continue;   // a column the list does not show: nothing to compare with
            if (length > 0) {
                EXPECT_EQ(search->edtKey->maxLength(), length) << column.toStdString();
            } else {
                EXPECT_GT(search->edtKey->maxLength(), 0) << column.toStdString();
                EXPECT_LT(search->edtKey->maxLength(), 100) << column.toStdString();
            }
            texts += length > 0;
        }
        EXPECT_GT(texts, 0);
        searched << cls;
    });
    // Master-data lists and bill lists alike.
    EXPECT_TRUE(searched.contains(QStringLiteral("TfrmZlSp")));
    EXPECT_TRUE(searched.contains(QStringLiteral("TfrmSPRK")));
}

TEST_F(ListSearchLimitTest, TextTypedBeforeTheFieldIsChosenIsKeptWhole)
{
    const std::unique_ptr<QWidget> w(TabWindowFactory(QStringLiteral("TfrmZlSp"))());
    auto *search = w->findChild<ListSearch *>();
    ASSERT_TRUE(search);
    w->show();
    QCoreApplication::processEvents();
    search->Refill();
    const QString typed(3000, QLatin1Char('x'));
    search->edtKey->setText(typed);
    for (int i = 0; i < search->cbbField->count(); ++i) {
        search->cbbField->setCurrentIndex(i);
        EXPECT_EQ(search->edtKey->text(), typed);
    }
}

} // namespace
