// The warehouse editor TfrmEditCkInfo: adds a warehouse, edits the current row of the data
// module's fdZlCkInfo, renames it ("修改名称") in every table that stores its name, and can make
// it the default warehouse of new bills. The rules are WarehouseLogic's.
#pragma once

#include "core/UnitBaseInput.h"
#include "masterdata/RecordFields.h"
#include "masterdata/WarehouseLogic.h"

#include <QString>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmEditCkInfo : public TfrmBaseBaseInfoInput
{
    Q_OBJECT
public:
    explicit TfrmEditCkInfo(QWidget *parent = nullptr);

    void AddRecord() override;
    // ACode is not used: the record is the current row of fdZlCkInfo.
    void EditRecord(const QString &ACode) override;
    void CheckInput() override;
    bool SaveNewRecord() override;
    bool SaveEditRecord() override;

    // The labels take the warehouse list's column titles when that list is open.
    void FormShow();
    // The fields as typed.
    masterdata::WarehouseInput Input() const;

    QPushButton *btnEditCode;
    QLineEdit *edtAddr;
    QLineEdit *edtMan;
    QLineEdit *edtPhone;
    QLineEdit *edtNote;
    QComboBox *cbbState;
    QCheckBox *btnDefault;
    QLabel *lblAddr, *lblMan, *lblPhone, *lblNote, *lblState;

    // The rename's input box (title, prompt); empty when cancelled. Tests replace it.
    std::function<QString(const QString &title, const QString &prompt)> InputBox;

public Q_SLOTS:
    void btnEditCodeClick();
    void edtManRightButtonClick();

private:
    masterdata::RecordFields<masterdata::WarehouseInput> m_fields{this};
};
