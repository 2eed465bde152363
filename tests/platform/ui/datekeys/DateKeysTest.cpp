// A date box takes what an input method gives for its keys as those keys, however it arrives: as
// key presses that carry full-width characters, as commits after a composition, and in the year
// box of the calendar the date box pops up.
#include "platform/ui/SpinBoxKeys.h"
#include "support/CellTyping.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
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

} // namespace
