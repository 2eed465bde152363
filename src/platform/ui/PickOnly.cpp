/*
 * Keeps input methods away from widgets that are closed to typing. The filter on the application
 * sees an event before its widget does and asks ClosedToTyping afresh each time, so a box that
 * turns read-only later is covered too. Text from an input method is swallowed, queries are
 * answered in the widget's place, and other events pass untouched. CloseBoxesToInputMethods does
 * nothing until the application object exists.
 */
#include "PickOnly.h"

#include <QApplication>
#include <QComboBox>
#include <QInputMethodQueryEvent>
#include <QLineEdit>
#include <QVariant>

namespace ui {

namespace {

constexpr char kPickOnly[] = "lzPickOnly";
constexpr char kFilterName[] = "lzClosedBoxes";

bool closedWidget(const QObject *obj)
{
    return obj->isWidgetType() && ClosedToTyping(static_cast<const QWidget *>(obj));
}

// Answered as the widget answers, but no input method is taken.
void answerForClosedBox(const QWidget *box, QInputMethodQueryEvent *query)
{
    // A query can carry several questions at once, one to a bit; only the bits asked are answered.
    for (uint bit = 0; bit < 32; ++bit) {
        const auto q = Qt::InputMethodQuery(uint(query->queries()) & (1u << bit));
        if (q)
            query->setValue(q, q == Qt::ImEnabled ? QVariant(false) : box->inputMethodQuery(q));
    }
    query->accept();
}

class ClosedBoxFilter : public QObject
{
protected:
    bool eventFilter(QObject *obj, QEvent *ev) override
    {
        switch (ev->type()) {
        case QEvent::InputMethod:
            if (!closedWidget(obj))
                return false;
            // Preedit and commit alike: a preedit would remove the selected text of a read-only box.
            ev->ignore();
            return true;
        case QEvent::InputMethodQuery:
            if (!closedWidget(obj))
                return false;
            answerForClosedBox(static_cast<QWidget *>(obj), static_cast<QInputMethodQueryEvent *>(ev));
            return true;
        default:
            return false;
        }
    }
};

} // namespace

void CloseBoxesToInputMethods()
{
    // The search goes by the name and parent set below, so both must stay for a second call to do
    // nothing.
    if (!qApp || qApp->findChild<QObject *>(QLatin1String(kFilterName), Qt::FindDirectChildrenOnly))
        return;
    auto *filter = new ClosedBoxFilter;
    filter->setObjectName(QLatin1String(kFilterName));
    filter->setParent(qApp);
    qApp->installEventFilter(filter);
}

void SetPickOnly(QWidget *box, bool on)
{
    box->setProperty(kPickOnly, on);
    if (on)
        box->setAttribute(Qt::WA_InputMethodEnabled, false);
}

bool ClosedToTyping(const QWidget *box)
{
    if (box->property(kPickOnly).toBool())
        return true;
    if (const auto *line = qobject_cast<const QLineEdit *>(box))
        return line->isReadOnly();
    // A list without a line edit is closed only by the mark above.
    if (const auto *list = qobject_cast<const QComboBox *>(box))
        return list->lineEdit() && list->lineEdit()->isReadOnly();
    return false;
}

} // namespace ui
