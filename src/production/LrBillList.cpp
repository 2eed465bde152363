#include "production/LrBillList.h"

#include "core/MsgBox.h"

#include <stdexcept>

namespace {

using bills::BillKindId;

struct LrListTexts
{
    const char *code, *person, *warehouse, *dept, *personField, *empty;
};

const LrListTexts &textsOf(BillKindId kind)
{
    static const LrListTexts lr{"单据编码", "领料人", "发料仓库", "领用部门", "领用人", "当前没有领用单据。"};
    static const LrListTexts lt{"单据编号", "退料人", "收料仓库", "退回部门", "退回人", "当前没有单据。"};
    static const LrListTexts sc{"单据编号", "交货人", "收货仓库", "生产部门", "交货人", "当前没有单据。"};
    switch (kind) {
    case BillKindId::LR:
        return lr;
    case BillKindId::LT:
        return lt;
    case BillKindId::SC:
        return sc;
    default:
        throw std::invalid_argument("a material bill list is only for LR, LT and SC bills");
    }
}

TBillListSpec listSpec(BillKindId kind)
{
    const LrListTexts &t = textsOf(kind);
    TBillListSpec s;
    s.kind = kind;
    s.columns = {
        {QStringLiteral("BILLCODE"), QString::fromUtf8(t.code)},
        {QStringLiteral("DDATE"), QStringLiteral("业务日期")},
        {QStringLiteral("BILLMAN"), QStringLiteral("经手人")},
        {QStringLiteral("LRMAN"), QString::fromUtf8(t.person)},
        {QStringLiteral("BILLMONEY"), QStringLiteral("单据金额")},
        {QStringLiteral("BILLQTY"), QStringLiteral("单据数量")},
        {QStringLiteral("BILLNOTE"), QStringLiteral("摘要说明")},
        {QStringLiteral("ISSH"), QStringLiteral("审核状态")},
        {QStringLiteral("ISPRINT"), QStringLiteral("打印状态")},
        {QStringLiteral("OPERMAN"), QStringLiteral("操作员")},
        {QStringLiteral("INPUTDATE"), QStringLiteral("录入时间")},
        {QStringLiteral("LASTDATE"), QStringLiteral("最后修改时间")},
        {QStringLiteral("SHMAN"), QStringLiteral("审核人")},
        {QStringLiteral("MYBILLCODE"), QStringLiteral("自定义单号")},
        {QStringLiteral("CKNAME"), QString::fromUtf8(t.warehouse)},
    };
    s.sumFields = {QStringLiteral("BILLMONEY"), QStringLiteral("BILLQTY")};
    s.moneyFields = {QStringLiteral("BILLMONEY")};
    s.countFields = {QStringLiteral("BILLQTY")};
    // The department is searched by its stored id.
    s.searchFields = {
        {QStringLiteral("CKNAME"), QStringLiteral("仓库名称")},
        {QStringLiteral("BillCode"), QStringLiteral("单据编号")},
        {QStringLiteral("BILLMan"), QStringLiteral("经手人")},
        {QStringLiteral("DeptID"), QString::fromUtf8(t.dept)},
        {QStringLiteral("LRMan"), QString::fromUtf8(t.personField)},
        {QStringLiteral("MyBillCode"), QStringLiteral("自定义单号")},
        {QStringLiteral("BillNote"), QStringLiteral("摘要说明")},
    };
    const ui::GridColumn dw{QStringLiteral("SPDW"), QStringLiteral("计量单位")};
    const ui::GridColumn kg{QStringLiteral("SPKG"), QStringLiteral("规格型号")};
    s.lineColumns = {{QStringLiteral("SH"), QStringLiteral("序号")},
                     {QStringLiteral("SPCODE"), QStringLiteral("商品编码")},
                     {QStringLiteral("SPNAME"), QStringLiteral("商品名称")}};
    // The production receipt shows the unit before the model (单位 before 规格型号).
    if (kind == BillKindId::SC)
        s.lineColumns << dw << kg;
    else
        s.lineColumns << kg << dw;
    s.lineColumns << ui::GridColumn{QStringLiteral("SPSN"), QStringLiteral("条形码")}
                  << ui::GridColumn{QStringLiteral("SPPINPAI"), QStringLiteral("品牌名称")}
                  << ui::GridColumn{QStringLiteral("SPCOLOR"), QStringLiteral("颜色")}
                  << ui::GridColumn{QStringLiteral("SPQTY"), QStringLiteral("数量")}
                  << ui::GridColumn{QStringLiteral("SPPRICE"), QStringLiteral("单价")}
                  << ui::GridColumn{QStringLiteral("SPMONEY"), QStringLiteral("金额")}
                  << ui::GridColumn{QStringLiteral("SPNOTE"), QStringLiteral("备注说明")};
    return s;
}

} // namespace

TfrmLrBillList::TfrmLrBillList(BillKindId kind, QWidget *parent)
    : TfrmBaseDataLeftManager(parent), m_emptyText(QString::fromUtf8(textsOf(kind).empty))
{
    SetBillListSpec(listSpec(kind));
}

void TfrmLrBillList::ConfirRecord()
{
    if (!HasCurrentBill()) {
        TipMsg(m_emptyText);
        return;
    }
    TfrmBaseDataLeftManager::ConfirRecord();
}

void TfrmLrBillList::CancelRecord()
{
    if (!HasCurrentBill()) {
        TipMsg(m_emptyText);
        return;
    }
    TfrmBaseDataLeftManager::CancelRecord();
}
