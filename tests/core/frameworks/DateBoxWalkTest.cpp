// Every date box of every window of the program (lists, reports and statistics, master-data and
// bill editors, the pickers with a date range), found by walking the windows' widgets so that a
// box added later is covered, takes a date typed with dashes as the date typed: "2023-05-06" key
// by key or committed at once by an input method (full-width), after Tab chose the year or a click
// on it; and a click on the month chooses the month, so "05" typed replaces it.
#include "WiredWindowsTest.h"
#include "support/DateBoxHands.h"
#include "support/ProgramWindows.h"

#include <QApplication>
#include <QDateTimeEdit>

namespace {

using lztest::DateEntry;

const QDate kShown(2026, 12, 17);

// How the box is reached and what is typed into it, and the date it then holds.
struct Typing
{
    const char *what;
    int clickedSection;   // -1: reached by Tab, which chooses the year
    const char *typed;
    DateEntry how;
    QDate date;
};

const Typing kTypings[] = {
    {"Tab, keys", -1, "2023-05-06", DateEntry::Keys, QDate(2023, 5, 6)},
    {"Tab, a commit", -1, "２０２３－０５－０６", DateEntry::InputMethod, QDate(2023, 5, 6)},
    {"a click on the year, keys", 0, "2023-05-06", DateEntry::Keys, QDate(2023, 5, 6)},
    {"a click on the month, keys", 1, "05", DateEntry::Keys, QDate(2026, 5, 17)},
};

class DateBoxWalkTest : public WiredWindowsTest
{
protected:
    void walk(QWidget *w, const QString &window)
    {
        for (QDateTimeEdit *box : w->findChildren<QDateTimeEdit *>()) {
            if (!box->isVisible() || !box->isEnabled() || box->isReadOnly())
                continue;
            const QString where = window + QLatin1Char('/') + box->objectName();
            m_walked << where;
            const QDateTime before = box->dateTime();
            for (const Typing &t : kTypings)
                play(box, where, t);
            box->setDateTime(before);
        }
    }

    void play(QDateTimeEdit *box, const QString &where, const Typing &t)
    {
        box->setDate(kShown);
        box->clearFocus();
        if (t.clickedSection < 0) {
            box->setFocus(Qt::TabFocusReason);
        } else if (!lztest::ClickInsideSection(box, t.clickedSection)) {
            m_faults << QStringLiteral("%1, %2: no section %3 to click on in “%4”")
                            .arg(where, QString::fromUtf8(t.what))
                            .arg(t.clickedSection)
                            .arg(box->text());
            return;
        }
        lztest::TypeDate(QString::fromUtf8(t.typed), t.how);
        QCoreApplication::processEvents();
        if (box->date() != t.date)
            m_faults << QStringLiteral("%1, %2 “%3”: the box holds %4")
                            .arg(where, QString::fromUtf8(t.what), QString::fromUtf8(t.typed), box->text());
    }

    QStringList m_faults;
    QStringList m_walked;
};

} // namespace

TEST_F(DateBoxWalkTest, EveryDateBoxTakesADateTypedWithDashesAsTyped)
{
    lztest::ForEachProgramWindow(*msgs, [this](QWidget *w, const QString &window) { walk(w, window); });
    EXPECT_TRUE(m_faults.isEmpty()) << m_faults.join(QLatin1Char('\n')).toStdString();
    // The walk reached the boxes it is about (a walk that finds nothing proves nothing): a trade
    // bill's 业务日期 and an order's delivery date, a finance entry's, a list's and a statistic's
    // date range, the pickers' and a master-data editor's.
    for (const char *place :
         {"frmSXCHBill/dDate", "frmSXCHDBill/oDate", "frmSZBill/dDate", "TfrmSXCH/dt1", "TfrmSXCH/dt2",
          "TfrmXSCount/dDate2", "TfrmSelectBill/dDate1", "TfrmSelectDBill/date1", "TfrmSelectOtherBill/dt1",
          "TfrmQueryPrice/dt1", "TfrmZlEmployee 新增/dDate"})
        EXPECT_TRUE(m_walked.contains(QString::fromUtf8(place))) << place;
}
