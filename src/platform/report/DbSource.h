// Binding a db::DataSet to a report data source.
#pragma once

#include "DataSource.h"

#include <memory>

namespace db { class DataSet; }

namespace report {

// Only the dataset's current row (the head of a bill: "主表"). An empty dataset gives no row.
std::shared_ptr<DataSource> currentRowOf(const db::DataSet &ds);
// Every row from the first ("从表"); fetches the rest of an on-demand cursor first.
std::shared_ptr<DataSource> allRowsOf(db::DataSet &ds);

} // namespace report
