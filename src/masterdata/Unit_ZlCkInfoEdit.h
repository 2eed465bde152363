// The warehouse editor TfrmEditCkInfo: adds a warehouse, edits the current row of the data
// module's fdZlCkInfo, renames it ("修改名称") in every table that stores its name, and can make
// it the default warehouse of new bills. The rules are WarehouseLogic's.
#pragma once

#include "masterdata/RecordEditor.h"
#include "masterdata/WarehouseLogic.h"

class TfrmEditCkInfo : public TfrmRecordEditor
{
    Q_OBJECT
public:
    explicit TfrmEditCkInfo(QWidget *parent = nullptr);

    // The fields as typed.
    masterdata::WarehouseInput Input() const;

    QLineEdit *edtAddr;
    QLineEdit *edtMan;
    QLineEdit *edtPhone;
    QLineEdit *edtNote;
    QComboBox *cbbState;
    QLabel *lblAddr, *lblMan, *lblPhone, *lblNote, *lblState;

public Q_SLOTS:
    void edtManRightButtonClick();

protected:
    void ShowRecord(const db::DataSet &row) override;
    masterdata::CheckResult CheckRecord(bool adding) override;
    QString StoreRecord(bool adding) override;
    QString EditFailureText(const std::exception &e) const override;

private:
    masterdata::RecordFields<masterdata::WarehouseInput> m_fields{Fields()};
};
