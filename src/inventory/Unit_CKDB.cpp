/*
 * Describes the transfer list as data for the kind DB: its columns, search fields and line
 * columns, passed to the list frame in the constructor. The class adds no behaviour of its own, so
 * a change to what the list shows is made in the specification.
 */
#include "inventory/Unit_CKDB.h"

#include "core/rules/Fields.h"

namespace {

TBillListSpec listSpec()
{
    TBillListSpec s;
    s.kind = bills::BillKindId::DB;
    fields::Apply(s, {{"BILLCODE", "单据编码"}, {"DDATE"}, {"BILLMAN"}, {"BILLNOTE"}, {"ISSH"}, {"ISPRINT"},
                      {"OPERMAN"}, {"INPUTDATE"}, {"LASTDATE"}, {"SHMAN"}, {"MYBILLCODE"}, {"OUTCK"},
                      {"INCK"}, {"BILLMONEY"}, {"BILLQTY"}});
    s.searchFields = {
        {QStringLiteral("INCK"), QStringLiteral("调入仓库")},
        {QStringLiteral("OUTCK"), QStringLiteral("调出仓库")},
        {QStringLiteral("BillCode"), QStringLiteral("单据编号")},
        {QStringLiteral("BILLMan"), QStringLiteral("经手人")},
        {QStringLiteral("MyBillCode"), QStringLiteral("自定义单号")},
        {QStringLiteral("BillNote"), QStringLiteral("摘要说明")},
    };
    // SPDW is the one line column with a caption of its own; the others leave theirs to
    // fields::Columns.
    s.lineColumns = fields::Columns<ui::GridColumn>({{"SH"}, {"SPCODE"}, {"SPNAME"}, {"SPKG"},
        {"SPDW", "计量单位"}, {"SPSN"}, {"SPCOLOR"}, {"SPPINPAI"}, {"SPQTY"}, {"SPPRICE"}, {"SPMONEY"},
        {"SPNOTE"}});
    return s;
}

} // namespace

TfrmCKDB::TfrmCKDB(QWidget *parent) : TfrmBaseDataManager(parent)
{
    SetBillListSpec(listSpec());
}
