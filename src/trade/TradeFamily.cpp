/*
 * Holds the trade family's facts in constant tables: MemberOf finds a kind's row, and SideOf takes
 * that row to the words of its side.
 */
#include "trade/TradeFamily.h"

#include <stdexcept>

namespace trade {

namespace {

using bills::BillKindId;

const Side kPurchase{"供应商", "供应商编码", "供应商名称", "请选择供应商。", "应付金额", "已付金额", "已到货数量"};
const Side kSales{"客户名称", "客户编码", "客户名称", "请选择客户。", "应收金额", "已收金额", nullptr};

const Member kMembers[] = {
    {BillKindId::JH, Shape::GoodsBill, false, "收货仓库", nullptr},
    {BillKindId::TH, Shape::Return, false, "退货仓库", nullptr},
    {BillKindId::JD, Shape::Order, false, "收货仓库", "收货数量"},
    {BillKindId::XS, Shape::GoodsBill, true, "发货仓库", nullptr},
    {BillKindId::XT, Shape::Return, true, "收货仓库", nullptr},
    {BillKindId::XD, Shape::Order, true, "发货仓库", "出货数量"},
};

} // namespace

const Member &MemberOf(BillKindId kind)
{
    // Rows are matched by kind, not position, so their order is free; the returned reference
    // points into the static table and stays valid.
    for (const Member &m : kMembers)
        if (m.kind == kind)
            return m;
    throw std::invalid_argument("the trade family is only JH, TH, JD, XS, XT and XD bills");
}

const Side &SideOf(const Member &member)
{
    return member.sales ? kSales : kPurchase;
}

} // namespace trade
