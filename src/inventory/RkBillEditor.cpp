#include "inventory/RkBillEditor.h"

#include "core/UnitBaseManager.h"

#include <QLabel>
#include <QLineEdit>
#include <stdexcept>

TfrmRkBillEditor::TfrmRkBillEditor(bills::BillKindId kind, QWidget *parent) : TfrmBaseBillForm(parent)
{
    if (kind != bills::BillKindId::RK && kind != bills::BillKindId::CK)
        throw std::invalid_argument("an other receipt or issue editor is only for RK and CK bills");
    const bool receipt = kind == bills::BillKindId::RK;

    using ui::CellKind;
    BillEditorSpec s;
    s.kind = kind;
    s.rowCount = 200;
    s.columns = {
        {colCode, QStringLiteral("商品编码"), CellKind::Text, 100, true, QStringLiteral("SPCODE"), false},
        {colName, QStringLiteral("商品名称"), CellKind::Text, 140, false, QStringLiteral("SPNAME"), true},
        {colKg, QStringLiteral("规格型号"), CellKind::Text, 90, false, QStringLiteral("SPKG"), false},
        {colDw, QStringLiteral("单位"), CellKind::Text, 50, false, QStringLiteral("SPDW"), false},
        {colSn, QStringLiteral("条形码"), CellKind::Text, 110, false, QStringLiteral("SPSN"), false},
        {colPinPai, QStringLiteral("品牌"), CellKind::Text, 70, false, QStringLiteral("SPPINPAI"), false},
        {colColor, QStringLiteral("颜色"), CellKind::Text, 60, false, QStringLiteral("SPCOLOR"), false},
        {colPrice, QStringLiteral("单价"), CellKind::Price, 80, true, QStringLiteral("SPPRICE"), true},
        {colQty, QStringLiteral("数量"), CellKind::Count, 70, true, QStringLiteral("SPQTY"), true},
        {colMoney, QStringLiteral("金额"), CellKind::Money, 90, true, QStringLiteral("SPMONEY"), true},
        {colNote, QStringLiteral("备注"), CellKind::Text, 120, true, QStringLiteral("SPNOTE"), false},
    };
    s.enterSequence = {colQty, colPrice, colMoney, colNote};
    s.stockTip = !receipt;
    SetBillSpec(s);

    // Handler (the frame's, row 0 column 0), warehouse, type; partner, contact, phone; address and
    // the frame's memo. The type is checked before the warehouse.
    edtInOutType = AddLookupField(QStringLiteral("INOUTTYPE"), receipt ? QStringLiteral("入库类型") : QStringLiteral("出库类型"),
                                  QStringLiteral("edtInOutType"), QStringLiteral("lbInOutType"), receipt ? 10 : 11, 0, 2,
                                  receipt ? QStringLiteral("请选择入库类型。") : QStringLiteral("请选择出库类型。"));
    lbInOutType = findChild<QLabel *>(QStringLiteral("lbInOutType"));
    cbbStock = AddWarehouseField(QStringLiteral("CKNAME"), receipt ? QStringLiteral("收货仓库") : QStringLiteral("出货仓库"),
                                 QStringLiteral("cbbStock"), QStringLiteral("lbStock"), 0, 1,
                                 QStringLiteral("请选择仓库"));
    lbStock = findChild<QLabel *>(QStringLiteral("lbStock"));
    AddPartnerBlock(1, QStringLiteral("单位名称"), QString(), 1);
    PlaceNote(2, 1, 2);
    AddTotalsFoot();
}
