#include "SpinBoxKeys.h"

#include "platform/keys/KeyText.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDateTimeEdit>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace ui {

namespace {

constexpr char kSpinBoxKeys[] = "lzSpinBoxKeys";

// The spin box the event is for: the box itself (it has the focus) or the line edit inside it.
QAbstractSpinBox *boxOf(QObject *obj)
{
    if (auto *box = qobject_cast<QAbstractSpinBox *>(obj))
        return box;
    if (qobject_cast<QLineEdit *>(obj))
        return qobject_cast<QAbstractSpinBox *>(obj->parent());
    return nullptr;
}

// The key code of a character as a key press carries it: an ASCII key's own code.
int keyOf(QChar c)
{
    if (c.unicode() < 0x20 || c.unicode() >= 0x7F)
        return Qt::Key_unknown;
    return c.toUpper().unicode();
}

// Each character a key press and release of its own, to the same receiver.
void typeKeys(QObject *to, const QString &keys)
{
    for (QChar c : keys) {
        QKeyEvent press(QEvent::KeyPress, keyOf(c), Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(to, &press);
        QKeyEvent release(QEvent::KeyRelease, keyOf(c), Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(to, &release);
    }
}

class SpinBoxKeyFilter : public QObject
{
public:
    explicit SpinBoxKeyFilter(QObject *app) : QObject(app) { setObjectName(QLatin1String(kSpinBoxKeys)); }

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override
    {
        const QEvent::Type type = ev->type();
        // A wheel notch that passes over a date box changes no date, as it changes no list that
        // is not open: the box steps only by the keys of the operator's choice.
        if (type == QEvent::Wheel && qobject_cast<QDateTimeEdit *>(boxOf(obj))) {
            ev->ignore();
            return true;
        }
        if (type != QEvent::KeyPress && type != QEvent::InputMethod)
            return false;
        if (!boxOf(obj))
            return false;
        if (type == QEvent::KeyPress) {
            const auto *k = static_cast<QKeyEvent *>(ev);
            if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
                return false;
            const QString typed = keys::AsDateKeys(k->text());
            // A plain key goes on as it is; the keys it stands for are typed in its place.
            if (k->text().size() < 2 && typed == k->text())
                return false;
            typeKeys(obj, typed);
            return true;
        }
        const auto *im = static_cast<QInputMethodEvent *>(ev);
        // A composition under way, or a commit that replaces text around the cursor (no Chinese
        // input method sends one), goes on as it is.
        if (im->commitString().isEmpty() || im->replacementLength() != 0)
            return false;
        // The composition shown is ended first, the commit typed, and a new composition shown.
        QInputMethodEvent end;
        QCoreApplication::sendEvent(obj, &end);
        typeKeys(obj, keys::AsDateKeys(im->commitString()));
        if (!im->preeditString().isEmpty() || !im->attributes().isEmpty()) {
            QInputMethodEvent rest(im->preeditString(), im->attributes());
            QCoreApplication::sendEvent(obj, &rest);
        }
        return true;
    }
};

} // namespace

void FilterSpinBoxKeys()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || app->findChild<QObject *>(QLatin1String(kSpinBoxKeys), Qt::FindDirectChildrenOnly))
        return;
    app->installEventFilter(new SpinBoxKeyFilter(app));
}

} // namespace ui
