// What the finance windows share: the account box, the partner and employee picks, the amount keys.
#pragma once

#include "core/rules/BillKinds.h"
#include "platform/db/Decimal4.h"

#include <QList>
#include <QString>
#include <optional>

class QComboBox;
class QLineEdit;
class QWidget;
namespace ui {
class DataGrid;
}

namespace finance::ui {

// An account box "code)name": a drop-down list of the accounts in use refilled at each drop-down,
// closed to typing (a stored "code)name" still shows when the account is no longer in use),
// changed only by a pick from it (TDropDownComboBox::setChosenByPickOnly).
QComboBox *NewAccountBox(QWidget *parent, const QString &name);
void FillAccountBox(QComboBox *box);

// The partner picker: "code)name" of the chosen partner, and its advance balances; nothing when
// none was chosen.
struct PickedPartner
{
    QString code, name;
    QString text() const { return code + QLatin1Char(')') + name; }
};
std::optional<PickedPartner> PickPartner();
// The advance receipts (true) or advance payments balance of a partner; 0 when it has none.
db::Decimal4 AdvanceBalance(const QString &partnerCode, bool receipts);

// The employee picker: the chosen employee's name.
std::optional<QString> PickEmployee();

// Tab (and Enter, where it moves on) goes through these widgets in this order, whatever the order
// they were made in: the order of the screen.
void FocusInOrder(const QList<QWidget *> &widgets);

// An amount box takes the keys a number is typed with (ui::FilterNumberKeys), right-aligned.
void AcceptAmountKeysOnly(QLineEdit *box);

// After the columns were fitted to their contents: the last column, which takes the room the
// others leave, is given a modest width of its own first, so that it ends at the grid's edge
// instead of beyond it.
void KeepLastColumnInView(::ui::DataGrid *grid);

// The text of a partner or account box before and after its ")".
QString CodeOf(const QString &boxText);
QString NameOf(const QString &boxText);

} // namespace finance::ui
