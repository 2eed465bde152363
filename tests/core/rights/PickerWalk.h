// Reaching the pickers of a window as an operator does: every filter box of a report dropped down
// (its tick box ticked first), every button inside a box (a line edit's right button) and the
// buttons that open an editor's line helpers. Each window that comes up modally is checked and
// closed: a command of it that is enabled either only chooses (declared free for the picker,
// core/Rights.cpp) or follows a row of the list it writes (FollowListRow) that the operator holds.
// A picker added later, with a writing command that follows no row, is named with its opener. The
// print window a window's 打印 opens is checked the same way (press).
#pragma once

#include "core/ReportPanel.h"
#include "core/Rights.h"
#include "support/ListHands.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMap>
#include <QStringList>
#include <QTimer>
#include <QToolButton>
#include <functional>

namespace rightswalk {

// The buttons of a window that open a picker besides the boxes' own: an editor's goods picker and
// its price query.
inline const QStringList kPickerButtons = {QStringLiteral("btnSelectSP"), QStringLiteral("btnSelectPrice")};

// Runs open(), which may bring up a modal window; act runs on it once it is up (it may open more
// modal windows, which are closed unseen) and the window is closed afterwards if still open.
inline void WithModal(const std::function<void()> &open, const std::function<void(QWidget *)> &act)
{
    auto shut = [](QWidget *m) {
        if (auto *d = qobject_cast<QDialog *>(m))
            d->reject();
        else
            m->close();
    };
    QWidget *first = nullptr;
    // A timer does not fire again while its own slot runs, so the windows that act opens are
    // closed by a second one.
    QTimer watch, closer;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget *m = QApplication::activeModalWidget();
        if (!m || first)
            return;
        first = m;
        act(m);
        if (m->isVisible())
            shut(m);
    });
    QObject::connect(&closer, &QTimer::timeout, [&] {
        QWidget *m = QApplication::activeModalWidget();
        if (m && first && m != first)
            shut(m);
    });
    watch.start(5);
    closer.start(5);
    open();
    watch.stop();
    closer.stop();
}

// Runs open(), which brings up a modal window, and act on it once it is up; the window is closed
// afterwards if still open. act may do the same for a window it opens in turn: each level waits for
// a window above the one that was up when it started.
inline void InModal(const std::function<void()> &open, const std::function<void(QWidget *)> &act)
{
    QWidget *const below = QApplication::activeModalWidget();
    bool done = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget *m = QApplication::activeModalWidget();
        if (done || !m || m == below)
            return;
        done = true;
        watch.stop();
        act(m);
        if (auto *d = qobject_cast<QDialog *>(m); d && d->isVisible())
            d->reject();
        else if (m->isVisible())
            m->close();
    });
    watch.start(5);
    open();
    watch.stop();
}

class PickerWalk
{
public:
    // granted: whether the operator holds the row a command follows ("mmSpInfo/btnAdd", "mmColor").
    explicit PickerWalk(std::function<bool(const QString &row)> granted) : m_granted(std::move(granted)) {}

    // Opens every picker the window opens and checks each.
    void walk(const QString &window, QWidget *w)
    {
        for (TReportFilterBox *box : w->findChildren<TReportFilterBox *>()) {
            if (auto *tick = w->findChild<QCheckBox *>(box->Filter().checkName); tick && !tick->isChecked())
                tick->click();
            open(QStringLiteral("%1: filter %2 (%3)").arg(window, box->objectName(), box->Filter().caption), [box] {
                lztest::Click(box, lztest::ArrowRect(box).center());
                box->hidePopup();
            });
        }
        // A line edit's button is the tool button that shows its action.
        for (QLineEdit *e : w->findChildren<QLineEdit *>())
            for (QToolButton *b : e->findChildren<QToolButton *>())
                if (QAction *a = b->defaultAction(); a && a->isEnabled() && a->isVisible() && b->isVisible())
                    open(QStringLiteral("%1: the button of %2").arg(window, e->objectName()),
                         [b] { lztest::Click(b, b->rect().center()); });
        for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
            if (kPickerButtons.contains(b->objectName()) && b->isEnabled())
                open(QStringLiteral("%1: %2").arg(window, b->objectName()), [b] { b->click(); });
    }

    // Presses the command of the window and checks the window it opens (the print window its 打印
    // opens), as a picker is checked.
    void press(const QString &window, QAbstractButton *command)
    {
        open(QStringLiteral("%1: %2").arg(window, command->objectName()), [command] { command->click(); });
    }

    // What is wrong with the picker's commands: "frmGroup (商品颜色管理): btnAdd (新增) is enabled ...".
    QStringList faultsOf(QWidget *picker) const
    {
        QStringList found;
        const QString name = picker->objectName();
        auto check = [&](QObject *o, const QString &text, bool enabled) {
            if (!enabled || !IsRightsCommand(o) || RightsFreeButtonOf(name, o->objectName()))
                return;
            const QString where = QStringLiteral("%1 (%2): %3 (%4) is enabled")
                                      .arg(name, picker->windowTitle(), o->objectName(),
                                           QString(text).remove(QLatin1Char('&')).trimmed());
            const QString row = FollowedListRow(o);
            if (row.isEmpty())
                found << where + QStringLiteral(" but follows no row of the list it writes (FollowListRow) and is "
                                                "not declared free (core/Rights.cpp)");
            else if (!m_granted(row))
                found << where + QStringLiteral(" without the row %1 granted").arg(row);
        };
        for (QAbstractButton *b : picker->findChildren<QAbstractButton *>())
            check(b, b->text(), b->isEnabled());
        for (QAction *a : picker->findChildren<QAction *>())
            check(a, a->text(), a->isEnabled());
        return found;
    }

    // Each fault with the openers it was reached from.
    QMap<QString, QStringList> faults;
    // The pickers reached (object names), each with its openers.
    QMap<QString, QStringList> reached;

    // The faults as one line each, with where they were reached from.
    QStringList report() const
    {
        QStringList out;
        for (auto it = faults.cbegin(); it != faults.cend(); ++it)
            out << QStringLiteral("%1, reached from %2 place(s): %3")
                       .arg(it.key())
                       .arg(it.value().size())
                       .arg(it.value().join(QStringLiteral("; ")));
        return out;
    }

private:
    void open(const QString &opener, const std::function<void()> &fn)
    {
        WithModal(fn, [&](QWidget *picker) {
            reached[picker->objectName()] << opener;
            for (const QString &f : faultsOf(picker))
                faults[f] << opener;
        });
    }

    std::function<bool(const QString &)> m_granted;
};

} // namespace rightswalk
