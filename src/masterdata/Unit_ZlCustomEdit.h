// The partner editor TfrmEditCustom: adds customers and suppliers with automatic or typed codes,
// edits the current row of the data module's fdZlCustom, keeps the pinyin search code in step
// with the name, offers the price source of bills, and renames a partner code ("修改编码") in
// every table that stores it. The rules are PartnerLogic's.
#pragma once

#include "core/UnitBaseInput.h"
#include "masterdata/PartnerLogic.h"
#include "masterdata/RecordFields.h"

#include <QString>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDropDownComboBox;

class TfrmEditCustom : public TfrmBaseBaseInfoInput
{
    Q_OBJECT
public:
    explicit TfrmEditCustom(QWidget *parent = nullptr);

    void AddRecord() override;
    // ACode is not used: the record is the current row of fdZlCustom.
    void EditRecord(const QString &ACode) override;
    void CheckInput() override;
    bool SaveNewRecord() override;
    bool SaveEditRecord() override;

    // The labels take the partner list's column titles when that list is open.
    void LoadFieldCaptions();
    masterdata::PartnerInput Input() const;

    QLineEdit *edtName;
    QComboBox *cbbState;
    QLineEdit *edtClass;
    QLineEdit *edtMan, *edtPhone, *edtAddr, *edtFax, *edtEmail, *edtUrl, *edtBank, *edtAcc, *edtTax,
        *edtRemark;
    TDropDownComboBox *cbbPrice;
    QLineEdit *edtIMCode;
    QCheckBox *btnAutoCode;
    QPushButton *btnEditCode;
    QLabel *lblName, *lblState, *lblClass, *lblMan, *lblPhone, *lblAddr, *lblFax, *lblEmail, *lblUrl,
        *lblBank, *lblAcc, *lblTax, *lblRemark, *lblPrice, *lblIMCode;

    // The rename's input box (title, prompt); empty when cancelled. Tests replace it.
    std::function<QString(const QString &title, const QString &prompt)> InputBox;

public Q_SLOTS:
    void btnAutoCodeClick();
    void btnEditCodeClick();
    void cbbPriceDropDown();
    void edtNameChange();
    void edtClassRightButtonClick();

private:
    QString drawCode();
    masterdata::RecordFields<masterdata::PartnerInput> m_fields{this};
};
