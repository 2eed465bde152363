/*
 * Draws a borderless message box that asks a yes/no question or shows a notice with a single
 * button. setupKind picks the buttons and colours, setTexts sizes the box to its message, and both
 * end in placeChildren, which puts the controls at their distances from the edges. ShowMessage
 * runs the box modally and returns m_bFlag, which the buttons, keys and closing paths set through
 * answer. It takes no kind, so one other than Ask has to be set beforehand.
 */
#include "core/Unit_MsgDialog.h"

#include "core/AppTerminate.h"

#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTextLayout>
#include <QToolButton>
#include <QWindow>

namespace {

const QColor kFrameFill(253, 253, 253);
const QColor kFrameBorder(131, 131, 131);
const QColor kTitleFill(225, 225, 225);
const QColor kTitleFillErr(255, 28, 28);
const QColor kTitleText(40, 40, 40);
const QColor kCloseText(65, 65, 65);
const QColor kTitleTextErr(253, 253, 253);
const QColor kMsgText(25, 25, 25);
const QColor kOkFill(119, 184, 249);
const QColor kOkHover(35, 140, 245);
const QColor kCancelFill(209, 209, 209);
const QColor kCancelHover(156, 156, 156);

constexpr int kButtonWidth = 85;
constexpr int kButtonHeight = 31;
// Distances of the anchored controls from the right and bottom edges at design size.
constexpr int kButtonBottom = TfrmMsgDialog::DesignHeight - 144; // top 144
constexpr int kOkRightTwo = TfrmMsgDialog::DesignWidth - 213;    // "是" left of "否"
constexpr int kOkRightOne = kButtonWidth + 20;                   // "关闭" 20 px inside the edge
constexpr int kCancelRight = TfrmMsgDialog::DesignWidth - 306;   // "否" 8 px inside the edge
constexpr int kCloseRight = 397 - 370;                           // "X" on the 397 px title bar

// Tahoma is what the box was designed with; where it is missing Qt falls back to a system font
// (and to WenQuanYi Zen Hei for Chinese).
QFont tahoma(int pixelSize, bool bold = false)
{
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

void setColour(QWidget *w, QPalette::ColorRole role, const QColor &c)
{
    QPalette pal = w->palette();
    pal.setColor(role, c);
    w->setPalette(pal);
}

} // namespace

// ---------------------------------------------------------------------------------------------

MsgPanelButton::MsgPanelButton(const QString &text, const QColor &fill, const QColor &hoverFill,
                               QWidget *parent)
    : QLabel(text, parent), m_fill(fill), m_hoverFill(hoverFill)
{
    setAlignment(Qt::AlignCenter);
    setTextFormat(Qt::PlainText);
    setAutoFillBackground(true);
    setFont(tahoma(12, true));
    setColour(this, QPalette::WindowText, Qt::white);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(kButtonWidth, kButtonHeight);
    setFill(m_fill);
}

QColor MsgPanelButton::fillColor() const { return palette().color(QPalette::Window); }

void MsgPanelButton::setFill(const QColor &c) { setColour(this, QPalette::Window, c); }

void MsgPanelButton::enterEvent(QEnterEvent *event)
{
    setFill(m_hoverFill);
    QLabel::enterEvent(event);
}

void MsgPanelButton::leaveEvent(QEvent *event)
{
    setFill(m_fill);
    QLabel::leaveEvent(event);
}

// Accepting the event keeps it from travelling on to the dialog. A press with another button
// clears m_pressed, so the release after it is no click.
void MsgPanelButton::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void MsgPanelButton::mouseReleaseEvent(QMouseEvent *event)
{
    // A click needs a left press and a left release on the button; dragging off before letting go
    // cancels it.
    const bool click = m_pressed && event->button() == Qt::LeftButton
        && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click)
        Q_EMIT clicked();
}

// ---------------------------------------------------------------------------------------------

TfrmMsgDialog::TfrmMsgDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmMsgDialog"));
    setFixedSize(DesignWidth, DesignHeight);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::NoFrame);
    Panel1->setAutoFillBackground(true);
    Panel1->installEventFilter(this);

    lbTitle = new QLabel(Panel1);
    lbTitle->setObjectName(QStringLiteral("lbTitle"));
    lbTitle->setTextFormat(Qt::PlainText);
    lbTitle->setFont(tahoma(12));
    lbTitle->move(12, 8);

    SpeedButton1 = new QToolButton(Panel1);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("X"));
    SpeedButton1->setAutoRaise(true);
    // The X takes no focus, so Enter is left to keyPressEvent.
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    SpeedButton1->setFont(tahoma(13));
    SpeedButton1->setFixedSize(23, 22);
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { closeWithoutChoice(); });

    lbMsg = new QLabel(this);
    lbMsg->setObjectName(QStringLiteral("lbMsg"));
    // Error texts may contain '<' and '&': never let the label guess rich text.
    lbMsg->setTextFormat(Qt::PlainText);
    lbMsg->setWordWrap(false);
    lbMsg->setFont(tahoma(12));
    setColour(lbMsg, QPalette::WindowText, kMsgText);
    lbMsg->move(36, 56);

    btnOK = new MsgPanelButton(QStringLiteral("是"), kOkFill, kOkHover, this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    connect(btnOK, &MsgPanelButton::clicked, this, [this] { answer(true); });

    btnCancel = new MsgPanelButton(QStringLiteral("否"), kCancelFill, kCancelHover, this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnCancel, &MsgPanelButton::clicked, this, [this] { answer(false); });

    setupKind(MsgKind::Ask);
    placeChildren();
}

void TfrmMsgDialog::setupKind(MsgKind kind)
{
    // Kinds outside these three get both buttons. With one button it is btnOK that stays,
    // relabelled, so pressing it still answers true.
    m_oneButton = kind == MsgKind::Tip || kind == MsgKind::Warn || kind == MsgKind::Err;
    btnCancel->setVisible(!m_oneButton);
    btnOK->setText(m_oneButton ? QStringLiteral("关闭") : QStringLiteral("是"));

    const bool err = kind == MsgKind::Err;
    setColour(Panel1, QPalette::Window, err ? kTitleFillErr : kTitleFill);
    setColour(lbTitle, QPalette::WindowText, err ? kTitleTextErr : kTitleText);
    setColour(SpeedButton1, QPalette::ButtonText, err ? kTitleTextErr : kCloseText);
    placeChildren();
}

// ExtraWidth is taken off because setTexts adds it back: a box at the limit is exactly as wide as
// the screen's usable area. The design width sets a floor for narrow screens, and 1024 stands in
// when there is no screen at all.
int TfrmMsgDialog::maxMessageWidth()
{
    QScreen *screen = nullptr;
    if (QWidget *w = QApplication::activeWindow())
        screen = w->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const int avail = screen ? screen->availableGeometry().width() : 1024;
    return std::max(avail - ExtraWidth, DesignWidth - ExtraWidth);
}

// Breaks every line of text that is wider than width, between words where possible and
// anywhere inside a word that alone is too wide (long paths, hex dumps).
QString TfrmMsgDialog::wrapToWidth(const QString &text, const QFont &font, int width)
{
    QStringList out;
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (const QString &para : paragraphs) {
        // An empty line is passed through as it is, so blank lines in the message survive.
        if (para.isEmpty()) {
            out << QString();
            continue;
        }
        QTextLayout layout(para, font);
        QTextOption opt;
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(opt);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            QString piece = para.mid(line.textStart(), line.textLength());
            // Blanks at a break belong to the line that ends there; they are cut off, along with
            // those at the end of a paragraph.
            while (!piece.isEmpty() && piece.back().isSpace())
                piece.chop(1);
            out << piece;
        }
        layout.endLayout();
    }
    return out.join(QLatin1Char('\n'));
}

void TfrmMsgDialog::setTexts(const QString &sTitle, const QString &sMsg)
{
    lbTitle->setText(sTitle);
    lbTitle->adjustSize();

    // The label takes the size of its text and does not wrap; only a line wider than the screen
    // is broken, so that the box and its buttons stay reachable.
    lbMsg->setText(sMsg);
    lbMsg->adjustSize();
    const int maxWidth = maxMessageWidth();
    if (lbMsg->width() > maxWidth) {
        lbMsg->setText(wrapToWidth(sMsg, lbMsg->font(), maxWidth));
        // Measured again, since the breaks changed both width and height, from which the box is
        // sized below.
        lbMsg->adjustSize();
    }

    int h = lbMsg->height() + ExtraHeight;
    int w = lbMsg->width() + ExtraWidth;
    if (h <= DesignHeight)
        h = DesignHeight;
    if (w <= DesignWidth)
        w = DesignWidth;
    setFixedSize(w, h);
    // A widget not yet shown gets its resize event only on showing, so the controls are placed
    // directly.
    placeChildren();
}

// Sets up the box without running it. A later ShowMessage replaces the texts but keeps the kind.
void TfrmMsgDialog::prepare(MsgKind kind, const QString &msg, const QString &title)
{
    setupKind(kind);
    setTexts(title, msg);
}

bool TfrmMsgDialog::ShowMessage(const QString &sTitle, const QString &sMsg)
{
    // Once termination has been requested no box opens, and the caller gets the same false as for
    // "否".
    if (TerminateRequested())
        return false;
    setTexts(sTitle, sMsg);
    QApplication::beep();
    centreOnActiveWindow();
    exec();
    // False stands for "否", the X and Escape alike; m_closed tells the last two from "否".
    return m_bFlag;
}

void TfrmMsgDialog::answer(bool flag)
{
    m_bFlag = flag;
    m_closed = false;
    done(flag ? QDialog::Accepted : QDialog::Rejected);
}

void TfrmMsgDialog::closeWithoutChoice()
{
    // answer clears m_closed, so the flag can only be set after it; in the other order it would be
    // lost.
    answer(false);
    m_closed = true;
}

// QDialog also calls this when the window system closes the window, so that path counts as closing
// without a choice.
void TfrmMsgDialog::reject()
{
    closeWithoutChoice();
}

// The anchors of the design: the title bar stretches, "X" and the buttons keep their distance
// from the right (and bottom) edge.
void TfrmMsgDialog::placeChildren()
{
    const int w = width();
    const int h = height();
    // One pixel is left free at the top, left and right so that the border from paintEvent stays
    // visible.
    Panel1->setGeometry(1, 1, w - 2, 29);
    SpeedButton1->move(Panel1->width() - kCloseRight, 3);
    const int top = h - kButtonBottom;
    // With one button and w = 500, btnOK starts at 500 - 105 = 395 and ends at 480, 20 px inside
    // the edge.
    btnOK->move(w - (m_oneButton ? kOkRightOne : kOkRightTwo), top);
    btnCancel->move(w - kCancelRight, top);
}

void TfrmMsgDialog::centreOnActiveWindow()
{
    QRect area;
    QWidget *owner = QApplication::activeWindow();
    if (owner && owner != this && owner->isVisible())
        area = owner->frameGeometry();
    else if (QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // With neither a visible active window nor a screen the box stays where it is. Example: an
    // owner of 800 x 600 at (100, 100) has its centre at (499, 399), so a 500 x 300 box goes to
    // (249, 249).
    if (area.isValid())
        move(area.center() - QPoint(width() / 2, height() / 2));
}

void TfrmMsgDialog::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        answer(true);
        return;
    case Qt::Key_Escape:
        closeWithoutChoice();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void TfrmMsgDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), kFrameFill);
    p.setPen(kFrameBorder);
    // With a one-pixel pen drawRect covers one pixel more than the rectangle's width and height; a
    // 400 px box is drawn with 399, which puts the right line on the last column.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TfrmMsgDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    placeChildren();
}

// Pressing on the title bar moves the borderless box: through the window system where it can,
// else by following the pointer ourselves.
bool TfrmMsgDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != Panel1)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() != Qt::LeftButton)
            break;
        // When the window system takes over the move, m_dragging stays false and the branches
        // below have nothing to do.
        if (windowHandle() && windowHandle()->startSystemMove())
            return true;
        m_dragging = true;
        // The grip point within the box. A press at (510, 310) on a box at (500, 300) gives (10,
        // 10); with the pointer at (560, 330) the box moves to (550, 320).
        m_dragOffset = me->globalPosition().toPoint() - pos();
        return true;
    }
    case QEvent::MouseMove:
        if (m_dragging) {
            move(static_cast<QMouseEvent *>(event)->globalPosition().toPoint() - m_dragOffset);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (m_dragging) {
            m_dragging = false;
            return true;
        }
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}
