// The message box window: sizes, anchors, colours and answers, including the real modal flow.
#include "core/AppTerminate.h"
#include "core/MsgBox.h"
#include "core/UnitBaseInput.h"
#include "core/Unit_MsgDialog.h"
#include "platform/db/Error.h"
#include "support/ModalStep.h"
#include "support/Screenshot.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

namespace {

using lztest::whenModal;

// Joins n numbered lines with single breaks and no trailing one, so the text has exactly n lines;
// n = 0 gives an empty string.
QString lines(int n)
{
    QStringList l;
    for (int i = 1; i <= n; ++i)
        l << QStringLiteral("第%1行：商品库存不足").arg(i);
    return l.join(QLatin1Char('\n'));
}

// Finds a control by its object name and by its class, so renaming a control or changing its base
// class breaks these lookups. A miss is only reported, since ASSERT cannot be used in a function
// that returns a value; the null is then returned and a caller that dereferences it crashes.
template <class T> T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// Both colour helpers read the widget's palette, not painted pixels, so they work on a box that
// was never shown.
QColor fill(QWidget *w) { return w->palette().color(QPalette::Window); }
QColor text(QWidget *w) { return w->palette().color(QPalette::WindowText); }
// QRect::right() is left + width - 1, hence the extra 1. A button at x = 294, 85 wide, in a box
// 399 wide has right() = 378 and a gap of 20. The control must be a direct child of the box,
// because geometry() is relative to the parent.
int rightGap(QWidget *dlg, QWidget *c) { return dlg->width() - c->geometry().right() - 1; }

// Delivers the press to the widget itself before returning, whatever holds the focus. No release
// follows, so the box has to answer on the press.
void sendKey(QWidget *w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

// Presses and releases at the widget's centre. The last button argument is the state after the
// event: left still held on the press, none on the release.
void click(QWidget *w)
{
    const QPointF local(w->width() / 2.0, w->height() / 2.0);
    const QPointF global = w->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

} // namespace

// The box is the message label plus fixed margins, 120 across and 100 down, but never below 399 x
// 187. A label 279 wide still fits the minimum, since 279 + 120 = 399; one of 280 makes the box
// 400 wide.
TEST(MsgDialog, SizeFollowsTheMessageAboveTheDesignSize)
{
    struct Case { const char *what; QString msg; };
    const Case cases[] = {
        {"short", QStringLiteral("保存成功。")},
        {"empty", QString()},
        {"40 lines", lines(40)},
        {"one wide line", QString(40, QChar(0x5e93))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TfrmMsgDialog dlg;
        dlg.prepare(MsgKind::Tip, c.msg, QStringLiteral("友情提示"));
        auto *lbMsg = child<QLabel>(&dlg, "lbMsg");
        EXPECT_EQ(lbMsg->text(), c.msg); // none of these needs wrapping
        EXPECT_EQ(lbMsg->pos(), QPoint(36, 56));
        EXPECT_EQ(dlg.width(), std::max(399, lbMsg->width() + 120));
        EXPECT_EQ(dlg.height(), std::max(187, lbMsg->height() + 100));
    }

    // The loop compares the box with its own label, so it would accept a short message that
    // already enlarges the box. This pins the minimum for a two-button question.
    TfrmMsgDialog shortBox;
    shortBox.prepare(MsgKind::Ask, QStringLiteral("确定删除吗？"), QStringLiteral("系统询问"));
    EXPECT_EQ(shortBox.size(), QSize(399, 187));

    TfrmMsgDialog tall;
    tall.prepare(MsgKind::Tip, lines(40), QStringLiteral("友情提示"));
    // A loose bound that depends little on the font: 187 + 320 = 507, so with the margin of 100
    // the label must be over 407 high, a little more than 10 pixels for each of the 40 lines. The
    // next check is the exact one.
    EXPECT_GT(tall.height(), 187 + 40 * 8);
    EXPECT_EQ(tall.height() - child<QLabel>(&tall, "lbMsg")->height(), 100);
}

TEST(MsgDialog, AnchoredControlsFollowAGrownBox)
{
    // The long first line pushes the width past the minimum and the 13 lines together push the
    // height past it, so both edges move.
    const QString wide = QString(40, QChar(0x5e93)) + QLatin1Char('\n') + lines(12);
    for (MsgKind kind : {MsgKind::Tip, MsgKind::Ask}) {
        // One dialog takes both messages, so prepare() must lay everything out again on a box that
        // was already prepared.
        TfrmMsgDialog dlg;
        // At design size first, then grown: the controls must keep their edges in both.
        for (const QString &msg : {QStringLiteral("好"), wide}) {
            dlg.prepare(kind, msg, QStringLiteral("标题"));
            auto *ok = child<QWidget>(&dlg, "btnOK");
            auto *cancel = child<QWidget>(&dlg, "btnCancel");
            auto *panel = child<QWidget>(&dlg, "Panel1");
            auto *x = child<QWidget>(&dlg, "SpeedButton1");
            // The title bar leaves a one-pixel border at the left, top and right: in a box 399
            // wide it starts at 1 and is 397 wide.
            EXPECT_EQ(panel->geometry(), QRect(1, 1, dlg.width() - 2, 29));
            // The X is placed in the title bar's coordinates. With a bar 397 wide it starts at 370
            // and ends 4 pixels short of the bar's right edge.
            EXPECT_EQ(x->geometry(), QRect(panel->width() - 27, 3, 23, 22));
            EXPECT_EQ(ok->size(), QSize(85, 31));
            // 43 less the button's height of 31 leaves 12 pixels below it; at the minimum height
            // of 187 the button starts at 144.
            EXPECT_EQ(ok->y(), dlg.height() - 43);
            if (kind == MsgKind::Tip) {
                // The box is never shown here, so isVisible() would be false for every kind;
                // isHidden() tells the button's own state.
                EXPECT_TRUE(cancel->isHidden());
                EXPECT_EQ(child<QLabel>(&dlg, "btnOK")->text(), QStringLiteral("关闭"));
                EXPECT_EQ(rightGap(&dlg, ok), 20);
            } else {
                EXPECT_FALSE(cancel->isHidden());
                EXPECT_EQ(child<QLabel>(&dlg, "btnOK")->text(), QStringLiteral("是"));
                EXPECT_EQ(child<QLabel>(&dlg, "btnCancel")->text(), QStringLiteral("否"));
                EXPECT_EQ(rightGap(&dlg, cancel), 8);
                EXPECT_EQ(cancel->x() - ok->geometry().right() - 1, 8); // "是" left of "否"
                EXPECT_EQ(cancel->y(), ok->y());
            }
        }
        // Proves that the wide message really enlarged the box; otherwise the second pass would
        // only repeat the checks at design size.
        EXPECT_GT(dlg.width(), 399);
        EXPECT_GT(dlg.height(), 187);
    }
}

// Neither message has a space, so the wrapping must be able to break inside a run of characters.
// The limit is asked of the dialog, as it may differ from one screen to another.
TEST(MsgDialog, LinesWiderThanTheScreenAreWrappedWithoutLosingText)
{
    const int maxWidth = TfrmMsgDialog::maxMessageWidth();
    const QString chinese = QString(400, QChar(0x5e93));
    const QString path = QStringLiteral("/home/user/") + QString(300, QLatin1Char('x')) + ".FDB";
    for (const QString &msg : {chinese, path}) {
        TfrmMsgDialog dlg;
        dlg.prepare(MsgKind::Err, msg, QStringLiteral("错误提示"));
        auto *lbMsg = child<QLabel>(&dlg, "lbMsg");
        EXPECT_LE(lbMsg->width(), maxWidth);
        EXPECT_LE(dlg.width(), maxWidth + 120);
        EXPECT_TRUE(lbMsg->text().contains(QLatin1Char('\n')));
        // The messages hold no line break of their own, so taking out all breaks must give back
        // the original; a dropped character or an added hyphen fails here.
        EXPECT_EQ(QString(lbMsg->text()).remove(QLatin1Char('\n')), msg);
        EXPECT_EQ(dlg.height(), std::max(187, lbMsg->height() + 100));
    }
}

// An engine error as every window shows it: the Chinese line first, the engine's text below.
TEST(MsgDialog, EngineErrorShowsTheChineseLineAboveTheEnginesText)
{
    const db::Error e = db::Error::fromEngine(
        QStringLiteral("violation of PRIMARY or UNIQUE KEY constraint \"PK_ZLSPINFO\" on table \"ZLSPINFO\"\n"
                       "-Problematic key value is (\"SPCODE\" = 'SP00001')"),
        QStringLiteral("23000"), {335544665L, 335545072L});
    TfrmMsgDialog dlg;
    dlg.prepare(MsgKind::Err, QStringLiteral("保存失败，错误信息：") + ExceptionText(e), QStringLiteral("错误提示"));
    const QStringList shown = child<QLabel>(&dlg, "lbMsg")->text().split(QLatin1Char('\n'));
    // One break inside the engine's text and one before it make three lines; a wrapped line would
    // raise the count. ASSERT stops the test before at() reads a line that is not there.
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown.at(0), QStringLiteral("保存失败，错误信息：数据库操作失败：数据重复，相同的编号或名称已经存在。"));
    EXPECT_TRUE(shown.at(1).startsWith(QStringLiteral("详细信息：violation of PRIMARY or UNIQUE KEY")));
    lztest::SaveScreenshot(&dlg, QStringLiteral("msg_engine_error"));
}

// Messages can carry file names and engine text. QLabel's default format guesses, and would render
// text that looks like tags as markup instead of showing it.
TEST(MsgDialog, MessagesAreShownAsPlainText)
{
    TfrmMsgDialog dlg;
    dlg.prepare(MsgKind::Err, QStringLiteral("<b>x</b> & <img src=a>"), QStringLiteral("<i>t</i>"));
    EXPECT_EQ(child<QLabel>(&dlg, "lbMsg")->textFormat(), Qt::PlainText);
    EXPECT_EQ(child<QLabel>(&dlg, "lbTitle")->textFormat(), Qt::PlainText);
}

TEST(MsgDialog, OnlyTheErrorBoxHasARedTitleBar)
{
    struct Case { MsgKind kind; QColor bar, title, x; };
    const QColor grey(225, 225, 225), dark(40, 40, 40), darkX(65, 65, 65);
    const QColor red(255, 28, 28), white(253, 253, 253);
    const Case cases[] = {
        {MsgKind::Tip, grey, dark, darkX},   {MsgKind::Warn, grey, dark, darkX},
        {MsgKind::Err, red, white, white},   {MsgKind::Ask, grey, dark, darkX},
        {MsgKind::Plain, grey, dark, darkX},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.kind));
        TfrmMsgDialog dlg;
        dlg.prepare(c.kind, QStringLiteral("消息"), QStringLiteral("标题"));
        EXPECT_EQ(fill(child<QWidget>(&dlg, "Panel1")), c.bar);
        EXPECT_EQ(text(child<QWidget>(&dlg, "lbTitle")), c.title);
        // The X takes its colour from the ButtonText role, unlike the title, which uses
        // WindowText.
        EXPECT_EQ(child<QWidget>(&dlg, "SpeedButton1")->palette().color(QPalette::ButtonText), c.x);
        EXPECT_EQ(child<QLabel>(&dlg, "lbTitle")->text(), QStringLiteral("标题"));
    }
}

TEST(MsgDialog, ButtonsChangeFillUnderThePointer)
{
    TfrmMsgDialog dlg;
    dlg.prepare(MsgKind::Ask, QStringLiteral("确定吗？"), QStringLiteral("系统询问"));
    struct Case { const char *name; QColor normal, hover; };
    const Case cases[] = {{"btnOK", {119, 184, 249}, {35, 140, 245}},
                          {"btnCancel", {209, 209, 209}, {156, 156, 156}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto *b = child<MsgPanelButton>(&dlg, c.name);
        EXPECT_EQ(b->fillColor(), c.normal);
        EXPECT_EQ(text(b), QColor(Qt::white));
        EXPECT_TRUE(b->font().bold());
        EXPECT_EQ(b->cursor().shape(), Qt::PointingHandCursor);
        // The enter event is sent straight to the button, so the test needs neither a shown box
        // nor the real pointer.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(b, &enter);
        EXPECT_EQ(b->fillColor(), c.hover);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(b, &leave);
        EXPECT_EQ(b->fillColor(), c.normal);
    }
}

TEST(MsgDialog, DraggingTheTitleBarMovesTheBox)
{
    TfrmMsgDialog dlg;
    dlg.prepare(MsgKind::Tip, QStringLiteral("消息"), QStringLiteral("标题"));
    dlg.move(100, 100);
    dlg.show();
    auto *panel = child<QWidget>(&dlg, "Panel1");
    const QPointF local(50, 10);
    const QPointF global = panel->mapToGlobal(local);
    // Read after show(), because the window system may place the box somewhere other than the
    // requested point; the final check is relative to this position.
    const QPoint start = dlg.pos();
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(panel, &press);
    const QPointF to = global + QPointF(30, 20);
    // A move event names no button of its own and reports the held one in the state. The local
    // point is worked out afresh for each event: here it is (80, 30), but once the box has
    // followed by (30, 20) the release is back at (50, 10).
    QMouseEvent move(QEvent::MouseMove, panel->mapFromGlobal(to), to, Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(panel, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, panel->mapFromGlobal(to), to, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(panel, &release);
    EXPECT_EQ(dlg.pos(), start + QPoint(30, 20));
    EXPECT_TRUE(dlg.isVisible()); // a drag is no answer
    dlg.hide();
}

// The real modal flow of the default host, answered on the box itself.
TEST(MsgDialog, ModalAnswers)
{
    // setMsgHost() hands back the host it replaces. It must be null here, so that msgHost() below
    // is the default one, which opens real boxes.
    ASSERT_EQ(setMsgHost(nullptr), nullptr) << "a recording host is still installed";
    struct Case {
        const char *what;
        MsgKind kind;
        std::function<void(QWidget *)> act;
        bool expected;
    };
    // The table is built before any box exists, so these helpers return actions that receive the
    // open box later and look up the button in it.
    auto key = [](int k) { return [k](QWidget *w) { sendKey(w, k); }; };
    auto press = [](const char *name) {
        return [name](QWidget *w) { click(w->findChild<QWidget *>(QLatin1String(name))); };
    };
    const Case cases[] = {
        {"Ask Enter", MsgKind::Ask, key(Qt::Key_Return), true},
        {"Ask keypad Enter", MsgKind::Ask, key(Qt::Key_Enter), true},
        {"Ask Esc", MsgKind::Ask, key(Qt::Key_Escape), false},
        {"Ask X", MsgKind::Ask, press("SpeedButton1"), false},
        {"Ask 是", MsgKind::Ask, press("btnOK"), true},
        {"Ask 否", MsgKind::Ask, press("btnCancel"), false},
        {"Ask closed by the window system", MsgKind::Ask, [](QWidget *w) { w->close(); }, false},
        {"Tip Enter", MsgKind::Tip, key(Qt::Key_Return), true},
        {"Tip 关闭", MsgKind::Tip, press("btnOK"), true},
        {"Err Esc", MsgKind::Err, key(Qt::Key_Escape), false},
        {"Plain X", MsgKind::Plain, press("SpeedButton1"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QString seenTitle, seenMsg;
        bool oneButton = false;
        // Must be set up before showMessage(), which does not return until the box is answered.
        // The texts are copied before the action runs, because the action ends the box.
        whenModal([&](QWidget *w) {
            seenTitle = w->findChild<QLabel *>(QStringLiteral("lbTitle"))->text();
            seenMsg = w->findChild<QLabel *>(QStringLiteral("lbMsg"))->text();
            oneButton = w->findChild<QWidget *>(QStringLiteral("btnCancel"))->isHidden();
            c.act(w);
        });
        const bool answer = msgHost()->showMessage(c.kind, QStringLiteral("消息"), QStringLiteral("标题"));
        EXPECT_EQ(answer, c.expected);
        EXPECT_EQ(seenTitle, QStringLiteral("标题"));
        EXPECT_EQ(seenMsg, QStringLiteral("消息"));
        // Among the kinds in this table, Tip and Err have a single button; Ask and Plain keep the
        // second one.
        EXPECT_EQ(oneButton, c.kind == MsgKind::Tip || c.kind == MsgKind::Err);
    }

    // A question that tells "否" from a box closed without a choice.
    const struct {
        const char *what;
        std::function<void(QWidget *)> act;
        AskAnswer expected;
    } choices[] = {
        {"是", press("btnOK"), AskAnswer::Yes},       {"Enter", key(Qt::Key_Return), AskAnswer::Yes},
        {"否", press("btnCancel"), AskAnswer::No},    {"X", press("SpeedButton1"), AskAnswer::Closed},
        {"Esc", key(Qt::Key_Escape), AskAnswer::Closed},
        // Alt+F4 and the task bar's close reach the box as a close event, never as "否".
        {"closed by the window system", [](QWidget *w) { w->close(); }, AskAnswer::Closed},
        {"a close event", [](QWidget *w) { QCloseEvent ev; QApplication::sendEvent(w, &ev); }, AskAnswer::Closed},
    };
    // The yes-or-no answer above is false both for "否" and for a closed box. AskChoice() must keep
    // them apart, so that only the button itself gives No.
    for (const auto &c : choices) {
        SCOPED_TRACE(c.what);
        whenModal(c.act);
        EXPECT_EQ(AskChoice(QStringLiteral("保存吗？")), c.expected);
    }

    // The routines themselves, message first and title second.
    whenModal([](QWidget *w) { sendKey(w, Qt::Key_Return); });
    EXPECT_TRUE(AskMsg(QStringLiteral("是否审核？")));
    // The texts are checked inside the action because the box is gone once ErrMsg() returns; the
    // Esc at the end is what lets it return.
    whenModal([](QWidget *w) {
        EXPECT_EQ(w->findChild<QLabel *>(QStringLiteral("lbMsg"))->text(), QStringLiteral("失败"));
        EXPECT_EQ(w->findChild<QLabel *>(QStringLiteral("lbTitle"))->text(), QStringLiteral("错误提示"));
        sendKey(w, Qt::Key_Escape);
    });
    ErrMsg(QStringLiteral("失败"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Each box is freed after its call.
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TfrmMsgDialog *>(w), nullptr);
}

TEST(MsgDialog, NothingIsShownWhileTheApplicationTerminates)
{
    RequestTerminate();
    // The terminate request outlasts the test, so it is withdrawn on every way out; left standing,
    // it would keep later tests from opening their boxes.
    struct Reset { ~Reset() { ClearTerminateRequest(); } } reset;
    // Should a box open after all, this closes it so that the test fails instead of hanging.
    bool appeared = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        appeared = true;
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            d->reject();
    });
    // The timer can fire only while events are processed, as a modal box would do. When no box
    // opens, the calls return at once and the test does not wait the two seconds.
    guard.start(2000);
    TfrmMsgDialog dlg;
    EXPECT_FALSE(dlg.ShowMessage(QStringLiteral("标题"), QStringLiteral("消息")));
    EXPECT_FALSE(dlg.isVisible());
    // With the application ending, a question is answered false without being shown, the same
    // answer as a closed box, so the caller does not go ahead.
    EXPECT_FALSE(AskMsg(QStringLiteral("是否继续？")));
    EXPECT_FALSE(appeared);
}
