// Every editable cell of every grid, every number box and every date box of every window the
// program registers (its tab windows, the editor of every bill kind, the master-data editors its
// lists open, the label window, the pickers with a date range and the report designer's property
// table) takes what is typed into it as typed, whatever state the cell's editor is in: closed by
// Esc, left by Enter, just clicked, or open and clicked again. An input method's "。" then 8 is
// 0.8, "２５" is 25, "5 2" committed at once is 52, and "1，5" is kept as typed for the reader to
// refuse (or refused at once with a word), never read as 15; a text cell holds what was
// committed, in place of what it held. A date box reads an input method's full-width digits and
// separators as those keys typed ("２０２５" into the year is 2025). Grids and boxes are found by
// walking the windows' widgets, and a cell is a number cell when its column shows numbers (at the
// right), so a grid or box added later is covered without a list to keep, and one that loses a
// key fails naming its window and component.
#include "WiredWindowsTest.h"
#include "support/CellTyping.h"
#include "support/LabelWindow.h"
#include "support/ProgramWindows.h"
#include "core/UnitBaseBillForm.h"
#include "core/UnitBaseManager.h"
#include "platform/report/Designer.h"
#include "platform/db/Decimal4.h"
#include "platform/ui/NumberKeys.h"
#include "shell/Unit_PrintBarCode.h"

#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <memory>
#include <optional>

namespace {

// How the chosen cell's editor was left before the typing: closed by Esc or Enter, closed and the
// cell clicked, or open and clicked.
enum class Before { Esc, Enter, Click, ClickOpen };
const char *const kBefore[] = {"after Esc", "after Enter", "after a click", "after a click on its open editor"};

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

// A date typed into a date box from the year on (the box shows 2026-12-17 and was reached by Tab):
// what an input method commits, and the date the keys it stands for give.
struct DateTyping
{
    QStringList typed;
    QDate date;
};

const QDate kDateBefore(2026, 12, 17);

const QList<DateTyping> &dateTypings()
{
    static const QList<DateTyping> all = {
        {{QStringLiteral("２０２５")}, QDate(2025, 12, 17)},
        // Each commit its keys: the box goes on to the month and the day as for typed keys.
        {{QStringLiteral("２０２５"), QStringLiteral("０３"), QStringLiteral("０７")}, QDate(2025, 3, 7)},
        {{QStringLiteral("2025"), QStringLiteral("３")}, QDate(2025, 3, 17)},
        // The separators of a Chinese input method's punctuation mode.
        {{QStringLiteral("２０２５。３。７")}, QDate(2025, 3, 7)},
        {{QStringLiteral("２０２５１－５")}, QDate(2025, 1, 5)},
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
    void walkDate(QDateTimeEdit *box, const QString &where);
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
    if (before == Before::ClickOpen) {
        // The click lands on the open editor, as the hands' click does.
        lztest::ClickCell(view, at);
        return view->indexWidget(at) ? at : QModelIndex();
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
        for (Before before : {Before::Esc, Before::Enter, Before::Click, Before::ClickOpen}) {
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

void CellEntryWalkTest::walkDate(QDateTimeEdit *box, const QString &where)
{
    m_walked << where;
    const QDateTime before = box->dateTime();
    for (const DateTyping &t : dateTypings()) {
        box->setDate(kDateBefore);
        // Reached by Tab: the year is chosen.
        box->clearFocus();
        box->setFocus(Qt::TabFocusReason);
        type(Typing{t.typed, nullptr, QString()});
        if (box->date() != t.date)
            m_faults << QStringLiteral("%1, \"%2\": the box holds %3")
                            .arg(where, t.typed.join(QStringLiteral("\" + \"")), box->date().toString(Qt::ISODate));
    }
    box->setDateTime(before);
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
    for (QDateTimeEdit *box : w->findChildren<QDateTimeEdit *>()) {
        if (box->isVisibleTo(w) && box->isEnabled() && !box->isReadOnly())
            walkDate(box, window + QLatin1Char('/') + box->objectName());
    }
}

} // namespace

TEST_F(CellEntryWalkTest, EveryEditableCellAndNumberBoxTakesWhatIsTypedAsTyped)
{
    // Every window of the program (support/ProgramWindows.h), the editor of every bill kind with a
    // goods line where it has goods lines; then the label window (a modal command), with goods
    // added as its picker adds them, and the report designer's property table.
    lztest::ForEachProgramWindow(
        *msgs, [this](QWidget *w, const QString &window) { walk(w, window); },
        [](TfrmBaseBillForm &bill) {
            try {
                bill.Goods().WriteLineValues(1, {{QStringLiteral("SPCODE"), QStringLiteral("G1")},
                                                 {QStringLiteral("SPNAME"), QStringLiteral("品名G1")}});
            } catch (const std::logic_error &) {
                // Lines of another kind (settlements): walked as they are.
            }
            bill.RecalcTotals();
        },
        [this] {
            {
                TfrmPrintBarCode labels;
                lztest::AddLabelGoods(labels);
                walk(&labels, QStringLiteral("TfrmPrintBarCode"));
                labels.close();
            }
            // The report designer's property table, of the page and of a text.
            {
                report::Template t;
                report::ReportObject title;
                title.name = QStringLiteral("Title");
                title.geometry = QRectF(0, 0, 60, 8);
                title.text = QStringLiteral("标题");
                t.addBand(report::BandType::ReportTitle, 12).objects.push_back(title);
                report::Report r;
                r.setTemplate(t);
                report::DesignerDialog designer(r);
                walk(&designer, QStringLiteral("DesignerDialog (page)"));
                designer.select(0, 0);
                walk(&designer, QStringLiteral("DesignerDialog (text)"));
            }
        });

    EXPECT_TRUE(m_faults.isEmpty()) << m_faults.join(QLatin1Char('\n')).toStdString();
    // The walk reached the grids and boxes it is about (a walk that finds nothing proves nothing).
    // Date boxes: a trade bill's 业务日期 and an order's delivery date, a list's and a statistic's
    // date range, the pickers' and a master-data editor's.
    for (const char *place :
         {"TfrmCustomPrice/DBGrid2", "TfrmPrintBarCode/DBGrid", "TfrmViewStock/edtLess",
          "DesignerDialog (page)/propertyPanel", "DesignerDialog (text)/propertyPanel", "frmSXCHBill/dDate",
          "frmSXCHDBill/oDate", "TfrmSXCH/dt1", "TfrmXSCount/dDate2", "TfrmSelectBill/dDate1", "TfrmSelectDBill/date1",
          "TfrmQueryPrice/dt1", "TfrmZlEmployee 新增/dDate"})
        EXPECT_TRUE(m_walked.contains(QString::fromUtf8(place))) << place;
}
