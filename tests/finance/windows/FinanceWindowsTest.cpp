// The receipt and payment editors and the finance dialogs as windows: picked documents fill the
// lines (returns negative, one line per document, the partner's own only), the total is the lines'
// exact sum, a stored bill shows its documents' amounts again, the advance balance limits a
// settlement from it, and the audit buttons follow the operator's rights in every window. A new
// receipt without a code does not open, a bill that is gone is told as an error, the entry
// dialogs refuse a fifth decimal, the daily list keeps its kind filter through its reloads, a save
// refuses a line whose document another workstation deleted, un-audited or moved to another
// partner, an opened bill names such lines, and Tab and Enter follow the screen. Every new-entry
// dialog and editor saving after another workstation took the code it shows (stored, committed or
// not) stores under the next free code and shows it; a save whose answer was lost with the
// connection says the bill may be stored, by its code, and keeps the entry.
#include "support/DmCase.h"
#include "support/ModalStep.h"
#include "support/EditorProbe.h"
#include "support/GoodsPickerStub.h"
#include "support/KeyEntry.h"
#include "e2e/mainroad/UiDriver.h"

#include "core/Globals.h"
#include "core/MainForm.h"
#include "core/Rights.h"
#include "core/rules/AuditFrame.h"
#include "core/rules/BillStore.h"
#include "core/rules/Numbering.h"
#include "finance/Unit_InitMoneyBill.h"
#include "finance/Unit_JHFKBill.h"
#include "finance/Unit_SXSKBill.h"
#include "finance/Unit_SZBill.h"
#include "finance/Unit_SZMoney.h"
#include "finance/Unit_YsYfMoneyBill.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/StringGrid.h"
#include "purchasing/Unit_CKJHBill.h"
#include "wiring/Wiring.h"
#include "support/rules/Values.h"

#include <ibase.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

namespace {

using db::Decimal4;

using lztest::D;

using lztest::Quiet;
using bills::BillKindId;

class FinanceWindowsTest : public lztest::DmCase
{
protected:
    void SetUp() override
    {
        startWindowsAsAdmin();
        ManType = 1;
        openTestSet(true);
        RegisterAllSubsystems();
        exec("INSERT INTO ZLCUSTOM (CUSCODE, CUSNAME, CUSSTATE, YSMONEY, YFMONEY) VALUES ('K1', '甲', TRUE, 50, 0)");
        exec("INSERT INTO ZLCUSTOM (CUSCODE, CUSNAME, CUSSTATE, YSMONEY, YFMONEY) VALUES ('K2', '乙', TRUE, 0, 0)");
        exec("INSERT INTO ZLBANK (BANKCODE, BANKNAME, BANKSTATE, INITMONEY, BANKMONEY) VALUES ('B1', '现金', TRUE, 0, 0)");
    }
    void TearDown() override
    {
        ClearRegistry();
        bills::ClearBillRegistries();
        endEnv();
    }
    static PickedDocument doc(const char *code, const char *bill, const char *settled = "0")
    {
        PickedDocument d;
        d.code = QString::fromLatin1(code);
        d.billMoney = D(bill);
        d.due = D(bill);
        d.settled = D(settled);
        d.outstanding = D(bill) - D(settled);
        return d;
    }
    static QString cell(TfrmSettlementEditor &e, int col, int row)
    {
        const auto n = e.strGrid->number(col, row);
        return n ? n->toString() : e.strGrid->cell(col, row);
    }
    // Audited deliveries of K1 of 100 each, for receipts saved as drafts (no audit or print after
    // the save).
    void deliveriesForDrafts(std::initializer_list<const char *> codes)
    {
        SaveAndSh = 0;
        SavedPopPrint = 0;
        for (const char *code : codes)
            exec(QStringLiteral("INSERT INTO BUSBILL (BILLCODE, DDATE, CUSCODE, CUSNAME, BILLMONEY, YHMONEY, YSMONEY, "
                                "GETEDMONEY, ISSH, BILLTYPE) VALUES (:c, CURRENT_DATE, 'K1', '甲', 100, 0, 100, 0, TRUE, 'XS')"),
                 {{"c", QString::fromLatin1(code)}});
    }
    // A new receipt of K1 into B1 with the documents picked.
    static void pickForK1(TfrmSettlementEditor &e, const std::vector<PickedDocument> &docs)
    {
        e.AddRecord();
        e.SetPartner(QStringLiteral("K1"), QStringLiteral("甲"));
        e.cbbBank->setCurrentText(QStringLiteral("B1)现金"));
        e.strGrid->setCurrentCell(1, 1);
        e.FillPickedDocuments(docs);
    }
    // The save refused with the text of a line, nothing stored.
    void expectSaveRefused(TfrmSettlementEditor &e, const QString &line)
    {
        msgs->clear();
        EXPECT_EQ(e.RunSaveFlow(), TfrmBaseBillForm::SaveResult::Failed);
        EXPECT_EQ(msgs->texts(), (QStringList{QStringLiteral("提示：") + line, QStringLiteral("保存失败")}));
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM SKFKBILL").asInt(), 0);
    }
    // Without the line of that row the bill saves as a draft; its code.
    QString saveWithoutRow(TfrmSettlementEditor &e, int row)
    {
        e.strGrid->setCurrentCell(1, row);
        msgs->queueAnswer(true);
        e.Lines().mmDelClick();
        msgs->queueAnswer(false);  // no audit now
        EXPECT_EQ(e.RunSaveFlow(), TfrmBaseBillForm::SaveResult::Saved);
        return e.edtCode->text();
    }
};

// The opening dialog goes on to a fresh entry once it has said so: the code it showed then.
class SeenOpening : public Quiet<TfrmInitMoneyBill>
{
public:
    QString shownAtSave;

protected:
    void Saved() override
    {
        shownAtSave = edtCode->text();
        TfrmInitMoneyBill::Saved();
    }
};

// A window that enters a bill, as the tables drive it.
struct Window
{
    const char *name;
    BillKindId kind;
    QWidget *window;
    std::function<void()> open;   // a new bill, filled in
    const char *told;             // what a save that went through says first
    std::function<QString()> shownAfterSave = nullptr;  // by default the code box
};

// Saves that meet another workstation: the windows of every kind, goods and documents for the
// editors, and the other workstation's connection.
class NeighbourSaveTest : public FinanceWindowsTest
{
protected:
    void SetUp() override
    {
        FinanceWindowsTest::SetUp();
        iStockTip = 0;
        deliveriesForDrafts({"XS.1"});
        exec("INSERT INTO BUSBILL (BILLCODE, DDATE, CUSCODE, CUSNAME, BILLMONEY, YHMONEY, YSMONEY, GETEDMONEY, ISSH, "
             "BILLTYPE) VALUES ('JH.1', CURRENT_DATE, 'K1', '甲', 100, 0, 100, 0, TRUE, 'JH')");
        exec("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPINPRICE, SPOUTPRICE, SPSTATE) VALUES ('G1', '品名G1', 5, 9, TRUE)");
        exec("INSERT INTO ZLCKINFO (CKNAME, CKSTATE) VALUES ('主仓', TRUE)");
        lztest::StubGoodsPicker(picks, wanted);
        other.open(dm->fdCon.params());
    }
    void TearDown() override
    {
        other.close();
        BillHooks() = BillEditorHooks();
        FinanceWindowsTest::TearDown();
    }

    static QLineEdit *codeBox(const Window &w) { return w.window->findChild<QLineEdit *>(QStringLiteral("edtCode")); }
    static QAbstractButton *saveButton(const Window &w)
    {
        return w.window->findChild<QAbstractButton *>(QStringLiteral("btnSave"));
    }
    static void note(QWidget *window, const QString &text)
    {
        if (auto *plain = window->findChild<QPlainTextEdit *>(QStringLiteral("edtNote")))
            plain->setPlainText(text);
        else
            window->findChild<QLineEdit *>(QStringLiteral("edtNote"))->setText(text);
    }
    // The stored bills of the kind with that code head, the other workstation's or this one's.
    int stored(BillKindId kind, const QString &codeHead, const QString &operatorName)
    {
        return int(scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE BILLCODE STARTING WITH :h AND OPERMAN = :o")
                              .arg(bills::KindOf(kind).headTable),
                          {{"h", codeHead}, {"o", operatorName}})
                       .asInt());
    }

    // The windows, each on a new bill of K1 (the daily dialog has no partner) with a note.
    std::vector<Window> windows()
    {
        const auto dialog = [](TfrmFinanceEntry &d, const char *amount) {
            d.edtMan->setText(QStringLiteral("张三"));
            lztest::EnterText(d.edtMoney, QString::fromLatin1(amount));
            note(&d, QStringLiteral("本机"));
        };
        const auto advance = [dialog](TfrmYsYfMoneyBill &d, int type) {
            d.iBillType = type;
            d.AddRecord();
            d.edtBank->setCurrentText(QStringLiteral("B1)现金"));
            d.edtCustom->setText(QStringLiteral("K1)甲"));
            dialog(d, "12.5");
        };
        const auto daily = [dialog](TfrmSZBill &d, int type) {
            d.AddRecord();
            d.edtBank->setCurrentText(QStringLiteral("B1)现金"));
            d.cbbSZType->setCurrentIndex(type);
            d.edtFeeType->setText(QStringLiteral("房租"));
            dialog(d, "7");
        };
        const auto opening = [dialog](TfrmInitMoneyBill &d, int type) {
            d.iBillType = type;
            d.AddRecord();
            d.edtCustom->setText(QStringLiteral("K1)甲"));
            dialog(d, "-3");
        };
        const auto settlement = [](TfrmSettlementEditor &e, const char *docCode) {
            pickForK1(e, {doc(docCode, "100")});
            note(&e, QStringLiteral("本机"));
        };
        const char *drafted = "已成功保存为草稿单据，需【审核】后单据才能生效入账。";
        const char *asked = "单据信息已成功存入草稿，审核后单据正式生效，是否审核？";
        const char *opened = "保存成功，可继续录入下笔记录。";
        return {
            {"预收", BillKindId::RS, &rs, [=] { advance(rs, 1); }, drafted},
            {"预付", BillKindId::RF, &rf, [=] { advance(rf, 2); }, drafted},
            {"日常收入", BillKindId::SZ, &income, [=] { daily(income, 0); }, drafted},
            {"日常支出", BillKindId::SZ, &expense, [=] { daily(expense, 1); }, drafted},
            {"期初应收", BillKindId::YS, &ys, [=] { opening(ys, 1); }, opened, [this] { return ys.shownAtSave; }},
            {"期初应付", BillKindId::YF, &yf, [=] { opening(yf, 2); }, opened, [this] { return yf.shownAtSave; }},
            {"采购进货单", BillKindId::JH, &jh,
             [this] {
                 jh.AddRecord();
                 jh.edtEmp->setText(QStringLiteral("李四"));
                 jh.findChild<QComboBox *>(QStringLiteral("cbbStock"))->setCurrentText(QStringLiteral("主仓"));
                 jh.Head().edtCustom->setText(QStringLiteral("K1)甲"));
                 wanted = {QStringLiteral("G1")};
                 jh.Goods().btnSelectSPClick();
                 note(&jh, QStringLiteral("本机"));
             },
             asked},
            {"销售收款单", BillKindId::SK, &sk, [=] { settlement(sk, "XS.1"); }, asked},
            {"采购付款单", BillKindId::FK, &fk, [=] { settlement(fk, "JH.1"); }, asked},
        };
    }

    QStringList picks, wanted;
    db::Connection other;
    Quiet<TfrmYsYfMoneyBill> rs, rf;
    Quiet<TfrmSZBill> income, expense;
    SeenOpening ys, yf;
    Quiet<TfrmCKJHBill> jh;
    Quiet<TfrmSXSKBill> sk;
    Quiet<TfrmJHFKBill> fk;
};

} // namespace

TEST_F(FinanceWindowsTest, PickedDocumentsFillTheLinesOfTheirOwnPartnerAndTheTotalIsTheirExactSum)
{
    Quiet<TfrmSXSKBill> e;
    e.AddRecord();
    e.SetPartner(QStringLiteral("K1"), QStringLiteral("甲"));
    EXPECT_EQ(e.edtYs->text(), QStringLiteral("50.00"));
    e.strGrid->setCurrentCell(1, 1);
    e.FillPickedDocuments({doc("XS.1", "100.0001", "40"), doc("XT.1", "-30"), doc("YS.1", "20")});
    // A return's amounts come negative, as the picker shows them; what is proposed is what is outstanding.
    EXPECT_EQ(e.strGrid->cell(2, 1), QStringLiteral("销售送货单"));
    EXPECT_EQ(cell(e, 8, 1), QStringLiteral("60.0001"));
    EXPECT_EQ(e.strGrid->cell(2, 2), QStringLiteral("销售退货单"));
    EXPECT_EQ(cell(e, 3, 2), QStringLiteral("-30"));
    EXPECT_EQ(cell(e, 8, 2), QStringLiteral("-30"));
    EXPECT_EQ(e.strGrid->cell(2, 3), QStringLiteral("期初应收款"));
    // The total is exact, and shown with every digit it has.
    const bills::BillDocument stored = e.DocumentFromWindow();
    EXPECT_EQ(stored.headValue(QStringLiteral("BILLMONEY")).asDecimal(), D("50.0001"));
    EXPECT_EQ(e.edtMoney->text(), QStringLiteral("50.0001"));

    // A document already on another line refuses the whole pick.
    msgs->clear();
    e.strGrid->setCurrentCell(1, 4);
    e.FillPickedDocuments({doc("XS.2", "5"), doc("XT.1", "-30")});
    EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("表格中已存在相同业务单据信息，请重新选择。单号：XT.1")});
    EXPECT_TRUE(e.strGrid->isBlank(1, 4));
    // One document replaces the current line, even its own.
    e.strGrid->setCurrentCell(1, 1);
    e.FillPickedDocuments({doc("XS.1", "100.0001", "30")});
    EXPECT_EQ(cell(e, 8, 1), QStringLiteral("70.0001"));

    // Settled from the advance balance: no more than the balance shown (60.0001 > 50).
    e.btnYsMoney->setChecked(true);
    e.cbbBank->setCurrentText(QStringLiteral("B1)现金"));
    msgs->clear();
    e.btnSave->click();
    EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("客户预收款余额不足结算本次单据，请取消使用预收款结算。")});
    EXPECT_TRUE(e.btnSave->isEnabled());

    // Another partner: the lines of the first go.
    e.SetPartner(QStringLiteral("K2"), QStringLiteral("乙"));
    EXPECT_FALSE(e.HasLines());
    EXPECT_EQ(e.edtMoney->text(), QStringLiteral("0.00"));
}

TEST_F(FinanceWindowsTest, AStoredReceiptShowsItsDocumentsAmountsAgain)
{
    exec("INSERT INTO BUSBILL (BILLCODE, DDATE, CUSCODE, CUSNAME, BILLMONEY, YHMONEY, YSMONEY, GETEDMONEY, ISSH, BILLTYPE) "
         "VALUES ('XT.9', CURRENT_DATE, 'K1', '甲', 30, 0, 30, 10, TRUE, 'XT')");
    bills::BillDocument d;
    d.kind = bills::BillKindId::SK;
    d.setHead("DDATE", QDate::currentDate());
    d.setHead("BILLMAN", QStringLiteral("张三"));
    d.setHead("CUSCODE", QStringLiteral("K1"));
    d.setHead("CUSNAME", QStringLiteral("甲"));
    d.setHead("BANKCODE", QStringLiteral("B1"));
    d.setHead("BANKNAME", QStringLiteral("现金"));
    d.setHead("BILLMONEY", D("-20"));
    bills::BillLine l;
    l.sh = 7;
    l.values = {{"BUSBILLCODE", QStringLiteral("XT.9")}, {"BILLTYPE", QStringLiteral("销售退货单")}, {"GETEDMONEY", D("-20")}};
    d.lines.push_back(l);
    const QString code = bills::InsertBill(tdm->fdCon, d, strUserName);

    Quiet<TfrmSXSKBill> e;
    e.EditRecord(code);
    EXPECT_EQ(e.edtCustomName->text(), QStringLiteral("K1)甲"));
    EXPECT_EQ(e.cbbBank->currentText(), QStringLiteral("B1)现金"));
    EXPECT_EQ(e.strGrid->lineNo(1), 7);
    EXPECT_EQ(cell(e, 3, 1), QStringLiteral("-30"));
    EXPECT_EQ(cell(e, 6, 1), QStringLiteral("-10"));
    EXPECT_EQ(cell(e, 7, 1), QStringLiteral("-20"));
    EXPECT_EQ(cell(e, 8, 1), QStringLiteral("-20"));
    EXPECT_EQ(e.edtMoney->text(), QStringLiteral("-20.00"));
    EXPECT_EQ(e.edtYs->text(), QStringLiteral("50.00"));
}

// An amount settled now typed with a fifth decimal stays in its cell as typed and the save is
// refused naming the line; nothing is stored, and four decimals are stored exactly.
TEST_F(FinanceWindowsTest, AFifthDecimalInALineIsKeptAndTheSaveRefusedNamingTheLine)
{
    exec("INSERT INTO BUSBILL (BILLCODE, DDATE, CUSCODE, CUSNAME, BILLMONEY, YHMONEY, YSMONEY, GETEDMONEY, ISSH, BILLTYPE) "
         "VALUES ('XT.9', CURRENT_DATE, 'K1', '甲', 30, 0, 30, 0, TRUE, 'XT')");
    Quiet<TfrmSXSKBill> e;
    e.AddRecord();
    e.SetPartner(QStringLiteral("K1"), QStringLiteral("甲"));
    e.cbbBank->setCurrentText(QStringLiteral("B1)现金"));
    e.strGrid->setCurrentCell(1, 1);
    e.FillPickedDocuments({doc("XT.9", "-30")});
    auto typeNow = [&](const QString &text) {
        e.strGrid->setCurrentCell(8, 1);
        ASSERT_NE(e.strGrid->cellEditor(), nullptr);
        e.strGrid->cellEditor()->setText(text);
        e.strGrid->commitEditor();
        QCoreApplication::processEvents();
    };
    const QString refusal = QStringLiteral("第1行【本次收款】的内容“-20.00005”超过四位小数，不能精确保存，请改为最多四位小数。");
    const QString totalShown = e.edtMoney->text();
    EXPECT_NE(totalShown, QStringLiteral("0.00"));
    msgs->clear();
    typeNow(QStringLiteral("-20.00005"));
    EXPECT_EQ(msgs->texts(), QStringList{refusal});
    EXPECT_EQ(e.edtMoney->text(), totalShown);   // the total keeps what it showed
    msgs->clear();
    EXPECT_EQ(e.RunSaveFlow(), TfrmBaseBillForm::SaveResult::Invalid);
    EXPECT_EQ(msgs->texts(), QStringList{refusal});   // one box, naming the line
    EXPECT_EQ(e.strGrid->cell(8, 1), QStringLiteral("-20.00005"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SKFKBILL").asInt(), 0);

    typeNow(QStringLiteral("-20.0001"));
    msgs->clear();
    msgs->queueAnswer(false);
    ASSERT_EQ(e.RunSaveFlow(), TfrmBaseBillForm::SaveResult::Saved) << msgs->texts().join('|').toStdString();
    EXPECT_EQ(scalar("SELECT GETEDMONEY FROM SKFKBILL_2").asDecimal(), D("-20.0001"));
    EXPECT_EQ(scalar("SELECT BILLMONEY FROM SKFKBILL").asDecimal(), D("-20.0001"));
}

TEST_F(FinanceWindowsTest, EveryAuditButtonFollowsTheOperatorsRights)
{
    // An operator who may do everything but audit payments, advances and daily income and expense.
    exec("INSERT INTO ZLUSERINFO (USERCODE, USERNAME, USESTATE) VALUES ('wang', '王', 1)");
    exec("INSERT INTO ZLUSERMODULE (USERCODE, MAINKEY, UPKEY, MODULEENNAME, MODULECHNAME, IFFORM, CANPOP)"
         " SELECT 'wang', MAINKEY, UPKEY, TRIM(MODULEENNAME), TRIM(MODULECHNAME), IFFORM, 1 FROM ZLFUNMODULE");
    exec("UPDATE ZLUSERMODULE SET CANPOP=0 WHERE USERCODE='wang' AND MODULEENNAME='btnSh' AND UPKEY IN "
         "(SELECT MAINKEY FROM ZLFUNMODULE WHERE MODULEENNAME IN ('mmJHFK', 'mmYfMoney', 'mmSZMoney'))");
    strUserCode = QStringLiteral("wang");
    ASSERT_TRUE(LoadUserRights(*tdm, strUserCode));

    Quiet<TfrmJHFKBill> pay;
    pay.AddRecord();
    pay.show();
    EXPECT_FALSE(pay.btnSH->isEnabled());
    Quiet<TfrmSXSKBill> receive;
    receive.AddRecord();
    receive.show();
    EXPECT_TRUE(receive.btnSH->isEnabled());

    Quiet<TfrmYsYfMoneyBill> advancePaid;
    advancePaid.iBillType = 2;
    advancePaid.AddRecord();
    advancePaid.show();
    EXPECT_FALSE(advancePaid.btnSH->isEnabled());
    Quiet<TfrmYsYfMoneyBill> advanceReceived;
    advanceReceived.iBillType = 1;
    advanceReceived.AddRecord();
    advanceReceived.show();
    EXPECT_TRUE(advanceReceived.btnSH->isEnabled());

    // After a save too.
    Quiet<TfrmSZBill> daily;
    daily.AddRecord();
    daily.show();
    EXPECT_FALSE(daily.btnSH->isEnabled());
    daily.edtBank->setCurrentText(QStringLiteral("B1)现金"));
    daily.cbbSZType->setCurrentIndex(1);
    daily.edtFeeType->setText(QStringLiteral("房租"));
    daily.edtMoney->setText(QStringLiteral("10"));
    daily.edtMan->setText(QStringLiteral("张三"));
    msgs->clear();
    daily.btnSave->click();
    EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("已成功保存为草稿单据，需【审核】后单据才能生效入账。")});
    EXPECT_FALSE(daily.btnSH->isEnabled());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SZBILL WHERE ISSH IS NOT TRUE").asInt(), 1);
}

namespace {

QStringList listedCodes(ui::DataGrid *grid)
{
    QStringList out;
    db::DataSet *ds = grid->dataSet();
    ds->fetchAll();
    for (int r = 0; r < ds->recordCount(); ++r)
        out << ds->value(r, QStringLiteral("BILLCODE")).asString().trimmed();
    return out;
}

void selectCode(ui::DataGrid *grid, const char *code)
{
    db::DataSet *ds = grid->dataSet();
    ASSERT_TRUE(ds->locate(QStringLiteral("BILLCODE"), db::Value(QString::fromLatin1(code)))) << code;
    grid->setCurrentRow(ds->recNo());
}

} // namespace

TEST_F(FinanceWindowsTest, TheDailyListKeepsTheKindItsFilterShowsOnEveryReloadButRefresh)
{
    auto daily = [this](const char *code, const char *kind) {
        exec(QStringLiteral("INSERT INTO SZBILL (BILLCODE, DDATE, BILLMAN, SZTYPE, FEETYPE, BANKCODE, BANKNAME, "
                            "BILLMONEY, ISSH) VALUES (:c, CURRENT_DATE, '张三', :k, '房租', 'B1', '现金', 10, FALSE)"),
             {{QStringLiteral("c"), QString::fromLatin1(code)}, {QStringLiteral("k"), QString::fromUtf8(kind)}});
    };
    daily("SZ.1", "日常收入");
    daily("SZ.2", "日常支出");
    daily("SZ.3", "日常收入");
    // The dialog of 新增 and 修改 stands in: each stores one more expense.
    int stored = 3;
    bills::RegisterBillEditor(bills::BillKindId::SZ, [&](TOpType, const QString &) {
        daily(QStringLiteral("SZ.%1").arg(++stored).toLatin1().constData(), "日常支出");
    });

    TfrmSZMoney w;
    w.FormShow();
    EXPECT_EQ(listedCodes(w.DBGrid), (QStringList{"SZ.1", "SZ.2", "SZ.3"}));
    w.btnSR->click();
    const QStringList incomes{"SZ.1", "SZ.3"};
    EXPECT_EQ(listedCodes(w.DBGrid), incomes);

    selectCode(w.DBGrid, "SZ.1");
    w.btnSh->click();
    EXPECT_EQ(msgs->last().msg, QStringLiteral("单据审核成功。"));
    EXPECT_EQ(listedCodes(w.DBGrid), incomes);
    w.btnNoSh->click();
    EXPECT_EQ(msgs->last().msg, QStringLiteral("单据去审核成功。"));
    EXPECT_EQ(listedCodes(w.DBGrid), incomes);
    w.btnAdd->click();
    EXPECT_EQ(listedCodes(w.DBGrid), incomes);
    selectCode(w.DBGrid, "SZ.3");
    w.btnMod->click();
    EXPECT_EQ(listedCodes(w.DBGrid), incomes);
    msgs->queueAnswer(true);
    w.btnDel->click();
    EXPECT_EQ(listedCodes(w.DBGrid), QStringList{"SZ.1"});
    EXPECT_EQ(stored, 5);

    // "刷新" lists both kinds, whichever filter is chosen.
    w.btnRefresh->click();
    EXPECT_EQ(listedCodes(w.DBGrid), (QStringList{"SZ.1", "SZ.2", "SZ.4", "SZ.5"}));
    w.btnZC->click();
    EXPECT_EQ(listedCodes(w.DBGrid), (QStringList{"SZ.2", "SZ.4", "SZ.5"}));
    selectCode(w.DBGrid, "SZ.4");
    w.btnSh->click();
    EXPECT_EQ(listedCodes(w.DBGrid), (QStringList{"SZ.2", "SZ.4", "SZ.5"}));
}

TEST_F(FinanceWindowsTest, ANewReceiptOrPaymentWhoseCodeCannotBeDrawnDoesNotOpen)
{
    lztest::Probe<TfrmSXSKBill> receipt;
    lztest::Probe<TfrmJHFKBill> payment;
    // Drawing a code reads the bills; without the account set it cannot.
    tdm->fdCon.close();
    for (TfrmBaseBillForm *e : {static_cast<TfrmBaseBillForm *>(&receipt), static_cast<TfrmBaseBillForm *>(&payment)}) {
        msgs->clear();
        e->AddRecord();
        ASSERT_EQ(msgs->count(), 1);
        EXPECT_EQ(msgs->last().kind, MsgKind::Err);
        EXPECT_EQ(msgs->last().msg, QStringLiteral("新建单据失败。原因：生成单据出错。"));
        EXPECT_EQ(msgs->last().title, QStringLiteral("错误提示"));
    }
    EXPECT_EQ(receipt.shown, 0);
    EXPECT_EQ(payment.shown, 0);
}

TEST_F(FinanceWindowsTest, ReceiptAndPaymentEditorsSayWhenTheirBillCannotBeLoaded)
{
    lztest::Probe<TfrmSXSKBill> receipt;
    lztest::Probe<TfrmJHFKBill> payment;
    const struct
    {
        TfrmBaseBillForm *editor;
        const char *text;
    } cases[] = {{&receipt, "获取该收款单据失败。"}, {&payment, "获取该付款单据失败。"}};
    for (const auto &c : cases) {
        for (bool view : {false, true}) {
            msgs->clear();
            if (view)
                c.editor->ViewRecord(QStringLiteral("SK.19990101-00001"));
            else
                c.editor->EditRecord(QStringLiteral("SK.19990101-00001"));
            ASSERT_EQ(msgs->count(), 1);
            EXPECT_EQ(msgs->last().kind, MsgKind::Err);
            EXPECT_EQ(msgs->last().msg, QString::fromUtf8(c.text));
            EXPECT_EQ(msgs->last().title, QStringLiteral("错误提示"));
        }
    }
    EXPECT_EQ(receipt.shown, 0);
    EXPECT_EQ(payment.shown, 0);
}

TEST_F(FinanceWindowsTest, AFifthDecimalIsRefusedInEveryEntryDialogNamingTheField)
{
    Quiet<TfrmInitMoneyBill> opening;
    opening.iBillType = 1;
    Quiet<TfrmYsYfMoneyBill> advance;
    advance.iBillType = 2;
    Quiet<TfrmSZBill> daily;
    const struct
    {
        TfrmFinanceEntry *dialog;
        const char *table, *field;
        std::function<void()> fill;
    } dialogs[] = {
        {&opening, "INITMONEY", "期初金额", [&] { opening.edtCustom->setText(QStringLiteral("K1)甲")); }},
        {&advance, "YSYFMONEY", "本次金额",
         [&] {
             advance.edtBank->setCurrentText(QStringLiteral("B1)现金"));
             advance.edtCustom->setText(QStringLiteral("K1)甲"));
         }},
        {&daily, "SZBILL", "收支金额",
         [&] {
             daily.edtBank->setCurrentText(QStringLiteral("B1)现金"));
             daily.cbbSZType->setCurrentIndex(1);
             daily.edtFeeType->setText(QStringLiteral("房租"));
         }},
    };
    for (const auto &d : dialogs) {
        SCOPED_TRACE(d.table);
        d.dialog->AddRecord();
        d.fill();
        d.dialog->edtMan->setText(QStringLiteral("张三"));
        const QString count = QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(d.table));
        for (const char *typed : {"1.23456", "0.00001", "-7.000001"}) {
            d.dialog->edtMoney->setText(QString::fromLatin1(typed));
            msgs->clear();
            d.dialog->btnSave->click();
            EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("%1“%2”超过四位小数，不能精确保存，请改为最多四位小数。")
                                                     .arg(QString::fromUtf8(d.field), QString::fromLatin1(typed))});
            EXPECT_EQ(scalar(count).asInt(), 0);
        }
        // Four places, and zeros after them, are stored as typed.
        d.dialog->edtMoney->setText(QStringLiteral("1.234500"));
        msgs->clear();
        d.dialog->btnSave->click();
        EXPECT_EQ(scalar(QStringLiteral("SELECT MAX(BILLMONEY) FROM %1").arg(QLatin1String(d.table))).asDecimal(),
                  D("1.2345"));
    }
}

TEST_F(FinanceWindowsTest, ASaveRefusesALineWhoseDocumentWasDeletedAfterItWasPicked)
{
    SaveAndSh = 0;
    SavedPopPrint = 0;
    for (const bool receipt : {true, false}) {
        SCOPED_TRACE(receipt ? "receipt" : "payment");
        const char *type = receipt ? "XS" : "JH";
        const QString label = receipt ? QStringLiteral("销售送货单") : QStringLiteral("采购进货单");
        const QString kept = QStringLiteral("%1.KEPT").arg(QLatin1String(type));
        const QString gone = QStringLiteral("%1.GONE").arg(QLatin1String(type));
        for (const QString &code : {kept, gone})
            exec(QStringLiteral("INSERT INTO BUSBILL (BILLCODE, DDATE, CUSCODE, CUSNAME, BILLMONEY, YHMONEY, YSMONEY, "
                                "GETEDMONEY, ISSH, BILLTYPE) VALUES (:c, CURRENT_DATE, 'K1', '甲', 100, 0, 100, 0, TRUE, :t)"),
                 {{"c", code}, {"t", QString::fromLatin1(type)}});
        std::unique_ptr<TfrmSettlementEditor> e;
        if (receipt)
            e = std::make_unique<Quiet<TfrmSXSKBill>>();
        else
            e = std::make_unique<Quiet<TfrmJHFKBill>>();
        e->AddRecord();
        e->SetPartner(QStringLiteral("K1"), QStringLiteral("甲"));
        e->cbbBank->setCurrentText(QStringLiteral("B1)现金"));
        e->strGrid->setCurrentCell(1, 1);
        e->FillPickedDocuments({doc(kept.toLatin1().constData(), "100"), doc(gone.toLatin1().constData(), "100")});
        // Another workstation un-audits and deletes the second document meanwhile.
        exec(QStringLiteral("DELETE FROM BUSBILL WHERE BILLCODE=:c"), {{"c", gone}});

        msgs->clear();
        EXPECT_EQ(e->RunSaveFlow(), TfrmBaseBillForm::SaveResult::Failed);
        EXPECT_EQ(msgs->texts(), (QStringList{QStringLiteral("提示：第2行：%1【%2】不存在，不能结算。请删除该行后再保存。").arg(label, gone),
                                              QStringLiteral("保存失败")}));
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM SKFKBILL").asInt(), 0);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM SKFKBILL_2").asInt(), 0);
        EXPECT_TRUE(e->btnSave->isEnabled());

        // Without that line the bill saves; an edit-save that names a deleted document is refused too.
        e->strGrid->setCurrentCell(1, 2);
        msgs->queueAnswer(true);
        e->Lines().mmDelClick();
        msgs->clear();
        msgs->queueAnswer(false);   // no audit now
        ASSERT_EQ(e->RunSaveFlow(), TfrmBaseBillForm::SaveResult::Saved);
        const QString code = e->edtCode->text();
        std::unique_ptr<TfrmSettlementEditor> edit;
        if (receipt)
            edit = std::make_unique<Quiet<TfrmSXSKBill>>();
        else
            edit = std::make_unique<Quiet<TfrmJHFKBill>>();
        edit->EditRecord(code);
        exec(QStringLiteral("DELETE FROM BUSBILL WHERE BILLCODE=:c"), {{"c", kept}});
        edit->edtNote->setText(QStringLiteral("改过"));
        msgs->clear();
        EXPECT_EQ(edit->RunSaveFlow(), TfrmBaseBillForm::SaveResult::Failed);
        EXPECT_EQ(msgs->texts(), (QStringList{QStringLiteral("提示：第1行：%1【%2】不存在，不能结算。请删除该行后再保存。").arg(label, kept),
                                              QStringLiteral("保存失败")}));
        EXPECT_EQ(scalar("SELECT COALESCE(BILLNOTE, '') FROM SKFKBILL WHERE BILLCODE=:c", {{"c", code}}).asString(),
                  QString());
        exec("DELETE FROM SKFKBILL_2");
        exec("DELETE FROM SKFKBILL");
    }
}

// Another workstation took the code a window shows for its bill, with a save of its own of that
// kind, committed or still under way: the window's save stores its entry whole under the next free
// code at once and shows that code; a second 保存 stores nothing more. In every new-entry dialog
// and in the editors, which save by different roads (opening balances by their own).
TEST_F(NeighbourSaveTest, EveryWindowSavingAfterAnotherWorkstationTookItsCodeStoresUnderTheNextAndShowsIt)
{
    const QString me = strUserName, them = QStringLiteral("乙机");
    // The other workstation's save under way: a new bill's run, not committed.
    db::TransactionOptions run;
    run.wait = db::LockWait::NoWait;
    run.undoOnRollback = false;
    for (const bool committed : {true, false}) {
        for (const Window &w : windows()) {
            SCOPED_TRACE(std::string(w.name) + (committed ? ", committed" : ", not committed yet"));
            const bills::BillKind &k = bills::KindOf(w.kind);
            const QString head = bills::BillCodePrefix(k.codeHead, QDate::currentDate());
            exec(QStringLiteral("DELETE FROM %1 WHERE BILLCODE STARTING WITH :h").arg(k.headTable), {{"h", head}});
            if (k.hasLines())
                exec(QStringLiteral("DELETE FROM %1 WHERE BILLCODE STARTING WITH :h").arg(k.lineTable), {{"h", head}});
            w.open();
            const QString shown = codeBox(w)->text();
            bills::BillDocument theirs;
            theirs.kind = w.kind;
            theirs.setHead("DDATE", QDate::currentDate());
            if (w.kind != BillKindId::SZ) {
                theirs.setHead("CUSCODE", QStringLiteral("K2"));
                theirs.setHead("CUSNAME", QStringLiteral("乙"));
            }
            std::optional<db::Transaction> underWay;
            if (!committed)
                underWay.emplace(other, run);
            ASSERT_EQ(bills::InsertBill(other, theirs, them), shown);

            msgs->clear();
            msgs->queueAnswer(false);  // an editor's question: no audit now
            mainroad::mouseClick(saveButton(w));
            ASSERT_FALSE(msgs->texts().isEmpty());
            EXPECT_EQ(msgs->texts().first(), QString::fromUtf8(w.told)) << msgs->texts().join('|').toStdString();
            const QString next = bills::SerialCode(head, shown.mid(head.size()).toLongLong() + 1);
            EXPECT_EQ(w.shownAfterSave ? w.shownAfterSave() : codeBox(w)->text(), next);
            EXPECT_EQ(scalar(QStringLiteral("SELECT OPERMAN || '|' || BILLNOTE FROM %1 WHERE BILLCODE = :c").arg(k.headTable),
                             {{"c", next}})
                          .asString(),
                      me + QStringLiteral("|本机"));

            // 保存 again: nothing more is stored (the opening dialog is on a fresh, empty entry).
            msgs->clear();
            mainroad::mouseClick(saveButton(w));
            underWay.reset();
            EXPECT_EQ(stored(w.kind, head, me), 1) << msgs->texts().join('|').toStdString();
            EXPECT_EQ(stored(w.kind, head, them), committed ? 1 : 0);
        }
    }
}

// The commit went through and the connection was lost before its answer came: no window calls
// the save failed. It names the code the bill may be stored under and says to look in the list
// before entering it again, and keeps the entry and its 保存; new bills and edited ones, in the
// editors, the settlement editors and the dialogs (opening balances through their own save).
TEST_F(NeighbourSaveTest, ASaveWhoseAnswerWasLostSaysTheBillMayBeStoredUnderItsCode)
{
    const std::vector<Window> all = windows();
    const auto named = [&](const char *name) {
        for (const Window &w : all)
            if (QLatin1String(w.name) == QLatin1String(name))
                return w;
        throw std::logic_error("no such window");
    };
    // Bills stored before, opened for editing in a second editor and dialog.
    Quiet<TfrmCKJHBill> jhEdit;
    Quiet<TfrmSZBill> szEdit;
    const auto storedFirst = [&](const Window &w, bool asksAudit) {
        w.open();
        if (asksAudit)
            msgs->queueAnswer(false);
        mainroad::mouseClick(saveButton(w));
        return codeBox(w)->text();
    };
    const QString jhCode = storedFirst(named("采购进货单"), true);
    const QString szCode = storedFirst(named("日常支出"), false);
    std::vector<Window> cases = {named("采购进货单"), named("销售收款单"), named("预收"), named("期初应收")};
    cases.push_back({"采购进货单 修改", BillKindId::JH, &jhEdit, [&] {
                         jhEdit.EditRecord(jhCode);
                         note(&jhEdit, QStringLiteral("本机"));
                     },
                     ""});
    cases.push_back({"日常支出 修改", BillKindId::SZ, &szEdit, [&] {
                         szEdit.EditRecord(szCode);
                         note(&szEdit, QStringLiteral("本机"));
                     },
                     ""});

    for (const Window &w : cases) {
        SCOPED_TRACE(w.name);
        const QString table = bills::KindOf(w.kind).headTable;
        exec(QStringLiteral("UPDATE %1 SET BILLNOTE = '旧'").arg(table));
        w.open();
        note(w.window, QStringLiteral("断线"));
        // Once the bill's commit went through (the other workstation sees it), the answer is lost.
        auto lost = std::make_shared<bool>(false);
        dm->fdCon.setAfterCommitHook([this, table, lost] {
            if (*lost || other.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE BILLNOTE = '断线'").arg(table)).asInt() == 0)
                return;
            *lost = true;
            throw db::Error::fromEngine(QStringLiteral("Error reading data from the connection."), QStringLiteral("08006"),
                                        {isc_network_error, isc_net_read_err});
        });
        msgs->clear();
        mainroad::mouseClick(saveButton(w));
        dm->fdCon.setAfterCommitHook(nullptr);

        ASSERT_TRUE(*lost);
        const QString code = scalar(QStringLiteral("SELECT BILLCODE FROM %1 WHERE BILLNOTE = '断线'").arg(table)).asString();
        ASSERT_EQ(msgs->count(), 1) << msgs->texts().join('|').toStdString();
        EXPECT_EQ(msgs->last().kind, MsgKind::Warn);
        EXPECT_TRUE(msgs->last().msg.startsWith(
            QStringLiteral("保存单据【%1】时与数据库的连接已中断，没有收到数据库的答复，本单据可能已经保存。请检查网络或服务器后"
                           "重新启动软件，先在单据列表中查看单据【%1】是否就是本次录入的单据，确认没有保存后再重新录入，以免重复。"
                           "\n详细信息：Error reading data from the connection.")
                .arg(code)))
            << msgs->last().msg.toStdString();
        // The entry stays, with its 保存.
        EXPECT_TRUE(saveButton(w)->isEnabled());
        const auto *plain = w.window->findChild<QPlainTextEdit *>(QStringLiteral("edtNote"));
        EXPECT_EQ(plain ? plain->toPlainText() : w.window->findChild<QLineEdit *>(QStringLiteral("edtNote"))->text(),
                  QStringLiteral("断线"));
    }
}

// Two workstations: a document picked here and un-audited there before the save is refused,
// naming the line; a stored draft whose documents were un-audited or deleted meanwhile (as the
// program once let them be) names those lines when opened, once, and at every save, until they
// are put right.
TEST_F(FinanceWindowsTest, AReceiptNamesTheLinesWhoseDocumentAnotherWorkstationUnauditedOrDeleted)
{
    deliveriesForDrafts({"XS.1", "XS.2", "XS.3"});
    db::Connection other;
    other.open(dm->fdCon.params());

    Quiet<TfrmSXSKBill> e;
    pickForK1(e, {doc("XS.1", "100"), doc("XS.2", "100"), doc("XS.3", "100")});
    bills::AuditStoredBill(other, bills::BillKindId::XS, QStringLiteral("XS.2"), false, bills::AuditOrigin::List,
                           QStringLiteral("乙机"));
    expectSaveRefused(e, QStringLiteral("第2行：销售送货单【XS.2】未审核，不能结算。请删除该行，或将该单据审核后再保存。"));

    // Without that line the bill saves; then the other workstation takes its documents away as the
    // program once let it: one un-audited, one deleted.
    const QString code = saveWithoutRow(e, 2);
    const int lineOfGone = int(scalar("SELECT SH FROM SKFKBILL_2 WHERE BUSBILLCODE='XS.3'").asInt());
    other.execute("UPDATE BUSBILL SET ISSH=FALSE WHERE BILLCODE='XS.1'");
    other.execute("DELETE FROM BUSBILL WHERE BILLCODE='XS.3'");

    const QString unaudited = QStringLiteral("第1行：销售送货单【XS.1】未审核，不能结算。请删除该行，或将该单据审核后再保存。");
    const QString gone = QStringLiteral("第%1行：销售送货单【XS.3】不存在，不能结算。请删除该行后再保存。").arg(lineOfGone);
    Quiet<TfrmSXSKBill> edit;
    msgs->clear();
    edit.EditRecord(code);
    EXPECT_EQ(msgs->texts(), QStringList{unaudited + QLatin1Char('\n') + gone});
    EXPECT_TRUE(edit.btnSave->isEnabled());
    // Each save names the first such line, until it is deleted or its document audited again.
    msgs->clear();
    EXPECT_EQ(edit.RunSaveFlow(), TfrmBaseBillForm::SaveResult::Failed);
    EXPECT_EQ(msgs->texts(), (QStringList{QStringLiteral("提示：") + unaudited, QStringLiteral("保存失败")}));
    other.execute("UPDATE BUSBILL SET ISSH=TRUE WHERE BILLCODE='XS.1'");
    msgs->clear();
    EXPECT_EQ(edit.RunSaveFlow(), TfrmBaseBillForm::SaveResult::Failed);
    EXPECT_EQ(msgs->texts(), (QStringList{QStringLiteral("提示：") + gone, QStringLiteral("保存失败")}));
    edit.strGrid->setCurrentCell(1, 2);
    msgs->queueAnswer(true);
    edit.Lines().mmDelClick();
    msgs->clear();
    msgs->queueAnswer(false);
    EXPECT_EQ(edit.RunSaveFlow(), TfrmBaseBillForm::SaveResult::Saved);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SKFKBILL_2").asInt(), 1);
}

// Two workstations: a document picked here and moved there to another partner (un-audited, its
// partner changed, audited again) before the save is refused, naming the line; a stored draft whose
// document was moved afterwards (as the program once let it) names that line when opened and at
// its save, as it names an un-audited one.
TEST_F(FinanceWindowsTest, AReceiptNamesTheLineWhoseDocumentAnotherWorkstationMovedToAnotherPartner)
{
    deliveriesForDrafts({"XS.1", "XS.2"});
    db::Connection other;
    other.open(dm->fdCon.params());

    Quiet<TfrmSXSKBill> e;
    pickForK1(e, {doc("XS.1", "100"), doc("XS.2", "100")});
    {
        // There: un-audited, given another partner, audited again.
        db::Transaction tr(other);
        bills::AuditStoredBill(other, bills::BillKindId::XS, QStringLiteral("XS.2"), false, bills::AuditOrigin::List,
                               QStringLiteral("乙机"));
        other.execute("UPDATE BUSBILL SET CUSCODE='K2' WHERE BILLCODE='XS.2'");
        bills::AuditStoredBill(other, bills::BillKindId::XS, QStringLiteral("XS.2"), true, bills::AuditOrigin::List,
                               QStringLiteral("乙机"));
        tr.commit();
    }
    expectSaveRefused(e, QStringLiteral("第2行：销售送货单【XS.2】已不是往来单位【K1】的单据，不能结算。请删除该行后再保存。"));

    // Without that line the bill saves; then the document it keeps is moved as the program once
    // let it (the un-audit is refused now while a line names the bill).
    const QString code = saveWithoutRow(e, 2);
    other.execute("UPDATE BUSBILL SET CUSCODE='K2' WHERE BILLCODE='XS.1'");

    const QString moved = QStringLiteral("第1行：销售送货单【XS.1】已不是往来单位【K1】的单据，不能结算。请删除该行后再保存。");
    Quiet<TfrmSXSKBill> edit;
    msgs->clear();
    edit.EditRecord(code);
    EXPECT_EQ(msgs->texts(), QStringList{moved});
    msgs->clear();
    EXPECT_EQ(edit.RunSaveFlow(), TfrmBaseBillForm::SaveResult::Failed);
    EXPECT_EQ(msgs->texts(), (QStringList{QStringLiteral("提示：") + moved, QStringLiteral("保存失败")}));
    // Back with its partner, the line saves again.
    other.execute("UPDATE BUSBILL SET CUSCODE='K1' WHERE BILLCODE='XS.1'");
    msgs->clear();
    msgs->queueAnswer(false);
    EXPECT_EQ(edit.RunSaveFlow(), TfrmBaseBillForm::SaveResult::Saved);
}

namespace {

void showActive(QWidget &w)
{
    w.show();
    QApplication::setActiveWindow(&w);
    for (int i = 0; i < 50 && !w.isActiveWindow(); ++i)
        QApplication::processEvents();
    ASSERT_TRUE(w.isActiveWindow());
}

// The name of the control that has the focus (a box's inner editor counts as the box).
QString focused()
{
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
            return w->objectName();
    return QStringLiteral("(none)");
}

// The controls the focus visits from `from` when `key` is pressed again and again, as the
// keyboard delivers it (to the focused control, through the application's filters), until
// `last` has the focus or the walk comes round, joined by spaces. A control that keeps the focus
// for a few presses (Tab goes through the parts of a date first) is listed once.
std::string walk(QWidget *from, int key, const QString &last)
{
    from->setFocus();
    QStringList seen{focused()};
    for (int i = 0; i < 40 && seen.last() != last; ++i) {
        QWidget *at = QApplication::focusWidget();
        if (!at)
            break;
        const QString text = key == Qt::Key_Tab ? QStringLiteral("\t") : QStringLiteral("\r");
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(at, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(at, &release);
        const QString now = focused();
        if (now == seen.last())
            continue;
        seen << now;
        if (seen.count(now) > 1)
            break;
    }
    return seen.join(QLatin1Char(' ')).toStdString();
}

} // namespace

TEST_F(FinanceWindowsTest, TabAndEnterGoDownTheScreenInEveryFinanceWindow)
{
    Quiet<TfrmInitMoneyBill> opening;
    Quiet<TfrmYsYfMoneyBill> advance;
    Quiet<TfrmSZBill> daily;
    const struct
    {
        TfrmFinanceEntry *dialog;
        QStringList fields;   // in the rows' order on screen
    } dialogs[] = {
        {&opening, {"edtCode", "dDate", "edtCustom", "edtMan", "edtMoney", "edtNote"}},
        {&advance, {"edtCode", "dDate", "edtBank", "edtCustom", "edtMoney", "edtMan", "edtNote"}},
        {&daily, {"edtCode", "dDate", "edtBank", "cbbSZType", "edtFeeType", "edtMoney", "edtMan", "edtNote"}},
    };
    for (const auto &d : dialogs) {
        SCOPED_TRACE(d.dialog->objectName().toStdString());
        d.dialog->AddRecord();
        showActive(*d.dialog);
        // Enter moves down the fields to the first button; Tab goes on along the enabled buttons
        // ("新增" waits for a save) and comes round to the top.
        EXPECT_EQ(walk(d.dialog->edtCode, Qt::Key_Return, QStringLiteral("btnSave")),
                  (d.fields + QStringList{"btnSave"}).join(QLatin1Char(' ')).toStdString());
        QStringList buttons{"btnSave"};
        if (d.dialog->btnSH)
            buttons << "btnSH";
        buttons << "btnClose" << "edtCode";
        EXPECT_EQ(walk(d.dialog->edtCode, Qt::Key_Tab, QStringLiteral("(round)")),
                  (d.fields + buttons).join(QLatin1Char(' ')).toStdString());
        d.dialog->hide();
    }

    // The receipt and payment editors: Tab goes over the head before the lines (Enter belongs to
    // the grid in a bill editor); the payment takes its account after the advance balance.
    Quiet<TfrmSXSKBill> receipt;
    Quiet<TfrmJHFKBill> payment;
    const QStringList top{"edtCode", "dDate", "edtMyCode", "edtEmp", "edtCustomName"};
    const struct
    {
        TfrmSettlementEditor *editor;
        QStringList fields;
    } editors[] = {
        {&receipt, top + QStringList{"cbbBank", "edtYs", "btnYsMoney", "edtNote", "strGrid"}},
        {&payment, top + QStringList{"edtYs", "btnYsMoney", "cbbBank", "edtNote", "strGrid"}},
    };
    for (const auto &e : editors) {
        SCOPED_TRACE(e.editor->objectName().toStdString());
        e.editor->AddRecord();
        showActive(*e.editor);
        EXPECT_EQ(walk(e.editor->edtCode, Qt::Key_Tab, QStringLiteral("strGrid")),
                  e.fields.join(QLatin1Char(' ')).toStdString());
        e.editor->hide();
    }
}
