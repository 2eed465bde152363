// The customer-price window TfrmCustomPrice ("销售价格设置"), a tab window: the partners at the
// left, at the right the price table of the current partner (every goods record with its preset
// sale price and the price for that partner, which is the one column the operator edits). The
// table follows the current partner, chosen with the mouse or the keyboard, so "保存价格设置" and
// "删除当前客户价格设置" always act on the partner whose prices are on screen.
#pragma once

#include "core/UnitBaseManager.h"
#include "masterdata/CustomPriceLogic.h"

#include <QTableView>
#include <memory>

class QSplitter;
class TCustomPriceModel;

namespace db {
class Query;
}

// The price grid: paints "暂无数据显示" while empty; after a price is entered with Enter the next
// row's price is current, so prices are keyed one below the other.
class TPriceGrid : public QTableView
{
    Q_OBJECT
public:
    explicit TPriceGrid(QWidget *parent = nullptr);
    // Posts the text of an open cell editor into the table.
    void commitPending();

protected:
    void paintEvent(QPaintEvent *e) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
};

class TfrmCustomPrice : public TfrmBaseManager
{
    Q_OBJECT
public:
    explicit TfrmCustomPrice(QWidget *parent = nullptr);
    ~TfrmCustomPrice() override;

    // Loads the partners and the prices of the first one, applies the rights.
    void FormShow();
    void FormClose() override;

    // The partners' grid over the window's own query, and the price grid over dm->fmCustomPrice.
    QWidget *ttBar;
    QToolButton *btnRefresh, *btnSave, *btnDel, *btnClose;
    QSplitter *Splitter1;
    ui::DataGrid *DBGrid1;
    TPriceGrid *DBGrid2;
    std::unique_ptr<db::Query> fdCustom;
    // The price table and whose prices it shows.
    masterdata::CustomPriceSheet Sheet;

public Q_SLOTS:
    // The current partner changed (click or keyboard): its prices replace the table.
    void DBGrid1CellClick();
    void btnRefreshClick();
    void btnSaveClick();
    void btnDelClick();
    void btnCloseClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void LoadCustomers();
    // The current partner's prices (only the preset prices when there is no partner).
    void LoadPrices();
    // The emptiness checks of save and delete; false after their message.
    bool CanActOnPrices();
    TCustomPriceModel *m_model;
    bool m_loadingCustomers = false;
    bool m_shown = false;
};
