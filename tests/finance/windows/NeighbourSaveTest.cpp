// Saves that meet another workstation, through the windows themselves. Another workstation stored
// a bill of the same kind first, under the code the window shows: every new-entry dialog and
// editor stores its entry under the next free code and shows that code, and 保存 again stores
// nothing more. The connection is lost with the answer to the commit: the save is not called
// failed; the operator is told, by the bill's code, that it may be stored and to look before
// entering it again, and the window keeps the entry.
#include "support/DmCase.h"
#include "support/GoodsPickerStub.h"
#include "support/KeyEntry.h"
#include "support/ModalStep.h"
#include "support/rules/Values.h"
#include "e2e/mainroad/UiDriver.h"

#include "core/Globals.h"
#include "core/MainForm.h"
#include "core/UnitBaseBillForm.h"
#include "core/rules/BillStore.h"
#include "core/rules/Numbering.h"
#include "finance/Unit_InitMoneyBill.h"
#include "finance/Unit_JHFKBill.h"
#include "finance/Unit_SXSKBill.h"
#include "finance/Unit_SZBill.h"
#include "finance/Unit_YsYfMoneyBill.h"
#include "platform/db/Connection.h"
#include "platform/ui/StringGrid.h"
#include "purchasing/Unit_CKJHBill.h"
#include "wiring/Wiring.h"

#include <ibase.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <functional>
#include <memory>

namespace {

using bills::BillKindId;
using lztest::D;
using lztest::Quiet;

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

class NeighbourSaveTest : public lztest::DmCase
{
protected:
    void SetUp() override
    {
        startWindowsAsAdmin();
        ManType = 1;
        openTestSet(true);
        RegisterAllSubsystems();
        SaveAndSh = 0;
        SavedPopPrint = 0;
        iStockTip = 0;
        exec("INSERT INTO ZLCUSTOM (CUSCODE, CUSNAME, CUSSTATE, YSMONEY, YFMONEY) VALUES ('K1', '甲', TRUE, 0, 0)");
        exec("INSERT INTO ZLCUSTOM (CUSCODE, CUSNAME, CUSSTATE, YSMONEY, YFMONEY) VALUES ('K2', '乙', TRUE, 0, 0)");
        exec("INSERT INTO ZLBANK (BANKCODE, BANKNAME, BANKSTATE, INITMONEY, BANKMONEY) VALUES ('B1', '现金', TRUE, 0, 0)");
        exec("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPINPRICE, SPOUTPRICE, SPSTATE) VALUES ('G1', '品名G1', 5, 9, TRUE)");
        exec("INSERT INTO ZLCKINFO (CKNAME, CKSTATE) VALUES ('主仓', TRUE)");
        for (const char *doc : {"XS.1", "JH.1"})
            exec(QStringLiteral("INSERT INTO BUSBILL (BILLCODE, DDATE, CUSCODE, CUSNAME, BILLMONEY, YHMONEY, YSMONEY, "
                                "GETEDMONEY, ISSH, BILLTYPE) VALUES (:c, CURRENT_DATE, 'K1', '甲', 100, 0, 100, 0, TRUE, :t)"),
                 {{"c", QString::fromLatin1(doc)}, {"t", QString::fromLatin1(doc).left(2)}});
        lztest::StubGoodsPicker(picks, wanted);
        other.open(dm->fdCon.params());
    }
    void TearDown() override
    {
        other.close();
        BillHooks() = BillEditorHooks();
        ClearRegistry();
        bills::ClearBillRegistries();
        endEnv();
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
            e.AddRecord();
            e.SetPartner(QStringLiteral("K1"), QStringLiteral("甲"));
            e.cbbBank->setCurrentText(QStringLiteral("B1)现金"));
            e.strGrid->setCurrentCell(1, 1);
            PickedDocument d;
            d.code = QString::fromLatin1(docCode);
            d.billMoney = d.due = d.outstanding = D("100");
            e.FillPickedDocuments({d});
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

// The other workstation saved a bill of the kind first, committed, under the code this window
// shows: the window's save stores its entry whole under the next free code and shows it; a second
// 保存 stores nothing more.
TEST_F(NeighbourSaveTest, EveryWindowSavingAfterAnotherWorkstationSavedFirstStoresUnderTheNextCode)
{
    const QString me = strUserName, them = QStringLiteral("乙机");
    for (const Window &w : windows()) {
        SCOPED_TRACE(w.name);
        w.open();
        const QString shown = codeBox(w)->text();
        const QString head = shown.left(int(shown.lastIndexOf(QLatin1Char('-'))) + 1);
        bills::BillDocument theirs;
        theirs.kind = w.kind;
        theirs.setHead("DDATE", QDate::currentDate());
        if (w.kind != BillKindId::SZ) {
            theirs.setHead("CUSCODE", QStringLiteral("K2"));
            theirs.setHead("CUSNAME", QStringLiteral("乙"));
        }
        theirs.setHead("BILLNOTE", QStringLiteral("他机"));
        ASSERT_EQ(bills::InsertBill(other, theirs, them), shown);

        msgs->clear();
        msgs->queueAnswer(false);  // an editor's question: no audit now
        mainroad::mouseClick(saveButton(w));
        ASSERT_FALSE(msgs->texts().isEmpty());
        EXPECT_EQ(msgs->texts().first(), QString::fromUtf8(w.told)) << msgs->texts().join('|').toStdString();
        const QString next = bills::SerialCode(head, shown.mid(head.size()).toLongLong() + 1);
        EXPECT_EQ(w.shownAfterSave ? w.shownAfterSave() : codeBox(w)->text(), next);
        EXPECT_EQ(scalar(QStringLiteral("SELECT OPERMAN || '|' || BILLNOTE FROM %1 WHERE BILLCODE = :c")
                             .arg(bills::KindOf(w.kind).headTable),
                         {{"c", next}})
                      .asString(),
                  me + QStringLiteral("|本机"));

        // 保存 again: nothing more is stored (the opening dialog is on a fresh, empty entry).
        msgs->clear();
        mainroad::mouseClick(saveButton(w));
        EXPECT_EQ(stored(w.kind, head, me), 1) << msgs->texts().join('|').toStdString();
        EXPECT_EQ(stored(w.kind, head, them), 1);
        if (w.kind == BillKindId::SZ)
            exec("DELETE FROM SZBILL");  // the next row draws its codes afresh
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
