// "BOM物料配置": the list of bills of materials, without the search panel of the other bill lists:
// a keyword over the head's texts and a choice of the use state above the heads, the component
// lines of the current bill below. New, edit, delete, view, audit, un-audit and print go through
// the bill-list frame and the kind's registries.
#pragma once

#include "core/UnitBaseDataManager.h"

class QComboBox;
class QLineEdit;
class QToolButton;
namespace db {
class Query;
}

class TfrmBOM : public TfrmBaseDataManager
{
    Q_OBJECT
public:
    explicit TfrmBOM(QWidget *parent = nullptr);
    ~TfrmBOM() override;

    // Every bill of materials, whatever the state and keyword shown.
    void RefreshRecord() override;
    void DelRecord() override;
    void FormShow() override;
    // The heads matching the condition (empty: all), then the lines of the current one.
    void RefreshRecord(const QString &aWhere, const SqlParams &params = {});
    // The component lines of the current bill.
    void LoadDetail();

    QLineEdit *edtKey;
    QToolButton *btnSearch;
    QComboBox *cbbState;
    ui::DataGrid *DBGridDetail;
    std::unique_ptr<db::Query> fdQuery;

public Q_SLOTS:
    // The keyword in any of the head's texts; an empty keyword changes nothing.
    void btnSearchClick();
    // "全部", "使用", "停用".
    void cbbStateChange();
};
