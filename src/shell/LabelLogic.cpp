/*
 * Fills the goods list of the label window, checks its barcodes and expands it into the print
 * list. Data flows from the goods picker through AddGoods into one list, then through
 * BuildPrintList into another with the same fields. The two tables belong to Tdm or the caller;
 * nothing is kept here between calls. The message functions turn the collected names into text and
 * leave showing it to the caller.
 */
#include "shell/LabelLogic.h"

#include "core/UnitDm.h"
#include "platform/db/MemTable.h"

#include <algorithm>

namespace labels {

namespace {

// Goods columns copied into a list row, by list field: the picker's dataset has the goods
// table's names.
const char *const kCopied[][2] = {
    {"SpCode", "SPCODE"}, {"SpName", "SPNAME"},   {"SpDW", "SPDW"},   {"SpKg", "SPKG"},
    {"SpPinPai", "SPPINPAI"}, {"SpNote", "SPNOTE"}, {"SpOutPrice", "SPOUTPRICE"},
    {"SpColor", "SPCOLOR"}, {"SpSN", "SPSN"},
};

} // namespace

void OpenLabelTables(Tdm &d)
{
    d.fmBarCode.define(Tdm::LabelFields());
    d.fmPrintBarCode.define(Tdm::LabelFields());
}

void CloseLabelTables(Tdm &d)
{
    d.fmBarCode.close();
    d.fmPrintBarCode.close();
}

AddResult AddGoods(db::MemTable &list, const db::DataSet &goods, const std::vector<int> &rows)
{
    AddResult result;
    for (int row : rows) {
        if (goods.value(row, QStringLiteral("SPSN")).asString().trimmed().isEmpty()) {
            result.skipped << (goods.value(row, QStringLiteral("SPCODE")).asString().trimmed() +
                               QLatin1Char(' ') +
                               goods.value(row, QStringLiteral("SPNAME")).asString().trimmed())
                                  .trimmed();
            continue;
        }
        // The nine copied columns and the print quantity set below make up the ten label fields. A
        // label field added to Tdm::LabelFields stays unfilled here until kCopied names its
        // source.
        const int r = list.append();
        for (const auto &[to, from] : kCopied)
            list.setValue(r, QString::fromLatin1(to), goods.value(row, QString::fromLatin1(from)));
        list.setValue(r, QStringLiteral("SpPrintQty"), db::Value(1));
        ++result.added;
    }
    return result;
}

namespace {

// A heading and the goods it names, one a line: at most `shown` of them, then how many there are.
QString goodsMessage(const QString &heading, const QStringList &goods, int shown)
{
    if (goods.isEmpty())
        return {};
    // At least one name is listed even when shown is 0 or negative. The closing line gives the
    // total, not the remainder: 25 goods with shown = 20 give 20 names and then the number 25.
    QString msg = heading + QLatin1Char('\n') + goods.mid(0, std::max(shown, 1)).join(QLatin1Char('\n'));
    if (goods.size() > shown)
        msg += QStringLiteral("\n……等共 %1 个商品").arg(goods.size());
    return msg;
}

} // namespace

QString SkippedGoodsMessage(const QStringList &skipped, int shown)
{
    return goodsMessage(QStringLiteral("以下商品没有条形码，未加入打印列表："), skipped, shown);
}

QStringList WrongEanCheckDigits(const db::DataSet &list)
{
    QStringList wrong;
    for (int r = 0; r < list.recordCount(); ++r) {
        const QString sn = list.value(r, QStringLiteral("SpSN")).asString().trimmed();
        // Rows that print nothing are passed over, as are codes of another length. The digit test
        // accepts ASCII 0 to 9 only, because the sum below subtracts '0' from the character code.
        if (list.value(r, QStringLiteral("SpPrintQty")).asInt() <= 0 || sn.size() != 13 ||
            !std::all_of(sn.begin(), sn.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }))
            continue;
        // The first 12 digits are weighted 1, 3, 1, 3 and so on, and the check digit fills the sum
        // up to a multiple of ten. For 123456789012 the sum is 92, so the digit is 8. The outer %
        // 10 turns a result of 10 into 0 when the sum already ends in 0.
        int sum = 0;
        for (int i = 0; i < 12; ++i)
            sum += (sn[i].unicode() - '0') * (i % 2 ? 3 : 1);
        const QChar check(char16_t(u'0' + (10 - sum % 10) % 10));
        if (sn[12] != check)
            wrong << QStringLiteral("%1 %2：%3，校验位应为%4")
                         .arg(list.value(r, QStringLiteral("SpCode")).asString().trimmed(),
                              list.value(r, QStringLiteral("SpName")).asString().trimmed(), sn, check);
    }
    return wrong;
}

QString WrongCheckDigitMessage(const QStringList &wrong, int shown)
{
    return goodsMessage(QStringLiteral("以下商品的条形码校验位不对，用EAN-13条码标签打印时印不出条码："), wrong, shown);
}

void ClearGoods(db::MemTable &list)
{
    if (list.fieldCount() == 0)
        list.define(Tdm::LabelFields());
    else
        list.clear();
}

int BuildPrintList(const db::DataSet &list, db::MemTable &print)
{
    // The print list is emptied before the goods list is read, so the two arguments must be
    // different tables.
    print.define(Tdm::LabelFields());
    const std::vector<db::FieldDef> fields = Tdm::LabelFields();
    std::vector<int> from;
    // Column numbers are looked up once, in the order of the print list's fields, because
    // appendRow below takes the values by position.
    for (const db::FieldDef &f : fields)
        from.push_back(list.requireField(f.name));
    const int qtyCol = list.requireField(QStringLiteral("SpPrintQty"));
    int labels = 0;
    for (int r = 0; r < list.recordCount(); ++r) {
        const db::Value q = list.value(r, qtyCol);
        // A null quantity counts as 0, and a negative one never enters the loop. Quantities 2,
        // null and 3 give 5 labels.
        const int64_t copies = q.isNull() ? 0 : q.asInt();
        for (int64_t i = 0; i < copies; ++i) {
            std::vector<db::Value> row;
            row.reserve(from.size());
            for (int c : from)
                row.push_back(list.value(r, c));
            print.appendRow(row);
            ++labels;
        }
    }
    // Appending is finished, so the cursor goes back to the first label for whoever reads the list
    // next.
    print.first();
    return labels;
}

} // namespace labels
