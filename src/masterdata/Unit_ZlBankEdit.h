// The settlement-account editor TfrmEditBank: adds an account, edits the current row of the data
// module's fdZlBank and renames its code ("修改编码") in every table that stores it. The rules are
// BankLogic's; the editor never writes the movement total behind the list's balance column.
#pragma once

#include "masterdata/BankLogic.h"
#include "masterdata/RecordEditor.h"

class TfrmEditBank : public TfrmRecordEditor
{
    Q_OBJECT
public:
    explicit TfrmEditBank(QWidget *parent = nullptr);

    // An empty opening balance is stored as 0.
    void CheckInput() override;
    // The fields as typed.
    masterdata::BankInput Input() const;

    QLineEdit *edtInitMoney;
    QLineEdit *edtNote;
    QComboBox *cbbState;
    QLabel *lblName, *lblInitMoney, *lblNote, *lblState;

protected:
    masterdata::CheckResult CheckRecord(bool adding) override;
    QString StoreRecord(bool adding) override;
    QString EditFailureText(const std::exception &e) const override;

private:
    masterdata::RecordFields<masterdata::BankInput> m_fields{Fields()};
};
