// "日常收支管理" (finance/FinanceHeadList.h), with the kind filter "全部", "收入单据", "支出单据"
// above the grid. "刷新" lists both kinds whichever filter is chosen.
#pragma once

#include "finance/FinanceHeadList.h"

class QRadioButton;

class TfrmSZMoney : public TfrmFinanceHeadList
{
    Q_OBJECT
public:
    explicit TfrmSZMoney(QWidget *parent = nullptr);

    // Lists the bills of one kind ("日常收入", "日常支出"), or both for an empty kind.
    void ShowKind(const QString &szType);

    QRadioButton *btnAll, *btnSR, *btnZC;

protected:
    QString Condition(SqlParams &params) const override;

private:
    QString m_kind;
};
