// The program's own message boxes. Every information, warning, error and yes/no question goes
// through these routines, message first and title second. They call a replaceable host: the
// real one shows the modal box TfrmMsgDialog; tests install one that records every message and
// answers questions from a script.
#pragma once

#include <QString>

enum class MsgKind { Tip, Warn, Err, Ask, Plain };

// The answer to a question: "是", "否", or none (the box closed with its "X", Escape or by the
// window system).
enum class AskAnswer { Yes, No, Closed };

class MsgHost
{
public:
    virtual ~MsgHost() = default;
    // Shows one box and returns its answer (true for "是"/"关闭"/Enter).
    virtual bool showMessage(MsgKind kind, const QString &msg, const QString &title) = 0;
    // Asks a question and tells a box closed without a choice from "否". A host that cannot tell
    // them apart answers "否" for both.
    virtual AskAnswer ask(const QString &msg, const QString &title)
    {
        return showMessage(MsgKind::Ask, msg, title) ? AskAnswer::Yes : AskAnswer::No;
    }
};

// Installs a host (nullptr: the real dialog host); returns the previous one. Not owned.
MsgHost *setMsgHost(MsgHost *host);
MsgHost *msgHost();

void TipMsg(const QString &msg, const QString &title = QStringLiteral("友情提示"));
void WarnMsg(const QString &msg, const QString &title = QStringLiteral("系统警告"));
void ErrMsg(const QString &msg, const QString &title = QStringLiteral("错误提示"));
bool AskMsg(const QString &msg, const QString &title = QStringLiteral("系统询问"));
// AskMsg for a question where closing the box in any way but "否" means "not now".
AskAnswer AskChoice(const QString &msg, const QString &title = QStringLiteral("系统询问"));
void PlainMsg(const QString &msg, const QString &title = QStringLiteral("友情提示"));
