/*
 * Builds the list specification shared by the RK and CK lists and hands it to the list frame once,
 * in the constructor. The kind selects a row of the kind table, whose words supply the captions
 * that differ; the other captions and the fields are fixed here. A kind without such words is
 * turned away before a specification is set.
 */
#include "inventory/RkBillList.h"

#include "core/rules/Fields.h"

#include <stdexcept>

namespace {

// The columns, searchable fields and line grid of the family; what differs between its kinds is
// the words of the kind's row.
TBillListSpec listSpec(bills::BillKindId kind)
{
    const bills::BillKind &k = bills::KindOf(kind);
    const bills::InOutWords &words = k.inOut;
    // An empty type word marks a kind outside the family; past this check its search field
    // INOUTTYPE would carry an empty caption.
    if (words.type.isEmpty())
        throw std::invalid_argument(k.code.toStdString() +
                                    ": the kind table gives no words of an other receipt or issue (inOut)");
    const QString typeCaption = words.type;

    TBillListSpec s;
    s.kind = kind;
    // An entry with a field name alone leaves the caption to fields::Apply; a second string sets
    // this list's own, as 单位名称 does for CUSNAME.
    fields::Apply(s, {{"BILLCODE", words.listCode}, {"DDATE"}, {"BILLMAN"}, {"CUSCODE", "对方单位编码"},
                      {"CUSNAME", "单位名称"}, {"CUSPHONE"}, {"CUSADDR"}, {"CUSMAN"}, {"INOUTTYPE", typeCaption},
                      {"BILLMONEY"}, {"BILLQTY"}, {"BILLNOTE"}, {"ISSH"}, {"ISPRINT"}, {"OPERMAN"},
                      {"INPUTDATE"}, {"LASTDATE"}, {"SHMAN"}, {"MYBILLCODE"},
                      {"CKNAME", words.listWarehouse}});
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
    // The base is already built when listSpec runs, so a throw for a wrong kind destroys the base
    // again and no list comes into being.
    SetBillListSpec(listSpec(kind));
}
