#include "Wiring.h"

#include "core/MainForm.h"
#include "core/PickerHooks.h"
#include "core/UnitBaseBillForm.h"
#include "core/UnitBaseQueryManager.h"
#include "core/UnitDm.h"
#include "core/Unit_SelectOtherBill.h"
#include "core/rules/BillKinds.h"
#include "core/rules/BillStore.h"
#include "inventory/InventoryRegistry.h"
#include "inventory/LedgerRegistry.h"
#include "inventory/StockReportRegistry.h"
#include "inventory/StockViewRegistry.h"
#include "inventory/StocktakingRegistry.h"
#include "inventory/TransferRegistry.h"
#include "inventory/Unit_SPRKBill.h"
#include "masterdata/AccountsRegistry.h"
#include "masterdata/GoodsRegistry.h"
#include "masterdata/ImportRegistry.h"
#include "masterdata/PartyRegistry.h"
#include "masterdata/PickerHooks.h"
#include "masterdata/Unit_ZlCkInfoEdit.h"
#include "shell/ShellRegistry.h"
#include "shell/StartUp.h"
#include "shell/Unit_BillReport.h"
#include "shell/Unit_EditUser.h"
#include "shell/Unit_PrintBarCode.h"

#include <memory>

namespace {

// The partner or employee the picker left current in its dataset; the dataset is closed after.
std::optional<PartnerChoice> TakePartner()
{
    db::DataSet &ds = dm->fdSelectCustom;
    PartnerChoice c;
    c.code = ds.field(QStringLiteral("CUSCODE")).asString().trimmed();
    c.name = ds.field(QStringLiteral("CUSNAME")).asString().trimmed();
    c.addr = ds.field(QStringLiteral("CUSADDR")).asString().trimmed();
    c.phone = ds.field(QStringLiteral("CUSPHONE")).asString().trimmed();
    c.man = ds.field(QStringLiteral("CUSMAN")).asString().trimmed();
    ds.close();
    return c;
}

// The goods lines ticked in the other-bill picker over bills of the kind; nothing when the
// operator confirmed no choice. The picker's queries go with the window.
std::optional<QList<inventory::OtherBillLine>> PickOtherBillLines(const QString &kind)
{
    TfrmSelectOtherBill w;
    w.FstrBillType = kind;
    w.exec();
    if (!w.FIsSelect)
        return std::nullopt;
    const db::Query &q = *w.fdQuery2;
    auto text = [&q](int r, const char *f) { return q.value(r, QString::fromUtf8(f)).asString().trimmed(); };
    auto number = [&q](int r, const QString &f) -> std::optional<db::Decimal4> {
        const db::Value v = q.value(r, f);
        return v.isNull() ? std::nullopt : std::optional<db::Decimal4>(v.asDecimal());
    };
    // Goods bills carry the price after discount, the others their one price.
    const QString price = q.hasField(QStringLiteral("折后价")) ? QStringLiteral("折后价") : QStringLiteral("单价");
    QList<inventory::OtherBillLine> lines;
    for (int r : w.SelectedLines())
        lines.append({text(r, "商品编码"), text(r, "商品名称"), text(r, "规格型号"), text(r, "计量单位"),
                      text(r, "条形码"), text(r, "品牌"), text(r, "颜色"), number(r, price),
                      number(r, QStringLiteral("数量")), number(r, QStringLiteral("金额")), text(r, "备注")});
    return lines;
}

void WirePickers()
{
    BillHooks().selectGoods = [](const QString &billKind, const QString &ckName, bool preOpened) {
        QList<int> rows;
        if (SelectGoodsHook && SelectGoodsHook(ckName, billKind, preOpened, &rows))
            return rows;
        return QList<int>();
    };
    BillHooks().selectEmployee = &party::PickEmployeeName;
    BillHooks().selectPartner = []() -> std::optional<PartnerChoice> {
        if (!SelectCustomHook || !SelectCustomHook())
            return std::nullopt;
        return TakePartner();
    };
    BillHooks().addWarehouse = [] {
        auto editor = std::make_unique<TfrmEditCkInfo>();
        editor->AddRecord();
    };
    TfrmEditUser::setEmpPicker([](QString &empCode, QString &empName) {
        if (!SelectEmpHook || !SelectEmpHook())
            return false;
        empCode = dm->fdSelectEmp.field(QStringLiteral("EMPCODE")).asString().trimmed();
        empName = dm->fdSelectEmp.field(QStringLiteral("EMPNAME")).asString().trimmed();
        dm->fdSelectEmp.close();
        return true;
    });
    inventory::SelectOtherBillLines = &PickOtherBillLines;
    TfrmPrintBarCode::GoodsPicker = [] {
        QList<int> rows;
        if (!SelectGoodsHook || !SelectGoodsHook(QString(), QString(), false, &rows))
            return std::vector<int>();
        return std::vector<int>(rows.begin(), rows.end());
    };
}

void WirePrinting()
{
    BillHooks().printBill = [](int printKind, db::DataSet &head, db::DataSet &lines) {
        TfrmBillReport w;
        w.ShowReport(static_cast<TBillType>(printKind), head, lines);
    };
    // Report windows print their open query; the templates get the report's period.
    RegisterReportPrinter([](int printKind, const QDate &begin, const QDate &end) {
        TfrmBillReport w;
        if (begin.isValid() && end.isValid()) {
            w.FBeginDate = begin.startOfDay();
            w.FEndDate = end.startOfDay();
        }
        w.ShowReport(static_cast<TBillType>(printKind), QString());
    });
    // Any bill by its kind and code: its head and lines read afresh, the printed bill marked.
    bills::RegisterBillPrinter([](const bills::BillKind &k, const QString &code) {
        db::Query head(dm->fdCon, QStringLiteral("SELECT * FROM ") + CheckedIdentifier(k.headTable) +
                                      QStringLiteral(" WHERE BILLCODE=:sCode") + bills::KindCondition(k));
        head.setParam("sCode", code);
        if (k.hasBillType())
            head.setParam("BT", k.billType);
        head.open();
        if (head.isEmpty())
            throw std::runtime_error(bills::BillNotFoundText(code).toStdString());
        if (!k.printsLines) {
            TfrmBillReport w;
            w.ShowReport(static_cast<TBillType>(k.printKind), head, head);
            return;
        }
        db::Query lines(dm->fdCon, QStringLiteral("SELECT * FROM ") + CheckedIdentifier(k.lineTable) +
                                       QStringLiteral(" WHERE BILLCODE=:sCode ORDER BY SH ASC"));
        lines.setParam("sCode", code);
        lines.open();
        TfrmBillReport w;
        w.ShowReport(static_cast<TBillType>(k.printKind), head, lines);
    });
    RegisterCommand(QStringLiteral("TfrmPrintBarCode"), [] {
        auto w = std::make_unique<TfrmPrintBarCode>();
        w->exec();
    });
}

} // namespace

void RegisterAllSubsystems()
{
    // Shell and administration.
    RegisterShellWindows();
    // Master data.
    RegisterMasterDataPickers();
    RegisterGoodsWindows();
    RegisterPartyWindows();
    RegisterAccountsWindows();
    RegisterImportWindows();
    // Inventory.
    RegisterInventoryWindows();
    RegisterInventoryBills();
    RegisterStocktakingWindows();
    RegisterStockViewWindows();
    RegisterTransferWindows();
    RegisterStockBillReports();
    RegisterLedgerWindows();

    WirePickers();
    WirePrinting();
}
