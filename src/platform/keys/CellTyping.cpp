#include "CellTyping.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QChildEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>

namespace keys {

namespace {

// The view's own edit with a trigger, which is protected: ending the wait of a click below.
struct ViewEdit : QAbstractItemView
{
    static bool withTrigger(QAbstractItemView *view, const QModelIndex &at, EditTrigger trigger)
    {
        bool (QAbstractItemView::*edit)(const QModelIndex &, EditTrigger, QEvent *) = &ViewEdit::edit;
        return (view->*edit)(at, trigger, nullptr);
    }
};

// Typing that reaches the grid while its current cell's editor is closed goes to that editor,
// opened for it. A click on the chosen cell does not open its editor at once but after a
// double-click's time (a second click may follow); the view drops a key typed meanwhile and
// opens the editor after it, so "2" then "5" would leave 5. The typing ends that wait.
//
// A click on the open editor of the chosen cell, while it still holds the cell's value as it
// opened, chooses the whole value as the click that opened it did: what is typed next replaces
// it. Left to the editor, the click would put the caret where it fell, in front of a price shown
// at the right, so "2" "5" typed over 23.25 would give 2523.25. Once something was typed, a click
// puts the caret where it falls, and a drag chooses what it covers.
class CellTypingFilter : public QObject
{
public:
    explicit CellTypingFilter(QAbstractItemView *grid) : QObject(grid), m_grid(grid)
    {
        // The cells' editors are made on the viewport: each is watched from its making on.
        grid->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override
    {
        if (ev->type() == QEvent::ChildAdded && obj == m_grid->viewport()) {
            static_cast<QChildEvent *>(ev)->child()->installEventFilter(this);
            return false;
        }
        if (ev->type() == QEvent::MouseButtonPress || ev->type() == QEvent::MouseButtonRelease) {
            clickOnEditor(obj, static_cast<QMouseEvent *>(ev));
            return false;
        }
        if (obj != m_grid)
            return false;
        if (ev->type() == QEvent::KeyPress) {
            const auto *k = static_cast<QKeyEvent *>(ev);
            if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
                return false;
            // F2, the key that opens the editor, is not lost in a click's wait either.
            if (k->key() == Qt::Key_F2) {
                endClickWait();
                return false;
            }
            if (!printable(k->text()))
                return false;
            // The view opens the editor for the key itself once no click's wait holds it back.
            return sendToEditor(ev, false);
        }
        if (ev->type() == QEvent::InputMethod) {
            // Left to itself the view opens the editor for a commit and drops the commit.
            if (static_cast<QInputMethodEvent *>(ev)->commitString().isEmpty())
                return false;
            return sendToEditor(ev, true);
        }
        return false;
    }

private:
    static bool printable(const QString &text)
    {
        if (text.isEmpty())
            return false;
        for (QChar c : text)
            if (!c.isPrint())
                return false;
        return true;
    }

    // Ends a click's wait for the editor of the current cell (and opens the editor where a
    // current cell opens it).
    void endClickWait()
    {
        ViewEdit::withTrigger(m_grid, m_grid->currentIndex(), QAbstractItemView::CurrentChanged);
    }

    // Sends what was typed to the editor of the current cell when it is closed and typing opens
    // it; false leaves it to the view (a cell that is not edited, or one edited already).
    bool sendToEditor(QEvent *ev, bool open)
    {
        const QModelIndex at = m_grid->currentIndex();
        if (!(at.flags() & Qt::ItemIsEditable) || !(m_grid->editTriggers() & QAbstractItemView::AnyKeyPressed))
            return false;
        // An editor already open (a composition begun in the closed cell opened it) gets it from
        // the view itself.
        if (m_grid->indexWidget(at))
            return false;
        endClickWait();
        if (!m_grid->indexWidget(at) && open)
            m_grid->edit(at);
        QWidget *editor = m_grid->indexWidget(at);
        if (!editor)
            return false;
        QCoreApplication::sendEvent(editor->focusProxy() ? editor->focusProxy() : editor, ev);
        return true;
    }

    // Follows a left click on the open editor of the current cell: pressed on an editor that
    // holds the value it opened with, released near where it was pressed, the whole value is
    // chosen.
    void clickOnEditor(QObject *obj, const QMouseEvent *e)
    {
        auto *editor = qobject_cast<QLineEdit *>(obj);
        if (!editor || !editorOfCurrentCell(editor))
            return;
        if (e->type() == QEvent::MouseButtonPress) {
            const bool plain = e->button() == Qt::LeftButton && e->modifiers() == Qt::NoModifier;
            m_pressed = plain && !editor->isModified() ? editor : nullptr;
            m_pressedAt = e->globalPosition().toPoint();
            return;
        }
        if (e->button() != Qt::LeftButton || m_pressed != editor)
            return;
        m_pressed = nullptr;
        const bool moved = (e->globalPosition().toPoint() - m_pressedAt).manhattanLength() >=
                           QApplication::startDragDistance();
        if (!moved && !editor->isModified())
            editor->selectAll();
    }

    bool editorOfCurrentCell(QWidget *editor) const
    {
        QWidget *open = m_grid->indexWidget(m_grid->currentIndex());
        return open && (open == editor || open->isAncestorOf(editor));
    }

    QAbstractItemView *m_grid;
    QPointer<QLineEdit> m_pressed;   // the editor a click that chooses its value was pressed on
    QPoint m_pressedAt;
};

} // namespace

void OpenCellsOnTyping(QAbstractItemView *grid)
{
    grid->installEventFilter(new CellTypingFilter(grid));
}

} // namespace keys
