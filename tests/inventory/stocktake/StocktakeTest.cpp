// The stocktaking windows on a real account set: the sheet's exact difference saved and posted
// from the editor and the list, one line per goods, the sheet's own checks, the device import from
// file to sheet (repeats summed, unplaced barcodes listed, a sheet that grows), the device-file
// window's own behaviour, view mode and the registration.
#include "support/DmFixture.h"

#include "core/MainForm.h"
#include "core/rules/BillKinds.h"
#include "core/rules/BillStore.h"
#include "inventory/InventoryRegistry.h"
#include "inventory/Unit_ExportInPD.h"
#include "inventory/Unit_KCPD.h"
#include "inventory/Unit_KCPDBill.h"
#include "platform/db/Query.h"
#include "platform/ui/DataGrid.h"
#include "support/GoodsPickerStub.h"
#include "support/RecordingHosts.h"
#include "support/rules/Values.h"
#include "support/EditorProbe.h"
#include "support/EditorCells.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <memory>
#include <tuple>

namespace {

// The same text answers a sheet without lines and a line without a count.
const QString kIncomplete = QStringLiteral("表格中的商品资料填写不完整。如：本次盘点数量等商品信息");
// Shown before each import starts. When it is still the last message afterwards, the import had
// nothing to report.
const QString kOverwrite = QStringLiteral("提示：导入盘点机数据将会覆盖当前表格数据。");

using lztest::D;
using lztest::EnterLine;
using lztest::TypeCell;

// An editor whose modal display only counts.
using Probe = lztest::Probe<TfrmKCPDBill>;

// Runs the real windows against a fresh database, without showing them to anyone: the tests call
// the handlers directly, queue the answers to questions in msgs beforehand and read the messages
// back from it. The checks then compare the sheet, the stored lines and the stock rows as short
// texts.
class StocktakeTest : public DmTest
{
protected:
    void SetUp() override
    {
        // The base set-up and connect() come first because the inserts further down need the
        // database. The user, the mask and the save options are globals, so they are set again for
        // each test lest one test's values reach the next.
        DmTest::SetUp();
        connect();
        strUserCode = QStringLiteral("admin");
        strUserName = QStringLiteral("张三");
        // A mask without decimals, on purpose: a difference such as -0.5 must be kept and stored
        // exactly although the mask has no place for its digits.
        CountSet = QStringLiteral("0.");
        SaveAndSh = 0;
        SavedPopPrint = 0;
        resetHooks();
        goods("G1", "6901", true);
        goods("G2", "6902", true);
        // G3 is not in use, so a device record with its barcode 6903 cannot be placed.
        goods("G3", "6903", false);
        exec(QStringLiteral("INSERT INTO ZLCKINFO (CKNAME, CKSTATE) VALUES ('主仓', TRUE)"));
        // The goods picker: the stub chooses the goods named in `wanted` among its rows.
        lztest::StubGoodsPicker(picks, wanted);
    }

    void TearDown() override
    {
        resetHooks();
        // The registry is shared by the whole process, and the last test fills it; it is emptied
        // so that nothing registered stays behind.
        ClearRegistry();
        DmTest::TearDown();
    }

    void resetHooks()
    {
        // Assigning fresh hooks drops whatever a test put there. The audits are wired after that,
        // since the assignment would wipe out hooks set before it.
        BillHooks() = BillEditorHooks();
        wireAudits();
    }

    void goods(const char *code, const char *sn, bool inUse)
    {
        exec(QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPSN, SPDW, SPNOTE, SPSTATE) VALUES (:c, :n, :s, '个', '', :u)"),
             {{"c", QString::fromUtf8(code)},
              {"n", QStringLiteral("品名") + QString::fromUtf8(code)},
              {"s", QString::fromUtf8(sn)},
              {"u", inUse}});
    }
    // Always writes to 主仓 and always inserts, so a test calls it once for each goods.
    void setStock(const QString &code, const char *qty, const char *price)
    {
        exec(QStringLiteral("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPNAME, SPQTY, SPPRICE) VALUES ('主仓', :c, 'x', :q, :p)"),
             {{"c", code}, {"q", D(qty)}, {"p", D(price)}});
    }
    // "qty@cost" of the stock row in 主仓, "none" without one.
    QString stock(const QString &code)
    {
        db::Query q(tdm->fdCon, QStringLiteral("SELECT SPQTY, SPPRICE FROM STOCKINFO WHERE CKNAME='主仓' AND SPCODE=:c"));
        q.setParam("c", code);
        q.open();
        if (q.isEmpty())
            return QStringLiteral("none");
        return q.field("SPQTY").asDecimal().toString(4) + QLatin1Char('@') + q.field("SPPRICE").asDecimal().toString(4);
    }
    // The stored lines "SH:code:book/counted/diff", in line order.
    QStringList storedLines(const QString &code)
    {
        db::Query q(tdm->fdCon, QStringLiteral("SELECT SH, SPCODE, SPSYSQTY, SPPDQTY, SPQTY FROM PDBILL_2 "
                                               "WHERE BILLCODE=:c ORDER BY SH"));
        q.setParam("c", code);
        q.open();
        q.fetchAll();
        QStringList out;
        for (int r = 0; r < q.recordCount(); ++r)
            out << QStringLiteral("%1:%2:%3/%4/%5")
                       .arg(q.value(r, 0).asInt())
                       .arg(q.value(r, 1).asString(), q.value(r, 2).asDecimal().toString(),
                            q.value(r, 3).asDecimal().toString(), q.value(r, 4).asDecimal().toString());
        return out;
    }
    // The sheet's lines "code:book/counted/diff", exact.
    static QStringList sheet(TfrmKCPDBill &e)
    {
        QStringList out;
        // Row 0 is the header. Lines without a goods code are left out, so the result does not
        // tell on which line a goods stands; a test that cares checks the line number as well.
        for (int r = 1; r < e.strGrid->rowCount(); ++r) {
            if (e.strGrid->isBlank(1, r))
                continue;
            // Columns 8, 9 and 10 are book, counted and difference. A cell that is empty or holds
            // no number gives an empty text: "G1:10.5//" is a line with a book quantity but
            // neither count nor difference.
            auto n = [&](int c) { return e.strGrid->number(c, r) ? e.strGrid->number(c, r)->toString() : QString(); };
            out << e.strGrid->cell(1, r) + QLatin1Char(':') + n(8) + QLatin1Char('/') + n(9) + QLatin1Char('/') + n(10);
        }
        return out;
    }

    std::unique_ptr<Probe> newSheet()
    {
        // The default warehouse must be set before AddRecord, which puts it into the new sheet.
        DefaultCK = QStringLiteral("主仓");
        auto e = std::make_unique<Probe>();
        e->AddRecord();
        // A sheet without a handler is refused at the save, so the helper fills one in and the
        // tests can get past that check.
        e->edtEmp->setText(QStringLiteral("李四"));
        return e;
    }
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = files.path() + QLatin1Char('/') + name;
        // Opened without text mode, so line ends reach the disk as given, and a file of the same
        // name is overwritten. The bytes are flushed when f is destroyed on return, before a
        // window reads the path.
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    void select(TfrmKCPD &w, const QString &code)
    {
        db::DataSet *ds = w.DBGridMain->dataSet();
        // An assertion in a helper ends only the helper, not the test. The data set and the grid
        // are both moved to the bill, so the buttons and the detail act on the same row.
        ASSERT_TRUE(ds->locate(QStringLiteral("BILLCODE"), db::Value(code))) << code.toStdString();
        w.DBGridMain->setCurrentRow(ds->recNo());
    }

    // A test sets wanted to the goods codes the picker shall choose; picks collects one entry for
    // each time the picker is asked, such as "PD|主仓" for the bill kind and the warehouse.
    QStringList wanted, picks;
    QTemporaryDir files;
};

TEST_F(StocktakeTest, BookTenAndAHalfCountedTenPostsMinusAHalfAndTheListTakesItBack)
{
    setStock(QStringLiteral("G1"), "10.5", "3");
    auto e = newSheet();
    // The probe counts its modal displays instead of blocking, so 1 means that AddRecord opened
    // the editor once.
    EXPECT_EQ(e->shown, 1);
    EXPECT_EQ(e->windowTitle(), QStringLiteral("新建盘点单"));
    EXPECT_EQ(e->lbTitle->text(), QStringLiteral("仓库盘点单"));
    EXPECT_EQ(e->Label6->text(), QStringLiteral("盘点仓库"));
    EXPECT_EQ(e->cbbStock->currentText(), QStringLiteral("主仓"));
    EXPECT_TRUE(e->edtCode->text().startsWith(QStringLiteral("PD.")));
    EXPECT_EQ(e->Head().edtSumMoney, nullptr);

    wanted = {QStringLiteral("G1")};
    e->Goods().btnSelectSPClick();
    EXPECT_EQ(picks, QStringList{QStringLiteral("PD|主仓")});
    // Picking fills in the book quantity from the stock row and leaves the count empty, so no
    // difference is shown yet.
    EXPECT_EQ(sheet(*e), QStringList{QStringLiteral("G1:10.5//")});
    EXPECT_EQ(e->strGrid->col(), 9);   // the counted quantity is next
    TypeCell(*e, 9, 1, QStringLiteral("10"));
    // Counted minus book, exact, whatever the mask "0." shows.
    EXPECT_EQ(sheet(*e), QStringList{QStringLiteral("G1:10.5/10/-0.5")});

    // The answer is for the question whether to audit at once; yes makes the save post the sheet
    // in the same step.
    msgs->queueAnswer(true);
    ASSERT_EQ(e->RunSaveFlow(), TfrmBaseBillForm::SaveResult::Saved);
    EXPECT_EQ(msgs->texts(), (QStringList{lztest::kAskAudit,
                                          QStringLiteral("单据信息已审核入账成功。")}));
    const QString code = e->edtCode->text();
    EXPECT_EQ(storedLines(code), QStringList{QStringLiteral("1:G1:10.5/10/-0.5")});
    // BILLMAN is the handler entered on the sheet, while SHMAN is the name of the logged-in user,
    // not the code admin.
    EXPECT_EQ(scalar(QStringLiteral("SELECT CKNAME || '|' || BILLMAN || '|' || SHMAN || '|' || IIF(ISSH, 'Y', 'N') "
                                    "FROM PDBILL WHERE BILLCODE=:c"),
                     {{"c", code}})
                  .asString(),
              QStringLiteral("主仓|李四|张三|Y"));
    // The stored difference is added to the stock: 10.5 - 0.5 = 10. The cost stays 3.
    EXPECT_EQ(stock(QStringLiteral("G1")), QStringLiteral("10.0000@3.0000"));

    TfrmKCPD list;
    // The window is never really shown, so the step that loads its list is called by hand.
    list.FormShow();
    select(list, code);
    list.LoadDetail();
    EXPECT_EQ(list.DBGridDetail->dataSet()->field(QStringLiteral("SPQTY")).asDecimal(), D("-0.5"));
    msgs->clear();
    list.btnNoSh->click();
    EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("去审成功。")});
    // Taking the audit back subtracts the same difference, 10 + 0.5 = 10.5, and the sheet can then
    // be audited again.
    EXPECT_EQ(stock(QStringLiteral("G1")), QStringLiteral("10.5000@3.0000"));
    list.btnSh->click();
    EXPECT_EQ(msgs->last().msg, QStringLiteral("审核成功"));
    EXPECT_EQ(stock(QStringLiteral("G1")), QStringLiteral("10.0000@3.0000"));
}

TEST_F(StocktakeTest, TheListAuditsAStoredSheetAndItsUnauditRestoresEveryStockRow)
{
    setStock(QStringLiteral("G1"), "10.5", "3");
    setStock(QStringLiteral("G3"), "5", "2.125");
    exec(QStringLiteral("INSERT INTO ZLCKINFO (CKNAME, CKSTATE) VALUES ('别仓', TRUE)"));
    // The same goods in a second warehouse: a posting that did not keep to the sheet's own
    // warehouse would change this row.
    exec(QStringLiteral("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPNAME, SPQTY, SPPRICE) VALUES ('别仓', 'G1', 'x', 7, 1)"));
    // Every stock row, all warehouses: "warehouse|code|qty@cost".
    auto allStock = [this] {
        // The order is fixed so that whole lists can be compared; a row that appears, disappears
        // or changes makes them differ.
        db::Query q(tdm->fdCon, QStringLiteral("SELECT CKNAME, SPCODE, SPQTY, SPPRICE FROM STOCKINFO ORDER BY CKNAME, SPCODE"));
        q.open();
        q.fetchAll();
        QStringList out;
        for (int r = 0; r < q.recordCount(); ++r)
            out << q.value(r, 0).asString() + QLatin1Char('|') + q.value(r, 1).asString() + QLatin1Char('|')
                       + q.value(r, 2).asDecimal().toString(4) + QLatin1Char('@')
                       + (q.value(r, 3).isNull() ? QStringLiteral("null") : q.value(r, 3).asDecimal().toString(4));
        return out;
    };
    // Writes the sheet straight into the tables, past the editor's checks. Only so can a sheet
    // with the same goods on two lines exist for the audit to refuse.
    auto store = [this](const char *code, std::initializer_list<std::tuple<int, const char *, const char *, const char *, const char *>> lines) {
        exec(QStringLiteral("INSERT INTO PDBILL (BILLCODE, DDATE, BILLMAN, ISSH, ISPRINT, OPERMAN, SHMAN, CKNAME) "
                            "VALUES (:c, CURRENT_DATE, '李四', FALSE, FALSE, '张三', '', '主仓')"),
             {{"c", QString::fromUtf8(code)}});
        for (const auto &[sh, goods, book, counted, diff] : lines)
            exec(QStringLiteral("INSERT INTO PDBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPSYSQTY, SPPDQTY, SPQTY) "
                                "VALUES (:b, :sh, :g, :n, :k, :p, :q)"),
                 {{"b", QString::fromUtf8(code)},
                  {"sh", sh},
                  {"g", QString::fromUtf8(goods)},
                  {"n", QStringLiteral("品名") + QString::fromUtf8(goods)},
                  {"k", D(book)},
                  {"p", D(counted)},
                  {"q", D(diff)}});
    };
    // Book 10.5 counted 10; a goods without a stock row here; a count equal to the book.
    store("PD.L", {{1, "G1", "10.5", "10", "-0.5"}, {2, "G2", "0", "4", "4"}, {3, "G3", "5", "5", "0"}});
    // Stored by another writer: G1 on lines 1 and 4.
    store("PD.D", {{1, "G1", "10.5", "9", "-1.5"}, {2, "G3", "5", "6", "1"}, {4, "G1", "10.5", "8", "-2.5"}});
    // Taken after both sheets are stored; storing them moves no stock, so this is the state that a
    // refusal must leave and an un-audit must bring back.
    const QStringList before = allStock();

    TfrmKCPD list;
    list.FormShow();
    select(list, QStringLiteral("PD.D"));
    msgs->clear();
    list.btnSh->click();
    EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("单据审核失败。")
                                         + QStringLiteral("盘点单【PD.D】第4行的商品【G1】与第1行重复，一张盘点单中同一商品只能有一行。")});
    EXPECT_FALSE(scalar(QStringLiteral("SELECT ISSH FROM PDBILL WHERE BILLCODE='PD.D'")).asBool());
    EXPECT_EQ(allStock(), before);

    select(list, QStringLiteral("PD.L"));
    msgs->clear();
    list.btnSh->click();
    EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("审核成功")});
    // G2 had no row in 主仓, so the audit made one with 0 + 4 = 4 and no cost. G3 has a difference
    // of 0 and stays as it was.
    EXPECT_EQ(allStock(), (QStringList{QStringLiteral("主仓|G1|10.0000@3.0000"), QStringLiteral("主仓|G2|4.0000@null"),
                                       QStringLiteral("主仓|G3|5.0000@2.1250"), QStringLiteral("别仓|G1|7.0000@1.0000")}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT SHMAN FROM PDBILL WHERE BILLCODE='PD.L'")).asString(), QStringLiteral("张三"));

    select(list, QStringLiteral("PD.L"));
    msgs->clear();
    list.btnNoSh->click();
    EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("去审成功。")});
    // Every row that was there is back to the unit; the row the audit made stays, at 0.
    QStringList restored = before;
    // Position 1 is between G1 and G3 of 主仓, where the ordered query lists the new G2 row.
    restored.insert(1, QStringLiteral("主仓|G2|0.0000@null"));
    EXPECT_EQ(allStock(), restored);
    EXPECT_FALSE(scalar(QStringLiteral("SELECT ISSH FROM PDBILL WHERE BILLCODE='PD.L'")).asBool());
}

TEST_F(StocktakeTest, AGoodsTakesOneLinePickedScannedOrTyped)
{
    setStock(QStringLiteral("G1"), "5", "1");
    auto e = newSheet();
    wanted = {QStringLiteral("G1")};
    e->Goods().btnSelectSPClick();

    // Picking it again with another goods: the other goes to a free line, not over line 1.
    e->strGrid->setCurrentCell(11, 1);
    wanted = {QStringLiteral("G1"), QStringLiteral("G2")};
    msgs->clear();
    e->Goods().btnSelectSPClick();
    EXPECT_EQ(sheet(*e), (QStringList{QStringLiteral("G1:5//"), QStringLiteral("G2:0//")}));
    EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("商品【G1】已在第1行\n一张盘点单中同一商品只能有一行。请在原有行中修改盘点数量。")});

    // A single pick over line 1 of goods on line 2 is refused; of its own goods it is taken.
    e->strGrid->setCurrentCell(11, 1);
    wanted = {QStringLiteral("G2")};
    e->Goods().btnSelectSPClick();
    // The refused pick leaves the line under the cursor as it was.
    EXPECT_EQ(e->strGrid->cell(1, 1), QStringLiteral("G1"));
    EXPECT_TRUE(msgs->last().msg.startsWith(QStringLiteral("商品【G2】已在第2行")));
    e->strGrid->setCurrentCell(11, 1);
    msgs->clear();
    wanted = {QStringLiteral("G1")};
    e->Goods().btnSelectSPClick();
    // G1 is already on this very line, so picking it here makes no second line and brings no
    // message.
    EXPECT_EQ(msgs->count(), 0);

    // A goods code typed on line 3 and Enter: the search offers G1, which is refused.
    e->strGrid->setCell(1, 3, QStringLiteral("G1"));
    e->Goods().strGridEnter(1, 3);
    EXPECT_TRUE(msgs->last().msg.startsWith(QStringLiteral("商品【G1】已在第1行")));
    e->strGrid->clearCell(1, 3);

    // Scanning counts the line up, one at a time.
    e->edtSN->setText(QStringLiteral("6901"));
    e->Goods().edtSNKeyPress();
    e->Goods().edtSNKeyPress();
    // Two scans raise the empty count to 1 and then to 2, on the line G1 already has; the
    // difference follows at 2 - 5 = -3.
    EXPECT_EQ(sheet(*e), (QStringList{QStringLiteral("G1:5/2/-3"), QStringLiteral("G2:0//")}));

    // A second line of G1 entered otherwise is refused at the save, naming both lines.
    TypeCell(*e, 9, 2, QStringLiteral("1"));
    // Puts the goods into the grid without going through the picker, so the check at picking does
    // not see it and the save has to. G2 got its count just before, so that no missing count is in
    // the way.
    EnterLine(*e, 4, QStringLiteral("G1"), "5", "9");
    msgs->clear();
    EXPECT_EQ(e->RunSaveFlow(), TfrmBaseBillForm::SaveResult::Invalid);
    EXPECT_EQ(msgs->texts(),
              QStringList{QStringLiteral("第4行的商品【G1】与第1行重复，一张盘点单中同一商品只能有一行。请删除其中一行后再保存。")});
    // A refused save leaves nothing behind, not even the head of the bill.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PDBILL")).asInt(), 0);

    // Without it the sheet saves its two lines, line numbers as shown.
    e->strGrid->setCurrentCell(9, 4);
    msgs->queueAnswer(true);
    e->Goods().mmDelClick();
    // This no answers the audit question, so the sheet is saved but not posted.
    msgs->queueAnswer(false);
    ASSERT_EQ(e->RunSaveFlow(), TfrmBaseBillForm::SaveResult::Saved);
    EXPECT_EQ(storedLines(e->edtCode->text()), (QStringList{QStringLiteral("1:G1:5/2/-3"), QStringLiteral("2:G2:0/1/1")}));
}

TEST_F(StocktakeTest, TheSheetsOwnChecksComeInTheirOrder)
{
    struct Case
    {
        const char *what;
        // Breaks a sheet that is otherwise ready to save, so the message belongs to what was
        // broken here.
        std::function<void(TfrmKCPDBill &)> spoil;
        QString msg;
    };
    // The first case takes away the handler and the warehouse together; only the handler is
    // reported, which shows that it is checked first.
    const Case cases[] = {
        {"handler", [](TfrmKCPDBill &b) { b.edtEmp->clear(); b.cbbStock->setCurrentText(QString()); },
         QStringLiteral("请选择经手人。")},
        {"warehouse", [](TfrmKCPDBill &b) { b.cbbStock->setCurrentText(QString()); }, QStringLiteral("请选择仓库")},
        {"no lines", [](TfrmKCPDBill &b) { b.strGrid->clearLines(); }, kIncomplete},
        {"no count", [](TfrmKCPDBill &b) { b.strGrid->clearCell(9, 1); b.RecalcTotals(); }, kIncomplete},
        // A count that is no number is named by its line and column, not taken for a missing one.
        {"a count that is no number", [](TfrmKCPDBill &b) { b.strGrid->setCell(9, 1, QStringLiteral("-")); b.RecalcTotals(); },
         QStringLiteral("第1行【实际库存】的内容“-”不是有效的数字。")},
        {"a count with a fifth decimal",
         [](TfrmKCPDBill &b) { b.strGrid->setCell(9, 1, QStringLiteral("1.23456")); b.RecalcTotals(); },
         QStringLiteral("第1行【实际库存】的内容“1.23456”超过四位小数，不能精确保存，请改为最多四位小数。")},
        // What is counted is never below zero, as a device file's record is not.
        {"a negative count", [](TfrmKCPDBill &b) { b.strGrid->setNumber(9, 1, D("-2.5")); b.RecalcTotals(); },
         QStringLiteral("第1行商品【G1】的实际库存“-2.5”小于零，盘点数量不能是负数。")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        msgs->clear();
        // Each case starts from a new sheet, so the damage done by one case does not carry over.
        auto e = newSheet();
        EnterLine(*e, 1, QStringLiteral("G1"), "1", "1");
        c.spoil(*e);
        EXPECT_EQ(e->RunSaveFlow(), TfrmBaseBillForm::SaveResult::Invalid);
        // Exactly one message is expected: the save stops at the first check that fails.
        EXPECT_EQ(msgs->texts(), QStringList{c.msg});
    }
    // A negative count typed on the second line: the save takes the operator back to it.
    {
        auto t = newSheet();
        EnterLine(*t, 1, QStringLiteral("G1"), "1", "1");
        EnterLine(*t, 2, QStringLiteral("G2"), "0", "1");
        TypeCell(*t, 9, 2, QStringLiteral("-3"));
        t->RecalcTotals();
        // The cursor is moved away from the faulty cell first; otherwise the position checked
        // below could be left over from typing.
        t->strGrid->setCurrentCell(1, 1);
        msgs->clear();
        EXPECT_EQ(t->RunSaveFlow(), TfrmBaseBillForm::SaveResult::Invalid);
        EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("第2行商品【G2】的实际库存“-3”小于零，盘点数量不能是负数。")});
        EXPECT_EQ(t->strGrid->col(), 9);
        EXPECT_EQ(t->strGrid->row(), 2);
    }
    // Goods are picked for a warehouse only.
    auto e = newSheet();
    e->cbbStock->setCurrentText(QString());
    msgs->clear();
    e->Goods().btnSelectSPClick();
    EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("请选择仓库。")});
    // The missing warehouse is noticed before the picker is opened, so the stub was not asked at
    // all.
    EXPECT_TRUE(picks.isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PDBILL")).asInt(), 0);
}

// A count that is no number is told at once and leaves the difference the line showed until it
// is put right; a count emptied leaves none.
TEST_F(StocktakeTest, ACountThatIsNoNumberKeepsTheDifferenceShown)
{
    auto e = newSheet();
    EnterLine(*e, 1, QStringLiteral("G1"), "10.5", "10");
    EXPECT_EQ(sheet(*e), QStringList{QStringLiteral("G1:10.5/10/-0.5")});
    msgs->clear();
    TypeCell(*e, 9, 1, QStringLiteral("1,5"));
    EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("第1行【实际库存】的内容“1,5”不是有效的数字。")});
    EXPECT_EQ(e->strGrid->cell(9, 1), QStringLiteral("1,5"));
    // The cell still shows what was typed, but it holds no number, so the count reads as empty
    // here while the difference stays -0.5.
    EXPECT_EQ(sheet(*e), QStringList{QStringLiteral("G1:10.5//-0.5")});
    // A comma before three digits groups thousands, so this is 1250 and the difference becomes
    // 1250 - 10.5 = 1239.5. In "1,5" the comma has no such place.
    TypeCell(*e, 9, 1, QStringLiteral("1,250"));
    EXPECT_EQ(sheet(*e), QStringList{QStringLiteral("G1:10.5/1250/1239.5")});
    TypeCell(*e, 9, 1, QString());
    EXPECT_EQ(sheet(*e), QStringList{QStringLiteral("G1:10.5//")});
}

TEST_F(StocktakeTest, TheDeviceImportReplacesTheSheetAndListsWhatItCouldNotPlace)
{
    setStock(QStringLiteral("G1"), "10.5", "3");
    auto e = newSheet();
    // The sheet starts with a line of its own, so it shows whether an import kept or replaced what
    // was there.
    EnterLine(*e, 1, QStringLiteral("G2"), "0", "4");
    int runs = 0;
    // Empty stands for an import window closed without handing over records; it is filled further
    // down for the second run.
    std::optional<std::vector<inventory::DeviceRow>> result;
    // Takes the place of the import window, so the test decides what comes back and counts how
    // often the window would open.
    e->RunDeviceImport = [&] {
        ++runs;
        return result;
    };

    e->cbbStock->setCurrentText(QString());
    msgs->clear();
    e->N5Click();
    EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("请选择盘点仓库。")});
    // The warehouse is needed to look up the book quantities, so without one neither the warning
    // nor the window appears.
    EXPECT_EQ(runs, 0);

    // Closed without "生成盘点": the sheet stays.
    e->cbbStock->setCurrentText(QStringLiteral("主仓"));
    msgs->clear();
    e->N5Click();
    EXPECT_EQ(msgs->texts(), QStringList{kOverwrite});
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(sheet(*e), QStringList{QStringLiteral("G2:0/4/4")});

    result = std::vector<inventory::DeviceRow>{
        {1, QStringLiteral("6999"), D("1")}, {2, QStringLiteral("6901"), D("2.5")},
        {3, QStringLiteral("6903"), D("1")}, {4, QStringLiteral("6902"), D("3")}};
    msgs->clear();
    e->N5Click();
    // Placed lines follow each other; a goods without stock in the warehouse counts from 0.
    EXPECT_EQ(sheet(*e), (QStringList{QStringLiteral("G1:10.5/2.5/-8"), QStringLiteral("G2:0/3/3")}));
    // The first free line carries on the numbering after the two placed ones.
    EXPECT_EQ(e->strGrid->lineNo(3), 3);
    // The first message is the warning about overwriting, the second lists the barcodes left out.
    ASSERT_EQ(msgs->count(), 2);
    EXPECT_EQ(msgs->messages()[1].msg,
              QStringLiteral("盘点单导入了2个商品，以下2个条码没有导入：\n"
                             "条码【6999】（数量 1）：系统中没有使用该条码的商品\n"
                             "条码【6903】（数量 1）：使用该条码的商品已停用"));
    msgs->queueAnswer(false);
    ASSERT_EQ(e->RunSaveFlow(), TfrmBaseBillForm::SaveResult::Saved);
    EXPECT_EQ(storedLines(e->edtCode->text()),
              (QStringList{QStringLiteral("1:G1:10.5/2.5/-8"), QStringLiteral("2:G2:0/3/3")}));

    // A saved sheet takes no import.
    msgs->clear();
    e->N5Click();
    EXPECT_EQ(msgs->count(), 0);
    // The saved sheet is left alone without a word, and the import window was not opened a third
    // time.
    EXPECT_EQ(runs, 2);
}

TEST_F(StocktakeTest, DeviceFilesReachTheSheetThroughTheImportWindow)
{
    setStock(QStringLiteral("G1"), "10.5", "3");
    // P001 carries barcode 8000001 and so on up to P250. The temporary texts live until goods()
    // returns, so their pointers are valid for the whole call.
    for (int i = 1; i <= 250; ++i)
        goods(QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0')).toUtf8().constData(),
              QStringLiteral("8%1").arg(i, 6, 10, QLatin1Char('0')).toUtf8().constData(), true);
    QByteArray many;
    // These records use a tab between barcode and quantity and end in carriage return and line
    // feed, unlike the other files. The quantity is the goods' own number, so a record that lands
    // on the wrong line shows.
    for (int i = 1; i <= 250; ++i)
        many += QStringLiteral("8%1\t%2\r\n").arg(i, 6, 10, QLatin1Char('0')).arg(i).toUtf8();

    struct Case
    {
        const char *what;
        QByteArray file;
        int separator;          // 0 comma, 1 tab
        QStringList firstLines; // the sheet's first lines after the import
        int lines;              // lines on the sheet
        QString message;        // the last message shown
    };
    // In the first case the two records of 6901 add up to 2.5 + 1 = 3.5, and 3.5 - 10.5 = -7. In
    // the last one the good first record is dropped with the bad one, so the window has nothing to
    // hand over and the sheet keeps G2.
    const Case cases[] = {
        {"repeats summed, 2.5 kept under the mask \"0.\"", "6901,2.5\n6902,1\n6901,1\n", 0,
         {QStringLiteral("G1:10.5/3.5/-7"), QStringLiteral("G2:0/1/1")}, 2, kOverwrite},
        {"a barcode no goods carries", "6901,1\n7777,2", 0, {QStringLiteral("G1:10.5/1/-9.5")}, 1,
         QStringLiteral("盘点单导入了1个商品，以下1个条码没有导入：\n条码【7777】（数量 2）：系统中没有使用该条码的商品")},
        {"more records than the sheet has lines", many, 1, {QStringLiteral("P001:0/1/1")}, 250, kOverwrite},
        {"a bad quantity refuses the file", "6901,1\n6902,x\n", 0, {QStringLiteral("G2:0/4/4")}, 1,
         QStringLiteral("请导入盘点机的TXT文件数据。")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = writeFile(QStringLiteral("device.txt"), c.file);
        auto e = newSheet();
        EnterLine(*e, 1, QStringLiteral("G2"), "0", "4");
        // Runs the real import window inside the hook: read the file, then press the button that
        // accepts. The return type is spelled out because the two returns differ in type.
        e->RunDeviceImport = [&]() -> std::optional<std::vector<inventory::DeviceRow>> {
            TfrmExportInPD w;
            w.ComboBox1->setCurrentIndex(c.separator);
            w.GetOpenFileName = [&] { return path; };
            w.BitBtn1Click();
            w.BitBtn2Click();
            // The flag is set only when the window accepted its records; an empty result tells the
            // editor to leave the sheet as it is.
            if (!w.iFlag)
                return std::nullopt;
            return w.Rows();
        };
        msgs->clear();
        e->N5Click();
        const QStringList got = sheet(*e);
        // Only the start of the sheet is compared, so the case with 250 records does not have to
        // spell them all out; the count is checked next.
        EXPECT_EQ(got.mid(0, int(c.firstLines.size())), c.firstLines);
        EXPECT_EQ(got.size(), c.lines);
        EXPECT_EQ(msgs->last().msg, c.message);
        // The grid must have grown to hold each line plus the header row.
        EXPECT_GE(e->strGrid->rowCount(), c.lines + 1);
        if (c.lines == 250) {
            // The last record has its own number as quantity, so this shows that the order held to
            // the end and nothing was cut off.
            EXPECT_EQ(got.last(), QStringLiteral("P250:0/250/250"));
            msgs->queueAnswer(false);
            ASSERT_EQ(e->RunSaveFlow(), TfrmBaseBillForm::SaveResult::Saved);
            EXPECT_EQ(storedLines(e->edtCode->text()).size(), 250);
        }
    }
}

TEST_F(StocktakeTest, TheImportWindowSumsFilesRefusesBadOnesAndHandsOverOnlyWhenAccepted)
{
    TfrmExportInPD w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("盘点机数据导入"));
    EXPECT_EQ(w.strGrid->horizontalHeaderItem(0)->text(), QStringLiteral("条形码"));
    EXPECT_EQ(w.strGrid->horizontalHeaderItem(1)->text(), QStringLiteral("数量"));
    // This field counts the different barcodes in the preview, not the sum of their quantities:
    // after the two files below it is 3.
    EXPECT_EQ(w.edtQty->text(), QStringLiteral("0"));
    QString next;
    int dialogs = 0;
    w.GetOpenFileName = [&] {
        ++dialogs;
        return next;
    };

    w.BitBtn1Click();
    EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("请选择条码与数量之间的分隔符")});
    EXPECT_EQ(msgs->last().title, QStringLiteral("友情提示"));
    // Without a separator the file could not be split, so the window refuses before it asks for a
    // file.
    EXPECT_EQ(dialogs, 0);
    // The separator comes from the list only.
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_T, Qt::NoModifier, QStringLiteral("T"));
    QApplication::sendEvent(w.ComboBox1, &typed);
    EXPECT_EQ(w.ComboBox1->currentIndex(), -1);

    w.ComboBox1->setCurrentIndex(0);
    w.BitBtn1Click();   // the dialog cancelled
    // next is still empty, which is what a cancelled file dialog returns; no message follows.
    EXPECT_EQ(dialogs, 1);
    next = writeFile(QStringLiteral("one.txt"), "A,1\nB,2\n");
    w.BitBtn1Click();
    next = writeFile(QStringLiteral("two.txt"), "C,3\nA,1.5\n");
    w.BitBtn1Click();
    // The second file adds to the first: C is new, and A grows from 1 to 1 + 1.5 = 2.5 in the row
    // it already has.
    EXPECT_EQ(w.edtQty->text(), QStringLiteral("3"));
    EXPECT_EQ(w.strGrid->item(0, 0)->text(), QStringLiteral("A"));
    EXPECT_EQ(w.strGrid->item(0, 1)->text(), QStringLiteral("2.5"));   // the mask "0." hides no digit
    ASSERT_EQ(w.Rows().size(), 3u);
    EXPECT_EQ(w.Rows()[0].qty, D("2.5"));

    // A file that does not parse, or that would take the preview past 1000 barcodes, is refused
    // whole.
    msgs->clear();
    next = writeFile(QStringLiteral("bad.txt"), "D,1\nE 2\nF\n");
    w.BitBtn1Click();
    ASSERT_EQ(msgs->count(), 1);
    EXPECT_TRUE(msgs->last().msg.startsWith(QStringLiteral("文件【bad.txt】第3行只有一项内容"))) << msgs->last().msg.toStdString();
    QByteArray lots;
    // 998 new barcodes and the 3 already there make 1001, just one over the limit, so the barcodes
    // of earlier files count as well.
    for (int i = 0; i < 998; ++i)
        lots += "X" + QByteArray::number(i) + ",1\n";
    next = writeFile(QStringLiteral("lots.txt"), lots);
    w.BitBtn1Click();
    EXPECT_TRUE(msgs->last().msg.contains(QStringLiteral("超过了单次导入最多1000条的限制"))) << msgs->last().msg.toStdString();
    EXPECT_EQ(w.edtQty->text(), QStringLiteral("3"));
    EXPECT_EQ(w.Rows().size(), 3u);

    msgs->clear();
    // The no keeps the preview; the next click on the same button goes through and clears it.
    msgs->queueAnswer(false);
    w.BitBtn3Click();
    EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("确定要清除表格中的数据吗？")});
    EXPECT_EQ(w.Rows().size(), 3u);
    w.BitBtn3Click();
    EXPECT_EQ(w.edtQty->text(), QStringLiteral("0"));
    EXPECT_EQ(w.strGrid->item(0, 0), nullptr);

    w.BitBtn2Click();
    EXPECT_EQ(msgs->last().msg, QStringLiteral("请导入盘点机的TXT文件数据。"));
    // With an empty preview the accept button only gives the message, and the window does not
    // count as accepted.
    EXPECT_FALSE(w.iFlag);
    w.ComboBox1->setCurrentIndex(1);
    next = writeFile(QStringLiteral("tab.txt"), "A\t1\n");
    w.BitBtn1Click();
    w.BitBtn2Click();
    EXPECT_TRUE(w.iFlag);
    EXPECT_EQ(w.result(), QDialog::Accepted);
}

// A progress host whose operator presses "取消" as soon as it is offered.
class CancellingHost : public lztest::RecordingProgressHost
{
public:
    // Calls the cancel function right inside the offer, so the reading is cancelled as early as it
    // can be and the test does not depend on timing.
    void setCancel(int, std::function<void()> cancel) override
    {
        ++offered;
        cancel();
    }
    int offered = 0;
};

TEST_F(StocktakeTest, DeviceFilesAreReadOffTheWindowThreadRefusedByTheirBoundsAndCancellable)
{
    TfrmExportInPD w;
    w.ComboBox1->setCurrentIndex(0);
    QString next;
    w.GetOpenFileName = [&] { return next; };
    next = writeFile(QStringLiteral("one.txt"), "A,1\n");
    w.BitBtn1Click();
    ASSERT_EQ(w.Rows().size(), 1u);
    EXPECT_TRUE(progress->texts().contains(QStringLiteral("正在读取文件【one.txt】，请稍后..."))) << progress->texts().join('|').toStdString();
    // Each progress display that was opened has been closed again once the file is read.
    EXPECT_EQ(progress->open(), 0);

    // 128 MB without a line end: refused at its first block, not read whole.
    next = files.path() + QStringLiteral("/huge.txt");
    {
        QFile f(next);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("B,1\n");
        // Grows the file to 128 × 1,048,576 bytes without writing them; no line end follows the
        // first line.
        ASSERT_TRUE(f.resize(128ll << 20));
    }
    msgs->clear();
    w.BitBtn1Click();
    ASSERT_EQ(msgs->count(), 1);
    EXPECT_TRUE(msgs->last().msg.startsWith(QStringLiteral("文件【huge.txt】第2行超过4096个字节"))) << msgs->last().msg.toStdString();
    EXPECT_EQ(w.Rows().size(), 1u);

    // Cancelled: nothing of the file is taken.
    QByteArray lots;
    // The 20000 lines repeat 500 barcodes, which with A makes 501. That is below the limit of
    // 1000, so the file would be accepted and only the cancel can keep it out.
    for (int i = 0; i < 20000; ++i)
        lots += "C" + QByteArray::number(i % 500) + ",1\n";
    next = writeFile(QStringLiteral("lots.txt"), lots);
    {
        // The host is not handed to the window; it serves for as long as it exists, and the block
        // ends its life before the checks that follow.
        CancellingHost host;
        msgs->clear();
        w.BitBtn1Click();
        EXPECT_EQ(host.offered, 1);
        // A cancelled reading must close its progress display too.
        EXPECT_EQ(host.open(), 0);
    }
    EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("已取消，文件【lots.txt】没有导入。")});
    EXPECT_EQ(w.Rows().size(), 1u);
    EXPECT_EQ(w.edtQty->text(), QStringLiteral("1"));
}

TEST_F(StocktakeTest, ViewShowsTheStoredSheetAsStored)
{
    // A sheet stored by the earlier program, its difference rounded by the mask.
    exec(QStringLiteral("INSERT INTO PDBILL (BILLCODE, DDATE, BILLMAN, ISSH, CKNAME) VALUES ('PD.X', '2024-03-05', '李四', TRUE, '主仓')"));
    // The stored difference is -1 although 10 - 10.5 is -0.5, and the only line has number 7. Both
    // would show if the view worked anything out anew.
    exec(QStringLiteral("INSERT INTO PDBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPSYSQTY, SPPDQTY, SPQTY) "
                        "VALUES ('PD.X', 7, 'G1', '品名G1', 10.5, 10, -1)"));
    Probe e;
    e.ViewRecord(QStringLiteral("PD.X"));
    ASSERT_EQ(e.shown, 1);
    EXPECT_EQ(e.windowTitle(), QStringLiteral("查看盘点单"));
    // The form is not really shown, so isVisible() would be false; isVisibleTo() asks whether the
    // mark would appear along with the form.
    EXPECT_TRUE(e.imgYes->isVisibleTo(&e));
    EXPECT_EQ(e.cbbStock->currentText(), QStringLiteral("主仓"));
    EXPECT_EQ(e.strGrid->lineNo(1), 7);
    // Recalculating is asked for on purpose: in view mode it must leave the stored difference of
    // -1 as it is.
    e.RecalcTotals();
    EXPECT_EQ(sheet(e), QStringList{QStringLiteral("G1:10.5/10/-1")});
    EXPECT_FALSE(e.btnSave->isEnabled());
    int runs = 0;
    e.RunDeviceImport = [&] {
        ++runs;
        return std::optional<std::vector<inventory::DeviceRow>>();
    };
    // The import and the picker would both change the sheet, so in view mode neither of them may
    // open.
    e.N5Click();
    e.Goods().btnSelectSPClick();
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(picks.isEmpty());
}

TEST_F(StocktakeTest, TheMainMenuOpensTheListAndTheKindItsEditor)
{
    // Emptied first, so what is found below was registered by RegisterInventory and not by
    // something before it.
    ClearRegistry();
    RegisterInventory();
    ASSERT_TRUE(IsTabWindowRegistered(QStringLiteral("TfrmKCPD")));
    EXPECT_EQ(TabWindowCaption(QStringLiteral("TfrmKCPD")), QStringLiteral("仓库盘点管理"));
    // The factory hands over a window without a parent, so the test has to delete it.
    std::unique_ptr<QWidget> form(TabWindowFactory(QStringLiteral("TfrmKCPD"))());
    auto *list = qobject_cast<TfrmKCPD *>(form.get());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->windowTitle(), QStringLiteral("仓库盘点管理"));
    list->FormShow();
    EXPECT_EQ(list->DBGridMain->columnTitle(QStringLiteral("CKNAME")), QStringLiteral("盘点仓库"));
    EXPECT_EQ(list->DBGridDetail->columnTitle(QStringLiteral("SPPDQTY")), QStringLiteral("本次实际库存"));
    EXPECT_TRUE(bills::HasBillEditor(bills::BillKindId::PD));
    msgs->clear();
    // Opening a bill that does not exist goes through the registered editor and ends in its
    // message, so the test sees that the kind is wired without a window to close.
    bills::OpenBillEditor(bills::BillKindId::PD, otView, QStringLiteral("PD.NONE"));
    EXPECT_EQ(msgs->texts(), QStringList{bills::BillNotFoundText(QStringLiteral("PD.NONE"))});
}

} // namespace
