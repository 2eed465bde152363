/*
 * Ties single editor widgets to columns by giving HeadFields a pair of functions, one reading the
 * widget and one showing a database value in it. ShowRow then pushes a whole row through those
 * pairs. The functions hold plain widget pointers, so the widgets must live as long as the
 * bindings are used.
 */
#include "masterdata/RecordFields.h"

#include "core/Common.h"
#include "core/UnitDm.h"
#include "masterdata/MasterDataCommon.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

namespace masterdata {

// mask is held as a pointer and read at each showing, so the string must outlive the binding.
void BindNumberText(HeadFields &fields, const QString &column, QLineEdit *box, const QString *mask)
{
    fields.BindHeadValue(
        column, [box] { return db::Value(box->text()); },
        [box, mask](const db::Value &v) {
            // A mask would round what the save writes back: the exact value shows when it must.
            box->setText(mask ? NumberText(BcdToMoney(v), *mask) : v.asString().trimmed());
        });
}

void BindState(HeadFields &fields, const QString &column, QComboBox *box, int onIndex)
{
    // Works for a box of two items: with onIndex 0, true selects item 0 and false or null selects
    // 1 - 0 = 1.
    fields.BindHeadValue(
        column, [box] { return db::Value(box->currentText()); },
        [box, onIndex](const db::Value &v) { box->setCurrentIndex(!v.isNull() && v.asBool() ? onIndex : 1 - onIndex); });
}

void BindClass(HeadFields &fields, const QString &column, QLineEdit *box, const QString &classTable)
{
    fields.BindHeadValue(
        column, [box] { return db::Value(box->text()); },
        [box, classTable](const db::Value &v) {
            box->setText(v.isNull() ? QString() : dm->GetZlClassCodeAndName(classTable, int(v.asInt())));
        });
}

void BindDate(HeadFields &fields, const QString &column, QDateEdit *box)
{
    fields.BindHeadValue(
        column, [box] { return db::Value(box->date()); },
        [box](const db::Value &v) { box->setDate(v.isNull() ? QDate::currentDate() : v.asDate()); });
}

void ShowRow(HeadFields &fields, const db::DataSet &row)
{
    // Every column of the row is handed over, including those without a binding.
    bills::ColumnValues values;
    for (const QString &f : row.fieldNames())
        values.emplace_back(f, row.field(f));
    fields.ShowHeadValues(values, false);
}

} // namespace masterdata
