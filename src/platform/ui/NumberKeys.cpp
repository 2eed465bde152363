#include "NumberKeys.h"

#include "platform/keys/KeyText.h"

#include <QCoreApplication>
#include <QEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace ui {

namespace {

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

// The filter's name, by which a box is known to take number keys.
constexpr char kNumberKeys[] = "lzNumberKeys";

class NumberKeyFilter : public QObject
{
public:
    NumberKeyFilter(QLineEdit *box, NumberSign sign) : QObject(box), m_sign(sign == NumberSign::Typed)
    {
        setObjectName(QLatin1String(kNumberKeys));
    }

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override
    {
        if (ev->type() == QEvent::KeyPress) {
            const auto *k = static_cast<QKeyEvent *>(ev);
            if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
                return false;   // copy, paste and shortcuts
            const QString key = keys::AsNumberKeys(k->text());
            if (!takes(key))
                return true;
            if (key == k->text())
                return false;
            // The box gets the key the input method's character stands for.
            QKeyEvent as(QEvent::KeyPress, keyOf(key), k->modifiers(), key, k->isAutoRepeat(), k->count());
            QCoreApplication::sendEvent(obj, &as);
            return true;
        }
        // Text an input method commits is typing too, each character a key of its own.
        if (ev->type() == QEvent::InputMethod) {
            const auto *im = static_cast<QInputMethodEvent *>(ev);
            QString taken;
            for (QChar c : keys::AsNumberKeys(im->commitString()))
                if (takes(c))
                    taken += c;
            if (taken == im->commitString() && im->preeditString().isEmpty())
                return false;
            // No preedit is shown: it is no key, and would remove the chosen number a key replaces.
            QInputMethodEvent as;
            as.setCommitString(taken, im->replacementStart(), im->replacementLength());
            QCoreApplication::sendEvent(obj, &as);
            return true;
        }
        // A double-click chooses the whole number. The box alone would choose the word under the
        // pointer, the digits before the point, and "40" typed over 30.25 would give 40.25.
        if (ev->type() == QEvent::MouseButtonDblClick && static_cast<QMouseEvent *>(ev)->button() == Qt::LeftButton) {
            // The box's own handling first: it ends a composition and waits for a third click.
            obj->event(ev);
            static_cast<QLineEdit *>(obj)->selectAll();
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
        return digit || c == QLatin1Char(',') || c == QLatin1Char('.') || (c == QLatin1Char('-') && m_sign);
    }

    bool m_sign;   // whether the minus is taken
};

} // namespace

void FilterNumberKeys(QLineEdit *box, NumberSign sign)
{
    box->installEventFilter(new NumberKeyFilter(box, sign));
}

bool TakesNumberKeys(const QLineEdit *box)
{
    return box->findChild<QObject *>(QLatin1String(kNumberKeys), Qt::FindDirectChildrenOnly) != nullptr;
}

} // namespace ui
