/*
 * Shows a borderless one-line window while a long step runs, and can move the step itself to a
 * worker thread. A ProgressWindow holds a host pointer and an id and forwards its calls; the
 * built-in host maps each id to its own TfrmProcess. RunInBackground and RunShown both end in
 * runWhileShown, where the worker leaves texts and reads the cancel flag in a TaskControl while
 * the window's thread runs the event loop and collects those texts on a timer. An exception in the
 * work is carried across the threads and thrown again after the worker has been joined.
 */
#include "core/Unit_Process.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMutex>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <exception>
#include <map>
#include <memory>
#include <thread>

TfrmProcess::TfrmProcess(QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmProcess"));
    setWindowTitle(QStringLiteral("下载数据"));
    setFixedSize(DesignWidth, DesignHeight);
    // It only reports progress: the window the operator works in keeps the focus.
    setAttribute(Qt::WA_ShowWithoutActivating);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::NoFrame);
    Panel1->setAutoFillBackground(true);
    QPalette pal = Panel1->palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 223));
    Panel1->setPalette(pal);
    Panel1->setGeometry(0, 0, DesignWidth, DesignHeight);

    Label1 = new QLabel(QStringLiteral("正在获取数据...请稍后！"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);
    Label1->setAlignment(Qt::AlignCenter);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(16);
    Label1->setFont(f);
    pal = Label1->palette();
    pal.setColor(QPalette::WindowText, QColor(111, 111, 111));
    Label1->setPalette(pal);

    btnCancel = new QPushButton(QStringLiteral("取消"), Panel1);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setCursor(Qt::PointingHandCursor);
    btnCancel->hide();

    auto *layout = new QHBoxLayout(Panel1);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Label1, 1);
    layout->addWidget(btnCancel);
}

namespace {

// Let the window paint now without running the operator's clicks and keys in the middle of
// the long step.
void paintNow()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

class WindowProgressHost : public ProgressHost
{
public:
    int begin(const QString &text, bool centreOnDesktop) override
    {
        // Ids count up from 1 and are not reused, so a call with an id that has ended finds no map
        // entry and is ignored. Calls for the console case pass the same way.
        const int id = ++m_lastId;
        // Without a widget application (a console tool) there is nothing to show.
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return id;
        auto win = std::make_unique<TfrmProcess>();
        QRect area;
        QWidget *owner = QApplication::activeWindow();
        if (!centreOnDesktop && owner && owner->isVisible())
            area = owner->frameGeometry();
        else if (QScreen *screen = QGuiApplication::primaryScreen())
            area = screen->availableGeometry();
        // On a 1920 x 1040 area at the origin the centre is (959, 519); less half of 629 x 44,
        // that is (314, 22), the window opens at (645, 497).
        if (area.isValid())
            win->move(area.center() - QPoint(win->width() / 2, win->height() / 2));
        win->Label1->setText(text);
        win->show();
        m_windows[id] = std::move(win);
        paintNow();
        return id;
    }

    void setText(int id, const QString &text) override
    {
        auto it = m_windows.find(id);
        if (it == m_windows.end())
            return;
        it->second->Label1->setText(text);
        paintNow();
    }

    void end(int id) override { m_windows.erase(id); }

    void setCancel(int id, std::function<void()> cancel) override
    {
        auto it = m_windows.find(id);
        if (it == m_windows.end())
            return;
        TfrmProcess *win = it->second.get();
        // With win as the context the connection ends together with the window. The button is
        // disabled before cancel runs, so a second press does nothing while the work is still on
        // its way to noticing.
        QObject::connect(win->btnCancel, &QPushButton::clicked, win, [win, cancel = std::move(cancel)] {
            win->btnCancel->setEnabled(false);
            win->Label1->setText(QStringLiteral("正在取消，请稍后..."));
            cancel();
        });
        win->btnCancel->show();
        // While work that can be cancelled runs, only this window takes the operator's input.
        holdInput(id);
    }

    void holdInput(int id) override
    {
        auto it = m_windows.find(id);
        if (it == m_windows.end() || it->second->windowModality() == Qt::ApplicationModal)
            return;
        TfrmProcess *win = it->second.get();
        // Qt applies a changed modality only when a window is shown anew, hence hide and show. The
        // early return above spares a window that is already modal a second flicker.
        win->hide();
        win->setWindowModality(Qt::ApplicationModal);
        win->show();
        paintNow();
    }

private:
    int m_lastId = 0;
    std::map<int, std::unique_ptr<TfrmProcess>> m_windows;
};

WindowProgressHost *windowHost()
{
    // Created on first use and never destroyed: a static destructor would delete widgets after
    // the application object is gone.
    static auto *host = new WindowProgressHost;
    return host;
}

ProgressHost *g_host = nullptr;

} // namespace

ProgressHost *setProgressHost(ProgressHost *host)
{
    ProgressHost *previous = g_host;
    g_host = host;
    return previous;
}

ProgressHost *progressHost() { return g_host ? g_host : windowHost(); }

// The id means something only to the host that issued it, so the host is kept for the window's
// whole life. One installed meanwhile serves later windows only, and the old one must outlive this
// object.
ProgressWindow::ProgressWindow(const QString &text, bool centreOnDesktop)
    : m_host(progressHost()), m_id(m_host->begin(text, centreOnDesktop))
{
}

ProgressWindow::~ProgressWindow()
{
    try {
        m_host->end(m_id);
    } catch (...) {
        // Closing a progress window must never turn into a second error.
    }
}

void ProgressWindow::setText(const QString &text) { m_host->setText(m_id, text); }

void ProgressWindow::setCancel(std::function<void()> cancel) { m_host->setCancel(m_id, std::move(cancel)); }

void ProgressWindow::holdInput() { m_host->holdInput(m_id); }

// ---- Work off the window's thread -------------------------------------------------------------

TaskCancelled::TaskCancelled() : std::runtime_error("cancelled") {}

// The flag is atomic so that check() can read it often without a lock; text and changed belong
// together and are touched only under the mutex.
struct TaskControl::State
{
    std::atomic<bool> cancelled{false};
    QMutex mutex;
    QString text;
    bool changed = false;
};

TaskControl::TaskControl() : d(std::make_unique<State>()) {}
TaskControl::~TaskControl() = default;

bool TaskControl::cancelled() const { return d->cancelled.load(); }

void TaskControl::check() const
{
    if (cancelled())
        throw TaskCancelled();
}

// Only the latest text is kept: "1", "2" and "3" set between two ticks show as "3". Setting the
// same text again causes no repaint.
void TaskControl::setText(const QString &text)
{
    QMutexLocker lock(&d->mutex);
    if (d->text != text) {
        d->text = text;
        d->changed = true;
    }
}

void TaskControl::cancel() { d->cancelled = true; }

bool TaskControl::takeText(QString &text)
{
    QMutexLocker lock(&d->mutex);
    if (!d->changed)
        return false;
    d->changed = false;
    text = d->text;
    return true;
}

namespace {

// The work of RunInBackground and RunShown on a worker thread while the window's thread paints.
void runWhileShown(ProgressWindow &progress, TaskControl &task, const std::function<void(TaskControl &)> &work)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        work(task);
        return;
    }
    progress.holdInput();
    std::exception_ptr error;
    std::atomic<bool> done{false};
    QObject waker;
    std::thread worker([&] {
        try {
            work(task);
        } catch (...) {
            error = std::current_exception();
        }
        // Set before the wake-up is posted: the other way round, the loop could wake, still read
        // false and go back to waiting until the next tick.
        done = true;
        // Wakes the loop below.
        QMetaObject::invokeMethod(&waker, [] {}, Qt::QueuedConnection);
    });
    QTimer tick;
    tick.setInterval(100);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        QString t;
        if (task.takeText(t))
            progress.setText(t);
    });
    tick.start();
    while (!done.load())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // done turns true before the worker has finished posting to waker, so only the join guarantees
    // that it no longer uses the locals captured by reference. It also makes error readable here
    // without a lock.
    worker.join();
    tick.stop();
    // The last word of the work is shown too, however quickly it came.
    QString last;
    if (task.takeText(last))
        progress.setText(last);
    // Events the worker posted to `waker` die with it.
    QCoreApplication::removePostedEvents(&waker);
    if (error)
        std::rethrow_exception(error);
}

} // namespace

void RunInBackground(const QString &text, const std::function<void(TaskControl &)> &work)
{
    // Declared before the window, so it is destroyed after it: the cancel button's handler refers
    // to task.
    TaskControl task;
    ProgressWindow progress(text);
    progress.setCancel([&task] { task.cancel(); });
    runWhileShown(progress, task, work);
}

// This TaskControl is tied to no button, so its flag stays false unless the work itself calls
// cancel().
void RunShown(ProgressWindow &progress, const std::function<void(TaskControl &)> &work)
{
    TaskControl task;
    runWhileShown(progress, task, work);
}
