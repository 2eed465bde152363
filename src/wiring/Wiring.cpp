#include "Wiring.h"

#include "core/BillAuditors.h"
#include "core/MainForm.h"
#include "core/PickerHooks.h"
#include "core/UnitBaseBillForm.h"
#include "core/UnitBaseQueryManager.h"
#include "core/UnitDm.h"
#include "core/Unit_SelectDBill.h"
#include "core/Unit_SelectOtherBill.h"
#include "core/rules/BillKinds.h"
#include "core/rules/BillStore.h"
#include "finance/FinanceRegistry.h"
#include "inventory/InventoryRegistry.h"
#include "masterdata/MasterDataRegistry.h"
#include "masterdata/PartyWindows.h"
#include "masterdata/PickerHooks.h"
#include "masterdata/Unit_QueryPrice.h"
#include "masterdata/Unit_ZlCkInfoEdit.h"
#include "production/ProductionRegistry.h"
#include "purchasing/PurchasingRegistry.h"
#include "sales/SalesRegistry.h"
#include "shell/ShellRegistry.h"
#include "shell/Unit_BillReport.h"
#include "shell/Unit_EditUser.h"
#include "shell/Unit_PrintBarCode.h"
#include "wiring/rules/AuditRules.h"

#include "platform/db/Query.h"
#include "platform/ui/DataGrid.h"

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

// The goods lines ticked in the other-bill picker over bills of the kind, by field; nothing when
// the operator confirmed no choice. The picker's queries go with the window.
std::optional<std::vector<goods::LineValues>> PickOtherBillLines(const QString &kind)
{
    TfrmSelectOtherBill w;
    w.FstrBillType = kind;
    w.exec();
    if (!w.FIsSelect)
        return std::nullopt;
    return pickers::OtherBillLines(*w.fdQuery2, w.SelectedLines());
}

// The order ("DH") or bill of materials ("BOM") chosen in the source-bill picker with its ticked
// lines, by field; nothing when the operator confirmed no choice.
std::optional<pickers::PickedBill> PickSourceBill(const QString &mode, const QString &orderKind,
                                                  const QString &partnerCode)
{
    TfrmSelectDBill w;
    w.FstrBillType = mode;
    w.FstrOrderKind = orderKind;
    w.FstrCusCode = partnerCode;
    w.exec();
    if (!w.FIsSelect)
        return std::nullopt;
    int head = w.DBGrid->currentRow();
    if (head < 0)
        head = std::max(w.FDQuery1->recNo(), 0);
    return pickers::SourcePick(mode, *w.FDQuery1, head, *w.fdQuery2, w.SelectedLines());
}

// The recent prices of the goods with the partner in bills of the kind; the price chosen.
std::optional<db::Decimal4> QueryPrice(const bills::BillKind &kind, const QString &spCode, const QString &partnerCode)
{
    masterdata::PriceQueryFilter f;
    f.orders = kind.headTable.compare(QStringLiteral("DBILL"), Qt::CaseInsensitive) == 0;
    f.billType = kind.billType.asString().trimmed();
    f.spCode = spCode;
    f.cusCode = partnerCode;
    const QString price = QueryRecentPrice(f);
    if (price.trimmed().isEmpty())
        return std::nullopt;
    return db::Decimal4::parse(price);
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
    BillHooks().selectOtherBillLines = &PickOtherBillLines;
    BillHooks().selectSourceBill = &PickSourceBill;
    BillHooks().queryPrice = &QueryPrice;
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
        w.ShowReport(PrintKindOf(printKind), head, lines);
    };
    // Report windows print their open query; the templates get the report's period.
    RegisterReportPrinter([](int printKind, const QDate &begin, const QDate &end) {
        TfrmBillReport w;
        if (begin.isValid() && end.isValid()) {
            w.FBeginDate = begin.startOfDay();
            w.FEndDate = end.startOfDay();
        }
        w.ShowReport(PrintKindOf(printKind), QString());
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
            w.ShowReport(PrintKindOf(k.printKind), head, head);
            return;
        }
        db::Query lines(dm->fdCon, QStringLiteral("SELECT * FROM ") + CheckedIdentifier(k.lineTable) +
                                       QStringLiteral(" WHERE BILLCODE=:sCode ORDER BY SH ASC"));
        lines.setParam("sCode", code);
        lines.open();
        TfrmBillReport w;
        w.ShowReport(PrintKindOf(k.printKind), head, lines);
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
    RegisterMasterDataWindows();
    // The windows and editors of inventory, purchasing, sales, production and assembly, and
    // receivables, payables and cash.
    RegisterInventory();
    RegisterPurchasing();
    RegisterSales();
    RegisterProduction();
    RegisterFinance();
    // What the audit of each kind runs, from every rules library's hook table, and the one
    // auditor of every kind on the data module's connection.
    RegisterAuditRules();
    RegisterFrameAuditor();

    WirePickers();
    WirePrinting();
}
