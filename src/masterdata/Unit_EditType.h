// The one-field dialog that adds and renames values of a lookup list. It works on dm->fdZlType as
// TfrmGroup left it open: a saved value is shown there at once and becomes its current row.
#pragma once

#include "core/UnitBaseInput.h"

class QLineEdit;

class TfrmEditType : public TfrmBaseBaseInfoInput
{
    Q_OBJECT
public:
    explicit TfrmEditType(QWidget *parent = nullptr);

    int FType = 0;         // the list number of a new value
    QLineEdit *edtName;    // "输入名称"

    void AddRecord() override;
    // Edits the current row of dm->fdZlType (ACode is not needed: the row is the list's current one).
    void EditRecord(const QString &ACode) override;
    void CheckInput() override;
    bool SaveNewRecord() override;
    bool SaveEditRecord() override;

    // The ZLTYPE row being edited.

private:
    // Reopens dm->fdZlType and makes the value current.
    static void reopenAt(int id);
    int m_id = 0;
};
