#include "NumberKeys.h"

#include <QEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace ui {

namespace {

class NumberKeyFilter : public QObject
{
public:
    NumberKeyFilter(QLineEdit *box, NumberSign sign) : QObject(box), m_sign(sign) {}

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override
    {
        if (ev->type() == QEvent::KeyPress) {
            const auto *k = static_cast<QKeyEvent *>(ev);
            if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
                return false;   // copy, paste and shortcuts
            return !takes(k->text());
        }
        // Text an input method commits is typing too.
        if (ev->type() == QEvent::InputMethod)
            return !takes(static_cast<QInputMethodEvent *>(ev)->commitString());
        return QObject::eventFilter(obj, ev);
    }

private:
    bool takes(const QString &typed) const
    {
        for (QChar c : typed) {
            if (!c.isPrint())
                continue;   // Backspace, Enter, Tab, Esc
            const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
            if (!digit && c != QLatin1Char('.') && c != QLatin1Char(',') &&
                !(c == QLatin1Char('-') && m_sign == NumberSign::Typed))
                return false;
        }
        return true;
    }

    NumberSign m_sign;
};

} // namespace

void FilterNumberKeys(QLineEdit *box, NumberSign sign)
{
    box->installEventFilter(new NumberKeyFilter(box, sign));
}

} // namespace ui
