#include "core/Unit_Process.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <map>
#include <memory>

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

    auto *layout = new QHBoxLayout(Panel1);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Label1);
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
