// Drives the program's real windows from a test as an operator would: key presses, mouse clicks
// and bounded waits, and the modal windows answered in their own event loops. An action is queued
// for the next modal window of a given class and runs once that window is the active modal window.
// Every action must close its window; one that does not, and a window that never appears, fail the
// test instead of hanging it, and a watchdog closes whatever is still open when the whole road
// takes too long.
#pragma once

#include "support/QtPrinters.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <map>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Readable texts in failure messages.

namespace mainroad {

// The default is a hang guard only: what is waited for normally comes within milliseconds, and a
// busy machine must not turn a slow answer into a failure.
template <class Cond>
bool waitFor(Cond cond, int ms = 60000);

// The queued modal steps whose window has not opened yet, by their timers.
inline std::map<QTimer *, std::string> &pendingModalSteps()
{
    static std::map<QTimer *, std::string> steps;
    return steps;
}

// Runs act on the first modal window whose class is exactly className once it is the active
// modal window (an outer modal window that is still active does not count).
inline void whenModal(const char *className, std::function<void(QDialog *)> act, int timeoutMs = 60000)
{
    auto *timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    const std::string cls = className;
    pendingModalSteps()[timer] = cls;
    auto finish = [timer] {
        timer->stop();
        pendingModalSteps().erase(timer);
        timer->deleteLater();
    };
    QObject::connect(timer, &QTimer::timeout, [finish, clock, cls, act, timeoutMs] {
        QWidget *w = QApplication::activeModalWidget();
        auto *d = qobject_cast<QDialog *>(w);
        const bool match = d && d->isVisible() && cls == d->metaObject()->className();
        if (!match) {
            if (clock->elapsed() < timeoutMs)
                return;
            finish();
            ADD_FAILURE() << "the window " << cls << " did not open (active modal window: "
                          << (w ? w->metaObject()->className() : "none") << ")";
            return;
        }
        finish();
        // Keyboard focus needs the window active, as it is on a desktop.
        d->activateWindow();
        waitFor([d] { return d->isActiveWindow(); });
        act(d);
        if (d->isVisible()) {
            ADD_FAILURE() << "the window " << cls << " stayed open after its step";
            d->reject();
        }
    });
    timer->start(10);
}

// After an operator's action has returned: every window its steps expected has opened. Steps
// still waiting fail and are dropped, so they cannot act on a later window.
inline void expectAllModalStepsRan(const char *where)
{
    for (auto &[timer, cls] : pendingModalSteps()) {
        ADD_FAILURE() << where << ": the window " << cls << " never opened";
        timer->stop();
        timer->deleteLater();
    }
    pendingModalSteps().clear();
}

// Closes every modal window still open when the road has not finished in time, and keeps doing
// so until it is stopped, so a stuck step ends in a failure instead of a hang.
class Watchdog
{
public:
    explicit Watchdog(int ms)
    {
        m_timer.setInterval(ms);
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            ADD_FAILURE() << "the road did not finish in time; open modal windows are closed";
            m_timer.setSingleShot(false);
            m_timer.setInterval(100);
            m_timer.start();
            while (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                if (!d->isVisible())
                    break;
                d->reject();
            }
        });
        m_timer.start();
    }
    ~Watchdog() { m_timer.stop(); }
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;

private:
    QTimer m_timer;
};

// Processes events until cond holds or ms have passed; the last answer of cond.
template <class Cond>
bool waitFor(Cond cond, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!cond()) {
        if (clock.elapsed() > ms)
            return cond();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(2);
    }
    return true;
}

inline void keyClick(QWidget *w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &release);
}

inline void pressEnter(QWidget *w)
{
    keyClick(w, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
}

// A left click at a point of the widget (its centre by default). Qt gives focus on click only
// for events from the window system, so the click takes the focus here the way Qt would.
inline void mouseClick(QWidget *w, QPoint pos = QPoint(-1, -1))
{
    if (pos == QPoint(-1, -1))
        pos = w->rect().center();
    QWidget *focusTaker = w;
    while (focusTaker && !(focusTaker->focusPolicy() & Qt::ClickFocus) && !focusTaker->isWindow())
        focusTaker = focusTaker->parentWidget();
    if (focusTaker && (focusTaker->focusPolicy() & Qt::ClickFocus))
        focusTaker->setFocus(Qt::MouseFocusReason);
    const QPointF local(pos);
    const QPointF global(w->mapToGlobal(pos));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// Types text as key presses, one character each: QTest::keyClicks cannot send non-ASCII text.
inline void typeText(QWidget *w, const QString &text)
{
    for (const QChar c : text) {
        keyClick(w, Qt::Key_unknown, Qt::NoModifier, QString(c));
    }
}

} // namespace mainroad
