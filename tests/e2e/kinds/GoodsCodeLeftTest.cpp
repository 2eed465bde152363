// A goods code typed over a line in the editor of every bill kind with goods lines, through the
// window as the operator does it: left by Tab or by a click, the code is searched as Enter
// searches, so the line is what the picker makes of the goods it names; a code that names no goods
// is refused by name and the line's own code comes back, as it does for an erased code and for a
// text that finds the line's own goods (which leave the line as it is); a save that meets a code
// typed over and not yet searched (the cell left for 保存) refuses naming the line; and what is
// stored is the goods the code names. The search never moves the keys: after a click they go
// where the click fell, in the grid and in the head, also after a picker the search opened; Tab
// and Enter go on to the quantity as they always have.
#include "support/CellTyping.h"
#include "support/DmCase.h"
#include "support/EditorCells.h"
#include "support/GoodsPickerStub.h"
#include "support/ListHands.h"
#include "support/Unwire.h"
#include "support/rules/KindDrafts.h"
#include "e2e/mainroad/UiDriver.h"

#include "core/BillGoodsLines.h"
#include "core/MainForm.h"
#include "core/UnitBaseBillForm.h"
#include "core/rules/BillKinds.h"
#include "core/rules/BillStore.h"
#include "platform/db/Query.h"
#include "platform/ui/StringGrid.h"
#include "wiring/Wiring.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <memory>

namespace {

using bills::BillKind;
using bills::BillKindId;
using lztest::D;
using mainroad::keyClick;
using mainroad::mouseClick;
using mainroad::typeText;

// What a line takes from the goods its code names: their own fields, the price they start at, their
// cost, their book quantity (stocktaking).
const char *const kGoodsFields[] = {"SPCODE",  "SPNAME",  "SPKG",    "SPDW",      "SPSN",
                                    "SPPINPAI", "SPCOLOR", "SPPRICE", "SPINPRICE", "SPSYSQTY"};

// Those of the fields the line has (of the fields `like` has, when given), as text.
QString goodsPart(const goods::LineValues &v, const goods::LineValues *like = nullptr)
{
    const auto has = [](const goods::LineValues &values, const char *f) {
        for (const auto &x : values)
            if (x.first.compare(QLatin1String(f), Qt::CaseInsensitive) == 0)
                return &x.second;
        return static_cast<const db::Value *>(nullptr);
    };
    QStringList out;
    for (const char *f : kGoodsFields) {
        if (like && !has(*like, f))
            continue;
        const db::Value *value = has(v, f);
        out << QLatin1String(f) + QLatin1Char('=') +
                   (!value ? QStringLiteral("(none)")
                           : value->isNull() ? QStringLiteral("-") : value->asString().trimmed());
    }
    return out.join(QLatin1Char('|'));
}

class GoodsCodeLeftTest : public lztest::DmCase
{
protected:
    void SetUp() override
    {
        startWindowsAsAdmin(QStringLiteral("张三"));
        openTestSet(true);
        QDir().mkpath(app->path() + QStringLiteral("GridDB"));
        RegisterAllSubsystems();
        CountSet = QStringLiteral("0.");
        PriceSet = QStringLiteral("0.00");
        MoneySet = QStringLiteral("0.00");
        SaveAndSh = 0;
        SavedPopPrint = 0;
        iStockTip = 0;
        lztest::StubGoodsPicker(picks, wanted);
        // While pickerAsWindow, the picker is first a window of its own over the editor that has
        // the keys until it closes, as the real picker's list has them; then it chooses as the stub.
        BillHooks().selectGoods = [this, choose = BillHooks().selectGoods](const QString &kind, const QString &ck,
                                                                           bool preOpened) {
            if (pickerAsWindow) {
                QDialog window(QApplication::activeWindow());
                auto *list = new QLineEdit(&window);
                QTimer poll;
                QObject::connect(&poll, &QTimer::timeout, &window, [&window, list] {
                    if (window.isActiveWindow() && list->hasFocus())
                        window.accept();
                });
                poll.start(2);
                QTimer::singleShot(3000, &window, &QDialog::reject);
                if (window.exec() != QDialog::Accepted)
                    pickerFaults << QStringLiteral("the picker never had the keys");
            }
            return choose(kind, ck, preOpened);
        };
        // G0 is the product of the bills that have one; G1 and G2 differ in every field a line
        // takes from them, their cost in either warehouse included; G3 stands on a line beside.
        goods("G0", "品名G0", "6900", "台", "5", "9");
        goods("G1", "品名G1", "6901", "个", "4", "8");
        goods("G2", "品名G2", "6902", "箱", "6", "12");
        goods("G3", "品名G3", "6903", "只", "2", "3");
        const std::pair<const char *, const char *> costs[2][4] = {
            {{"G0", "5"}, {"G1", "5.5"}, {"G2", "7.25"}, {"G3", "1.5"}},
            {{"G0", "5"}, {"G1", "6.5"}, {"G2", "8.25"}, {"G3", "1.5"}}};
        for (int w = 0; w < 2; ++w) {
            const QString ck = QString::fromUtf8(w == 0 ? "甲仓" : "乙仓");
            exec(QStringLiteral("INSERT INTO ZLCKINFO (CKNAME, CKSTATE) VALUES (:w, TRUE)"), {{"w", ck}});
            for (const auto &[sp, cost] : costs[w])
                exec(QStringLiteral("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPQTY, SPPRICE) VALUES (:w, :c, 100, :p)"),
                     {{"w", ck}, {"c", QString::fromLatin1(sp)}, {"p", D(cost)}});
        }
        exec(QStringLiteral("INSERT INTO ZLCUSTOM (CUSCODE, CUSNAME, CUSSTATE) VALUES ('K1', '客户一', TRUE)"));
    }
    void TearDown() override
    {
        editors.clear();
        lztest::UnwireAllSubsystems();
        endEnv();
    }

    void goods(const char *code, const char *name, const char *sn, const char *unit, const char *in, const char *out)
    {
        exec(QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPSN, SPDW, SPKG, SPPINPAI, SPCOLOR, SPINPRICE, "
                            "SPOUTPRICE, SPSTATE) VALUES (:c, :n, :s, :d, :k, :p, :r, :i, :o, TRUE)"),
             {{"c", QString::fromLatin1(code)}, {"n", QString::fromUtf8(name)}, {"s", QString::fromLatin1(sn)},
              {"d", QString::fromUtf8(unit)}, {"k", QStringLiteral("规格") + QLatin1String(code)},
              {"p", QStringLiteral("品牌") + QLatin1String(code)}, {"r", QStringLiteral("颜色") + QLatin1String(code)},
              {"i", D(in)}, {"o", D(out)}});
    }

    // A new bill of the kind in its own editor, shown and active, its head complete (the kind's
    // warehouses, partner, product and handler; the lookups an editor requires), no lines.
    TfrmBaseBillForm *newEditor(const BillKind &k)
    {
        const FormFactory make = EditorWindowFactory(k.id);
        if (!make)
            return nullptr;
        std::unique_ptr<QWidget> w(make());
        auto *e = qobject_cast<TfrmBaseBillForm *>(w.get());
        if (!e || !qobject_cast<BillGoodsLines *>(&e->Lines()))
            return nullptr;
        editors.push_back(std::move(w));
        e->resize(1200, 700);
        renew(*e, k);
        return e;
    }

    // The editor on a new bill of the kind, shown and active, as newEditor leaves it.
    void renew(TfrmBaseBillForm &e, const BillKind &k)
    {
        e.NewBill();
        bills::BillDocument d = lztest::KindDraft(k, QStringLiteral("K1"), QStringLiteral("客户一"));
        d.lines.clear();
        d.code = e.edtCode->text();
        if (e.Head().edtSpCode) {
            d.setHead(QStringLiteral("SPCODE"), QStringLiteral("G0"));
            d.setHead(QStringLiteral("SPNAME"), QStringLiteral("品名G0"));
            d.setHead(QStringLiteral("SPQTY"), D("1"));
            d.setHead(QStringLiteral("SPPRICE"), D("5"));
        }
        e.ShowDocument(d);
        for (const auto &[box, text] : {std::pair{"edtDept", "1)生产部"}, {"edtLRMan", "李四"}, {"edtInOutType", "其它"}})
            if (auto *b = e.findChild<QLineEdit *>(QLatin1String(box)); b && b->text().isEmpty())
                b->setText(QString::fromUtf8(text));
        e.show();
        QApplication::setActiveWindow(&e);
        settle();
    }

    // Goods put on a line by the goods button, as the picker puts them.
    void pick(TfrmBaseBillForm &e, int row, const QString &code)
    {
        e.strGrid->setCurrentCell(1, row);
        wanted = {code};
        e.Goods().btnSelectSPClick();
        wanted.clear();
        ASSERT_EQ(e.strGrid->cell(1, row), code);
    }

    // The line as the picker makes it of the goods in a fresh editor of the kind.
    goods::LineValues picked(const BillKind &k, const QString &code)
    {
        TfrmBaseBillForm *e = newEditor(k);
        pick(*e, 1, code);
        goods::LineValues v = e->Goods().LineValuesOfRow(1);
        e->hide();   // not closed: a close would offer to save it
        return v;
    }

    // Types into the code cell of the line through its editor, which stays open.
    QLineEdit *typeCode(TfrmBaseBillForm &e, int row, const QString &text)
    {
        e.strGrid->setCurrentCell(1, row);
        QLineEdit *ed = e.strGrid->cellEditor();
        if (!ed)
            return nullptr;
        keyClick(ed, Qt::Key_A, Qt::ControlModifier);
        keyClick(ed, Qt::Key_Delete);
        typeText(ed, text);
        return ed;
    }

    // A click on a cell of the grid, as the operator clicks it.
    static void clickCell(TfrmBaseBillForm &e, int col, int row)
    {
        QWidget *vp = e.strGrid->viewport();
        const QRect r = e.strGrid->cellRect(col, row);
        ASSERT_FALSE(r.isEmpty()) << "cell " << col << "," << row << " is not in view";
        const QPoint at(r.left() + r.width() / 4, r.center().y());
        if (QWidget *over = vp->childAt(at))
            mouseClick(over, over->mapFrom(vp, at));
        else
            mouseClick(vp, at);
    }

    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    QString line(TfrmBaseBillForm &e, int row) { return goodsPart(e.Goods().LineValuesOfRow(row)); }

    // What the first stored line of the bill holds of the fields of `like`.
    QString storedLine(const BillKind &k, const QString &code, const goods::LineValues &like)
    {
        const auto doc = bills::LoadBill(tdm->fdCon, k.id, code);
        if (!doc || doc->lines.empty())
            return QStringLiteral("(no line stored)");
        return goodsPart(doc->lines.front().values, &like);
    }

    int billCount(const BillKind &k)
    {
        return int(scalar(QStringLiteral("SELECT COUNT(*) FROM ") + k.headTable +
                          (k.hasBillType() ? QStringLiteral(" WHERE BILLTYPE=:t") : QString()),
                          k.hasBillType() ? std::vector<std::pair<QString, db::Value>>{{"t", k.billType}}
                                          : std::vector<std::pair<QString, db::Value>>{})
                       .asInt());
    }

    // The figures a save needs on the line that the goods do not give (a stocktaking's count, an
    // assembly line's warehouse).
    static void completeLine(TfrmBaseBillForm &e, int row)
    {
        const int qty = e.BillSpec().qtyCol;
        if (qty >= 0 && e.strGrid->isBlank(qty, row))
            e.strGrid->setNumber(qty, row, D("1"));
        const int ck = e.ColumnOfField(QStringLiteral("CKNAME"));
        if (ck >= 0 && e.strGrid->isBlank(ck, row))
            e.strGrid->setCell(ck, row, QStringLiteral("甲仓"));
        e.RecalcTotals();
    }

    QStringList picks, wanted, pickerFaults;
    bool pickerAsWindow = false;
    std::vector<std::unique_ptr<QWidget>> editors;
};

TEST_F(GoodsCodeLeftTest, EveryEditorTakesTheGoodsOfACodeTypedOverAndLeftAndStoresThem)
{
    int walked = 0;
    for (const BillKind &k : bills::AllBillKinds()) {
        SCOPED_TRACE(k.code.toStdString());
        if (!newEditor(k))
            continue;
        ++walked;
        const goods::LineValues g2Line = picked(k, QStringLiteral("G2"));
        const QString g1 = goodsPart(picked(k, QStringLiteral("G1"))), g2 = goodsPart(g2Line);
        ASSERT_NE(g1, g2);
        ASSERT_TRUE(g2.contains(QStringLiteral("SPNAME=品名G2|")) && g2.contains(QStringLiteral("SPSN=6902|")) &&
                    g2.contains(QStringLiteral("SPDW=箱|")))
            << g2.toStdString();
        TfrmBaseBillForm &e = *newEditor(k);
        pick(e, 1, QStringLiteral("G1"));
        ASSERT_EQ(line(e, 1), g1);
        msgs->clear();

        // Left by Tab: the line is G2's, as the picker makes it.
        QLineEdit *ed = typeCode(e, 1, QStringLiteral("G2"));
        ASSERT_TRUE(ed);
        keyClick(ed, Qt::Key_Tab);
        settle();
        EXPECT_EQ(line(e, 1), g2);
        EXPECT_EQ(msgs->texts(), QStringList());

        // Left by a click on another line: G1's again.
        ASSERT_TRUE(typeCode(e, 1, QStringLiteral("G1")));
        clickCell(e, e.BillSpec().qtyCol, 2);
        settle();
        EXPECT_EQ(line(e, 1), g1);
        EXPECT_EQ(msgs->texts(), QStringList());

        // A code of no goods is refused by name; the line's own code comes back.
        ed = typeCode(e, 1, QStringLiteral("无此商品"));
        ASSERT_TRUE(ed);
        keyClick(ed, Qt::Key_Tab);
        settle();
        EXPECT_EQ(line(e, 1), g1);
        ASSERT_EQ(msgs->count(), 1);
        EXPECT_TRUE(msgs->last().msg.contains(QStringLiteral("【无此商品】"))) << msgs->last().msg.toStdString();
        EXPECT_TRUE(msgs->last().msg.startsWith(QStringLiteral("第1行"))) << msgs->last().msg.toStdString();

        // 保存 clicked straight from the cell typed over: refused naming the line, nothing stored.
        completeLine(e, 1);
        const int before = billCount(k);
        ASSERT_TRUE(typeCode(e, 1, QStringLiteral("G2")));
        msgs->clear();
        mouseClick(e.btnSave);
        settle();
        ASSERT_EQ(msgs->count(), 1) << msgs->texts().join('|').toStdString();
        EXPECT_TRUE(msgs->last().msg.startsWith(QStringLiteral("第1行"))) << msgs->last().msg.toStdString();
        EXPECT_TRUE(msgs->last().msg.contains(QStringLiteral("【G2】"))) << msgs->last().msg.toStdString();
        EXPECT_TRUE(msgs->last().msg.contains(QStringLiteral("【G1】"))) << msgs->last().msg.toStdString();
        EXPECT_EQ(billCount(k), before);
        EXPECT_EQ(line(e, 1).section(QLatin1Char('|'), 1), g1.section(QLatin1Char('|'), 1));

        // Left then, the line is G2's, and G2 is stored.
        ASSERT_EQ(e.strGrid->col(), 1);
        clickCell(e, e.BillSpec().qtyCol, 1);
        settle();
        ASSERT_EQ(line(e, 1), g2);
        completeLine(e, 1);
        msgs->clear();
        msgs->queueAnswer(false);
        ASSERT_EQ(e.RunSaveFlow(), TfrmBaseBillForm::SaveResult::Saved) << msgs->texts().join('|').toStdString();
        EXPECT_EQ(storedLine(k, e.edtCode->text(), g2Line), goodsPart(g2Line, &g2Line));
        e.hide();
    }
    EXPECT_GE(walked, 16);   // trade, stock, production and assembly editors alike
}

// What a code left in the code cell does, in one editor: its text trimmed, as typed (case
// included), searched over what Enter searches; what is not taken leaves the line as it was.
TEST_F(GoodsCodeLeftTest, ACodeLeftIsSearchedAsEnterSearchesAndWhatIsNotTakenChangesNothing)
{
    const BillKind &xs = bills::KindOf(BillKindId::XS);
    struct Case
    {
        const char *why, *typed;
        bool byClick;
        QStringList chosen;   // what is chosen in the picker, should it open
        bool pickerOpens;
        const char *line;     // code, name, price, quantity of line 1 afterwards
        const char *told;     // what the message names; null: none
    };
    const Case cases[] = {
        {"the same code with blanks", " G1 ", false, {}, false, "G1|品名G1|8.50|7", nullptr},
        {"several found, none chosen", "G", true, {}, true, "G1|品名G1|8.50|7", nullptr},
        {"several found, one chosen", "G", false, {QStringLiteral("G2")}, true, "G2|品名G2|12.00|1", nullptr},
        {"several found, the line's own chosen", "G", true, {QStringLiteral("G1")}, true, "G1|品名G1|8.50|7", nullptr},
        {"one found by its name", "品名G2", true, {}, false, "G2|品名G2|12.00|1", nullptr},
        {"the line's own goods by their name", "品名G1", true, {}, false, "G1|品名G1|8.50|7", nullptr},
        {"the line's own goods by their barcode", "6901", false, {}, false, "G1|品名G1|8.50|7", nullptr},
        {"codes are as stored", "g2", false, {}, false, "G1|品名G1|8.50|7", "【g2】"},
        {"the code emptied, left by a click", "", true, {}, false, "G1|品名G1|8.50|7", "第1行的商品编码已清空"},
        {"the code emptied, left by Tab", "", false, {}, false, "G1|品名G1|8.50|7", "第1行的商品编码已清空"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        TfrmBaseBillForm &e = *newEditor(xs);
        pick(e, 1, QStringLiteral("G1"));
        const int qty = e.BillSpec().qtyCol, price = e.BillSpec().priceCol;
        for (const auto &[col, text] : {std::pair{price, "8.5"}, {qty, "7"}}) {
            e.strGrid->setCurrentCell(col, 1);
            ASSERT_TRUE(e.strGrid->cellEditor());
            e.strGrid->cellEditor()->setText(QString::fromLatin1(text));
            e.strGrid->commitEditor();
        }
        msgs->clear();
        const qsizetype opened = picks.size();

        QLineEdit *ed = typeCode(e, 1, QString::fromUtf8(c.typed));
        ASSERT_TRUE(ed);
        wanted = c.chosen;
        if (c.byClick)
            clickCell(e, qty, 3);
        else
            keyClick(ed, Qt::Key_Tab);
        settle();
        wanted.clear();
        EXPECT_EQ(QStringList({e.strGrid->cell(1, 1).trimmed(), e.strGrid->cell(2, 1), e.strGrid->cell(price, 1),
                               e.strGrid->cell(qty, 1)})
                      .join('|'),
                  QString::fromUtf8(c.line));
        EXPECT_EQ(picks.size() - opened, c.pickerOpens ? 1 : 0);
        if (c.told) {
            ASSERT_EQ(msgs->count(), 1);
            EXPECT_TRUE(msgs->last().msg.contains(QString::fromUtf8(c.told))) << msgs->last().msg.toStdString();
        } else {
            EXPECT_EQ(msgs->texts(), QStringList());
        }
        e.hide();
    }

    // A code typed into an empty line and left by a click fills that line.
    TfrmBaseBillForm &e = *newEditor(xs);
    pick(e, 1, QStringLiteral("G1"));
    ASSERT_TRUE(typeCode(e, 2, QStringLiteral("G2")));
    clickCell(e, e.BillSpec().qtyCol, 1);
    settle();
    EXPECT_EQ(e.strGrid->cell(1, 2) + e.strGrid->cell(2, 2), QStringLiteral("G2品名G2"));
    EXPECT_EQ(e.strGrid->cell(1, 1) + e.strGrid->cell(2, 1), QStringLiteral("G1品名G1"));
}

// A stored line keeps the goods of its code when the goods were renamed since: its code is theirs,
// so nothing searches it again and the save takes it as it is.
TEST_F(GoodsCodeLeftTest, AStoredLineOfGoodsRenamedSinceIsTheGoodsOfItsCode)
{
    const BillKind &xs = bills::KindOf(BillKindId::XS);
    QString code;
    {
        TfrmBaseBillForm &e = *newEditor(xs);
        pick(e, 1, QStringLiteral("G1"));
        msgs->queueAnswer(false);
        ASSERT_EQ(e.RunSaveFlow(), TfrmBaseBillForm::SaveResult::Saved) << msgs->texts().join('|').toStdString();
        code = e.edtCode->text();
        e.hide();
    }
    exec(QStringLiteral("UPDATE ZLSPINFO SET SPNAME='螺丝' WHERE SPCODE='G1'"));

    TfrmBaseBillForm &e = *newEditor(xs);
    e.FOpt = otEdit;
    ASSERT_TRUE(e.LoadBill(code));
    e.UpdateCommands();
    const qsizetype opened = picks.size();
    QLineEdit *ed = typeCode(e, 1, QStringLiteral("G1"));
    ASSERT_TRUE(ed);
    keyClick(ed, Qt::Key_Tab);
    settle();
    EXPECT_EQ(picks.size(), opened);
    EXPECT_EQ(e.strGrid->cell(2, 1), QStringLiteral("品名G1"));
    msgs->clear();
    msgs->queueAnswer(false);
    ASSERT_EQ(e.RunSaveFlow(), TfrmBaseBillForm::SaveResult::Saved) << msgs->texts().join('|').toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT SPCODE || '|' || SPNAME FROM BUSBILL_2 WHERE BILLCODE=:c"), {{"c", code}})
                  .asString(),
              QStringLiteral("G1|品名G1"));
}

// A line deleted above leaves every other line the goods it holds: the code typed over the line
// that moved up is searched against that line's own goods.
TEST_F(GoodsCodeLeftTest, ALineDeletedAboveLeavesTheOthersTheirGoods)
{
    const BillKind &xs = bills::KindOf(BillKindId::XS);
    TfrmBaseBillForm &e = *newEditor(xs);
    pick(e, 1, QStringLiteral("G1"));
    pick(e, 2, QStringLiteral("G2"));
    e.strGrid->setCurrentCell(e.BillSpec().qtyCol, 1);
    msgs->queueAnswer(true);
    e.Goods().mmDelClick();
    ASSERT_EQ(e.strGrid->cell(1, 1), QStringLiteral("G2"));

    QLineEdit *ed = typeCode(e, 1, QStringLiteral("G1"));
    ASSERT_TRUE(ed);
    keyClick(ed, Qt::Key_Tab);
    settle();
    EXPECT_EQ(e.strGrid->cell(1, 1) + e.strGrid->cell(2, 1), QStringLiteral("G1品名G1"));
    msgs->clear();
    msgs->queueAnswer(false);
    ASSERT_EQ(e.RunSaveFlow(), TfrmBaseBillForm::SaveResult::Saved) << msgs->texts().join('|').toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT LIST(SPCODE || ':' || SPNAME, '/') FROM BUSBILL_2 WHERE BILLCODE=:c"),
                     {{"c", e.edtCode->text()}})
                  .asString(),
              QStringLiteral("G1:品名G1"));
}

// Tab or Enter out of a code typed over go on to the line's quantity once the line has the goods,
// as they always have.
TEST_F(GoodsCodeLeftTest, TabAndEnterOutOfACodeTypedOverGoOnToTheQuantity)
{
    TfrmBaseBillForm &e = *newEditor(bills::KindOf(BillKindId::XS));
    pick(e, 1, QStringLiteral("G1"));
    for (const bool tab : {true, false}) {
        SCOPED_TRACE(tab ? "Tab" : "Enter");
        const QString code = tab ? QStringLiteral("G2") : QStringLiteral("G1");
        QLineEdit *ed = typeCode(e, 1, code);
        ASSERT_TRUE(ed);
        wanted = {code};
        if (tab)
            keyClick(ed, Qt::Key_Tab);
        else
            mainroad::pressEnter(ed);
        settle();
        wanted.clear();
        EXPECT_EQ(e.strGrid->cell(1, 1), code);
        EXPECT_EQ(e.strGrid->col(), e.BillSpec().qtyCol);
        EXPECT_EQ(e.strGrid->row(), 1);
        EXPECT_TRUE(e.strGrid->cellEditor() && QApplication::focusWidget() == e.strGrid->cellEditor());
    }
}

// A warehouse picked in the head while a code typed over is not yet searched: every line costs
// what the goods it holds cost in that warehouse, so the code put back stores G1 at G1's cost.
TEST_F(GoodsCodeLeftTest, AWarehousePickedBeforeACodeTypedOverIsSearchedCostsTheGoodsOfTheLine)
{
    const BillKind &xs = bills::KindOf(BillKindId::XS);
    TfrmBaseBillForm &e = *newEditor(xs);
    pick(e, 1, QStringLiteral("G1"));
    const int cost = e.ColumnOfField(QStringLiteral("SPINPRICE"));
    ASSERT_GE(cost, 0);
    ASSERT_EQ(e.strGrid->number(cost, 1), D("5.5"));
    auto *warehouse = e.findChild<QComboBox *>(QStringLiteral("cbbStock"));
    ASSERT_TRUE(warehouse);

    ASSERT_TRUE(typeCode(e, 1, QStringLiteral("G2")));
    lztest::OpenList(warehouse, lztest::Open::Arrow);
    lztest::PickItem(warehouse, QStringLiteral("乙仓"), lztest::Pick::ClickItem);
    settle();
    ASSERT_EQ(warehouse->currentText(), QStringLiteral("乙仓"));
    // The list had the keys: the code is not searched yet, and the line is G1's at its cost in 乙仓.
    ASSERT_EQ(e.strGrid->cell(1, 1), QStringLiteral("G2"));
    ASSERT_EQ(e.Goods().GoodsOfLine(1), QStringLiteral("G1"));
    EXPECT_EQ(e.strGrid->number(cost, 1), D("6.5"));

    // G1 put back, as the save's refusal says: stored at its cost in 乙仓.
    ASSERT_TRUE(typeCode(e, 1, QStringLiteral("G1")));
    clickCell(e, e.BillSpec().qtyCol, 1);
    settle();
    ASSERT_EQ(e.strGrid->cell(1, 1), QStringLiteral("G1"));
    msgs->clear();
    msgs->queueAnswer(false);
    ASSERT_EQ(e.RunSaveFlow(), TfrmBaseBillForm::SaveResult::Saved) << msgs->texts().join('|').toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT SPCODE || ':' || CAST(SPINPRICE AS VARCHAR(20)) FROM BUSBILL_2 WHERE "
                                    "BILLCODE=:c"),
                     {{"c", e.edtCode->text()}})
                  .asString(),
              QStringLiteral("G1:6.5000"));
}

// The product typed as a component of its own and Enter: refused once, and the line keeps what
// it held (a filled line its goods, an empty line nothing), so leaving the cell tells nothing more.
TEST_F(GoodsCodeLeftTest, TheProductTypedAsItsOwnComponentAndEnterIsRefusedOnce)
{
    const QString refusal = QStringLiteral("商品【G0】是本单的产品，不能作为它自己的物料。");
    for (BillKindId id : {BillKindId::ZZ, BillKindId::CX, BillKindId::BOM}) {
        const BillKind &k = bills::KindOf(id);
        SCOPED_TRACE(k.code.toStdString());
        TfrmBaseBillForm &e = *newEditor(k);
        pick(e, 1, QStringLiteral("G1"));
        for (int row : {1, 2}) {
            SCOPED_TRACE(row);
            msgs->clear();
            QLineEdit *ed = typeCode(e, row, QStringLiteral("G0"));
            ASSERT_TRUE(ed);
            wanted = {QStringLiteral("G0")};
            mainroad::pressEnter(ed);
            settle();
            wanted.clear();
            clickCell(e, e.BillSpec().qtyCol, 3);
            settle();
            EXPECT_EQ(msgs->texts(), QStringList{refusal});
            EXPECT_EQ(e.strGrid->cell(1, row), row == 1 ? QStringLiteral("G1") : QString());
            EXPECT_EQ(e.strGrid->cell(2, row), row == 1 ? QStringLiteral("品名G1") : QString());
        }
        e.hide();
    }
}

// ---- The keys after a click that leaves a code cell --------------------------------------------

// How the bill stands when a code cell is typed over: a new bill (line 1 typed over), a stored bill
// in edit mode (line 1), or a new bill whose empty line 3 takes the code.
enum class Mode { NewBill, EditBill, NewLine };
const char *const kModeName[] = {"a new bill", "edit mode", "a new line"};

// What is clicked after the code cell, and what the hands then type there.
enum class Target { OtherLineQty, SameLinePrice, Freight, Scan, Memo };
const char *const kTargetName[] = {"another line's 数量, 5", "the same line's 单价, 7.5", "运输费用, 50",
                                   "扫描条码, a scan of 6902", "摘要说明, an input method's 送货上门"};
// The keys typed there (the memo takes an input method's commit instead).
const char *const kTargetKeys[] = {"5", "7.5", "50", "6902\r", nullptr};

// What is typed over the code, and whether the line then holds G2 ("G": the picker takes G2).
struct CodeCase
{
    const char *name, *typed;
    bool takesG2;
};
const CodeCase kCodeCases[] = {{"found", "G2", true},
                               {"one match", "品名G2", true},
                               {"picked", "G", true},
                               {"none", "无此商品", false},
                               {"erased", "", false}};

// A line as a bill holds it: code, price, quantity, note; "*" stands for anything.
struct Held
{
    QString code, price, qty, note;
    QString text() const { return QStringList{code, price, qty, note}.join(QLatin1Char('|')); }
    bool matches(const Held &o) const
    {
        const auto eq = [](const QString &want, const QString &got) { return want == QLatin1String("*") || want == got; };
        return eq(code, o.code) && eq(price, o.price) && eq(qty, o.qty) && eq(note, o.note);
    }
};

class ClickAfterCodeTest : public GoodsCodeLeftTest
{
protected:
    static QString fieldOf(const TfrmBaseBillForm &e, int col)
    {
        for (const auto &c : e.BillSpec().columns)
            if (c.col == col && col >= 0)
                return c.field;
        return QString();
    }
    static QString number(const db::Value &v) { return v.isNull() ? QStringLiteral("-") : v.asDecimal().toString(); }

    static Held held(const TfrmBaseBillForm &e, const goods::LineValues &v)
    {
        const QString price = fieldOf(e, e.BillSpec().priceCol), qty = fieldOf(e, e.BillSpec().qtyCol);
        return {bills::ColumnValue(v, QStringLiteral("SPCODE")).asString().trimmed(),
                price.isEmpty() ? QStringLiteral("-") : number(bills::ColumnValue(v, price)),
                number(bills::ColumnValue(v, qty)), bills::ColumnValue(v, QStringLiteral("SPNOTE")).asString().trimmed()};
    }
    static Held shown(TfrmBaseBillForm &e, int row) { return held(e, e.Goods().LineValuesOfRow(row)); }

    // Keys typed where the focus is, one press each ("\r" is Enter).
    static void typeKeys(const QString &keys)
    {
        for (const QChar c : keys) {
            const int key = c.isDigit()                  ? Qt::Key_0 + c.digitValue()
                            : c == QLatin1Char('.')      ? Qt::Key_Period
                            : c == QLatin1Char('\r')     ? Qt::Key_Return
                                                         : Qt::Key_unknown;
            lztest::PressKey(key, QString(c));
            QApplication::processEvents();
        }
    }

    // Line 1 of G1 at 8.5 × 12 noted 大包装 and line 2 of G3 × 3 (as far as the kind has these
    // columns), entered as the operator enters them.
    void enterLines(TfrmBaseBillForm &e)
    {
        pick(e, 1, QStringLiteral("G1"));
        pick(e, 2, QStringLiteral("G3"));
        const int price = e.BillSpec().priceCol, qty = e.BillSpec().qtyCol, note = e.ColumnOfField(QStringLiteral("SPNOTE"));
        for (const auto &[col, row, text] : {std::tuple{price, 1, "8.5"}, {qty, 1, "12"}, {note, 1, "大包装"}, {qty, 2, "3"}})
            if (col >= 0)
                lztest::TypeCell(e, col, row, QString::fromUtf8(text));
        completeLine(e, 1);
        completeLine(e, 2);
    }

    // A line of G2 as a pick makes it in the editor's kind.
    Held g2Line(TfrmBaseBillForm &e, const BillKind &k)
    {
        renew(e, k);
        pick(e, 1, QStringLiteral("G2"));
        completeLine(e, 1);
        return shown(e, 1);
    }

    // Where the keys are: the cell whose editor has them, chosen whole as a click chooses it, or
    // the box that has them.
    static QString keysAt(TfrmBaseBillForm &e)
    {
        QWidget *f = QApplication::focusWidget();
        if (!f)
            return QStringLiteral("nowhere");
        if (f == e.strGrid->cellEditor()) {
            const QLineEdit *ed = e.strGrid->cellEditor();
            return QStringLiteral("cell %1,%2%3")
                .arg(e.strGrid->col())
                .arg(e.strGrid->row())
                .arg(ed->selectedText() == ed->text() ? QString() : QStringLiteral(" (not chosen whole)"));
        }
        return f->objectName().isEmpty() ? QString::fromLatin1(f->metaObject()->className()) : f->objectName();
    }

    // One case in the editor (left on a bill as `mode` has it by prepare()): the code typed over,
    // the click, the keys, the save. What went wrong, or nothing.
    QString clickCase(TfrmBaseBillForm &e, const BillKind &k, Mode mode, const CodeCase &c, Target t, const Held &g2)
    {
        const int row = mode == Mode::NewLine ? 3 : 1;
        std::vector<Held> want;
        for (int r = 1; r <= 2; ++r)
            want.push_back(shown(e, r));
        if (c.takesG2) {
            if (row == 3)
                want.push_back(g2);
            else
                want[size_t(row - 1)] = g2;
        }
        QString freight, memo;
        QWidget *box = nullptr;
        QString keysWanted;
        msgs->clear();
        pickerFaults.clear();

        QLineEdit *ed = typeCode(e, row, QString::fromUtf8(c.typed));
        if (!ed)
            return QStringLiteral("the code cell has no editor");
        wanted = {QStringLiteral("G2")};
        pickerAsWindow = true;
        switch (t) {
        case Target::OtherLineQty:
            clickCell(e, e.BillSpec().qtyCol, 2);
            keysWanted = QStringLiteral("cell %1,2").arg(e.BillSpec().qtyCol);
            want[1].qty = D("5").toString();
            break;
        case Target::SameLinePrice:
            clickCell(e, e.BillSpec().priceCol, row);
            keysWanted = QStringLiteral("cell %1,%2").arg(e.BillSpec().priceCol).arg(row);
            if (size_t(row) <= want.size())
                want[size_t(row - 1)].price = D("7.5").toString();
            break;
        case Target::Freight:
            box = e.findChild<QLineEdit *>(QStringLiteral("edtWLMoney"));
            freight = D("50").toString();
            break;
        case Target::Scan:
            box = e.edtSN;
            // A goods scanned that a line holds counts once more on it; else it takes a line.
            if (c.takesG2)
                want[size_t(row - 1)].qty = (db::Decimal4::parseTyped(want[size_t(row - 1)].qty).value_or(db::Decimal4()) + D("1")).toString();
            else
                want.push_back({QStringLiteral("G2"), QStringLiteral("*"), D("1").toString(), QStringLiteral("*")});
            break;
        case Target::Memo:
            box = e.edtNote;
            memo = QStringLiteral("送货上门");
            break;
        }
        if (box) {
            mouseClick(box);
            keysWanted = box->objectName();
        }
        settle();
        pickerAsWindow = false;
        wanted.clear();
        const QString landed = keysAt(e);
        if (t == Target::Memo) {
            lztest::CommitText(memo);
        } else {
            // A figure the box shows is chosen whole first, as the hands do.
            if (QWidget *f = QApplication::focusWidget(); f && t == Target::Freight)
                keyClick(f, Qt::Key_A, Qt::ControlModifier);
            typeKeys(QString::fromLatin1(kTargetKeys[int(t)]));
        }
        settle();
        QStringList faults = pickerFaults;
        if (landed != keysWanted)
            faults << QStringLiteral("the keys went to %1, not %2").arg(landed, keysWanted);
        for (int r = 1; r < e.strGrid->rowCount(); ++r)
            if (!e.strGrid->isBlank(1, r))
                completeLine(e, r);
        const QStringList told = msgs->texts();
        msgs->queueAnswer(false);
        if (e.RunSaveFlow() != TfrmBaseBillForm::SaveResult::Saved)
            return faults.join(QStringLiteral("; ")) + QStringLiteral("; not saved: ") + msgs->texts().join(QLatin1Char('|'));
        const auto doc = bills::LoadBill(tdm->fdCon, k.id, e.edtCode->text());
        if (!doc)
            return QStringLiteral("nothing stored");
        QStringList wantText, gotText;
        bool same = doc->lines.size() == want.size();
        for (size_t i = 0; i < want.size(); ++i)
            wantText << want[i].text();
        for (size_t i = 0; i < doc->lines.size(); ++i) {
            const Held got = held(e, doc->lines[i].values);
            gotText << got.text();
            same = same && i < want.size() && want[i].matches(got);
        }
        if (!same)
            faults << QStringLiteral("stored %1, not %2").arg(gotText.join(QStringLiteral(" / ")),
                                                              wantText.join(QStringLiteral(" / ")));
        if (!freight.isEmpty() && number(doc->headValue(QStringLiteral("WLMONEY"))) != freight)
            faults << QStringLiteral("运输费用 stored %1").arg(number(doc->headValue(QStringLiteral("WLMONEY"))));
        if (doc->headValue(QStringLiteral("BILLNOTE")).asString().trimmed() != memo)
            faults << QStringLiteral("摘要说明 stored “%1”").arg(doc->headValue(QStringLiteral("BILLNOTE")).asString());
        if (!faults.isEmpty())
            faults << QStringLiteral("told: ") + told.join(QLatin1Char('|'));
        return faults.join(QStringLiteral("; "));
    }

    // The editor on a bill as the mode has it: a new bill with lines 1 and 2, or that bill stored
    // and loaded again for editing.
    void prepare(TfrmBaseBillForm &e, const BillKind &k, Mode mode)
    {
        renew(e, k);
        enterLines(e);
        // The scan box as a new window has it, not holding the last case's scan.
        e.edtSN->clear();
        if (mode != Mode::EditBill)
            return;
        msgs->queueAnswer(false);
        ASSERT_EQ(e.RunSaveFlow(), TfrmBaseBillForm::SaveResult::Saved) << msgs->texts().join('|').toStdString();
        // Opened again for editing as the list's 修改 opens it (without its modal run).
        const QString code = e.edtCode->text();
        e.NewBill();
        e.FOpt = otEdit;
        ASSERT_TRUE(e.LoadBill(code));
        e.UpdateCommands();
        settle();
    }

    // Every code case and target in the editor of each kind, in each mode; the faults, one line each.
    QStringList walk(const std::vector<BillKindId> &kinds, const std::vector<Mode> &modes,
                     const std::vector<Target> &targets)
    {
        QStringList faults;
        for (BillKindId id : kinds) {
            const BillKind &k = bills::KindOf(id);
            TfrmBaseBillForm *e = newEditor(k);
            if (!e) {
                faults << k.code + QStringLiteral(": no editor with goods lines");
                continue;
            }
            const Held g2 = g2Line(*e, k);
            for (Mode mode : modes)
                for (const CodeCase &c : kCodeCases) {
                    // An empty line's code erased is no change.
                    if (mode == Mode::NewLine && !*c.typed)
                        continue;
                    for (Target t : targets) {
                        prepare(*e, k, mode);
                        const QString fault = clickCase(*e, k, mode, c, t, g2);
                        if (!fault.isEmpty())
                            faults << QStringLiteral("%1, %2, %3 (%4), then %5: %6")
                                          .arg(k.code, QString::fromUtf8(kModeName[int(mode)]),
                                               QString::fromUtf8(c.name), QString::fromUtf8(c.typed),
                                               QString::fromUtf8(kTargetName[int(t)]), fault);
                    }
                }
            e->hide();
        }
        return faults;
    }
};

const std::vector<BillKindId> kTradeKinds = {BillKindId::JH, BillKindId::TH, BillKindId::JD,
                                             BillKindId::XS, BillKindId::XT, BillKindId::XD};
const std::vector<Target> kEveryTarget = {Target::OtherLineQty, Target::SameLinePrice, Target::Freight, Target::Scan,
                                          Target::Memo};

// After a code cell typed over and left by a click, the keys go where the click fell, in every trade
// editor: the line holds what the code names (or its own goods again), the figure clicked takes the
// keys typed, a scan counts its goods, a commit writes the memo, and the save stores just that. A
// picker the search opens gives the keys back to where the click went when it closes.
TEST_F(ClickAfterCodeTest, InTheTradeEditorsTheKeysAfterAClickGoWhereItFell)
{
    const QStringList faults = walk(kTradeKinds, {Mode::NewBill}, kEveryTarget);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ClickAfterCodeTest, InEditModeAndOnANewLineTheKeysAfterAClickGoWhereItFell)
{
    const QStringList faults = walk({BillKindId::XS, BillKindId::JH}, {Mode::EditBill, Mode::NewLine}, kEveryTarget);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

// The stock, production and assembly editors take the same path: another line's quantity and the
// memo clicked after a code typed over.
TEST_F(ClickAfterCodeTest, InTheOtherEditorsTheKeysAfterAClickGoWhereItFell)
{
    std::vector<BillKindId> kinds;
    for (const BillKind &k : bills::AllBillKinds())
        if (std::find(kTradeKinds.begin(), kTradeKinds.end(), k.id) == kTradeKinds.end() && !k.goodsKind.isEmpty() &&
            EditorWindowFactory(k.id))
            kinds.push_back(k.id);
    ASSERT_GE(kinds.size(), 10u);
    QStringList faults = walk(kinds, {Mode::NewBill}, {Target::OtherLineQty, Target::Memo});
    // Those with a price: the same line's price.
    faults += walk({BillKindId::RK, BillKindId::SC, BillKindId::ZZ}, {Mode::NewBill}, {Target::SameLinePrice});
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

} // namespace
