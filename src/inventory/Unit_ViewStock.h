// The stock view "库存查看": every stock row with its goods data on the data module's query
// fdViewStock, filtered by warehouse, by category (tree on the left) or by one goods column, with
// its row colours and alerts, the cost tools, the recomputation of quantities from the audited
// bills and the delete of a stock row no bill refers to. A report window without the filter panel.
#pragma once

#include "core/UnitBaseManager.h"
#include "core/UnitBaseQueryManager.h"
#include "inventory/rules/StockCost.h"
#include "inventory/rules/StockView.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QFrame;
class QLabel;
class QLineEdit;
class QCheckBox;
class QTreeWidget;
class QTreeWidgetItem;

class TfrmViewStock : public TfrmBaseQueryManager
{
    Q_OBJECT
public:
    explicit TfrmViewStock(QWidget *parent = nullptr);

    // "刷新": every stock row (subject to the settings iShowZero and SpState).
    void RefreshRecord() override;
    // Prints with the print kind btViewStock, refused while the current row has no goods code.
    void PrintRecord() override;
    // The category tree is built and its root selected before the frame's first load.
    void FormCreate() override;
    void FormClose() override;

    // Loads the list: the stock list statement, the settings' terms and `filter` with its values
    // bound. Throws on a database error.
    void LoadStock(const QString &filter, const SqlParams &params);

    // Asks a text (title, prompt); nothing when cancelled. Tests replace it.
    std::function<std::optional<QString>(const QString &title, const QString &prompt)> InputBox;

    QWidget *Panel2;                   // the search bar
    QLabel *Label1, *Label2, *Label3;  // "按仓库查", "查询字段 ", "查询内容"
    TDropDownComboBox *cbbCK;
    QComboBox *cbbField;
    QLineEdit *edtKey;
    QCheckBox *cbxLike;
    QToolButton *btnSearch;
    QLabel *lblNormal, *lblStop, *lblLess;
    QLineEdit *edtLess;                // "数量小于": rows in use below it are red
    QTreeWidget *tvClass;
    QToolButton *btnAlert;             // "库存提醒"
    QMenu *pmAlert;
    QAction *actSumAlert, *actDetailAlert;
    QAction *actCustomCost, *actPresetCost, *actLastCost;
    QMenu *mnuBatchCost;
    QAction *actBatchPreset, *actBatchLast;
    QAction *actRecalc, *actDelete;
    QFrame *pnlAlert;                  // "当前库存信息提醒"
    QToolButton *btnAlertClose;
    QLabel *lblNegative, *lblAboveHigh, *lblBelowLow;

public Q_SLOTS:
    void tvClassChange();
    void cbbCKDropDown();
    void cbbCKSelect();
    void btnSearchClick();
    void actSumAlertClick();
    void actDetailAlertClick();
    void actCustomCostClick();
    void actPresetCostClick();
    void actLastCostClick();
    void actBatchPresetClick();
    void actBatchLastClick();
    void actRecalcClick();
    void actDeleteClick();

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override;
    // The stock warning window, shown modally; tests replace it.
    virtual void ShowWarningWindow();

private:
    // " AND b.CKNAME=:sCK" with its value when a warehouse is chosen.
    QString WarehouseTerm(SqlParams &params) const;
    // The current row's warehouse and goods code, trimmed.
    inventory::StockKey CurrentKey() const;
    std::vector<inventory::StockKey> AllKeys() const;
    bool NoStockWarn();
};
