// The lists of the barcode-label window without the window: the goods list being edited
// (Tdm.fmBarCode, one row per goods) and the print list built from it (Tdm.fmPrintBarCode, one
// row per label), which the label templates print.
#pragma once

#include "platform/db/DataSet.h"

#include <QStringList>

#include <vector>

class Tdm;
namespace db {
class MemTable;
}

namespace labels {

// Both lists empty and open with the label fields (Tdm::LabelFields) when the window opens;
// closed when it closes.
void OpenLabelTables(Tdm &d);
void CloseLabelTables(Tdm &d);

// What AddGoods did: the rows appended, and the goods left out for want of a barcode, each as
// its code and name ("S0001 螺丝"), in the order of the selection.
struct AddResult
{
    int added = 0;
    QStringList skipped;
};

// Appends one row per chosen goods row (rows of `goods`, a ZLSPINFO dataset, in the order of the
// selection) with one label each. Goods whose trimmed barcode is empty are skipped: a label
// without a barcode is no label. The same goods may be added more than once.
AddResult AddGoods(db::MemTable &list, const db::DataSet &goods, const std::vector<int> &rows);

// The message that names the goods AddGoods skipped (empty when none was): at most `shown`
// of them, then how many more.
QString SkippedGoodsMessage(const QStringList &skipped, int shown = 20);

// The goods of the list that get labels and whose barcode is an EAN-13 (13 digits) with a wrong
// check digit, each as "code name：barcode，校验位应为d": printed as EAN-13 such a label has no
// barcode, and the printed label knows only the barcode, not the goods.
QStringList WrongEanCheckDigits(const db::DataSet &list);
// The message that names them (empty when none), at most `shown`, then how many more.
QString WrongCheckDigitMessage(const QStringList &wrong, int shown = 20);

// Empties the list and leaves it open with its fields.
void ClearGoods(db::MemTable &list);

// Rebuilds the print list: for each row of `list` in order, SpPrintQty copies of the row (all ten
// fields); a count of 0, less or none adds no label. Returns the number of labels.
int BuildPrintList(const db::DataSet &list, db::MemTable &print);

} // namespace labels
