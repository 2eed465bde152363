#include "NumberKeys.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace ui {

namespace {

// Which keys besides the digits a box takes.
struct Keys
{
    bool point;
    bool sign;
};

// The key code of a one-character key text, so the box sees the key it stands for.
int keyOf(const QString &text)
{
    if (text.size() != 1)
        return 0;
    const QChar c = text.front();
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return Qt::Key_0 + (c.unicode() - '0');
    switch (c.unicode()) {
    case '.': return Qt::Key_Period;
    case ',': return Qt::Key_Comma;
    case '-': return Qt::Key_Minus;
    default: return 0;
    }
}

class NumberKeyFilter : public QObject
{
public:
    NumberKeyFilter(QLineEdit *box, Keys keys) : QObject(box), m_keys(keys) {}

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override
    {
        if (ev->type() == QEvent::KeyPress) {
            const auto *k = static_cast<QKeyEvent *>(ev);
            if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
                return false;   // copy, paste and shortcuts
            const QString keys = AsNumberKeys(k->text());
            if (!takes(keys))
                return true;
            if (keys == k->text())
                return false;
            // The box gets the key the input method's character stands for.
            QKeyEvent as(QEvent::KeyPress, keyOf(keys), k->modifiers(), keys, k->isAutoRepeat(), k->count());
            QCoreApplication::sendEvent(obj, &as);
            return true;
        }
        // Text an input method commits is typing too, each character a key of its own.
        if (ev->type() == QEvent::InputMethod) {
            const auto *im = static_cast<QInputMethodEvent *>(ev);
            QString keys;
            for (QChar c : AsNumberKeys(im->commitString()))
                if (takes(c))
                    keys += c;
            if (keys == im->commitString())
                return false;
            QInputMethodEvent as(im->preeditString(), im->attributes());
            as.setCommitString(keys, im->replacementStart(), im->replacementLength());
            QCoreApplication::sendEvent(obj, &as);
            return true;
        }
        return QObject::eventFilter(obj, ev);
    }

private:
    bool takes(const QString &typed) const
    {
        for (QChar c : typed)
            if (!takes(c))
                return false;
        return true;
    }
    bool takes(QChar c) const
    {
        if (!c.isPrint() && !c.isSurrogate())
            return true;   // Backspace, Enter, Tab, Esc
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        return digit || c == QLatin1Char(',') || (c == QLatin1Char('.') && m_keys.point) ||
               (c == QLatin1Char('-') && m_keys.sign);
    }

    Keys m_keys;
};

// Hands a commit that reaches the grid while its current cell's editor is closed to that editor,
// opened for it.
class CellCommitFilter : public QObject
{
public:
    explicit CellCommitFilter(QAbstractItemView *grid) : QObject(grid), m_grid(grid) {}

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override
    {
        if (obj != m_grid || ev->type() != QEvent::InputMethod)
            return false;
        auto *im = static_cast<QInputMethodEvent *>(ev);
        const QModelIndex at = m_grid->currentIndex();
        if (im->commitString().isEmpty() || !(at.flags() & Qt::ItemIsEditable) ||
            !(m_grid->editTriggers() & QAbstractItemView::AnyKeyPressed))
            return false;   // what the view does with it (a cell that is not edited)
        // An editor already open (a composition begun in the closed cell opened it) gets the
        // commit from the view itself.
        if (m_grid->indexWidget(at))
            return false;
        m_grid->edit(at);
        QWidget *editor = m_grid->indexWidget(at);
        if (!editor)
            return false;
        QCoreApplication::sendEvent(editor->focusProxy() ? editor->focusProxy() : editor, im);
        return true;
    }

private:
    QAbstractItemView *m_grid;
};

} // namespace

QString AsNumberKeys(const QString &typed)
{
    QString keys = typed;
    for (QChar &c : keys) {
        const char16_t u = c.unicode();
        if (u >= 0xFF10 && u <= 0xFF19)   // full-width digits
            c = QChar(char16_t(u'0' + (u - 0xFF10)));
        else if (u == 0xFF0E || u == 0x3002)   // "．" "。"
            c = QLatin1Char('.');
        else if (u == 0xFF0C)   // "，"
            c = QLatin1Char(',');
        else if (u == 0xFF0D)   // "－"
            c = QLatin1Char('-');
    }
    return keys;
}

void FilterNumberKeys(QLineEdit *box, NumberSign sign)
{
    box->installEventFilter(new NumberKeyFilter(box, {true, sign == NumberSign::Typed}));
}

void FilterDigitKeys(QLineEdit *box)
{
    box->installEventFilter(new NumberKeyFilter(box, {false, false}));
}

void OpenCellsOnInputMethod(QAbstractItemView *grid)
{
    grid->installEventFilter(new CellCommitFilter(grid));
}

} // namespace ui
