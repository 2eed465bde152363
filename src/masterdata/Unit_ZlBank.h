// The settlement-account list TfrmZlBank ("结算帐户管理"): every account of ZLBANK with its opening
// balance and its current balance (opening balance plus posted movements, computed by the list's
// query), without a search strip; the editor TfrmEditBank adds, edits and renames, and the delete
// refuses accounts that a bill names.
#pragma once

#include "core/UnitBaseManager.h"

#include <functional>
#include <memory>

class TfrmEditBank;

class TfrmZlBank : public TfrmBaseBaseInfoManager
{
    Q_OBJECT
public:
    explicit TfrmZlBank(QWidget *parent = nullptr);

    void AddRecord() override;
    void EditRecord() override;
    void DelRecord() override;

    // Creates the editor for AddRecord and EditRecord (tests give one that is not shown modally).
    std::function<std::unique_ptr<TfrmEditBank>()> EditorFactory;

private:
    // Runs an editor, then reloads the list so the computed balances are current, keeping the
    // account the editor saved last (else the row that was current) as the current row.
    void RunEditor(const std::function<void(TfrmEditBank &)> &run);
};
