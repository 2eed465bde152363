// The goods filters of the sales reports over audited deliveries (profit per line, sales per
// period): the six goods filters of the line reports, each taking its column of the goods the
// picker chose. The caller says what each compares with.
//
// This file links no Qt Widgets.
#pragma once

#include "core/rules/ReportConditions.h"

namespace sales {

// In panel order: code, name, model, brand, colour, barcode (pickField SPCODE ... SPSN).
QList<reports::ReportFilter> GoodsPickerFilters();

} // namespace sales
