// A date box takes what an input method gives for its keys as those keys, however it arrives: as
// key presses that carry full-width characters, as commits after a composition, and in the year
// box of the calendar the date box pops up. A date typed whole is the date typed whatever its
// separators and the box's display format, and a click on a section chooses it. A double-click on
// a number box's number chooses all of it.
#include "platform/ui/SpinBoxKeys.h"
#include "support/CellTyping.h"
#include "support/DateBoxHands.h"
#include "support/MouseHands.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QInputMethodEvent>
#include <QSpinBox>
#include <gtest/gtest.h>
#include <functional>

namespace {

// A key press carrying text, as an input method that types through key events sends it.
void keyWithText(const QString &text)
{
    for (QChar c : text)
        lztest::PressKey(Qt::Key_unknown, QString(c));
}

void composeThenCommit(const QString &composed, const QString &commit)
{
    QInputMethodEvent preedit(composed, {});
    QApplication::sendEvent(QGuiApplication::focusObject(), &preedit);
    lztest::CommitText(commit);
}

TEST(DateKeys, AnInputMethodsDigitsAndSeparatorsAreTheKeysTheyStandFor)
{
    QDateEdit box;
    box.setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    box.show();
    QApplication::setActiveWindow(&box);
    QApplication::processEvents();
    struct Case
    {
        const char *what;
        std::function<void()> type;
        QDate date;
    };
    const Case cases[] = {
        {"key presses", [] { keyWithText(QStringLiteral("２０２５１－５")); }, QDate(2025, 1, 5)},
        {"a composition, then its commit", [] { composeThenCommit(QStringLiteral("er"), QStringLiteral("２０２５")); },
         QDate(2025, 12, 17)},
        {"a commit the box drops in part", [] { lztest::CommitText(QStringLiteral("２０年２５")); }, QDate(2025, 12, 17)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        box.setDate(QDate(2026, 12, 17));
        box.clearFocus();
        box.setFocus(Qt::TabFocusReason);
        c.type();
        EXPECT_EQ(box.date(), c.date);
    }
}

TEST(DateKeys, TheYearBoxOfTheCalendarTakesThemToo)
{
    QDateEdit box(QDate(2026, 12, 17));
    box.setCalendarPopup(true);
    QCalendarWidget *calendar = box.calendarWidget();
    calendar->window()->show();
    auto *year = calendar->findChild<QSpinBox *>(QStringLiteral("qt_calendar_yearedit"));
    ASSERT_NE(year, nullptr);
    year->show();
    year->selectAll();
    // To the box itself: the offscreen platform gives a popup no focus of its own.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("２０２５"));
    QApplication::sendEvent(year, &commit);
    EXPECT_EQ(year->value(), 2025);
}

// The display formats a date box may show: the program's, and others a date box could be given.
const char *const kFormats[] = {"yyyy-MM-dd", "yyyy/MM/dd", "yyyy.MM.dd", "yyyy-M-d", "yyyy/M/d", "yyyy-MM-dd HH:mm"};

// A date box showing 2026-12-17 in the format, shown, active, not yet focused.
struct DateBox
{
    explicit DateBox(const char *format)
    {
        box.setDisplayFormat(QString::fromLatin1(format));
        box.setDateTime(QDateTime(QDate(2026, 12, 17), QTime(1, 2)));
        box.show();
        QApplication::setActiveWindow(&box);
        QApplication::processEvents();
    }
    QDateTimeEdit box;
};

// The typing into a date box of each format, key by key and as one commit, after Tab chose the
// year (section -1) or a click on the section: the date it gives.
void typeInEveryFormat(int clickedSection, const char *typed, const QDate &date)
{
    for (const char *format : kFormats) {
        for (const lztest::DateEntry how : {lztest::DateEntry::Keys, lztest::DateEntry::InputMethod}) {
            SCOPED_TRACE(std::string(format) + " section " + std::to_string(clickedSection) + " \"" + typed + "\" " +
                         lztest::DateEntryName(how));
            DateBox d(format);
            if (clickedSection < 0)
                d.box.setFocus(Qt::TabFocusReason);
            else
                ASSERT_TRUE(lztest::ClickInsideSection(&d.box, clickedSection));
            lztest::TypeDate(QString::fromUtf8(typed), how);
            EXPECT_EQ(d.box.date().toString(Qt::ISODate), date.toString(Qt::ISODate));
        }
    }
}

// A date typed whole from the year on (the box reached by Tab), with any separator, in any of the
// formats, key by key or committed at once: the date typed. A separator goes on to the next
// section, but not again right after the box went on there by itself: four year digits, a
// month of two digits or one that no second digit can follow ("2023-7" is July).
TEST(DateKeys, ADateTypedWithAnySeparatorIsTheDateTyped)
{
    const struct
    {
        const char *typed;
        QDate date;
    } typings[] = {
        {"2023-05-06", QDate(2023, 5, 6)},
        {"2023.05.06", QDate(2023, 5, 6)},
        {"2023/05/06", QDate(2023, 5, 6)},
        {"２０２３－０５－０６", QDate(2023, 5, 6)},
        {"２０２３。０５。０６", QDate(2023, 5, 6)},
        {"２０２３．５．６", QDate(2023, 5, 6)},
        {"２０２３／１１／６", QDate(2023, 11, 6)},
        {"2023-5-6", QDate(2023, 5, 6)},
        {"2023-1-6", QDate(2023, 1, 6)},
        {"2023.1.6", QDate(2023, 1, 6)},
        {"2023-7", QDate(2023, 7, 17)},
        {"2023-1-", QDate(2023, 1, 17)},
    };
    for (const auto &t : typings)
        typeInEveryFormat(-1, t.typed, t.date);
}

// A click on a section of a date box's text chooses that section, whichever it is, so the digits
// typed next replace it (the caret the click left inside the section took no digit); a whole
// date typed after a click on the year is that date.
TEST(DateKeys, AClickOnASectionChoosesItAndDigitsReplaceIt)
{
    const struct
    {
        int section;
        const char *typed;
        QDate date;
    } clicks[] = {
        {0, "2023", QDate(2023, 12, 17)},
        {1, "05", QDate(2026, 5, 17)},
        {2, "06", QDate(2026, 12, 6)},
        {1, "０５", QDate(2026, 5, 17)},
        {0, "2023-05-06", QDate(2023, 5, 6)},
        {0, "２０２３．５．６", QDate(2023, 5, 6)},
    };
    for (const auto &c : clicks)
        typeInEveryFormat(c.section, c.typed, c.date);
}

// A double-click on a number box's number (the margins of the page-setup dialog) chooses all of
// it: "25" typed over 26.25 is 25, not 25.25.
TEST(SpinBoxKeys, ADoubleClickOnANumberChoosesAllOfIt)
{
    QDoubleSpinBox box;
    box.setValue(26.25);
    box.show();
    QApplication::setActiveWindow(&box);
    QApplication::processEvents();
    QLineEdit *text = box.findChild<QLineEdit *>();
    ASSERT_NE(text, nullptr);
    QPoint at;
    ASSERT_TRUE(lztest::CaretPoint(text, 1, at));   // between the 2 and the 6
    lztest::DoubleClick(text, at);
    lztest::Type({QStringLiteral("2"), QStringLiteral("5")});
    box.interpretText();
    EXPECT_EQ(box.value(), 25.0) << box.text().toStdString();
}

} // namespace
