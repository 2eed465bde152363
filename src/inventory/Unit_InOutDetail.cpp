/*
 * Builds three report windows from one description of a movement ledger. Each constructor passes
 * its Ledger value, a LedgerWindow with its names and query, and its column list to ledgerSpec,
 * which joins them with the statement and parameters for that ledger and the filters from
 * ledgerFilters. The finished spec goes to SetReportSpec, and the base window works from it. The
 * Ledger value picks statement, parameters and filters together, so these always belong to the
 * same ledger.
 */
#include "inventory/Unit_InOutDetail.h"

#include "core/UnitDm.h"
#include "core/rules/Fields.h"
#include "core/rules/PrintKinds.h"
#include "inventory/rules/MovementStatements.h"

namespace {

using inventory::Ledger;
using reports::FilterMatch;
using reports::FilterSource;
using reports::ReportFilter;

// Captions are Chinese text in narrow literals and need fromUtf8; the other strings are plain
// ASCII names, for which Latin-1 is enough.
ReportFilter makeFilter(const char *check, const char *box, const char *caption, FilterSource source,
                        const char *pick, const char *column)
{
    ReportFilter f;
    f.checkName = QString::fromLatin1(check);
    f.boxName = QString::fromLatin1(box);
    f.caption = QString::fromUtf8(caption);
    f.source = source;
    f.pickField = QString::fromLatin1(pick);
    f.column = QString::fromLatin1(column);
    return f;
}

ReportFilter goodsFilter(const char *check, const char *box, const char *caption, const char *pick,
                         const char *column)
{
    return makeFilter(check, box, caption, FilterSource::Goods, pick, column);
}

// The panel's filters, in panel order; they compare the columns of the derived table.
QList<ReportFilter> ledgerFilters(Ledger ledger)
{
    // Eight filters are common to the ledgers: these six on goods, then warehouse and handler.
    // Partner and Dept each add one, giving nine, while Stock stays at eight.
    QList<ReportFilter> v = {
        goodsFilter("btnSpCode", "cbbSpCode", "商品编码", "SPCODE", "SpCode"),
        goodsFilter("btnSpName", "cbbSpName", "商品名称", "SPNAME", "SpName"),
        goodsFilter("btnSpKg", "cbbSpKg", "规格型号", "SPKG", "SpKg"),
        goodsFilter("btnColor", "cbbColor", "颜色名称", "SPCOLOR", "SpColor"),
        goodsFilter("btnPinPai", "cbbPinPai", "品牌名称", "SPPINPAI", "SpPinPai"),
        goodsFilter("btnSn", "cbbSn", "条形码", "SPSN", "SpSn"),
    };
    ReportFilter ck = makeFilter("btnCK", "cbbCK", "仓库选择", FilterSource::Warehouses, "", "CKNAME");
    ck.trimmed = false;
    // The warehouse is picked from its list, not typed.
    ck.typing = false;
    v << ck;
    ReportFilter man = makeFilter("btnMan", "cbbMan", "经手人", FilterSource::Employee, "EMPNAME", "BillMan");
    man.trimmed = false;
    v << man;
    if (ledger == Ledger::Partner) {
        ReportFilter unit = makeFilter("btnUnit", "cbbUnit", "客户名称", FilterSource::Partner, "CUSNAME", "CUSNAME");
        unit.trimmed = false;
        v << unit;
    }
    if (ledger == Ledger::Dept) {
        // The chosen department alone, by its id; a picker closed without a choice empties the box.
        ReportFilter dept = makeFilter("btnDept", "cbbDept", "部门名称", FilterSource::Category, "ZlEmployeeClass",
                                       "DeptID");
        dept.match = FilterMatch::Id;
        dept.typing = false;
        dept.clearOnCancel = true;
        v << dept;
    }
    return v;
}

// What tells the three windows apart besides their ledger and columns.
struct LedgerWindow
{
    const char *formName, *caption;
    // A pointer to member names the query without needing the data module yet; ledgerSpec resolves
    // it against dm.
    db::Query Tdm::*query;
    const char *rightsKey, *errorPrefix;
    int printKind;
};

TReportSpec ledgerSpec(Ledger ledger, const LedgerWindow &w, const QList<fields::Column> &columns)
{
    TReportSpec s;
    s.formName = QString::fromLatin1(w.formName);
    s.caption = QString::fromUtf8(w.caption);
    // Takes the address of a query inside dm, so dm must exist before one of these windows is
    // constructed and must outlive its use of the query.
    s.query = &(dm->*w.query);
    s.select = inventory::LedgerSelect(ledger);
    // The parameter names must be those used in the statement selected above, so they are asked
    // for with the same ledger. Changing a statement's date parameters means changing these lists
    // too.
    s.filters.beginParams = inventory::LedgerBeginParams(ledger);
    s.filters.endParams = inventory::LedgerEndParams(ledger);
    s.filters.auditColumn = QStringLiteral("ISSH");
    s.filters.filters = ledgerFilters(ledger);
    // A column given by name alone leaves its title to fields::Apply; one with a second text, such
    // as SPQTY with "数量变动", brings its own.
    fields::Apply(s, columns);
    s.captionTables = {{QStringLiteral("ZLSPINFO"), QString()}};
    s.rightsKey = QString::fromLatin1(w.rightsKey);
    s.errorPrefix = QString::fromUtf8(w.errorPrefix);
    s.printKind = w.printKind;
    return s;
}

} // namespace

// The braces fill LedgerWindow by position: form name, caption, query, rights key, error text,
// print kind. The rights key here, mmJXCDetail, does not follow the form name as it does in the
// other two windows.
TfrmInOutDetail::TfrmInOutDetail(QWidget *parent) : TfrmBaseQueryManager(parent)
{
    SetReportSpec(ledgerSpec(Ledger::Stock,
                             {"frmInOutDetail", "库存出入明细报表", &Tdm::fdInOutDetail, "mmJXCDetail",
                              "生成商品出入库明细报表错误,请重试：", btInOutDetail},
                             {{"CKNAME"}, {"BILLCODE"}, {"BILLMAN"}, {"STYPE"}, {"SPQTY", "数量变动"}, {"SPCODE"},
                              {"SPNAME"}, {"SPKG"}, {"SPDW"}, {"SPCOLOR"}, {"SPPINPAI"}, {"SPSN"}, {"ISSH"}, {"DDATE"}}));
}

// The one ledger with the partner filter, which compares CUSNAME, so its statement has to supply
// that column.
TfrmInOutDetailByUnit::TfrmInOutDetailByUnit(QWidget *parent) : TfrmBaseQueryManager(parent)
{
    SetReportSpec(ledgerSpec(Ledger::Partner,
                             {"frmInOutDetailByUnit", "往来单位出入库明细", &Tdm::fdInOutDetailByUnit,
                              "mmInOutDetailByUnit", "生成往来单位出入库明细报表错误,请重试：", btInOutDetailByUnit},
                             {{"CKNAME"}, {"BILLCODE"}, {"CUSCODE"}, {"CUSNAME"}, {"DBILLCODE"}, {"MYBILLCODE"},
                              {"DDATE"}, {"BILLMAN"}, {"STYPE"}, {"ISSH"}, {"SHMAN"}, {"SPQTY"}, {"SPCODE"},
                              {"SPNAME"}, {"SPPRICE"}, {"JK"}, {"JKPRICE"}, {"SPMONEY"}, {"SPNOTE"}, {"SPKG"},
                              {"SPDW"}, {"SPCOLOR"}, {"SPPINPAI"}, {"SPSN"}}));
}

// The department filter compares DeptID, while the grid shows only CLASSNAME. The statement must
// therefore keep supplying DeptID although no column here displays it.
TfrmInOutDetailByDept::TfrmInOutDetailByDept(QWidget *parent) : TfrmBaseQueryManager(parent)
{
    SetReportSpec(ledgerSpec(Ledger::Dept,
                             {"frmInOutDetailByDept", "部门出入明细表", &Tdm::fdInOutDetailByDept,
                              "mmInOutDetailByDept", "生成商品出入库明细报表错误,请重试：", btInOutDetailByDept},
                             {{"CLASSNAME"}, {"CKNAME"}, {"BILLCODE", "单据编码"}, {"DDATE"}, {"BILLMAN"},
                              {"STYPE"}, {"ISSH"}, {"SHMAN"}, {"MYBILLCODE"}, {"SPQTY"}, {"SPCODE"}, {"SPNAME"},
                              {"SPKG"}, {"SPPRICE"}, {"SPMONEY"}, {"SPNOTE"}, {"SPDW"}, {"SPCOLOR"}, {"SPPINPAI"},
                              {"SPSN"}}));
}
