#include "core/MsgBox.h"

#include "core/AppTerminate.h"
#include "core/Unit_MsgDialog.h"

#include <QApplication>
#include <QDebug>

namespace {

// The real host: one TfrmMsgDialog per call, freed when the call returns (also on an exception).
class DialogMsgHost : public MsgHost
{
public:
    bool showMessage(MsgKind kind, const QString &msg, const QString &title) override
    {
        // A program without a widget application (a console tool) cannot show a box: the text
        // goes to the log instead of aborting the process.
        if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
            qWarning().noquote() << title << msg;
            return false;
        }
        TfrmMsgDialog dlg;
        dlg.setupKind(kind);
        return dlg.ShowMessage(title, msg);
    }

    AskAnswer ask(const QString &msg, const QString &title) override
    {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
            qWarning().noquote() << title << msg;
            return AskAnswer::No;
        }
        TfrmMsgDialog dlg;
        dlg.setupKind(MsgKind::Ask);
        if (dlg.ShowMessage(title, msg))
            return AskAnswer::Yes;
        return dlg.closedWithoutChoice() ? AskAnswer::Closed : AskAnswer::No;
    }
};

DialogMsgHost g_dialogHost;
MsgHost *g_host = nullptr;

bool show(MsgKind kind, const QString &msg, const QString &title)
{
    // A box asked for while the application is ending closes at once without an answer.
    if (TerminateRequested())
        return false;
    return msgHost()->showMessage(kind, msg, title);
}

} // namespace

MsgHost *setMsgHost(MsgHost *host)
{
    MsgHost *previous = g_host;
    g_host = host;
    return previous;
}

MsgHost *msgHost() { return g_host ? g_host : &g_dialogHost; }

void TipMsg(const QString &msg, const QString &title) { show(MsgKind::Tip, msg, title); }
void WarnMsg(const QString &msg, const QString &title) { show(MsgKind::Warn, msg, title); }
void ErrMsg(const QString &msg, const QString &title) { show(MsgKind::Err, msg, title); }
bool AskMsg(const QString &msg, const QString &title) { return show(MsgKind::Ask, msg, title); }

AskAnswer AskChoice(const QString &msg, const QString &title)
{
    // While the application is ending there is no "later": the question counts as "否".
    if (TerminateRequested())
        return AskAnswer::No;
    return msgHost()->ask(msg, title);
}
void PlainMsg(const QString &msg, const QString &title) { show(MsgKind::Plain, msg, title); }
