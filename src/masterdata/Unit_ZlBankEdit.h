// The settlement-account editor TfrmEditBank: adds an account, edits the current row of the data
// module's fdZlBank and renames its code ("修改编码") in every table that stores it. The rules are
// BankLogic's; the editor never writes the movement total behind the list's balance column.
#pragma once

#include "core/UnitBaseInput.h"
#include "masterdata/BankLogic.h"
#include "masterdata/RecordFields.h"

#include <QString>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmEditBank : public TfrmBaseBaseInfoInput
{
    Q_OBJECT
public:
    explicit TfrmEditBank(QWidget *parent = nullptr);

    void AddRecord() override;
    // ACode is not used: the record is the current row of fdZlBank.
    void EditRecord(const QString &ACode) override;
    void CheckInput() override;
    bool SaveNewRecord() override;
    bool SaveEditRecord() override;

    // The labels take the account list's column titles when that list is open.
    void LoadFieldCaptions();
    // The fields as typed.
    masterdata::BankInput Input() const;
    // The code of the account saved or renamed last in this editor; empty when none was.
    QString LastCode() const { return m_lastCode; }

    QPushButton *btnEditCode;
    QLineEdit *edtName;
    QLineEdit *edtInitMoney;
    QLineEdit *edtNote;
    QComboBox *cbbState;
    QLabel *lblName, *lblInitMoney, *lblNote, *lblState;

    // The rename's input box (title, prompt); empty when cancelled. Tests replace it.
    std::function<QString(const QString &title, const QString &prompt)> InputBox;

public Q_SLOTS:
    void btnEditCodeClick();

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override;

private:
    // edtInitMoneyKeyPress: true when a typed key is dropped.
    static bool edtInitMoneyKeyPress(const class QKeyEvent *e);
    masterdata::RecordFields<masterdata::BankInput> m_fields{this};
    QString m_lastCode;
};
