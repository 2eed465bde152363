// The base of the six lists of purchasing and sales (receipts, returns, deliveries and the two
// kinds of orders) on the bill-list frame.
//
// A list is a description: its kind (whose row gives tables, BILLTYPE, captions, rights, editor,
// printing and audit), columns, footers, searchable fields and line columns. This base adds what
// the trade lists share beyond the frame: the outstanding amount NOGET of the goods-bill lists
// (the rules' function, summed over the whole search), the settlement filters "已结算单据" /
// "未结算单据" of the receipt and delivery lists, and the kind's own notice when no bill is
// current for an audit or un-audit. Order lists declare their completion (the frame's filters
// "已完成订单" / "未完成订单", green rows and the progress text DHState).
#pragma once

#include "core/UnitBaseDataManager.h"
#include "core/rules/Fields.h"

class QRadioButton;

struct TTradeListSpec
{
    TBillListSpec list;
    // "已结算单据" / "未结算单据" (purchase receipts, sales deliveries).
    bool settlementFilters = false;
    // The notice of an audit or un-audit without a current bill ("当前没有退货单据。").
    QString noBillText = QStringLiteral("当前没有单据。");
};

// A column the trade lists sum although the field table does not: every amount and quantity of a
// trade bill (discount, amount due, freight, an order's delivered quantity) is added up in them.
fields::Column TradeSummed(const char *field, const char *caption = nullptr);
// Field names separated by spaces ("BILLMONEY BILLQTY").
QStringList TradeFields(const char *names);
// Search fields from pairs of column and caption.
QList<TFieldObj> TradeSearchFields(std::initializer_list<std::pair<const char *, const char *>> fields);

class TfrmTradeBillList : public TfrmBaseDataLeftManager
{
    Q_OBJECT
public:
    void ConfirRecord() override;
    void CancelRecord() override;

    // Settlement filters: "已结算单据" here, "未结算单据" in the frame's btnNoOver (which only
    // order lists use otherwise); null in the lists without them.
    QRadioButton *btnOvered = nullptr;

protected:
    TfrmTradeBillList(const TTradeListSpec &spec, QWidget *parent);
    QString ExtraCondition(SqlParams &params) const override;

private:
    QString m_noBillText;
};
