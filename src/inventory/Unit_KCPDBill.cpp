#include "inventory/Unit_KCPDBill.h"

#include "core/Common.h"
#include "core/UnitBaseInput.h"
#include "core/MsgBox.h"
#include "core/UnitBaseManager.h"
#include "core/UnitDm.h"
#include "core/Unit_Process.h"
#include "inventory/Unit_ExportInPD.h"
#include "inventory/rules/StocktakingRules.h"

#include "platform/db/Query.h"

#include <QLabel>
#include <QMenu>
#include <QSet>
#include <algorithm>
#include <memory>

namespace {

const QString kOneLine = QStringLiteral("一张盘点单中同一商品只能有一行。");

} // namespace

TfrmKCPDBill::TfrmKCPDBill(QWidget *parent) : TfrmBaseBillForm(parent)
{
    BillEditorSpec s;
    s.kind = bills::BillKindId::PD;
    s.rowCount = 200;
    // The line check of this sheet is its own (CheckHeadInput): no column is marked required.
    s.columns = GoodsColumns({QString(), QString(), {100, 140, 90, 50, 110, 70, 60}, false});
    s.columns << FieldColumn(colBook, QStringLiteral("SPSYSQTY"), 80, false, false)
              << FieldColumn(colCounted, QStringLiteral("SPPDQTY"), 80, true, false, QStringLiteral("实际库存"))
              << FieldColumn(colDiff, QStringLiteral("SPQTY"), 80, false, false, QStringLiteral("损溢数量"))
              << FieldColumn(colNote, QStringLiteral("SPNOTE"), 120, true, false, QStringLiteral("备注"));
    // A line is stored when it has a goods and a difference; the counted quantity takes the focus
    // after a pick and a scan counts it up.
    s.amountCol = colDiff;
    s.qtyCol = colCounted;
    s.priceCol = -1;
    s.enterSequence = {colCounted, colNote};
    SetBillSpec(s);
    Goods().SetPlacement([this](const QList<int> &pickRows, int onto) { return PlacePickedGoods(pickRows, onto); });

    cbbStock =
        Goods().AddWarehouseField(QStringLiteral("CKNAME"), QStringLiteral("盘点仓库"), QStringLiteral("cbbStock"),
                                  QStringLiteral("Label6"), 0, 1, QStringLiteral("请选择仓库"));
    Label6 = findChild<QLabel *>(QStringLiteral("Label6"));
    // One head row: handler, warehouse and the memo beside them leave the room to the lines.
    Head().PlaceNote(0, 2, 1);

    N5 = mMenu->addAction(QStringLiteral("从盘点机中导入"));
    N5->setObjectName(QStringLiteral("N5"));
    MarkLineFiller(N5);
    connect(N5, &QAction::triggered, this, &TfrmKCPDBill::N5Click);
    // The import fills the sheet: offered only while the sheet takes lines.
    connect(mMenu, &QMenu::aboutToShow, this, [this] { N5->setEnabled(linesEditable() && RightsAllow(*N5)); });

    RunDeviceImport = []() -> std::optional<std::vector<inventory::DeviceRow>> {
        auto w = std::make_unique<TfrmExportInPD>();
        w->exec();
        if (!w->iFlag)
            return std::nullopt;
        return w->Rows();
    };
}

void TfrmKCPDBill::FormShow()
{
    TfrmBaseBillForm::FormShow();
    strGrid->setFocus();
}

bool TfrmKCPDBill::linesEditable() const
{
    return FOpt != otView && strGrid->editingEnabled();
}

int TfrmKCPDBill::rowOfGoods(const QString &code, int exceptRow) const
{
    const QString c = code.trimmed();
    if (c.isEmpty())
        return -1;
    for (int r = 1; r < strGrid->rowCount(); ++r)
        if (r != exceptRow && strGrid->cell(colCode, r).trimmed() == c)
            return r;
    return -1;
}

// ---- Difference and checks ---------------------------------------------------------------------

void TfrmKCPDBill::RecalcTotals()
{
    // A stored sheet is shown as stored; while it is entered the difference follows book and
    // counted quantity exactly, whatever the quantity mask shows.
    if (FOpt != otView) {
        for (int r = 1; r < strGrid->rowCount(); ++r) {
            if (strGrid->isBlank(colCode, r))
                continue;
            const auto book = strGrid->number(colBook, r);
            const auto counted = strGrid->number(colCounted, r);
            if (!book || !counted) {
                // An emptied quantity leaves no difference; one that is no number keeps the
                // difference shown until it is put right (the save refuses it meanwhile).
                const bool emptied = strGrid->isBlank(colBook, r) || strGrid->isBlank(colCounted, r);
                if (emptied && !strGrid->isBlank(colDiff, r))
                    strGrid->clearCell(colDiff, r);
                continue;
            }
            try {
                const db::Decimal4 diff = *counted - *book;
                if (strGrid->number(colDiff, r) != diff)
                    strGrid->setNumber(colDiff, r, diff);
            } catch (const std::exception &) {
                strGrid->clearCell(colDiff, r);
            }
        }
    }
    TfrmBaseBillForm::RecalcTotals();
}

void TfrmKCPDBill::CheckHeadInput()
{
    // Runs after code, handler and warehouse were checked; the lines are this sheet's own.
    bool any = false, complete = true;
    std::vector<inventory::GoodsOnLine> goods;
    std::vector<inventory::CountOnLine> counts;
    std::vector<int> rows;   // the grid row of each count
    for (int r = 1; r < strGrid->rowCount(); ++r) {
        if (strGrid->isBlank(colCode, r))
            continue;
        any = true;
        for (int c : {colName, colBook, colCounted, colDiff})
            complete = complete && !strGrid->isBlank(c, r);
        goods.push_back({strGrid->lineNo(r), strGrid->cell(colCode, r)});
        if (const auto counted = strGrid->number(colCounted, r)) {
            counts.push_back({strGrid->lineNo(r), strGrid->cell(colCode, r), *counted});
            rows.push_back(r);
        }
    }
    if (!any || !complete) {
        WarnMsg(QStringLiteral("表格中的商品资料填写不完整。如：本次盘点数量等商品信息"));
        Abort();
    }
    if (const auto rep = inventory::FindRepeatedGoods(goods)) {
        WarnMsg(QStringLiteral("第%1行的商品【%2】与第%3行重复，").arg(rep->sh).arg(rep->code).arg(rep->firstSh) + kOneLine
                    + QStringLiteral("请删除其中一行后再保存。"));
        Abort();
    }
    if (const auto neg = inventory::FindNegativeCount(counts)) {
        WarnMsg(inventory::NegativeCountText(*neg));
        const auto at = std::find_if(counts.begin(), counts.end(), [&](const auto &c) { return c.sh == neg->sh; });
        strGrid->setFocus();
        strGrid->setCurrentCell(colCounted, rows[size_t(at - counts.begin())]);
        Abort();
    }
}

// ---- Entering goods ----------------------------------------------------------------------------

std::vector<BillGoodsLines::GoodsPlacement> TfrmKCPDBill::PlacePickedGoods(const QList<int> &pickRows, int onto)
{
    // A single pick fills its line (also when it holds the same goods already), several go to
    // empty lines; goods on any other line are refused.
    const int target = pickRows.size() == 1 && onto >= 1 ? onto : -1;
    QList<int> kept;
    QStringList refused;
    QSet<QString> taken;
    for (int sel : pickRows) {
        const QString code = dm->fdSelectSP.value(sel, QStringLiteral("SPCODE")).asString().trimmed();
        const int other = rowOfGoods(code, target);
        if (other >= 1) {
            refused << QStringLiteral("商品【%1】已在第%2行").arg(code).arg(strGrid->lineNo(other));
            continue;
        }
        if (taken.contains(code))
            continue;
        taken.insert(code);
        kept << sel;
    }
    if (!refused.isEmpty())
        TipMsg(refused.join(QLatin1Char('\n')) + QLatin1Char('\n') + kOneLine + QStringLiteral("请在原有行中修改盘点数量。"));
    std::vector<BillGoodsLines::GoodsPlacement> out;
    if (target >= 1) {
        if (!kept.isEmpty())
            out.push_back({kept.first(), target});
        return out;
    }
    // What is left of several picks goes to empty lines, never over the current one.
    const std::vector<int> rows = Goods().EmptyRows(int(kept.size()));
    for (int i = 0; i < kept.size(); ++i)
        out.push_back({kept[i], rows[size_t(i)]});
    return out;
}

// ---- Device import -----------------------------------------------------------------------------

void TfrmKCPDBill::N5Click()
{
    if (!linesEditable())
        return;
    if (WarehouseName().isEmpty()) {
        TipMsg(QStringLiteral("请选择盘点仓库。"));
        Goods().DropDownWarehouse();
        return;
    }
    TipMsg(QStringLiteral("提示：导入盘点机数据将会覆盖当前表格数据。"));
    try {
        const auto rows = RunDeviceImport ? RunDeviceImport() : std::nullopt;
        if (rows)
            ImportDeviceRows(*rows);
    } catch (const std::exception &e) {
        ErrMsg(QStringLiteral("导入盘点机数据失败。") + ExceptionText(e));
    }
}

void TfrmKCPDBill::ImportDeviceRows(const std::vector<inventory::DeviceRow> &rows)
{
    strGrid->commitEditor();
    inventory::DevicePlacement placed;
    {
        ProgressWindow progress(QStringLiteral("正在导入盘点机数据，请稍后..."));
        // Looked up before the sheet is touched: a failure leaves it as it was.
        placed = inventory::PlaceDeviceRows(dm->fdCon, WarehouseName(), rows);
        std::vector<goods::LineValues> lines;
        for (const inventory::StocktakingLine &l : placed.lines)
            lines.push_back({{QStringLiteral("SPCODE"), l.spCode},       {QStringLiteral("SPNAME"), l.spName},
                             {QStringLiteral("SPKG"), l.spKg},           {QStringLiteral("SPDW"), l.spDw},
                             {QStringLiteral("SPSN"), l.spSn},           {QStringLiteral("SPPINPAI"), l.spPinPai},
                             {QStringLiteral("SPCOLOR"), l.spColor},     {QStringLiteral("SPSYSQTY"), l.bookQty},
                             {QStringLiteral("SPPDQTY"), l.countedQty},  {QStringLiteral("SPNOTE"), l.spNote}});
        Goods().FillGridLines(lines);
        Goods().LinesEdited();
    }
    if (placed.unplaced.empty())
        return;
    QStringList texts;
    for (const inventory::UnplacedBarcode &u : placed.unplaced)
        texts << inventory::UnplacedText(u);
    WarnMsg(QStringLiteral("盘点单导入了%1个商品，以下%2个条码没有导入：\n").arg(placed.lines.size()).arg(texts.size())
                + texts.join(QLatin1Char('\n')));
}
