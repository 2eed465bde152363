/*
 * Stands in for the message boxes and progress windows. Each host installs itself on construction
 * and puts the previous one back on destruction, so nested hosts must go in reverse order of
 * creation. Messages are recorded before they are answered, and both question paths draw on one
 * queue of answers.
 */
#include "RecordingHosts.h"

#include <gtest/gtest.h>

namespace lztest {

RecordingMsgHost::RecordingMsgHost(bool defaultAnswer)
    : m_previous(setMsgHost(this)), m_defaultAnswer(defaultAnswer)
{
}

RecordingMsgHost::~RecordingMsgHost() { setMsgHost(m_previous); }

bool RecordingMsgHost::showMessage(MsgKind kind, const QString &msg, const QString &title)
{
    m_messages.append({kind, msg, title});
    // Kinds that ask nothing leave the queued answers untouched.
    if (kind != MsgKind::Ask && kind != MsgKind::Plain)
        return true; // "关闭"
    // A closed box gives false here just as No does; only ask() keeps them apart.
    return nextAnswer() == AskAnswer::Yes;
}

AskAnswer RecordingMsgHost::ask(const QString &msg, const QString &title)
{
    m_messages.append({MsgKind::Ask, msg, title});
    return nextAnswer();
}

AskAnswer RecordingMsgHost::nextAnswer()
{
    // With false and true queued and a default of true, four questions get No, Yes, Yes, Yes.
    if (m_answers.empty())
        return m_defaultAnswer ? AskAnswer::Yes : AskAnswer::No;
    const AskAnswer answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

void RecordingMsgHost::queueAnswers(std::initializer_list<bool> answers)
{
    for (bool a : answers)
        queueAnswer(a);
}

int RecordingMsgHost::count(MsgKind kind) const
{
    int n = 0;
    for (const MsgRecord &m : m_messages)
        n += m.kind == kind;
    return n;
}

MsgRecord RecordingMsgHost::last() const
{
    if (m_messages.isEmpty()) {
        // ADD_FAILURE does not end the test, so an empty record is still returned.
        ADD_FAILURE() << "no message was shown";
        return {MsgKind::Plain, {}, {}};
    }
    return m_messages.back();
}

QStringList RecordingMsgHost::texts() const
{
    QStringList out;
    for (const MsgRecord &m : m_messages)
        out << m.msg;
    return out;
}

RecordingProgressHost::RecordingProgressHost() : m_previous(setProgressHost(this)) {}

RecordingProgressHost::~RecordingProgressHost() { setProgressHost(m_previous); }

int RecordingProgressHost::begin(const QString &text, bool centreOnDesktop)
{
    m_texts << text;
    m_lastCentred = centreOnDesktop;
    // The running count doubles as the id: two begins give 1 and 2, and no id is reused.
    m_open.insert(++m_begun);
    return m_begun;
}

void RecordingProgressHost::setText(int id, const QString &text)
{
    if (!m_open.contains(id))
        ADD_FAILURE() << "setText on a progress window that is not open";
    m_texts << text;
}

void RecordingProgressHost::end(int id)
{
    // An unmatched end is still counted below, so m_open tells what is left open, not begun less
    // ended.
    if (!m_open.remove(id))
        ADD_FAILURE() << "end of a progress window that is not open";
    ++m_ended;
}

} // namespace lztest
