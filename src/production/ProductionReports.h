// The report windows of production and assembly besides the lines of material bills (which are
// plain rows of the line-report family, core/rules/LineReports.h):
// - the line reports of bills of materials, assemblies and disassemblies: rows of the family
//   whose head columns are the product, so the goods' own column captions do not rename them;
//   the assembly and disassembly reports also take the operator's rights of the controls kept
//   under their windows' own keys ("mmSPZZDetail", "mmSPCXDetail") besides those of their menu
//   items;
// - the statistics "领料出库退回统计" (TfrmLRCount) and "生产入库统计" (TfrmSCCount), whose
//   statements live in production/rules/ProductionStatistics.h; the grid shows the statement's
//   own columns, which change with the grouping.
#pragma once

#include "core/UnitBaseQueryManager.h"
#include "core/rules/LineReports.h"

#include <functional>

class TfrmProductLineReport : public TfrmBaseQueryManager
{
    Q_OBJECT
public:
    // The family row with that menu item; controlsKey: the rights key of the window's controls
    // when it is not the menu item (empty: the menu item).
    TfrmProductLineReport(const QString &key, const QString &controlsKey, QWidget *parent = nullptr);
};

// "BOM物料单明细表", "产品组装明细报表", "产品拆卸单明细表".
class TfrmBOMDetail : public TfrmProductLineReport
{
    Q_OBJECT
public:
    explicit TfrmBOMDetail(QWidget *parent = nullptr);
};

class TfrmSPZZDetail : public TfrmProductLineReport
{
    Q_OBJECT
public:
    explicit TfrmSPZZDetail(QWidget *parent = nullptr);
};

class TfrmSPCXDetail : public TfrmProductLineReport
{
    Q_OBJECT
public:
    explicit TfrmSPCXDetail(QWidget *parent = nullptr);
};

// The statistics: the description of one, and its columns per grouping.
class TfrmProductionCount : public TfrmBaseQueryManager
{
    Q_OBJECT
protected:
    // columns: each grouping's own columns.
    TfrmProductionCount(const TReportSpec &spec, std::function<QStringList(int grouping)> columns, QWidget *parent);
};

class TfrmLRCount : public TfrmProductionCount
{
    Q_OBJECT
public:
    explicit TfrmLRCount(QWidget *parent = nullptr);
    static TReportSpec Spec();
};

class TfrmSCCount : public TfrmProductionCount
{
    Q_OBJECT
public:
    explicit TfrmSCCount(QWidget *parent = nullptr);
    static TReportSpec Spec();
};
