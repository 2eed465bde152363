// Test doubles for the message boxes and progress windows: they install themselves while they
// live, record what the program would have shown and answer questions from a script.
#pragma once

#include "core/MsgBox.h"
#include "core/Unit_Process.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <deque>

namespace lztest {

struct MsgRecord
{
    MsgKind kind;
    QString msg;
    QString title;
};

class RecordingMsgHost : public MsgHost
{
public:
    // defaultAnswer answers AskMsg/PlainMsg once the scripted answers are used up.
    explicit RecordingMsgHost(bool defaultAnswer = true);
    ~RecordingMsgHost() override;
    RecordingMsgHost(const RecordingMsgHost &) = delete;
    RecordingMsgHost &operator=(const RecordingMsgHost &) = delete;

    bool showMessage(MsgKind kind, const QString &msg, const QString &title) override;
    AskAnswer ask(const QString &msg, const QString &title) override;

    // The next questions are answered with these, in order.
    void queueAnswers(std::initializer_list<bool> answers);
    void queueAnswer(bool answer) { m_answers.push_back(answer ? AskAnswer::Yes : AskAnswer::No); }
    // The next question's box is closed without a choice ("X"): false for AskMsg.
    void queueClosed() { m_answers.push_back(AskAnswer::Closed); }
    void setDefaultAnswer(bool answer) { m_defaultAnswer = answer; }
    int pendingAnswers() const { return int(m_answers.size()); }

    const QList<MsgRecord> &messages() const { return m_messages; }
    int count() const { return int(m_messages.size()); }
    int count(MsgKind kind) const;
    // The last message; fails the running test when there is none.
    MsgRecord last() const;
    // The texts of all messages, for readable expectations.
    QStringList texts() const;
    void clear() { m_messages.clear(); }

private:
    MsgHost *m_previous;
    AskAnswer nextAnswer();
    std::deque<AskAnswer> m_answers;
    bool m_defaultAnswer;
    QList<MsgRecord> m_messages;
};

class RecordingProgressHost : public ProgressHost
{
public:
    RecordingProgressHost();
    ~RecordingProgressHost() override;
    RecordingProgressHost(const RecordingProgressHost &) = delete;
    RecordingProgressHost &operator=(const RecordingProgressHost &) = delete;

    int begin(const QString &text, bool centreOnDesktop) override;
    void setText(int id, const QString &text) override;
    void end(int id) override;

    // Every text shown, in order: the opening texts and every change.
    const QStringList &texts() const { return m_texts; }
    int begun() const { return m_begun; }
    int ended() const { return m_ended; }
    int open() const { return int(m_open.size()); }
    bool lastCentredOnDesktop() const { return m_lastCentred; }

private:
    ProgressHost *m_previous;
    QStringList m_texts;
    int m_begun = 0;
    int m_ended = 0;
    QSet<int> m_open;
    bool m_lastCentred = false;
};

} // namespace lztest
