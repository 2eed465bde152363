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

class ClosedBoxFilter : public QObject
{
public:
    explicit ClosedBoxFilter(QObject *app) : QObject(app) { setObjectName(QLatin1String(kFilterName)); }

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override
    {
        const QEvent::Type type = ev->type();
        if (type != QEvent::InputMethod && type != QEvent::InputMethodQuery)
            return false;
        if (!obj->isWidgetType() || !ClosedToTyping(static_cast<QWidget *>(obj)))
            return false;
        if (type == QEvent::InputMethod) {
            // Preedit and commit alike: a preedit would remove the selected text of a read-only box.
            ev->ignore();
            return true;
        }
        // Answered as the widget answers, but no input method is taken.
        auto *query = static_cast<QInputMethodQueryEvent *>(ev);
        const auto *w = static_cast<QWidget *>(obj);
        for (uint bit = 0; bit < 32; ++bit) {
            const auto q = Qt::InputMethodQuery(uint(query->queries()) & (1u << bit));
            if (q)
                query->setValue(q, q == Qt::ImEnabled ? QVariant(false) : w->inputMethodQuery(q));
        }
        query->accept();
        return true;
    }
};

} // namespace

void CloseBoxesToInputMethods()
{
    if (!qApp || qApp->findChild<QObject *>(QLatin1String(kFilterName), Qt::FindDirectChildrenOnly))
        return;
    qApp->installEventFilter(new ClosedBoxFilter(qApp));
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
    if (const auto *list = qobject_cast<const QComboBox *>(box))
        return list->lineEdit() && list->lineEdit()->isReadOnly();
    return false;
}

} // namespace ui
