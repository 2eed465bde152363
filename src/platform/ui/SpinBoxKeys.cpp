#include "SpinBoxKeys.h"

#include "platform/keys/KeyText.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDateTimeEdit>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>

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

// The date box's own move to its next section, the one its own separator key makes (protected).
struct SectionMove : QDateTimeEdit
{
    static void next(QDateTimeEdit *box)
    {
        bool (QDateTimeEdit::*move)(bool) = &SectionMove::focusNextPrevChild;
        (box->*move)(true);
    }
};

// Whether a character typed into a date box separates its sections: "-", "." and "/" in every
// date box, and whatever separates the sections of its own display format (the ":" of a time).
bool separates(const QDateTimeEdit *box, QChar c)
{
    if (c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char('/'))
        return true;
    return c.isPrint() && !c.isLetterOrNumber() && box->displayFormat().contains(c);
}

class SpinBoxKeyFilter : public QObject
{
public:
    explicit SpinBoxKeyFilter(QObject *app) : QObject(app) { setObjectName(QLatin1String(kSpinBoxKeys)); }

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override
    {
        switch (ev->type()) {
        case QEvent::Wheel:
            // The box steps only by the keys of the operator's choice.
            if (qobject_cast<QDateTimeEdit *>(boxOf(obj))) {
                ev->ignore();
                return true;
            }
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::FocusIn:
            // The section a date box is in is the operator's choice from here on.
            m_typedInto = nullptr;
            return false;
        case QEvent::MouseButtonRelease:
            clickedSection(obj, static_cast<QMouseEvent *>(ev));
            return false;
        case QEvent::MouseButtonDblClick:
            return doubleClicked(obj, ev);
        case QEvent::KeyPress:
            return boxOf(obj) && keyPressed(obj, static_cast<QKeyEvent *>(ev));
        case QEvent::InputMethod:
            return boxOf(obj) && committed(obj, static_cast<QInputMethodEvent *>(ev));
        default:
            return false;
        }
    }

private:
    bool keyPressed(QObject *obj, const QKeyEvent *k)
    {
        if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
            m_typedInto = nullptr;
            return false;
        }
        const QString typed = keys::AsDateKeys(k->text());
        // The keys a character stands for, or the characters of a longer text, are typed in its
        // place, each coming back here as a plain key.
        if (k->text().size() > 1 || typed != k->text()) {
            typeKeys(obj, typed);
            return true;
        }
        auto *date = qobject_cast<QDateTimeEdit *>(boxOf(obj));
        return date && dateKey(date, typed);
    }

    // A plain key (or none: an editing key) typed into a date box; true when it is done with.
    bool dateKey(QDateTimeEdit *date, const QString &key)
    {
        const bool movedByItself = m_typedInto == date && date->currentSectionIndex() != m_typedSection;
        m_typedInto = nullptr;
        if (key.size() != 1)
            return false;
        const QChar c = key.front();
        if (separates(date, c)) {
            if (!movedByItself && date->currentSectionIndex() + 1 < date->sectionCount())
                SectionMove::next(date);
            return true;
        }
        if (c.isLetterOrNumber()) {
            m_typedInto = date;
            m_typedSection = date->currentSectionIndex();
        }
        return false;
    }

    bool committed(QObject *obj, const QInputMethodEvent *im)
    {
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

    // A click on a date box's text (pressed, released without a drag) chooses the section it
    // fell in: the press put the caret there, inside the section, where digits typed would go in
    // front of the ones it holds and make no date.
    static void clickedSection(QObject *obj, const QMouseEvent *e)
    {
        auto *date = qobject_cast<QDateTimeEdit *>(boxOf(obj));
        if (!date || obj == date || e->button() != Qt::LeftButton || static_cast<QLineEdit *>(obj)->hasSelectedText())
            return;
        date->setSelectedSection(date->currentSection());
    }

    // A double-click on a number box's number chooses all of it, not the digits before the
    // point (a date box chooses the section the box takes for a word).
    static bool doubleClicked(QObject *obj, QEvent *ev)
    {
        QAbstractSpinBox *box = boxOf(obj);
        if (!box || obj == box || qobject_cast<QDateTimeEdit *>(box) ||
            static_cast<QMouseEvent *>(ev)->button() != Qt::LeftButton)
            return false;
        // The box's own handling first: it ends a composition and waits for a third click.
        obj->event(ev);
        box->selectAll();
        return true;
    }

    QPointer<QDateTimeEdit> m_typedInto;   // the date box the last key was typed into
    int m_typedSection = -1;               // the section it was in then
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
