// The progress window "下载数据" that long steps show with one line of text, and the scoped
// helper every caller uses to show it.
//
//     ProgressWindow progress(QStringLiteral("正在导出数据..."));   // shown and painted
//     for (...) { ...; progress.setText(...); }                    // repaints at once
//     // closed when progress goes out of scope, also when an exception passes
//
// ProgressWindow goes through a replaceable ProgressHost, like the message boxes: the real host
// shows TfrmProcess, tests install one that records the texts.
#pragma once

#include <QString>
#include <QWidget>

class QFrame;
class QLabel;

class TfrmProcess : public QWidget
{
    Q_OBJECT
public:
    static constexpr int DesignWidth = 629;
    static constexpr int DesignHeight = 44;

    explicit TfrmProcess(QWidget *parent = nullptr);

    QFrame *Panel1;
    QLabel *Label1;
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

private:
    ProgressHost *m_host;
    int m_id;
};
