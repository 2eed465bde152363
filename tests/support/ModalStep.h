// Acting on a modal window from inside its own loop, as the operator does: the step runs once the
// window the caller opens next is the active modal window.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace lztest {

// A window W whose modal run returns at once: the test drives it without that loop.
template <class W>
class Quiet : public W
{
public:
    using W::W;

protected:
    int ShowModal() override { return 0; }
};

// Runs action on the modal window as soon as it is up. Should the window never appear, or stay
// open after the action, the test fails instead of hanging.
inline void whenModal(std::function<void(QWidget *)> action)
{
    auto *timer = new QTimer;
    auto waited = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, waited, action] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            action(w);
            if (w->isVisible()) {
                ADD_FAILURE() << "the box stayed open";
                if (auto *d = qobject_cast<QDialog *>(w))
                    d->reject();
            }
        } else if (++*waited > 500) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no modal box appeared";
        }
    });
    timer->start(10);
}

} // namespace lztest
