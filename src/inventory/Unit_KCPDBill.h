// The stocktaking editor "仓库盘点单" on the bill editor frame.
//
// A sheet counts goods in one warehouse (cbbStock "盘点仓库"). Each line holds the book quantity
// (系统库存, the warehouse's stock when the goods was entered), the counted quantity (实际库存,
// typed, scanned or imported from a counting device) and the difference (损溢数量 = counted - book,
// exact), which the audit adds to the stock. There are no prices, amounts or totals.
//
// One goods appears once per sheet: a pick of goods already on another line is refused, a scan
// counts the line once more, the save refuses a sheet with a goods on two lines, and "更多" >
// "从盘点机中导入" sums the records of one goods into one line. A counted quantity is never
// negative: the save refuses one, naming the line, as the device import does. The audit refuses
// such sheets too (inventory/rules/StocktakingRules.h).
#pragma once

#include "core/UnitBaseBillForm.h"
#include "inventory/rules/DeviceFile.h"

#include <QAction>
#include <functional>
#include <optional>
#include <vector>

class TDropDownComboBox;

class TfrmKCPDBill : public TfrmBaseBillForm
{
    Q_OBJECT
public:
    explicit TfrmKCPDBill(QWidget *parent = nullptr);

    // Grid columns of the line grid.
    enum Col { colCode = 1, colName, colKg, colDw, colSn, colPinPai, colColor, colBook, colCounted, colDiff, colNote };

    // The device-file window, modal: the rows it accepted with "生成盘点", or nothing when it was
    // closed otherwise. Tests replace it.
    std::function<std::optional<std::vector<inventory::DeviceRow>>()> RunDeviceImport;

    // Replaces the sheet's lines by the device's records (placed on consecutive lines, the grid
    // growing when they are more than it has) and tells the operator every barcode it could not
    // place.
    void ImportDeviceRows(const std::vector<inventory::DeviceRow> &rows);

    void RecalcTotals() override;
    void CheckHeadInput() override;
    // Goods already on another line are left out (the operator is told); a single pick fills line
    // `onto`, several fill empty lines.
    std::vector<BillGoodsLines::GoodsPlacement> PlacePickedGoods(const QList<int> &pickRows, int onto);

    TDropDownComboBox *cbbStock;
    QLabel *Label6;
    QAction *N5;

public Q_SLOTS:
    void N5Click();

protected:
    void FormShow() override;

private:
    // Whether the sheet can take lines now (not viewing, not saved, not audited).
    bool linesEditable() const;
    // The row of another line with this goods, or -1.
    int rowOfGoods(const QString &code, int exceptRow) const;
};
