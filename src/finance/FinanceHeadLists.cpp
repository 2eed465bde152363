// The descriptions of the head-only finance lists: columns, footers, masks and texts.
#include "finance/Unit_InitGetMoney.h"
#include "finance/Unit_InitPayMoney.h"
#include "finance/Unit_SZMoney.h"
#include "finance/Unit_YfMoney.h"
#include "finance/Unit_YsMoney.h"

#include "core/MsgBox.h"
#include "core/UnitBaseInput.h"
#include "finance/rules/FinanceKinds.h"
#include "finance/rules/OpeningBalances.h"

#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QString u(const char *s)
{
    return QString::fromUtf8(s);
}

// Type 1 gives the receivable captions and any other value the payable ones; the fields and their
// order are the same for both. Unlike the advance lists there are no ISSH and SHMAN columns here,
// but GETEDMONEY shows how much of the balance is already settled.
QList<fields::Column> openingColumns(int type)
{
    const bool r = type == 1;
    return {{"BILLCODE"}, {"DDATE"}, {"BILLMAN"}, {"CUSCODE", r ? u("客户编码") : u("供应商编码")},
            {"CUSNAME", r ? u("客户名称") : u("供应商名称")}, {"INPUTDATE"}, {"LASTDATE"},
            {"BILLMONEY", r ? u("期初应收金额") : u("期初应付款金额")},
            {"GETEDMONEY", r ? u("已收金额") : u("已付金额")}, {"OPERMAN"}, {"BILLNOTE"}};
}

// The edit and delete refusals come from the opening-balance rules for this type, so the list
// words them as the rules do. The last text is empty because these lists have no audit step.
FinanceListTexts openingTexts(int type)
{
    return {u("当前没有记录。"), finance::OpeningEditRefusal(type), finance::OpeningDeleteRefusal(type),
            u("是否要删除当前选中的信息。"), QString()};
}

QList<fields::Column> advanceColumns(int type)
{
    const bool r = type == 1;
    return {{"BILLCODE"}, {"DDATE"}, {"BILLMAN"}, {"CUSCODE", r ? u("客户编码") : u("供应商编码")},
            {"CUSNAME", r ? u("客户名称") : u("供应商名称")}, {"BILLMONEY", r ? u("预收金额") : u("预付金额")},
            {"BANKCODE"}, {"BANKNAME"}, {"BILLNOTE"}, {"ISSH"}, {"SHMAN"}, {"OPERMAN"},
            {"INPUTDATE"}, {"LASTDATE"}};
}

// The texts are filled by position: no row, edit refused, delete refused, delete question, no bill
// to audit. All five are QStrings, so two swapped entries would still compile and show the wrong
// message.
FinanceListTexts advanceTexts(int type)
{
    if (type == 1)
        return {u("当前没有预收款信息。"), u("本单据已审核，修改失败，请作去审处理后再修改。"),
                u("本单据已审核不能删除，请去审处理后再删除。"), u("是否要删除当前选中的预收款信息。"),
                u("没有预收款单据。")};
    return {u("当前没有预付款信息。"), u("本单据已审核，修改失败，请去审处理后再修改。"),
            u("本单据已审核不能删除，请作去审处理后再删除。"), u("是否要删除当前选中的预付款信息。"), u("没有预付款单据。")};
}

QList<fields::Column> dailyColumns()
{
    return {{"BILLCODE"}, {"DDATE"}, {"BILLMAN"}, {"SZTYPE"}, {"FEETYPE"}, {"BANKCODE"}, {"BANKNAME"},
            {"BILLMONEY", "收支金额"}, {"ISSH"}, {"SHMAN"}, {"OPERMAN"}, {"INPUTDATE"}, {"LASTDATE"}, {"BILLNOTE"}};
}

FinanceListTexts dailyTexts()
{
    return {u("当前没有收支信息。"), u("本单据已审核，修改失败，请去审处理后再修改。"),
            u("本单据已审核不能删除，请去审处理后再删除。"), u("是否要删除当前选中的收支信息。"), u("没有收支信息。")};
}

} // namespace

TfrmInitGetMoney::TfrmInitGetMoney(QWidget *parent)
    : TfrmFinanceHeadList(bills::BillKindId::YS, openingColumns(1), openingTexts(1), parent)
{
}

TfrmInitPayMoney::TfrmInitPayMoney(QWidget *parent)
    : TfrmFinanceHeadList(bills::BillKindId::YF, openingColumns(2), openingTexts(2), parent)
{
}

TfrmYsMoney::TfrmYsMoney(QWidget *parent)
    : TfrmFinanceHeadList(bills::BillKindId::RS, advanceColumns(1), advanceTexts(1), parent)
{
}

TfrmYfMoney::TfrmYfMoney(QWidget *parent)
    : TfrmFinanceHeadList(bills::BillKindId::RF, advanceColumns(2), advanceTexts(2), parent)
{
}

// The panel goes into the main layout at Panel1's index, which puts the three filter buttons
// directly before it.
TfrmSZMoney::TfrmSZMoney(QWidget *parent) : TfrmFinanceHeadList(bills::BillKindId::SZ, dailyColumns(), dailyTexts(), parent)
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel3"));
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 2, 4, 2);
    btnAll = new QRadioButton(u("全部"), panel);
    btnAll->setObjectName(QStringLiteral("btnAll"));
    btnAll->setChecked(true);
    btnSR = new QRadioButton(u("收入单据"), panel);
    btnSR->setObjectName(QStringLiteral("btnSR"));
    btnZC = new QRadioButton(u("支出单据"), panel);
    btnZC->setObjectName(QStringLiteral("btnZC"));
    for (QRadioButton *b : {btnAll, btnSR, btnZC})
        row->addWidget(b);
    row->addStretch(1);
    MainLayout->insertWidget(MainLayout->indexOf(Panel1), panel);
    // The clicked signal comes only from the operator, not from setChecked, so checking btnAll
    // above loads nothing while the window is still being built.
    connect(btnAll, &QRadioButton::clicked, this, [this] { ShowKind(QString()); });
    connect(btnSR, &QRadioButton::clicked, this, [this] { ShowKind(finance::kIncome); });
    connect(btnZC, &QRadioButton::clicked, this, [this] { ShowKind(finance::kExpense); });
}

// The m_kind read here is this class's own text, not the base list's bill kind of the same name.
// Without a filter the clause is still a valid WHERE that holds for every row and needs no
// parameter.
QString TfrmSZMoney::Condition(SqlParams &params) const
{
    if (m_kind.isEmpty())
        return QStringLiteral(" WHERE 1 = 1");
    params.push_back({QStringLiteral("sSZType"), m_kind});
    return QStringLiteral(" WHERE SZTYPE=:sSZType");
}

// The filter is set before the load, since Condition reads it. The base method is called by its
// qualified name: a plain RefreshRecord would land in the override below, which calls back here
// with an empty kind and would never end.
void TfrmSZMoney::loadKind(const QString &szType)
{
    m_kind = szType;
    TfrmFinanceHeadList::RefreshRecord(QString());
}

// Runs from the button clicks, so a failed load is reported here; an exception must not travel out
// through Qt's signal handling.
void TfrmSZMoney::ShowKind(const QString &szType)
{
    try {
        loadKind(szType);
    } catch (const std::exception &e) {
        ErrMsg(ExceptionText(e));
    }
}

// A refresh asked for from outside loads both kinds, whatever arguments it brings.
void TfrmSZMoney::RefreshRecord(const QString &, const SqlParams &)
{
    loadKind(QString());
}

QString TfrmSZMoney::shownKind() const
{
    if (btnSR->isChecked())
        return finance::kIncome;
    if (btnZC->isChecked())
        return finance::kExpense;
    return {};
}

// The base version goes through RefreshRecord, which would drop the filter. Taking the kind from
// the buttons keeps, say, the income list on income after a bill is added or audited.
void TfrmSZMoney::ReloadRows()
{
    loadKind(shownKind());
}
