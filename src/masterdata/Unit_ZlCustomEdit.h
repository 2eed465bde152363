// The partner editor TfrmEditCustom: adds customers and suppliers with automatic or typed codes,
// edits the current row of the data module's fdZlCustom, keeps the pinyin search code in step
// with the name, offers the price source of bills, and renames a partner code ("修改编码") in
// every table that stores it. The rules are PartnerLogic's.
#pragma once

#include "masterdata/PartnerLogic.h"
#include "masterdata/RecordEditor.h"

class TDropDownComboBox;

class TfrmEditCustom : public TfrmRecordEditor
{
    Q_OBJECT
public:
    explicit TfrmEditCustom(QWidget *parent = nullptr);

    masterdata::PartnerInput Input() const;

    QComboBox *cbbState;
    QLineEdit *edtClass;
    QLineEdit *edtMan, *edtPhone, *edtAddr, *edtFax, *edtEmail, *edtUrl, *edtBank, *edtAcc, *edtTax,
        *edtRemark;
    TDropDownComboBox *cbbPrice;
    QLabel *lblName, *lblState, *lblClass, *lblMan, *lblPhone, *lblAddr, *lblFax, *lblEmail, *lblUrl,
        *lblBank, *lblAcc, *lblTax, *lblRemark, *lblPrice, *lblIMCode;

public Q_SLOTS:
    void cbbPriceDropDown();
    void edtClassRightButtonClick();

protected:
    // A row that cannot be read is shown by the list that opens the editor.
    void RowUnreadable(const std::exception &) override { throw; }
    masterdata::CheckResult CheckRecord(bool adding) override;
    QString StoreRecord(bool adding) override;

private:
    masterdata::RecordFields<masterdata::PartnerInput> m_fields{Fields()};
};
