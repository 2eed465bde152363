// Every search or filter box of every window the program registers, and of the pickers it installs,
// filled to its limit with the widest texts a person can give, searches: the window lists rows or
// none, and the operator reads no text of the data layer. The boxes are found by walking the
// windows' widgets, so a box added later is covered without a list to keep.
#include "WiredWindowsTest.h"
#include "support/ModalStep.h"
#include "support/OperatorText.h"
#include "core/ListParts.h"
#include "core/MainForm.h"
#include "core/PickerHooks.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <memory>

namespace {

class SearchBoxWalkTest : public WiredWindowsTest
{
protected:
    // Tries each box of the window with every field and way of matching it offers (below).
    // Returns how many boxes were tried.
    int walk(QWidget *w, const QString &name);
    // Fills the box with each text, as far as it takes it, presses Enter in it and checks what
    // the operator is shown.
    void searchWithEveryText(QWidget *w, QLineEdit *box, const QString &where);
};

// The widest texts: each unit repeated as often as the box takes.
const char *const kUnits[] = {"%", "_", "\xF0\xA0\x80\x80" /* U+20000, four bytes in UTF-8 */, "'", "\""};

QString filled(const QString &unit, int limit)
{
    QString s;
    while (s.size() + unit.size() <= limit)
        s += unit;
    return s;
}

// A box the operator types a search or a filter into: editable, shown, not the inside of a
// number or date box or of a list to choose from.
QList<QLineEdit *> searchBoxes(QWidget *w)
{
    QList<QLineEdit *> boxes;
    for (QLineEdit *e : w->findChildren<QLineEdit *>()) {
        if (e->isReadOnly() || !e->isEnabled() || !e->isVisibleTo(w))
            continue;
        if (qobject_cast<QAbstractSpinBox *>(e->parentWidget()) || qobject_cast<QComboBox *>(e->parentWidget()))
            continue;
        boxes << e;
    }
    return boxes;
}

void pressEnter(QWidget *box)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(box, &press);
    QApplication::sendEvent(box, &release);
}

void SearchBoxWalkTest::searchWithEveryText(QWidget *w, QLineEdit *box, const QString &where)
{
    for (const char *unit : kUnits) {
        SCOPED_TRACE((where + QLatin1Char(' ') + QString::fromUtf8(unit)).toStdString());
        box->setFocus();
        QApplication::processEvents();
        box->selectAll();
        box->insert(filled(QString::fromUtf8(unit), box->maxLength()));
        msgs->clear();
        try {
            pressEnter(box);
            QApplication::processEvents();
        } catch (const std::exception &e) {
            ADD_FAILURE() << "the search threw: " << e.what();
        }
        for (const QString &m : msgs->texts()) {
            EXPECT_FALSE(m.contains(QStringLiteral("数据库操作失败"))) << m.toStdString();
            EXPECT_TRUE(lztest::EnglishOnlyInDetail(m) && !m.contains(QStringLiteral("详细信息"))) << m.toStdString();
        }
        for (ui::DataGrid *grid : w->findChildren<ui::DataGrid *>())
            if (grid->isVisibleTo(w) && grid->dataSet())
                EXPECT_TRUE(grid->dataSet()->isOpen()) << grid->objectName().toStdString();
    }
}

int SearchBoxWalkTest::walk(QWidget *w, const QString &name)
{
    int tried = 0;
    // A box searching by a chosen field is tried with every field of its list, matching the
    // field's contents and, where the strip offers it, matching it exactly.
    auto *fields = w->findChild<QComboBox *>(QStringLiteral("cbbField"));
    auto *exact = w->findChild<QCheckBox *>(QStringLiteral("cbxLike"));
    if (auto *dropDown = qobject_cast<TDropDownComboBox *>(fields))
        Q_EMIT dropDown->dropDown();
    for (QLineEdit *box : searchBoxes(w)) {
        const bool byField = fields && fields->parentWidget() == box->parentWidget();
        const int choices = byField ? fields->count() : 1;
        for (int i = 0; i < choices; ++i) {
            if (byField)
                fields->setCurrentIndex(i);
            const QString where = name + QLatin1Char('/') + box->objectName() +
                                  (byField ? QLatin1Char('/') + fields->currentText() : QString());
            if (exact)
                exact->setChecked(false);
            searchWithEveryText(w, box, where);
            if (exact) {
                exact->setChecked(true);
                searchWithEveryText(w, box, where + QStringLiteral("/精确"));
                exact->setChecked(false);
            }
            ++tried;
        }
        box->clear();
    }
    return tried;
}

TEST_F(SearchBoxWalkTest, EveryFullSearchBoxListsRowsOrNoneWithoutADataLayerText)
{
    QStringList searched;
    forEachTabWindow([&](const QString &cls, QWidget *w) {
        w->show();
        QApplication::processEvents();
        if (walk(w, cls) > 0)
            searched << cls;
        w->close();
    });
    // Master-data lists, bill lists and the stock view alike.
    for (const char *cls : {"TfrmZlSp", "TfrmZlEmployee", "TfrmSPRK", "TfrmViewStock", "TfrmBOM"})
        EXPECT_TRUE(searched.contains(QLatin1String(cls))) << cls;
}

TEST_F(SearchBoxWalkTest, EveryPickersFullKeywordBoxListsRowsOrNoneWithoutADataLayerText)
{
    int pickers = 0;
    auto walkModal = [&](const QString &name) {
        lztest::whenModal([&, name](QWidget *picker) {
            pickers += walk(picker, name) > 0;
            picker->close();
        });
    };
    ASSERT_TRUE(SelectGoodsHook && SelectCustomHook && SelectEmpHook);
    walkModal(QStringLiteral("goods"));
    SelectGoodsHook(QString(), QString(), false, nullptr);
    walkModal(QStringLiteral("partner"));
    SelectCustomHook();
    walkModal(QStringLiteral("employee"));
    SelectEmpHook();
    EXPECT_EQ(pickers, 3);
}

// A full box finds the row holding exactly what was typed, its wildcards, quotes and four-byte
// characters taken as themselves, and not a row that differs in one character.
TEST_F(SearchBoxWalkTest, AFullBoxFindsItsTextLiterally)
{
    const std::unique_ptr<QWidget> w(TabWindowFactory(QStringLiteral("TfrmZlSp"))());
    w->show();
    QApplication::processEvents();
    auto *search = w->findChild<ListSearch *>();
    ASSERT_TRUE(search);
    Q_EMIT search->cbbField->dropDown();
    for (int i = 0; i < search->cbbField->count() && search->FieldName().toUpper() != QStringLiteral("SPNAME"); ++i)
        search->cbbField->setCurrentIndex(i);
    ASSERT_EQ(search->FieldName().toUpper(), QStringLiteral("SPNAME"));
    const QString text = filled(QString::fromUtf8("%_'\"\xF0\xA0\x80\x80"), search->edtKey->maxLength());
    ASSERT_GT(text.size(), 900);
    QString near = text;
    near[0] = QLatin1Char('x');
    exec("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPSTATE) VALUES ('A', :n, TRUE)", {{"n", db::Value(text)}});
    exec("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPSTATE) VALUES ('B', :n, TRUE)", {{"n", db::Value(near)}});
    search->edtKey->setText(text);
    ASSERT_EQ(search->edtKey->text(), text);
    search->btnSearch->click();
    EXPECT_TRUE(msgs->texts().isEmpty()) << msgs->texts().join('\n').toStdString();
    const db::DataSet *ds = w->findChild<ui::DataGrid *>(QStringLiteral("DBGrid"))->dataSet();
    ASSERT_EQ(ds->recordCount(), 1);
    EXPECT_EQ(ds->value(0, ds->fieldIndex(QStringLiteral("SPCODE"))).asString(), QStringLiteral("A"));

    // Matched exactly: the same row, and no row for a part of it.
    search->cbxLike->setChecked(true);
    search->btnSearch->click();
    ASSERT_EQ(ds->recordCount(), 1);
    EXPECT_EQ(ds->value(0, ds->fieldIndex(QStringLiteral("SPCODE"))).asString(), QStringLiteral("A"));
    search->edtKey->setText(text.chopped(6));   // one whole unit less
    search->btnSearch->click();
    EXPECT_EQ(ds->recordCount(), 0);
    EXPECT_TRUE(msgs->texts().isEmpty()) << msgs->texts().join('\n').toStdString();
}

} // namespace
