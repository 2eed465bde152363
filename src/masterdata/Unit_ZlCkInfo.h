// The warehouse list TfrmZlCkInfo ("仓库设置"): every warehouse of ZLCKINFO, without a search strip,
// with the editor TfrmEditCkInfo for adding, editing and renaming, and the delete of warehouses no
// bill or stock row names.
#pragma once

#include "core/UnitBaseManager.h"

#include <functional>
#include <memory>

class TfrmEditCkInfo;

class TfrmZlCkInfo : public TfrmBaseBaseInfoManager
{
    Q_OBJECT
public:
    explicit TfrmZlCkInfo(QWidget *parent = nullptr);

    void AddRecord() override;
    void EditRecord() override;
    void DelRecord() override;

    // Creates the editor for AddRecord and EditRecord (tests give one that is not shown modally).
    std::function<std::unique_ptr<TfrmEditCkInfo>()> EditorFactory;
};
