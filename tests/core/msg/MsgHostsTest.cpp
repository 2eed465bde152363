// The routines' routing through the host, the recording doubles and the progress window.
#include "support/RecordingHosts.h"
#include "core/AppTerminate.h"
#include "core/MsgBox.h"
#include "core/Unit_Process.h"

#include <QApplication>
#include <QLabel>
#include <gtest/gtest.h>
#include <stdexcept>

using lztest::RecordingMsgHost;
using lztest::RecordingProgressHost;

// Calls each routine with a message alone, so the title has to come from the routine itself; the
// last call passes its own title, which must replace the error default.
TEST(MsgRoutines, PassKindMessageAndTitleToTheHost)
{
    // The recorder becomes the current host on construction, so it has to exist before the first
    // routine is called.
    RecordingMsgHost host;
    TipMsg(QStringLiteral("t"));
    WarnMsg(QStringLiteral("w"));
    ErrMsg(QStringLiteral("e"));
    AskMsg(QStringLiteral("a"));
    PlainMsg(QStringLiteral("p"));
    ErrMsg(QStringLiteral("连接失败"), QStringLiteral("自定义"));

    struct Expect { MsgKind kind; const char *msg; QString title; };
    const Expect expected[] = {
        {MsgKind::Tip, "t", QStringLiteral("友情提示")},  {MsgKind::Warn, "w", QStringLiteral("系统警告")},
        {MsgKind::Err, "e", QStringLiteral("错误提示")},  {MsgKind::Ask, "a", QStringLiteral("系统询问")},
        {MsgKind::Plain, "p", QStringLiteral("友情提示")}, {MsgKind::Err, "连接失败", QStringLiteral("自定义")},
    };
    // Stops the test on a wrong count, because the loop below indexes messages() up to 5.
    ASSERT_EQ(host.count(), 6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(host.messages()[i].kind, expected[i].kind);
        EXPECT_EQ(host.messages()[i].msg, QString::fromUtf8(expected[i].msg));
        EXPECT_EQ(host.messages()[i].title, expected[i].title);
    }
    // Counting by kind picks out "e" and "连接失败", whatever their titles.
    EXPECT_EQ(host.count(MsgKind::Err), 2);
}

// Scripted answers are used up in call order: "1" gets true, "2" false and "3" the last true. With
// the queue empty, "4" falls back to the false given to the constructor, and "5" to the default
// set afterwards.
TEST(MsgRoutines, QuestionsAreAnsweredFromTheScriptThenTheDefault)
{
    RecordingMsgHost host(false);
    host.queueAnswers({true, false, true});
    // If a tip took an answer, "1" would receive the false meant for "2" and the next check would
    // fail.
    TipMsg(QStringLiteral("不消耗答案"));
    EXPECT_TRUE(AskMsg(QStringLiteral("1")));
    EXPECT_FALSE(AskMsg(QStringLiteral("2")));
    PlainMsg(QStringLiteral("3")); // takes an answer although nobody reads it
    EXPECT_EQ(host.pendingAnswers(), 0);
    EXPECT_FALSE(AskMsg(QStringLiteral("4")));
    host.setDefaultAnswer(true);
    EXPECT_TRUE(AskMsg(QStringLiteral("5")));
    EXPECT_EQ(host.texts(), QStringList({"不消耗答案", "1", "2", "3", "4", "5"}));
}

// Each recorder puts back the host it found, so scopes must close in reverse order of opening. The
// same is checked for the progress host.
TEST(MsgRoutines, RecordingHostsNestAndRestoreThePreviousHost)
{
    MsgHost *real = msgHost();
    {
        RecordingMsgHost outer;
        {
            RecordingMsgHost inner;
            EXPECT_EQ(msgHost(), &inner);
            TipMsg(QStringLiteral("inner"));
            EXPECT_EQ(inner.count(), 1);
        }
        EXPECT_EQ(msgHost(), &outer);
        TipMsg(QStringLiteral("outer"));
        EXPECT_EQ(outer.texts(), QStringList({"outer"}));
    }
    EXPECT_EQ(msgHost(), real);

    ProgressHost *realProgress = progressHost();
    {
        RecordingProgressHost rec;
        EXPECT_EQ(progressHost(), &rec);
    }
    EXPECT_EQ(progressHost(), realProgress);
}

TEST(MsgRoutines, BoxesAskedForDuringTerminationReturnFalseUnseen)
{
    // The default answer is true, so a false from AskMsg below can't have come from this host.
    RecordingMsgHost host(true);
    RequestTerminate();
    EXPECT_TRUE(TerminateRequested());
    const bool answer = AskMsg(QStringLiteral("是否继续？"));
    TipMsg(QStringLiteral("不会显示"));
    // The request outlives the calls, so it is cleared before the checks; otherwise the last
    // question here, and later tests, would still be refused.
    ClearTerminateRequest();
    EXPECT_FALSE(answer);
    EXPECT_EQ(host.count(), 0);
    EXPECT_TRUE(AskMsg(QStringLiteral("之后照常")));
}

TEST(Progress, ScopedWindowReportsItsTextsAndClosesOnAnException)
{
    RecordingProgressHost host;
    try {
        ProgressWindow outer(QStringLiteral("正在载入软件环境信息..."));
        {
            ProgressWindow inner(QStringLiteral("正在导出数据"), false);
            EXPECT_FALSE(host.lastCentredOnDesktop());
            inner.setText(QStringLiteral("第 1 行"));
            EXPECT_EQ(host.open(), 2);
        }
        // The inner window is gone by now, yet the outer one can still change its text.
        outer.setText(QStringLiteral("完成"));
        // Nothing closes the outer window explicitly: stack unwinding destroys it, which brings
        // open() back to 0.
        throw std::runtime_error("connection lost");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(host.texts(), QStringList({"正在载入软件环境信息...", "正在导出数据", "第 1 行", "完成"}));
    // Two windows produced four texts, since setText adds a text without beginning a window.
    EXPECT_EQ(host.begun(), 2);
    EXPECT_EQ(host.open(), 0);
}

static QList<TfrmProcess *> progressWindows()
{
    // Qt lists hidden top-level widgets too, so an empty result means the windows were destroyed
    // and not merely hidden.
    QList<TfrmProcess *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<TfrmProcess *>(w))
            out << p;
    return out;
}

TEST(Progress, RealWindowShowsTheTextAndGoesAway)
{
    ASSERT_TRUE(progressWindows().isEmpty());
    {
        // Scoped so that this window is destroyed before the next block expects exactly one.
        TfrmProcess fresh;
        EXPECT_EQ(fresh.Label1->text(), QStringLiteral("正在获取数据...请稍后！"));
    }
    {
        ProgressWindow progress(QStringLiteral("正在连接到账套文件..."));
        const auto windows = progressWindows();
        ASSERT_EQ(windows.size(), 1);
        TfrmProcess *w = windows.front();
        EXPECT_TRUE(w->isVisible());
        EXPECT_FALSE(w->isModal());
        EXPECT_EQ(w->size(), QSize(629, 44));
        EXPECT_EQ(w->windowTitle(), QStringLiteral("下载数据"));
        EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
        // Panel and label geometry is relative to the parent, so equality with the parent's rect
        // means each fills it completely.
        EXPECT_EQ(w->Panel1->geometry(), w->rect());
        EXPECT_EQ(w->Panel1->palette().color(QPalette::Window), QColor(255, 255, 223));
        EXPECT_EQ(w->Label1->geometry(), w->Panel1->rect());
        EXPECT_EQ(w->Label1->alignment(), Qt::AlignCenter);
        EXPECT_EQ(w->Label1->palette().color(QPalette::WindowText), QColor(111, 111, 111));
        EXPECT_EQ(w->Label1->text(), QStringLiteral("正在连接到账套文件..."));
        progress.setText(QStringLiteral("正在连接到账套..."));
        EXPECT_EQ(w->Label1->text(), QStringLiteral("正在连接到账套..."));
    }
    EXPECT_TRUE(progressWindows().isEmpty());
}
