// The lists of the finance bills that are a head alone, on the master-data list frame: opening
// receivables and payables (TfrmInitGetMoney, TfrmInitPayMoney), advance receipts and payments
// (TfrmYsMoney, TfrmYfMoney) and daily income and expense (TfrmSZMoney).
//
// Add, edit and view open the kind's dialog through the kind's editor registry; delete goes through
// the bill store (whose guards keep an opening balance that a settlement line names); the lists
// of auditable kinds add "审核" and "去审", which post through the kind's auditor. Every refusal
// and message is the kind's own (ListTexts).
#pragma once

#include "core/UnitBaseManager.h"
#include "core/rules/BillKinds.h"
#include "core/rules/Fields.h"

class QToolButton;

// What a list says; empty where the list has no such step.
struct FinanceListTexts
{
    QString noRow;           // edit, delete without a current row ("当前没有记录。")
    QString editAudited;     // edit of an audited bill
    QString deleteAudited;   // delete of an audited bill
    QString deleteAsk;       // the delete's question
    QString noBill;          // audit, un-audit without a current row (TipMsg)
};

class TfrmFinanceHeadList : public TfrmBaseBaseInfoManager
{
    Q_OBJECT
public:
    bills::BillKindId Kind() const { return m_kind; }

    void AddRecord() override;
    void EditRecord() override;
    void DelRecord() override;
    // The list's own condition (its kind, and for daily income and expense the kind filter);
    // the argument is not used.
    void RefreshRecord(const QString &AWhere, const SqlParams &AParams = {}) override;

    // "审核" and "去审" of the current bill (auditable kinds).
    void ConfirRecord();
    void CancelRecord();

    // The current row's code; empty without one.
    QString CurrentCode() const;

    QToolButton *btnSh = nullptr, *btnNoSh = nullptr;

protected:
    // The list shows the kind's list query over its head table under its rights key, with these
    // columns, ordered by bill code.
    TfrmFinanceHeadList(bills::BillKindId kind, const QList<fields::Column> &columns, const FinanceListTexts &texts,
                        QWidget *parent);
    // The condition of the list's rows (" WHERE BILLTYPE=:sBillType" ...) and its parameters.
    virtual QString Condition(SqlParams &params) const;
    // Reloads the list as it is and keeps the bill of that code current when it is still listed.
    void ReloadKeeping(const QString &code);
    // The reload after an operation (add, edit, delete, audit): the list's own condition.
    virtual void ReloadRows() { RefreshRecord(QString()); }

private:
    // Whether the stored bill may not change: audited, or (a kind without audit) named by a
    // settlement line; the operator is then told `refusal`.
    bool stateRefuses(const QString &code, const QString &refusal) const;
    void postCurrent(bool audit);
    bills::BillKindId m_kind;
    FinanceListTexts m_texts;
};
