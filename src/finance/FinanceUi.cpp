/*
 * Supplies the finance windows with their account box, their partner and employee picks and some
 * small layout helpers. Partners and accounts travel as one text, "code)name", which CodeOf and
 * NameOf take apart again. The picks run a hook that opens a picker window, then read the chosen
 * row from a query on the shared data module dm. Without dm the picks, the account list and the
 * balance lookup do nothing or give an empty result.
 */
#include "finance/FinanceUi.h"

#include "core/Common.h"
#include "core/Globals.h"
#include "core/PickerHooks.h"
#include "core/UnitBaseManager.h"
#include "core/UnitDm.h"
#include "masterdata/BankLogic.h"
#include "platform/db/Query.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/NumberKeys.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>

namespace finance::ui {

namespace {

// Swallows every key of a box but Tab, Enter (which moves on in the dialogs) and the keys that
// open its list (F4, Alt+Down).
class NoTyping : public QObject
{
public:
    using QObject::QObject;

protected:
    // Returning true swallows the key, false lets the box have it. A plain Down is swallowed
    // because it would step to the next account in the closed list; Alt+Down passes because it
    // opens the list.
    bool eventFilter(QObject *obj, QEvent *ev) override
    {
        if (ev->type() != QEvent::KeyPress)
            return QObject::eventFilter(obj, ev);
        const auto *k = static_cast<QKeyEvent *>(ev);
        switch (k->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_F4:
            return false;
        case Qt::Key_Down:
            return !(k->modifiers() & Qt::AltModifier);
        default:
            return true;
        }
    }
};

// The row a picker window chose in its query (nothing when there is no picker, no data module,
// or the window was closed without a choice); the query is closed whatever happens.
template <class T, class Read>
std::optional<T> pickWith(const SelectRecordFn &hook, db::Query Tdm::*picked, Read read)
{
    if (!hook || !dm)
        return std::nullopt;
    db::Query &q = dm->*picked;
    std::optional<T> p;
    try {
        // The row counts only when the window reports a choice and the query still stands on a
        // record. The reader must copy what it needs, because the query is closed before the
        // result is returned.
        if (hook() && q.isOpen() && q.recNo() >= 0)
            p = read(q);
    } catch (...) {
        q.close();
        throw;
    }
    q.close();
    return p;
}

} // namespace

QComboBox *NewAccountBox(QWidget *parent, const QString &name)
{
    // A stray wheel notch, key or Enter over the closed list moves no bill to another account.
    TDropDownComboBox *box = NewPickOnlyList(parent, name);
    // The filter sits on the inner line edit as well as on the box, since either may receive the
    // keys. Both filters belong to the box and are deleted with it.
    box->lineEdit()->installEventFilter(new NoTyping(box));
    box->installEventFilter(new NoTyping(box));
    QObject::connect(box, &TDropDownComboBox::dropDown, box, [box] { FillAccountBox(box); });
    return box;
}

// Refilling must not look like a change of account, so signals are blocked and the shown text is
// put back. An account no longer in use is not found in the list, and its text is then set
// directly instead of being lost.
void FillAccountBox(QComboBox *box)
{
    if (!box || !dm)
        return;
    const QString current = box->currentText();
    QSignalBlocker block(box);
    box->clear();
    for (const masterdata::BankChoice &b : masterdata::BanksInUse(dm->fdCon))
        box->addItem(b.code.trimmed() + QLatin1Char(')') + b.name.trimmed());
    const int at = box->findText(current);
    if (at >= 0)
        box->setCurrentIndex(at);
    else
        box->setCurrentText(current);
}

std::optional<PickedPartner> PickPartner()
{
    return pickWith<PickedPartner>(SelectCustomHook, &Tdm::fdSelectCustom, [](const db::Query &q) {
        return PickedPartner{q.field(QStringLiteral("CUSCODE")).asString().trimmed(),
                             q.field(QStringLiteral("CUSNAME")).asString().trimmed()};
    });
}

// A blank partner or a missing data module gives 0 without a query. Database errors are passed on
// to the caller.
db::Decimal4 AdvanceBalance(const QString &partnerCode, bool receipts)
{
    if (!dm || partnerCode.trimmed().isEmpty())
        return {};
    const db::Value v = dm->fdCon.scalar(receipts ? QStringLiteral("SELECT YSMONEY FROM ZLCUSTOM WHERE CUSCODE=:sCode")
                                                  : QStringLiteral("SELECT YFMONEY FROM ZLCUSTOM WHERE CUSCODE=:sCode"),
                                         {{QStringLiteral("sCode"), partnerCode.trimmed()}});
    return v.asDecimal();
}

std::optional<QString> PickEmployee()
{
    return pickWith<QString>(SelectEmpHook, &Tdm::fdSelectEmp, [](const db::Query &q) {
        return q.field(QStringLiteral("EMPNAME")).asString().trimmed();
    });
}

void FocusInOrder(const QList<QWidget *> &widgets)
{
    for (int i = 1; i < widgets.size(); ++i)
        QWidget::setTabOrder(widgets[i - 1], widgets[i]);
}

void AcceptAmountKeysOnly(QLineEdit *box)
{
    ::ui::FilterNumberKeys(box);
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// Walks from the right edge in screen order, skipping hidden columns, and stops at the first
// visible one. It needs the grid's model, so it does nothing before the columns exist.
void KeepLastColumnInView(::ui::DataGrid *grid)
{
    if (!grid || !grid->model())
        return;
    QHeaderView *h = grid->horizontalHeader();
    for (int v = h->count() - 1; v >= 0; --v) {
        const int c = h->logicalIndex(v);
        if (h->isSectionHidden(c))
            continue;
        const QString field = grid->fieldAt(c);
        if (!field.isEmpty())
            grid->setFieldWidth(field, 120);
        return;
    }
}

QString CodeOf(const QString &boxText)
{
    return GetStrBefore(boxText, QStringLiteral(")")).trimmed();
}

QString NameOf(const QString &boxText)
{
    return GetStrAfter(boxText, QStringLiteral(")")).trimmed();
}

} // namespace finance::ui
