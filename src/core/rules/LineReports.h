// The line-report family: every report that lists the lines of one kind of bill, one row per line
// with its head beside it, for a period, the audit-state choice and any combination of filters
// (the stock bills' line reports, and those of purchasing, sales, production and assembly).
//
// The family is one table. A row names the report as the main menu shows it (menu item, which is
// also the rights key, menu text, window class and caption) and describes it: the kind of bill it
// lists (its tables, BILLTYPE, the editor "查看" opens and the data module's query), the line
// columns it selects, its filter panel, grid columns, footer sums, display masks, the flag of its
// column captions and the message of a failed run. The main menu builds its items from the same
// rows, so none of these is written twice; a report is built once its row has columns, and the
// subsystem that owns it registers its window (core/UnitLineReport.h).
//
// Also here: the filter vocabulary the line reports and the statistics share.
//
// This file links no Qt Widgets: rules and their tests use it without a window.
#pragma once

#include "core/rules/BillKinds.h"
#include "core/rules/ReportConditions.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace reports {

// ---- Filter vocabulary ---------------------------------------------------------------------------

namespace filters {

// "对方单位" (btnUnit/cbbUnit): the partner picker's CUSNAME, compared with a.CUSNAME as the box
// shows it.
ReportFilter Partner(const QString &caption = QStringLiteral("对方单位"));
// "经  手 人" (btnMan/cbbMan): the employee picker's EMPNAME, compared with a.BILLMan.
ReportFilter Handler();
// A box filled from the lookup list `type` and compared with `column`.
ReportFilter Lookup(const QString &check, const QString &box, const QString &caption, int type,
                    const QString &column);
// The receipt or issue type (btnRkType/cbbRKType, a.InOutType) from the lookup list `type`.
ReportFilter InOutType(const QString &caption, int type);
// The six goods filters in panel order: "货品编码", "货品名称", "货品规格", "品牌名称", "颜色名称",
// "条形码", on the columns of the table alias (the line, b).
QList<ReportFilter> Goods(const QString &alias = QStringLiteral("b"));
// "商品类别" (btnClass/cbbClass): the picked category and those below it, on c.ClassID; picked only.
ReportFilter Category();
// A box listing every warehouse, compared with `column`; picked only.
ReportFilter Warehouse(const QString &check = QStringLiteral("btnCK"), const QString &box = QStringLiteral("cbbCK"),
                       const QString &caption = QStringLiteral("仓库名称"),
                       const QString &column = QStringLiteral("a.CKNAME"));

// A department from the department picker ("<id>)<name>", picked only; a picker closed without a
// choice empties the box), compared by its id bound as an integer with `column`.
ReportFilter Department(const QString &check = QStringLiteral("btnDept"), const QString &box = QStringLiteral("cbbDept"),
                        const QString &caption = QStringLiteral("部门名称"),
                        const QString &column = QStringLiteral("a.DeptID"));
// The person who received, returned or delivered the goods of a material or production bill
// (btnLRMan/cbbLRMan): the employee picker's EMPNAME, compared with a.LRMan.
ReportFilter Person(const QString &caption);
// The six goods filters compared with the product of a bill's head (alias a), captioned as the
// product: "产品编码", "产品名称", "规格型号", "品牌名称", "颜色名称", "条形码".
QList<ReportFilter> Product();

} // namespace filters

// ---- The family ----------------------------------------------------------------------------------

struct LineReportColumn
{
    QString field;
    QString title;
};

struct LineReportRow
{
    // What the main menu shows.
    QString key;          // "mmSPRKDetail": the menu item and the rights key
    QString menuCaption;  // the menu item's text
    QString className;    // "TfrmSPRKDetail": the tab window's class
    QString caption;      // "其它入库明细表": the window's caption
    // The bills listed: "查看" opens this kind, and the kind gives the data module's query
    // (core/BillListQueries.h), so a kind has one line report at most.
    bills::BillKindId kind = bills::BillKindId::RK;

    // The report. A row without columns is a menu entry whose report is not built yet.
    // The statement selects the head (a.*), the line's bill code as BILLCODE_1, the line's goods
    // columns (named with lineSuffix, for lines whose head has goods columns of its own), then
    // lineValues, the goods' current CLASSID and joinedColumns.
    QString lineSuffix;     // "_1": SPCODE_1 ...; empty: SPCODE ...
    QString lineValues;     // "b.SPPRICE, b.SPQTY, b.SPMONEY, b.SH, b.SPNOTE, ..."
    QString joins;          // master records joined to the head: "left join ZLEMPLOYEECLASS d on d.ID=a.DEPTID"
    QString joinedColumns;  // their columns: "d.CLASSNAME"
    QList<ReportFilter> filters;
    // Columns, footer sums and masks (CountSet, PriceSet, MoneySet) as the field table
    // (core/rules/Fields.h) gives them for the row's columns.
    QList<LineReportColumn> columns;
    QStringList sumFields;
    QStringList countFields, priceFields, moneyFields;
    QString captionTable = QStringLiteral("BUSBILL");  // SYSFIELDINFO.FTABLENAME of the head captions
    QString captionFlag;  // and their FLAG: "SPRK"
    QString errorPrefix;  // "生成其它入库单明细报表出错：" + the reason
    QString noRowsToView; // the warning of "查看" on an empty report; empty: the frame's own
    bool viewOnDoubleClick = true;

    // "frmSPRKDetail": the window's name (grid layout file, column dialog).
    QString formName() const;
    bool isBuilt() const { return !columns.isEmpty(); }
};

// Every line report of the main menu, in menu order.
const QList<LineReportRow> &LineReportFamily();
// The row with that menu item or window class; nullptr when there is none.
const LineReportRow *FindLineReport(const QString &keyOrClass);
// The row with that menu item or class; throws std::logic_error when there is none.
const LineReportRow &LineReport(const QString &keyOrClass);

// The statement of a line report: the head (a), its lines (b), the goods record (c) and the row's
// joins, the master records outer joined (a line whose goods record is gone is still listed), the
// kind's BILLTYPE bound, the period on a.dDate, the audit state on a.ISSH, ordered by date, bill
// and line number. The line's own bill code is BILLCODE_1, the goods' current category CLASSID.
ReportStatement LineReportStatement(const LineReportRow &row);

} // namespace reports
