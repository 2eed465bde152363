/*
 * Shows the account journal by building a statement from the panel's two dates and an account
 * code, then running it on the shared query behind the grid. The refresh and the search button
 * both end in ShowJournal and differ only in the code they pass. The constructor sets the report
 * spec first, because ShowJournal takes its query from there, and then turns the panel's count
 * button into the search button.
 */
#include "finance/Unit_BankDetail.h"

#include "core/Common.h"
#include "core/Globals.h"
#include "core/UnitBaseInput.h"
#include "core/UnitDm.h"
#include "core/Unit_Process.h"
#include "finance/FinanceUi.h"
#include "finance/rules/FinanceReports.h"
#include "platform/db/Query.h"
#include "platform/ui/DataGrid.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

TReportSpec TfrmBankDetail::Spec()
{
    TReportSpec s;
    s.formName = QStringLiteral("frmBankDetail");
    s.caption = QStringLiteral("帐户余额明细表");
    // Without the data module the query stays null, and ShowJournal then returns without doing
    // anything.
    s.query = dm ? &dm->fdBankDetail : nullptr;
    s.sumFields = {finance::kJournalAmount};
    s.moneyFields = {finance::kJournalAmount};
    s.autoColWidth = true;
    s.rightsKey = QStringLiteral("mmBankDetail");
    s.errorPrefix = QStringLiteral("生成银行帐户收支明细时发生错误,请重试：");
    s.printKind = -1;
    return s;
}

TfrmBankDetail::TfrmBankDetail(QWidget *parent) : TfrmBaseQueryManager(parent)
{
    SetReportSpec(Spec());
    // The account box above the panel's button, which searches with it.
    cbbBank = finance::ui::NewAccountBox(tsLeft, QStringLiteral("cbbBank"));
    auto *label = new QLabel(QStringLiteral("帐户"), tsLeft);
    label->setObjectName(QStringLiteral("lblBank"));
    label->setBuddy(cbbBank);
    if (auto *panel = qobject_cast<QVBoxLayout *>(tsLeft->layout())) {
        const int at = panel->indexOf(btnCount);
        // Both inserts use the same index, so the later one ends up on top: with the button at 3,
        // the box goes to 3, then the label takes 3 and pushes the box to 4 and the button to 5.
        panel->insertWidget(at, cbbBank);
        panel->insertWidget(at, label);
    }
    btnSearch = btnCount;
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnSearch->setText(QStringLiteral("查询(&S)"));
    // Cuts the connections the button already has to this form; otherwise one click could run an
    // earlier handler as well as btnSearchClick.
    disconnect(btnSearch, nullptr, this, nullptr);
    connect(btnSearch, &QToolButton::clicked, this, &TfrmBankDetail::btnSearchClick);
}

void TfrmBankDetail::RefreshRecord()
{
    // The empty code asks for every account, even while the box still shows a chosen one.
    ShowJournal(QString());
}

void TfrmBankDetail::btnSearchClick()
{
    ShowJournal(finance::ui::CodeOf(cbbBank->currentText()));
}

void TfrmBankDetail::ShowJournal(const QString &bankCode)
{
    db::Query *q = ReportSpec().query;
    if (!q)
        return;
    ProgressWindow progress(QStringLiteral("下载数据"));
    TWaitCursor wait;
    try {
        const finance::Statement st = finance::JournalStatement(dDate1->date(), dDate2->date(), bankCode);
        // The query is closed before its SQL is replaced, and the parameters are bound after
        // setSql because they belong to the new statement.
        q->close();
        q->setSql(st.sql);
        for (const auto &p : st.params)
            q->setParam(p.first, p.second);
        q->open();
        q->setDisplayFormat(finance::kJournalAmount, MoneySet);
        AutoColWidth(DBGrid);
        finance::ui::KeepLastColumnInView(DBGrid);
        DBGrid->refreshFooter();
        DBGrid->viewport()->update();
    } catch (const std::exception &e) {
        // A failed load leaves the query closed, and the error is shown here instead of passing to
        // the caller.
        q->close();
        ShowRunError(ExceptionText(e));
    }
}

void TfrmBankDetail::FormCreate()
{
    TfrmBaseQueryManager::FormCreate();
    finance::ui::KeepLastColumnInView(DBGrid);
}
