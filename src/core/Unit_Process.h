// The progress window "下载数据" that long steps show with one line of text, and the scoped
// helper every caller uses to show it.
//
//     ProgressWindow progress(QStringLiteral("正在导出数据..."));   // shown and painted
//     for (...) { ...; progress.setText(...); }                    // repaints at once
//     // closed when progress goes out of scope, also when an exception passes
//
// ProgressWindow goes through a replaceable ProgressHost, like the message boxes: the real host
// shows TfrmProcess, tests install one that records the texts.
//
// Long work that must not stop the window (reading a large file, importing many rows) runs off
// its thread with RunInBackground: the progress window then has a "取消" button, is modal (the
// operator's other clicks go nowhere), and the window's thread keeps painting and answering
// meanwhile. RunShown does the same for work that cannot be cancelled, under a window of its own.
//
//     RunInBackground(QStringLiteral("正在读取..."), [&](TaskControl &task) {
//         for (...) { task.check(); ...; task.setText(...); }   // check() throws TaskCancelled
//     });
#pragma once

#include <QString>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>

class QFrame;
class QLabel;
class QPushButton;

class TfrmProcess : public QWidget
{
    Q_OBJECT
public:
    static constexpr int DesignWidth = 629;
    static constexpr int DesignHeight = 44;

    explicit TfrmProcess(QWidget *parent = nullptr);

    QFrame *Panel1;
    QLabel *Label1;
    QPushButton *btnCancel;   // "取消": shown only for work that can be cancelled
};

class ProgressHost
{
public:
    virtual ~ProgressHost() = default;
    // Opens one progress window showing text (centred on the desktop, or on the active window)
    // and returns its id for setText and end.
    virtual int begin(const QString &text, bool centreOnDesktop) = 0;
    virtual void setText(int id, const QString &text) = 0;
    virtual void end(int id) = 0;
    // Offers a way to cancel: cancel is called on the window's thread when the operator asks.
    // A host without one ignores it.
    virtual void setCancel(int id, std::function<void()> cancel)
    {
        (void)id;
        (void)cancel;
    }
    // Makes the window the only one that takes the operator's input until it ends. A host
    // without windows ignores it.
    virtual void holdInput(int id) { (void)id; }
};

// Installs a host (nullptr: the real window host); returns the previous one. Not owned.
ProgressHost *setProgressHost(ProgressHost *host);
ProgressHost *progressHost();

class ProgressWindow
{
public:
    explicit ProgressWindow(const QString &text, bool centreOnDesktop = true);
    ~ProgressWindow();
    ProgressWindow(const ProgressWindow &) = delete;
    ProgressWindow &operator=(const ProgressWindow &) = delete;

    // Shows the new text and lets the screen paint (user input stays queued).
    void setText(const QString &text);
    // Shows the "取消" button; cancel runs when it is pressed.
    void setCancel(std::function<void()> cancel);
    // Only this window takes the operator's input until it closes.
    void holdInput();

private:
    ProgressHost *m_host;
    int m_id;
};

// Thrown by TaskControl::check() once the operator cancelled.
class TaskCancelled : public std::runtime_error
{
public:
    TaskCancelled();
};

// What the work of RunInBackground sees of its progress window. Safe from the worker thread.
class TaskControl
{
public:
    TaskControl();
    ~TaskControl();
    bool cancelled() const;
    // Throws TaskCancelled once cancelled.
    void check() const;
    // The window's new text, shown at its next repaint (a few times a second).
    void setText(const QString &text);

    // For RunInBackground.
    void cancel();
    bool takeText(QString &text);

private:
    struct State;
    std::unique_ptr<State> d;
};

// Runs work on a worker thread while a cancellable progress window shows `text`; returns when the
// work has ended, and throws what it threw (TaskCancelled when cancelled). The work must not use
// the window's widgets nor the window's database connection. Without an application object the
// work runs on the calling thread.
void RunInBackground(const QString &text, const std::function<void(TaskControl &task)> &work);

// Runs work that cannot be cancelled on a worker thread while `progress` stays drawn and shows the
// texts the work sets; only `progress` takes the operator's input meanwhile. Returns when the work
// has ended and throws what it threw. The work must not use the window's widgets nor a database
// connection that the window's thread may use meanwhile. Without an application object, or off
// the application's thread, the work runs on the calling thread.
void RunShown(ProgressWindow &progress, const std::function<void(TaskControl &task)> &work);
