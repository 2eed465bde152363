// Every editable cell of every grid and every number box of every window the program registers
// (its tab windows, the editor of every bill kind, the master-data editors its lists open and the
// label window) takes what is typed into it as typed, whatever state the cell's editor is in:
// closed by Esc, left by Enter, or just clicked. An input method's "。" then 8 is 0.8, "２５" is 25,
// "5 2" committed at once is 52, and "1，5" is kept as typed for the reader to refuse (or refused
// at once with a word), never read as 15; a text cell holds what was committed. Grids and boxes
// are found by walking the windows' widgets, and a cell is a number cell when its column shows
// numbers (at the right), so a grid or box added later is covered without a list to keep, and
// one that loses a key fails naming its window and component.
#include "WiredWindowsTest.h"
#include "support/CellTyping.h"
#include "core/MainForm.h"
#include "core/UnitBaseBillForm.h"
#include "core/UnitBaseManager.h"
#include "core/rules/BillKinds.h"
#include "platform/db/Decimal4.h"
#include "platform/ui/NumberKeys.h"
#include "shell/Unit_PrintBarCode.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <QTimer>
#include <memory>
#include <optional>

namespace {

// How the chosen cell's editor was left before the typing.
enum class Before { Esc, Enter, Click };
const char *const kBefore[] = {"after Esc", "after Enter", "after a click"};

// One entry: plain keys and an input method's commits, in order (lztest::Type); what a number cell
// or box then reads (nothing: "1,5" kept as typed or refused with a word), and what a text cell's
// editor holds.
struct Typing
{
    QStringList typed;
    const char *number;
    QString text;
};

const QList<Typing> &typings()
{
    static const QList<Typing> all = {
        {{QStringLiteral("。"), QStringLiteral("8")}, "0.8", QStringLiteral("。8")},
        {{QStringLiteral("２５")}, "25", QStringLiteral("２５")},
        {{QStringLiteral("5 2")}, "52", QStringLiteral("5 2")},
        {{QStringLiteral("1，5")}, nullptr, QStringLiteral("1，5")},
    };
    return all;
}

QString describe(const Typing &t)
{
    return QLatin1Char('"') + t.typed.join(QStringLiteral("\" + \"")) + QLatin1Char('"');
}

void type(const Typing &t)
{
    lztest::Type(t.typed);
    QApplication::processEvents();
}

// The verdict on what a number cell or box read ("" when it read as it should).
QString numberVerdict(const Typing &t, const QString &read, const QStringList &told)
{
    if (!t.number) {
        // Kept as typed for its reader, or refused with a word naming the text.
        if (read == QLatin1String("1,5"))
            return QString();
        for (const QString &m : told)
            if (m.contains(QStringLiteral("“1,5”")))
                return QString();
        return QStringLiteral("read “%1”, told “%2”").arg(read, told.join(QLatin1Char('|')));
    }
    const auto n = db::Decimal4::parseTyped(read);
    if (told.isEmpty() && n && *n == *db::Decimal4::parseTyped(QString::fromLatin1(t.number)))
        return QString();
    return QStringLiteral("read “%1”, told “%2”").arg(read, told.join(QLatin1Char('|')));
}

class CellEntryWalkTest : public WiredWindowsTest
{
protected:
    void SetUp() override
    {
        WiredWindowsTest::SetUp();
        // Goods and a partner, so that the price and label grids have rows.
        exec(QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPSN, SPOUTPRICE, SPSTATE) "
                            "VALUES ('G1', '品名G1', '6901234567892', 9, TRUE)"));
        exec(QStringLiteral("INSERT INTO ZLCUSTOM (CUSCODE, CUSNAME, CUSSTATE) VALUES ('C1', '客户一', TRUE)"));
    }

    // Plays every typing into every editable cell of every grid of the window, and into every
    // number box; each fault found is added to m_faults naming the window and the component.
    void walk(QWidget *w, const QString &window);
    void walkGrid(QAbstractItemView *view, const QString &where);
    void walkBox(QLineEdit *box, const QString &where);
    // Makes the cell current with its editor open, then leaves it as `before` says; the cell the
    // typing goes to (Enter may move on), or an invalid one when the cell cannot be left so.
    QModelIndex leaveCell(QAbstractItemView *view, const QModelIndex &at, Before before);

    QStringList m_faults;
    QStringList m_walked;   // window/component of every grid and box played into
};

bool isNumberCell(const QModelIndex &at)
{
    return Qt::Alignment(at.data(Qt::TextAlignmentRole).toInt()) & Qt::AlignRight;
}

QLineEdit *openEditorOf(QAbstractItemView *view, const QModelIndex &at)
{
    QWidget *editor = view->indexWidget(at);
    if (!editor)
        return nullptr;
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        return line;
    return editor->findChild<QLineEdit *>();
}

QModelIndex CellEntryWalkTest::leaveCell(QAbstractItemView *view, const QModelIndex &at, Before before)
{
    // Chosen by a click; a grid that opens no editor for it opens one for F2, as for the operator.
    lztest::ClickCell(view, at);
    if (view->currentIndex() != at)
        return {};
    if (!view->indexWidget(at))
        lztest::PressKey(Qt::Key_F2);
    if (!view->indexWidget(at))
        return {};
    if (before == Before::Enter) {
        lztest::PressKey(Qt::Key_Return, QStringLiteral("\r"));
        QApplication::processEvents();
        return view->currentIndex();
    }
    lztest::PressKey(Qt::Key_Escape);
    QApplication::processEvents();
    if (before == Before::Click)
        lztest::ClickCell(view, at);
    return at;
}

void CellEntryWalkTest::walkGrid(QAbstractItemView *view, const QString &where)
{
    QAbstractItemModel *m = view->model();
    if (!m || m->rowCount() == 0)
        return;
    for (int c = 0; c < m->columnCount(); ++c) {
        const QModelIndex cell = m->index(0, c);
        if (!(cell.flags() & Qt::ItemIsEditable) || view->visualRect(cell).isEmpty())
            continue;
        const QString column = m->headerData(c, Qt::Horizontal).toString();
        m_walked << where;
        for (Before before : {Before::Esc, Before::Enter, Before::Click}) {
            // Enter in a text cell is a command (a goods cell looks its goods up): left by Esc.
            if (before == Before::Enter && !isNumberCell(cell))
                continue;
            for (const Typing &t : typings()) {
                const QString what =
                    QStringLiteral("%1 【%2】 %3, %4: ").arg(where, column, kBefore[int(before)], describe(t));
                const QModelIndex at = leaveCell(view, cell, before);
                if (!at.isValid() || !(at.flags() & Qt::ItemIsEditable)) {
                    m_faults << what + QStringLiteral("the cell cannot be chosen and left so");
                    break;
                }
                msgs->clear();
                type(t);
                if (!isNumberCell(at)) {
                    QLineEdit *editor = openEditorOf(view, at);
                    const QString held = editor ? editor->text() : QStringLiteral("(no editor)");
                    if (held != t.text)
                        m_faults << what + QStringLiteral("the text cell holds “%1”").arg(held);
                    lztest::PressKey(Qt::Key_Escape);   // left as it was
                    continue;
                }
                // The cell is left with Enter, which posts what its editor holds.
                lztest::PressKey(Qt::Key_Return, QStringLiteral("\r"));
                QApplication::processEvents();
                const QString fault = numberVerdict(t, at.data(Qt::EditRole).toString(), msgs->texts());
                if (!fault.isEmpty())
                    m_faults << what + fault;
            }
        }
        // Whatever editor is still open is left as it is.
        if (view->indexWidget(view->currentIndex()))
            lztest::PressKey(Qt::Key_Escape);
    }
}

void CellEntryWalkTest::walkBox(QLineEdit *box, const QString &where)
{
    m_walked << where;
    const QString before = box->text();
    for (const Typing &t : typings()) {
        const QString what = QStringLiteral("%1, %2: ").arg(where, describe(t));
        mainroad::mouseClick(box);
        box->selectAll();
        lztest::PressKey(Qt::Key_Delete);
        msgs->clear();
        type(t);
        const QString fault = numberVerdict(t, box->text(), msgs->texts());
        if (!fault.isEmpty())
            m_faults << what + fault;
    }
    box->setText(before);
}

void CellEntryWalkTest::walk(QWidget *w, const QString &window)
{
    w->show();
    QApplication::setActiveWindow(w->window());
    QApplication::processEvents();
    for (QAbstractItemView *view : w->findChildren<QAbstractItemView *>()) {
        if (view->isVisibleTo(w) && view->isEnabled() && view->editTriggers() != QAbstractItemView::NoEditTriggers)
            walkGrid(view, window + QLatin1Char('/') + view->objectName());
    }
    // A cell's editor the walk left is freed while the boxes are walked.
    QList<QPointer<QLineEdit>> boxes;
    for (QLineEdit *box : w->findChildren<QLineEdit *>())
        boxes << box;
    for (QLineEdit *box : boxes) {
        if (!box)
            continue;
        const bool number = ui::TakesNumberKeys(box) || qobject_cast<QSpinBox *>(box->parentWidget()) ||
                            qobject_cast<QDoubleSpinBox *>(box->parentWidget());
        // A cell's editor belongs to its grid, walked above.
        if (!number || !box->isVisibleTo(w) || !box->isEnabled() || box->isReadOnly() ||
            qobject_cast<QAbstractItemView *>(box->parentWidget() ? box->parentWidget()->parentWidget() : nullptr))
            continue;
        walkBox(box, window + QLatin1Char('/') + box->objectName());
    }
}

} // namespace

TEST_F(CellEntryWalkTest, EveryEditableCellAndNumberBoxTakesWhatIsTypedAsTyped)
{
    // A master-data editor a list opens for 新增 is modal: walked in its own loop, and closed
    // without saving. Any other modal window the typing opens is a fault, closed so the walk
    // goes on.
    QString editorOf;   // the list whose editor is awaited
    QTimer modal;
    QObject::connect(&modal, &QTimer::timeout, [&] {
        auto *w = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!w)
            return;
        if (editorOf.isEmpty()) {
            m_faults << QStringLiteral("the typing opened the modal window %1 (%2)")
                            .arg(QString::fromLatin1(w->metaObject()->className()), w->windowTitle());
        } else {
            const QString window = editorOf + QStringLiteral(" 新增");
            editorOf.clear();
            walk(w, window);
        }
        msgs->setDefaultAnswer(false);
        w->reject();
        msgs->setDefaultAnswer(true);
    });
    modal.start(20);

    // The tab windows, the master-data editors their lists open for 新增, and the editor of
    // every bill kind, each with a goods line where it has goods lines.
    forEachTabWindow([&](const QString &cls, QWidget *w) {
        walk(w, cls);
        if (auto *list = qobject_cast<TfrmBaseBaseInfoManager *>(w)) {
            editorOf = cls;
            list->AddRecord();
            editorOf.clear();
        }
        w->close();
    });
    for (const bills::BillKind &k : bills::AllBillKinds()) {
        const FormFactory make = EditorWindowFactory(k.id);
        if (!make)
            continue;
        SCOPED_TRACE(k.editorForm.toStdString());
        const std::unique_ptr<QWidget> w(make());
        if (auto *bill = qobject_cast<TfrmBaseBillForm *>(w.get())) {
            bill->NewBill();
            try {
                bill->Goods().WriteLineValues(1, {{QStringLiteral("SPCODE"), QStringLiteral("G1")},
                                                  {QStringLiteral("SPNAME"), QStringLiteral("品名G1")}});
            } catch (const std::logic_error &) {
                // Lines of another kind (settlements): walked as they are.
            }
            bill->RecalcTotals();
        }
        walk(w.get(), k.editorForm);
        w->close();
    }
    // The label window (a modal command), with goods added as its picker adds them.
    {
        TfrmPrintBarCode labels;
        labels.SelectGoods = [&] {
            tdm->fdSelectSP.close();
            tdm->fdSelectSP.setSql(QStringLiteral("SELECT * FROM ZLSPINFO WHERE SPCODE='G1'"));
            tdm->fdSelectSP.open();
            return std::vector<int>{0};
        };
        labels.btnAddClick();
        walk(&labels, QStringLiteral("TfrmPrintBarCode"));
        labels.close();
    }

    EXPECT_TRUE(m_faults.isEmpty()) << m_faults.join(QLatin1Char('\n')).toStdString();
    // The walk reached the grids and boxes it is about (a walk that finds nothing proves nothing).
    for (const char *place : {"TfrmCustomPrice/DBGrid2", "TfrmPrintBarCode/DBGrid", "TfrmViewStock/edtLess"})
        EXPECT_TRUE(m_walked.contains(QString::fromLatin1(place))) << place;
}
