#include "shell/LabelLogic.h"

#include "core/UnitDm.h"
#include "platform/db/MemTable.h"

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
        const int r = list.append();
        for (const auto &[to, from] : kCopied)
            list.setValue(r, QString::fromLatin1(to), goods.value(row, QString::fromLatin1(from)));
        list.setValue(r, QStringLiteral("SpPrintQty"), db::Value(1));
        ++result.added;
    }
    return result;
}

QString SkippedGoodsMessage(const QStringList &skipped, int shown)
{
    if (skipped.isEmpty())
        return {};
    QString msg = QStringLiteral("以下商品没有条形码，未加入打印列表：\n") +
                  skipped.mid(0, std::max(shown, 1)).join(QLatin1Char('\n'));
    if (skipped.size() > shown)
        msg += QStringLiteral("\n……等共 %1 个商品").arg(skipped.size());
    return msg;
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
    print.define(Tdm::LabelFields());
    const std::vector<db::FieldDef> fields = Tdm::LabelFields();
    std::vector<int> from;
    for (const db::FieldDef &f : fields)
        from.push_back(list.requireField(f.name));
    const int qtyCol = list.requireField(QStringLiteral("SpPrintQty"));
    int labels = 0;
    for (int r = 0; r < list.recordCount(); ++r) {
        const db::Value q = list.value(r, qtyCol);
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
    print.first();
    return labels;
}

} // namespace labels
