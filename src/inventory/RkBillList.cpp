#include "inventory/RkBillList.h"

#include "core/rules/Fields.h"

namespace {

// What differs between the receipt and the issue list: a few captions.
struct RkListCaptions
{
    const char *code;
    const char *type;
    const char *warehouse;
};

TBillListSpec listSpec(bills::BillKindId kind)
{
    static const RkListCaptions rk{"单据编码", "入库类型", "仓库名称"};
    static const RkListCaptions ck{"单据编号", "出库类型", "出货仓库"};
    const RkListCaptions &k = kind == bills::BillKindId::CK ? ck : rk;
    const QString typeCaption = QString::fromUtf8(k.type);

    TBillListSpec s;
    s.kind = kind;
    fields::Apply(s, {{"BILLCODE", QString::fromUtf8(k.code)}, {"DDATE"}, {"BILLMAN"}, {"CUSCODE", "对方单位编码"},
                      {"CUSNAME", "单位名称"}, {"CUSPHONE"}, {"CUSADDR"}, {"CUSMAN"}, {"INOUTTYPE", typeCaption},
                      {"BILLMONEY"}, {"BILLQTY"}, {"BILLNOTE"}, {"ISSH"}, {"ISPRINT"}, {"OPERMAN"},
                      {"INPUTDATE"}, {"LASTDATE"}, {"SHMAN"}, {"MYBILLCODE"},
                      {"CKNAME", QString::fromUtf8(k.warehouse)}});
    s.searchFields = {
        {QStringLiteral("CKNAME"), QStringLiteral("仓库名称")},
        {QStringLiteral("BillCode"), QStringLiteral("单据编号")},
        {QStringLiteral("BILLMan"), QStringLiteral("经手人")},
        {QStringLiteral("CUSCODE"), QStringLiteral("往来单位编码")},
        {QStringLiteral("CUSNAME"), QStringLiteral("往来单位名称")},
        {QStringLiteral("CUSPHONE"), QStringLiteral("联系电话")},
        {QStringLiteral("CUSADDR"), QStringLiteral("联系地址")},
        {QStringLiteral("CUSMAN"), QStringLiteral("联系人")},
        {QStringLiteral("INOUTTYPE"), typeCaption},
        {QStringLiteral("MyBillCode"), QStringLiteral("自定义单号")},
        {QStringLiteral("BillNote"), QStringLiteral("摘要说明")},
    };
    s.lineColumns = fields::Columns<ui::GridColumn>({{"SH"}, {"SPCODE"}, {"SPNAME"}, {"SPDW", "计量单位"},
        {"SPKG"}, {"SPSN"}, {"SPCOLOR"}, {"SPPINPAI", "品牌名称"}, {"SPQTY"}, {"SPPRICE"}, {"SPMONEY"},
        {"SPNOTE"}});

    return s;
}

} // namespace

TfrmRkBillList::TfrmRkBillList(bills::BillKindId kind, QWidget *parent) : TfrmBaseDataManager(parent), m_kind(kind)
{
    SetBillListSpec(listSpec(kind));
}
