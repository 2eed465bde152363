#include "production/LrBillList.h"

#include "core/MsgBox.h"
#include "core/rules/Fields.h"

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
    fields::Apply(s, {{"BILLCODE", QString::fromUtf8(t.code)}, {"DDATE"}, {"BILLMAN"},
                      {"LRMAN", QString::fromUtf8(t.person)}, {"BILLMONEY"}, {"BILLQTY"}, {"BILLNOTE"},
                      {"ISSH"}, {"ISPRINT"}, {"OPERMAN"}, {"INPUTDATE"}, {"LASTDATE"}, {"SHMAN"},
                      {"MYBILLCODE"}, {"CKNAME", QString::fromUtf8(t.warehouse)}});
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
    // The production receipt shows the unit before the model (单位 before 规格型号).
    const bool unitFirst = kind == BillKindId::SC;
    const fields::Column dw("SPDW", "计量单位"), kg("SPKG");
    s.lineColumns = fields::Columns<ui::GridColumn>({{"SH"}, {"SPCODE"}, {"SPNAME"}, unitFirst ? dw : kg,
                                                     unitFirst ? kg : dw, {"SPSN"}, {"SPPINPAI", "品牌名称"},
                                                     {"SPCOLOR"}, {"SPQTY"}, {"SPPRICE"}, {"SPMONEY"}, {"SPNOTE"}});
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
