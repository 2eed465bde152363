/*
 * Turns one row of the line-report table into a report window. The row is looked up and checked by
 * builtRow, copied into the window, translated by LineReportSpec into a TReportSpec and handed to
 * the base class through SetReportSpec. Registration checks the row the same way, so a bad key
 * fails when the window is registered, not when it is opened.
 */
#include "core/UnitLineReport.h"

#include "core/BillListQueries.h"
#include "core/UnitDm.h"
#include "platform/db/Query.h"

#include <stdexcept>
#include <utility>

namespace {

const reports::LineReportRow &builtRow(const QString &keyOrClass)
{
    const reports::LineReportRow &row = reports::LineReport(keyOrClass);
    if (!row.isBuilt())
        throw std::logic_error("line report not built: " + keyOrClass.toStdString());
    return row;
}

} // namespace

db::Query *LineReportQuery(bills::BillKindId kind)
{
    // A pointer to a member of Tdm, not to an object: it names the kind's query and becomes an
    // address only when applied to dm, so both must be non-null.
    db::Query Tdm::*member = KindQueries(kind).lineReport;
    return dm && member ? &(dm->*member) : nullptr;
}

TReportSpec LineReportSpec(const reports::LineReportRow &row)
{
    const reports::ReportStatement st = reports::LineReportStatement(row);
    const bills::BillKind &kind = bills::KindOf(row.kind);

    TReportSpec s;
    s.formName = row.formName();
    s.caption = row.caption;
    s.query = LineReportQuery(row.kind);
    s.select = st.select;
    s.where = st.where;
    s.fixedParams = st.fixedParams;
    s.tail = st.tail;
    s.filters = st.query;
    for (const reports::LineReportColumn &c : row.columns)
        s.columns.append({c.field, c.title});
    s.sumFields = row.sumFields;
    s.countFields = row.countFields;
    s.priceFields = row.priceFields;
    s.moneyFields = row.moneyFields;
    s.table = kind.headTable;
    // The goods' captions first, then those of the bill kind.
    s.captionTables = {{QStringLiteral("ZLSPINFO"), QString()}};
    if (!row.captionFlag.isEmpty())
        s.captionTables.append({row.captionTable, row.captionFlag});
    s.rightsKey = row.key;
    s.errorPrefix = row.errorPrefix;
    s.printKind = -1;  // line reports print nothing
    s.view = reports::ViewFixed(row.kind);
    s.viewOnDoubleClick = row.viewOnDoubleClick;
    // An empty text in the row keeps the message that TReportSpec starts with.
    if (!row.noRowsToView.isEmpty())
        s.noRowsToView = row.noRowsToView;
    return s;
}

TfrmLineReport::TfrmLineReport(const QString &keyOrClass, QWidget *parent)
    : TfrmLineReport(builtRow(keyOrClass), parent)
{
}

TfrmLineReport::TfrmLineReport(const reports::LineReportRow &row, QWidget *parent)
    : TfrmBaseQueryManager(parent), m_row(row)
{
    SetReportSpec(LineReportSpec(m_row));
}

void RegisterLineReportWindow(const QString &keyOrClass, FormFactory factory)
{
    const reports::LineReportRow &row = builtRow(keyOrClass);
    if (!factory) {
        // The factory may run after this call has returned, so it holds its own copy of the key
        // and looks the row up again for each window.
        const QString key = row.key;
        factory = [key]() -> QWidget * { return new TfrmLineReport(key); };
    }
    RegisterTabWindow(row.className, row.caption, std::move(factory));
}
