#include "inventory/Unit_SPRKBill.h"

#include "core/Common.h"
#include "core/UnitBaseInput.h"
#include "core/Globals.h"
#include "core/MainForm.h"
#include "core/MsgBox.h"
#include "core/PickerHooks.h"
#include "core/UnitBaseDataManager.h"
#include "core/UnitDm.h"
#include "inventory/rules/BillAudit.h"

#include "platform/db/Query.h"
#include "platform/ui/DataGrid.h"

#include <QAction>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <stdexcept>

using inventory::BillKind;
using db::Decimal4;

namespace {

const QString kSysWarn = QStringLiteral("系统警告");

// What differs between the receipt and the issue editor.
struct RkEditorKind
{
    const char *windowName;
    const char *billType;       // BILLTYPE, goods kind, code header without the dot
    const char *title;
    const char *captionAdd, *captionEdit, *captionView;
    const char *warehouseLabel;
    const char *typeLabel;
    int typeList;               // ZLTYPE list of the in/out types
    const char *missingType;
    int printKind;
    bool stockTip;
    const char *listClass;      // the list window whose captions the editor takes
};

const RkEditorKind &kindOf(BillKind kind)
{
    static const RkEditorKind rk{"frmSPRKBill", "RK", "其它入库单", "新建其它入库单", "编辑其它入库单",
                                 "查看其它入库单", "收货仓库", "入库类型", 10, "请选择入库类型。",
                                 inventory::kPrintKindSPRK, false, "TfrmSPRK"};
    static const RkEditorKind ck{"frmSPCKBill", "CK", "其它出库单", "新建其它出库单", "编辑其它出库单",
                                 "查看其它出库单", "出货仓库", "出库类型", 11, "请选择出库类型。",
                                 inventory::kPrintKindSPCK, true, "TfrmSPCK"};
    if (kind == BillKind::RK)
        return rk;
    if (kind == BillKind::CK)
        return ck;
    throw std::invalid_argument("an other receipt or issue editor is only for RK and CK bills");
}

// The partner, warehouse and type boxes take no typing: every key is swallowed, Enter runs the
// box's picker where it has one. Tab still moves on.
class KeySwallower : public QObject
{
public:
    KeySwallower(QObject *parent, std::function<void()> onEnter)
        : QObject(parent), m_onEnter(std::move(onEnter))
    {
    }

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override
    {
        if (ev->type() != QEvent::KeyPress)
            return QObject::eventFilter(obj, ev);
        const int key = static_cast<QKeyEvent *>(ev)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
            return false;
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_onEnter)
            m_onEnter();
        return true;
    }

private:
    std::function<void()> m_onEnter;
};

QLineEdit *lineEdit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

QLabel *labelWithText(QWidget *panel, const QString &text)
{
    for (QLabel *l : panel->findChildren<QLabel *>())
        if (l->text() == text)
            return l;
    return nullptr;
}

const QString kRequired = QStringLiteral("color: red;");

} // namespace

// ---- Construction ----------------------------------------------------------------------------

TfrmRkBillEditor::TfrmRkBillEditor(BillKind kind, QWidget *parent) : TfrmBaseBillForm(parent), m_kind(kind)
{
    const RkEditorKind &k = kindOf(kind);
    const QString type = QString::fromLatin1(k.billType);

    cbbStock = new TDropDownComboBox(Panel2);
    cbbStock->setObjectName(QStringLiteral("cbbStock"));
    // Editable only so that a stored warehouse shows before the list was ever dropped down.
    cbbStock->setEditable(true);
    cbbStock->lineEdit()->setReadOnly(true);
    cbbStock->setInsertPolicy(QComboBox::NoInsert);
    cbbStock->lineEdit()->installEventFilter(new KeySwallower(this, {}));
    connect(cbbStock, &TDropDownComboBox::dropDown, this, &TfrmRkBillEditor::cbbStockDropDown);

    edtInOutType = lineEdit(Panel2, "edtInOutType");
    edtInOutType->setReadOnly(true);
    connect(edtInOutType->addAction(buttonimg(0), QLineEdit::TrailingPosition), &QAction::triggered, this,
            &TfrmRkBillEditor::edtInOutTypeRightButtonClick);
    edtInOutType->installEventFilter(new KeySwallower(this, {}));

    edtCustom = lineEdit(Panel2, "edtCustom");
    edtCustom->setReadOnly(true);
    connect(edtCustom->addAction(buttonimg(0), QLineEdit::TrailingPosition), &QAction::triggered, this,
            &TfrmRkBillEditor::edtCustomRightButtonClick);
    edtCustom->installEventFilter(new KeySwallower(this, [this] { edtCustomRightButtonClick(); }));
    edtAddr = lineEdit(Panel2, "edtAddr");
    edtPhone = lineEdit(Panel2, "edtPhone");
    edtMan = lineEdit(Panel2, "edtMan");

    // Handler (the frame's, row 0 column 0), warehouse, type; partner, contact, phone; address;
    // the frame's memo on row 3.
    lbStock = AddHeadField(QString::fromUtf8(k.warehouseLabel), cbbStock, 0, 1);
    lbStock->setObjectName(QStringLiteral("lbStock"));
    lbInOutType = AddHeadField(QString::fromUtf8(k.typeLabel), edtInOutType, 0, 2);
    lbInOutType->setObjectName(QStringLiteral("lbInOutType"));
    lbCustom = AddHeadField(QStringLiteral("单位名称"), edtCustom, 1, 0);
    lbMan = AddHeadField(QStringLiteral("联  系  人"), edtMan, 1, 1);
    lbPhone = AddHeadField(QStringLiteral("联系电话"), edtPhone, 1, 2);
    lbAddr = AddHeadField(QStringLiteral("联系地址"), edtAddr, 2, 0, 3);
    for (QLabel *l : {lbStock, lbInOutType})
        l->setStyleSheet(kRequired);
    if (QLabel *lbEmp = Panel2->findChild<QLabel *>(QStringLiteral("lbEmp")))
        lbEmp->setStyleSheet(kRequired);

    // The frame's own labels whose captions an open list may replace.
    m_lbCode = labelWithText(Panel1, QStringLiteral("单据编号"));
    m_lbMyCode = labelWithText(Panel1, QStringLiteral("自定义单号"));
    m_lbNote = labelWithText(Panel2, QStringLiteral("摘要说明"));

    edtSumMoney = lineEdit(Panel3, "edtSumMoney");
    edtSumQty = lineEdit(Panel3, "edtSumQty");
    edtSumMoney->setReadOnly(true);
    edtSumQty->setReadOnly(true);
    lbSumMoney = new QLabel(QStringLiteral("合计金额"), Panel3);
    lbSumQty = new QLabel(QStringLiteral("合计数量"), Panel3);
    auto *totals = static_cast<QHBoxLayout *>(Panel3->layout());
    totals->addStretch();
    totals->addWidget(lbSumMoney);
    totals->addWidget(edtSumMoney);
    totals->addWidget(lbSumQty);
    totals->addWidget(edtSumQty);

    using ui::CellKind;
    BillEditorSpec s;
    s.windowName = QString::fromLatin1(k.windowName);
    s.title = QString::fromUtf8(k.title);
    s.captionAdd = QString::fromUtf8(k.captionAdd);
    s.captionEdit = QString::fromUtf8(k.captionEdit);
    s.captionView = QString::fromUtf8(k.captionView);
    s.headTable = QStringLiteral("RKBILL");
    s.lineTable = QStringLiteral("RKBILL_2");
    s.billType = type;
    s.codeHeader = type + QLatin1Char('.');
    s.goodsKind = type;
    s.rightsKey = QStringLiteral("mmSP") + type;
    s.printKind = k.printKind;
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
    s.amountCol = colMoney;
    s.qtyCol = colQty;
    s.enterSequence = {colQty, colPrice, colMoney, colNote};
    s.stockTip = k.stockTip;
    s.audit = [kind](const QString &code) {
        inventory::AuditBill(dm->fdCon, kind, code, inventory::PostDirection::Audit, strUserName);
    };
    SetBillSpec(s);

    BindHeadPartner(QStringLiteral("CUSCODE"), QStringLiteral("CUSNAME"), edtCustom);
    BindHeadText(QStringLiteral("CUSADDR"), edtAddr);
    BindHeadText(QStringLiteral("CUSPHONE"), edtPhone);
    BindHeadText(QStringLiteral("CUSMAN"), edtMan);
    BindHeadText(QStringLiteral("INOUTTYPE"), edtInOutType);
    BindHeadText(QStringLiteral("CKNAME"), cbbStock);
    // The totals are stored exact; their boxes only show them through the masks.
    BindHeadValue(QStringLiteral("BILLQTY"), [this] { return db::Value(SumQty()); });
    BindHeadValue(QStringLiteral("BILLMONEY"), [this] { return db::Value(SumMoney()); });

    // An edit by the operator ends the showing of a loaded bill's stored amounts.
    connect(strGrid, &ui::StringGrid::cellEdited, this, [this] {
        if (m_keepAmounts) {
            m_keepAmounts = false;
            RecalcTotals();
        }
    });
    edtSumMoney->setText(Decimal4().format(MoneySet));
    edtSumQty->setText(Decimal4().format(CountSet));
}

TfrmSPRKBill::TfrmSPRKBill(QWidget *parent) : TfrmRkBillEditor(BillKind::RK, parent)
{
}

// ---- Virtual operations ------------------------------------------------------------------------

bool TfrmRkBillEditor::NewBill()
{
    m_keepAmounts = false;
    bool ok = TfrmBaseBillForm::NewBill();
    try {
        cbbStock->setCurrentText(dm->GetDefaultCK().trimmed());
        for (QLineEdit *e : {edtCustom, edtAddr, edtPhone, edtMan, edtInOutType})
            e->clear();
        FstrCusCode.clear();
        edtSumMoney->setText(Decimal4().format(MoneySet));
        edtSumQty->setText(Decimal4().format(CountSet));
    } catch (const std::exception &) {
        ok = false;
    }
    return ok;
}

void TfrmRkBillEditor::EditRecord(const QString &ABillCode)
{
    // The list refuses audited bills by the flag it loaded; the database has the last word.
    db::Query q(dm->fdCon, QStringLiteral("SELECT ISSH FROM RKBILL WHERE BILLCODE=:c AND BILLTYPE=:t"));
    q.setParam("c", ABillCode.trimmed());
    q.setParam("t", BillSpec().billType);
    q.open();
    if (!q.isEmpty() && q.value(0, 0).asBool()) {
        WarnMsg(QStringLiteral("已审核的单据不能修改，请点击去审后再修改。"), kSysWarn);
        return;
    }
    q.close();
    m_keepAmounts = true;
    TfrmBaseBillForm::EditRecord(ABillCode);
}

void TfrmRkBillEditor::ViewRecord(const QString &ABillCode)
{
    m_keepAmounts = true;
    for (QLineEdit *e : {edtMyCode, edtNote, edtAddr, edtPhone, edtMan, edtSN})
        e->setReadOnly(true);
    dDate->setReadOnly(true);
    cbbStock->setEnabled(false);
    TfrmBaseBillForm::ViewRecord(ABillCode);
}

void TfrmRkBillEditor::CheckHeadInput()
{
    if (edtInOutType->text().trimmed().isEmpty()) {
        WarnMsg(QString::fromUtf8(kindOf(m_kind).missingType), kSysWarn);
        edtInOutTypeRightButtonClick();
        Abort();
    }
    if (WarehouseName().isEmpty()) {
        WarnMsg(QStringLiteral("请选择仓库"), kSysWarn);
        DropDownWarehouse();
        Abort();
    }
}

QString TfrmRkBillEditor::WarehouseName() const
{
    return cbbStock->currentText().trimmed();
}

void TfrmRkBillEditor::DropDownWarehouse()
{
    cbbStock->setFocus();
    if (isVisible())
        cbbStock->showPopup();   // fills the list through its drop-down signal
    else
        cbbStockDropDown();
}

// ---- Amounts and totals ------------------------------------------------------------------------

void TfrmRkBillEditor::RecalcTotals()
{
    auto blank = [this](int c, int r) { return strGrid->isBlank(c, r); };
    auto num = [this](int c, int r) { return strGrid->number(c, r).value_or(Decimal4()); };

    if (FOpt != otView && !m_keepAmounts) {
        const int cc = strGrid->col(), cr = strGrid->row();
        // An amount typed while the cursor stays on it gives the price (a zero quantity becomes 1).
        const bool fromAmount = cc == colMoney && cr >= 1 && cr < strGrid->rowCount() && !blank(colMoney, cr);
        if (fromAmount && !blank(colCode, cr)) {
            try {
                Decimal4 q = num(colQty, cr);
                if (q.isZero()) {
                    q = Decimal4::fromInt(1);
                    strGrid->setNumber(colQty, cr, q);
                }
                strGrid->setNumber(colPrice, cr, num(colMoney, cr) / q);
            } catch (const std::exception &) {
                // An amount too large for its quantity leaves the price as it was.
            }
        }
        for (int r = 1; r < strGrid->rowCount(); ++r) {
            if (blank(colCode, r) || blank(colPrice, r) || blank(colQty, r))
                continue;
            // While an amount is being entered only lines without one get theirs.
            if (fromAmount && !blank(colMoney, r))
                continue;
            try {
                strGrid->setNumber(colMoney, r, num(colPrice, r) * num(colQty, r));
            } catch (const std::exception &) {
                strGrid->clearCell(colMoney, r);
            }
        }
    }
    Decimal4 qty, money;
    try {
        sums(&qty, &money);
    } catch (const std::exception &) {
        qty = money = Decimal4();
    }
    edtSumQty->setText(qty.format(CountSet));
    edtSumMoney->setText(money.format(MoneySet));
}

void TfrmRkBillEditor::sums(Decimal4 *qty, Decimal4 *money) const
{
    Decimal4 q, m;
    for (int r = 1; r < strGrid->rowCount(); ++r) {
        if (strGrid->isBlank(colCode, r) || strGrid->isBlank(colPrice, r) || strGrid->isBlank(colQty, r)
            || strGrid->isBlank(colMoney, r))
            continue;
        q += strGrid->number(colQty, r).value_or(Decimal4());
        m += strGrid->number(colMoney, r).value_or(Decimal4());
    }
    *qty = q;
    *money = m;
}

Decimal4 TfrmRkBillEditor::SumQty() const
{
    Decimal4 q, m;
    sums(&q, &m);
    return q;
}

Decimal4 TfrmRkBillEditor::SumMoney() const
{
    Decimal4 q, m;
    sums(&q, &m);
    return m;
}

// ---- Goods fills: new lines get their amounts ---------------------------------------------------

void TfrmRkBillEditor::btnSelectSPClick()
{
    m_keepAmounts = false;
    TfrmBaseBillForm::btnSelectSPClick();
}

void TfrmRkBillEditor::edtSNKeyPress()
{
    m_keepAmounts = false;
    TfrmBaseBillForm::edtSNKeyPress();
}

void TfrmRkBillEditor::strGridEnter(int col, int row)
{
    m_keepAmounts = false;
    TfrmBaseBillForm::strGridEnter(col, row);
}

// ---- Head pickers ------------------------------------------------------------------------------

void TfrmRkBillEditor::edtCustomRightButtonClick()
{
    if (FOpt == otView || !BillHooks().selectPartner)
        return;
    try {
        if (auto p = BillHooks().selectPartner()) {
            edtCustom->setText(p->code.trimmed() + QLatin1Char(')') + p->name.trimmed());
            edtAddr->setText(p->addr);
            edtPhone->setText(p->phone);
            edtMan->setText(p->man);
            FstrCusCode = p->code.trimmed();
        }
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
}

void TfrmRkBillEditor::edtInOutTypeRightButtonClick()
{
    if (FOpt == otView || !ShowGroupHook)
        return;
    try {
        const QString t = ShowGroupHook(kindOf(m_kind).typeList).trimmed();
        if (!t.isEmpty())
            edtInOutType->setText(t);
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
}

void TfrmRkBillEditor::cbbStockDropDown()
{
    try {
        FillCkInfo(cbbStock);
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
}

// ---- On show -----------------------------------------------------------------------------------

void TfrmRkBillEditor::FormShow()
{
    TfrmBaseBillForm::FormShow();
    ApplyListCaptions();
}

void TfrmRkBillEditor::ApplyListCaptions()
{
    auto *list = qobject_cast<TfrmBaseDataManager *>(TabWindow(QString::fromLatin1(kindOf(m_kind).listClass)));
    if (!list || !list->DBGridMain)
        return;
    auto take = [](ui::DataGrid *grid, const QString &field, const std::function<void(const QString &)> &set) {
        if (!grid)
            return;
        const QString t = grid->columnTitle(field).trimmed();
        if (!t.isEmpty())
            set(t);
    };
    const std::pair<QLabel *, const char *> heads[] = {
        {m_lbCode, "BILLCODE"},
        {m_lbMyCode, "MYBILLCODE"},
        {Panel1->findChild<QLabel *>(QStringLiteral("Label2")), "DDATE"},
        {lbCustom, "CUSNAME"},
        {lbAddr, "CUSADDR"},
        {lbMan, "CUSMAN"},
        {lbPhone, "CUSPHONE"},
        {Panel2->findChild<QLabel *>(QStringLiteral("lbEmp")), "BILLMAN"},
        {lbInOutType, "INOUTTYPE"},
        {lbStock, "CKNAME"},
        {m_lbNote, "BILLNOTE"},
        {lbSumMoney, "BILLMONEY"},
        {lbSumQty, "BILLQTY"},
    };
    for (const auto &h : heads)
        if (h.first)
            take(list->DBGridMain, QString::fromLatin1(h.second), [&h](const QString &t) { h.first->setText(t); });

    auto *left = qobject_cast<TfrmBaseDataLeftManager *>(list);
    if (!left)
        return;
    const char *lines[] = {"SPCODE", "SPNAME", "SPKG",  "SPDW",   "SPSN",  "SPPINPAI",
                           "SPCOLOR", "SPPRICE", "SPQTY", "SPMONEY", "SPNOTE"};
    for (int c = colCode; c <= colNote; ++c)
        take(left->DBGridDetail, QString::fromLatin1(lines[c - 1]), [this, c](const QString &t) { strGrid->setCell(c, 0, t); });
}
