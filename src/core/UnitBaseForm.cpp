#include "UnitBaseForm.h"

#include "MainForm.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <algorithm>

namespace {

// The nearest TfrmBase that holds the widget, without leaving the widget's window: popups and
// separate dialogs are windows of their own.
TfrmBase *owningForm(QWidget *w)
{
    for (; w; w = w->parentWidget()) {
        if (auto *f = qobject_cast<TfrmBase *>(w))
            return f;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

bool isEnterKey(const QKeyEvent *k)
{
    if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter)
        return false;
    const Qt::KeyboardModifiers mods =
        k->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    return mods == Qt::NoModifier;
}

// Key preview and the hand cursor for every TfrmBase, installed once on the application.
class BaseFormFilter : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *obj, QEvent *ev) override
    {
        switch (ev->type()) {
        case QEvent::Polish:
            // Buttons added at any time get the hand cursor before they are first shown.
            if (auto *b = qobject_cast<QAbstractButton *>(obj))
                if (!b->testAttribute(Qt::WA_SetCursor) && owningForm(b))
                    b->setCursor(Qt::PointingHandCursor);
            break;
        case QEvent::KeyPress: {
            auto *k = static_cast<QKeyEvent *>(ev);
            if (!isEnterKey(k) || !obj->isWidgetType())
                break;
            auto *w = static_cast<QWidget *>(obj);
            // Only the first receiver: the focused widget, before it sees the key.
            QWidget *focus = QApplication::focusWidget();
            if (!focus)
                focus = w->window()->focusWidget();
            if (w != focus)
                break;
            if (TfrmBase *form = owningForm(w))
                if (form->FormKeyPress(w))
                    return true;
            break;
        }
        default:
            break;
        }
        return QObject::eventFilter(obj, ev);
    }
};

void installFilterOnce()
{
    static QObject *filter = nullptr;
    if (filter || !qApp)
        return;
    filter = new BaseFormFilter(qApp);
    qApp->installEventFilter(filter);
}

constexpr const char *kKeepEnter = "lzKeepEnterKey";

bool insideItemView(QWidget *w, QWidget *form)
{
    for (; w && w != form; w = w->parentWidget())
        if (qobject_cast<QAbstractItemView *>(w))
            return true;
    return false;
}

} // namespace

TfrmBase::TfrmBase(QWidget *parent) : QDialog(parent)
{
    installFilterOnce();
}

TfrmBase::~TfrmBase() = default;

void TfrmBase::KeepEnterKey(QWidget *w)
{
    w->setProperty(kKeepEnter, true);
}

bool TfrmBase::FormKeyPress(QWidget *focused)
{
    if (!m_enterMovesFocus || !focused || !isAncestorOf(focused))
        return false;
    if (insideItemView(focused, this) || focused->property(kKeepEnter).toBool())
        return false;

    // A focused push or tool button acts, as a click would.
    if (qobject_cast<QPushButton *>(focused) || qobject_cast<QToolButton *>(focused)) {
        auto *b = static_cast<QAbstractButton *>(focused);
        if (b->isEnabled())
            b->click();
        return true;
    }

    for (QWidget *w = focused->nextInFocusChain(); w && w != focused; w = w->nextInFocusChain()) {
        if (!isAncestorOf(w) || w->focusProxy())
            continue;
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisible() || !w->isEnabled())
            continue;
        w->setFocus(Qt::TabFocusReason);
        break;
    }
    return true;
}

void TfrmBase::keyPressEvent(QKeyEvent *e)
{
    // No default-button behaviour on Enter: Enter moves between controls (above). Inside the
    // main window Escape must not hide the tab's window either.
    if (isEnterKey(e) || (!isWindow() && e->key() == Qt::Key_Escape)) {
        QWidget::keyPressEvent(e);
        return;
    }
    QDialog::keyPressEvent(e);
}

void TfrmBase::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (m_placed || !isWindow())
        return;
    m_placed = true;
    IMainForm *mf = MainForm();
    QWidget *mainWin = mf ? mf->MainWidget() : nullptr;
    if (mainWin && mainWin != this && mainWin->isVisible()) {
        QRect r = frameGeometry();
        r.moveCenter(mainWin->frameGeometry().center());
        // A window larger than the main window must not start above or left of the screen.
        if (const QScreen *s = mainWin->screen()) {
            const QRect avail = s->availableGeometry();
            r.moveTop(std::max(avail.top(), std::min(r.top(), avail.bottom() - r.height())));
            r.moveLeft(std::max(avail.left(), std::min(r.left(), avail.right() - r.width())));
        }
        move(r.topLeft());
    }
}

QIcon TfrmBase::buttonimg(int index)
{
    QPixmap pm(18, 18);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1.6));
    p.setBrush(QColor(60, 60, 60));
    if (index == 1) {
        p.drawLine(QPointF(5, 5), QPointF(13, 13));
        p.drawLine(QPointF(13, 5), QPointF(5, 13));
    } else {
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QPointF(4.5 + i * 4.5, 12), 1.2, 1.2);
    }
    p.end();
    return QIcon(pm);
}
