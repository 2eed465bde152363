/*
 * Points the line reports' goods filters at the goods picker.
 */
#include "sales/rules/GoodsPickerFilters.h"

#include "core/rules/LineReports.h"

namespace sales {

QList<reports::ReportFilter> GoodsPickerFilters()
{
    // Matched by position to what filters::Goods() returns, so it needs the same order and at
    // least as many entries.
    const char *const columns[] = {"SPCODE", "SPNAME", "SPKG", "SPPINPAI", "SPCOLOR", "SPSN"};
    QList<reports::ReportFilter> goods = reports::filters::Goods();
    for (int i = 0; i < goods.size(); ++i) {
        goods[i].source = reports::FilterSource::Goods;
        goods[i].pickField = QString::fromLatin1(columns[i]);
    }
    return goods;
}

} // namespace sales
