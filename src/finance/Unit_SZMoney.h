// "日常收支管理" (finance/FinanceHeadList.h), with the kind filter "全部", "收入单据", "支出单据"
// above the grid. "刷新" lists both kinds whichever filter is chosen; the reloads after add,
// edit, delete, audit and un-audit list the kind the filter shows.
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
    // "刷新": both kinds.
    void RefreshRecord(const QString &AWhere, const SqlParams &AParams = {}) override;

    QRadioButton *btnAll, *btnSR, *btnZC;

protected:
    QString Condition(SqlParams &params) const override;
    void ReloadRows() override;

private:
    // The kind the filter shows; empty for "全部".
    QString shownKind() const;
    void loadKind(const QString &szType);
    QString m_kind;   // the kind of the rows being loaded
};
