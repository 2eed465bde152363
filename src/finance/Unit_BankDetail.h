// The account journal "帐户余额明细表" (TfrmBankDetail): for a period and every account (or the one
// chosen), each account's balance when the period begins ("期初金额": its opening balance and every
// audited movement before the period), then every audited movement of the period: daily income and
// expense, receipts and payments through an account, advance receipts and payments; money in
// positive, money out negative. The footer's sum is the accounts' balance at the end of the period.
// "查询(&S)" applies the account chosen; "刷新" lists every account.
#pragma once

#include "core/UnitBaseQueryManager.h"

class TfrmBankDetail : public TfrmBaseQueryManager
{
    Q_OBJECT
public:
    explicit TfrmBankDetail(QWidget *parent = nullptr);

    static TReportSpec Spec();
    void FormCreate() override;

    // Every account for the period of the panel.
    void RefreshRecord() override;
    // The journal for the period, of one account code (empty: every account).
    void ShowJournal(const QString &bankCode);

    QComboBox *cbbBank;
    QToolButton *btnSearch;   // the panel's button, "查询(&S)"

public Q_SLOTS:
    void btnSearchClick();
};
