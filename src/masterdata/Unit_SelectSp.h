// The goods picker "商品选择": the enabled goods by category or keyword, the stock of the caller's
// warehouse for the clicked row, the preset prices that fit the bill kind, several goods at once,
// and "新增" for a new goods record. The choice is left in dm->fdSelectSP and in the selection of
// gdGrid; the caller reads it after the modal call and closes dm->fdSelectSP.
#pragma once

#include "core/UnitBaseForm.h"
#include "core/UnitBaseManager.h"
#include "platform/ui/DataGrid.h"

#include <QList>
#include <QString>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace masterdata {
class TSearchEdit;
}

inline const QString kGoodsSearchHint = QStringLiteral("输入编码、名称、规格、条码、拼音码等关键字按回车键搜索");

class TfrmSelectSp : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmSelectSp(QWidget *parent = nullptr);

    // Set by the caller before ShowSpInfo.
    QString FCKName;          // warehouse whose stock is shown; empty: none
    bool bIsSnScan = false;   // dm->fdSelectSP already holds the caller's rows
    // Set by the picker.
    QString FBillType;
    bool FIsSelect = false;

    QPushButton *btnSelect;
    QPushButton *btnAddUnit;
    QPushButton *btnSelectAll;
    QPushButton *btnClean;
    QPushButton *btnClose;
    masterdata::TSearchEdit *edtSpKey;
    QLabel *lblStockCaption;  // "当前仓库该商品库存数量："
    QLabel *lblStockQty;      // the figure
    QTreeWidget *tvClass;
    ui::DataGrid *gdGrid;

    // Prepares the window for the kind (PrepareShow) and shows it modally. A database error of the
    // first load passes to the caller.
    void ShowSpInfo(const QString &AstrBillType);
    // Every step of ShowSpInfo except the modal display.
    void PrepareShow(const QString &AstrBillType);

    // Whether the kind shows the purchase price and the three sale prices.
    static void PriceColumnsFor(const QString &billType, bool &showInPrice, bool &showOutPrices);

    // Loads the enabled goods with an extra condition and its parameters. Throws on a database
    // error (the list stays closed).
    void RefreshRecord(const QString &sWhere, const SqlParams &AParams = {});

    // The handlers. Database errors are shown and leave the window open.
    void tvClassClick(QTreeWidgetItem *node);
    void edtSpKeyKeyDown(int key);
    void gdGridCellClick();
    void gdGridKeyDown(int key);
    void btnSelectClick();
    void btnSelectAllClick();
    void btnCleanClick();
    void btnAddUnitClick();
    void btnCloseClick();
    void FormClose();

    // The chosen rows of dm->fdSelectSP, ascending.
    QList<int> SelectedRows() const;

protected:
    void done(int r) override;

private:
    // Runs a handler; an error is shown and the window stays open.
    template <class Fn> void guarded(Fn fn);
    bool m_closed = false;
};
