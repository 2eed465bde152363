// A goods code typed over a line in the editor of every bill kind with goods lines, through the
// window as the operator does it: left by Tab or by a click, the code is searched as Enter
// searches, so the line is what the picker makes of the goods it names; a code that names no goods
// is refused by name and the line's own code comes back; a save that meets a code typed over and
// not yet searched (the cell left for 保存) refuses naming the line; and what is stored is the
// goods the code names.
#include "support/DmCase.h"
#include "support/GoodsPickerStub.h"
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
#include <QDir>
#include <QLineEdit>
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
        // G0 is the product of the bills that have one; G1 and G2 differ in every field a line
        // takes from them, their cost in 甲仓 included.
        goods("G0", "品名G0", "6900", "台", "5", "9");
        goods("G1", "品名G1", "6901", "个", "4", "8");
        goods("G2", "品名G2", "6902", "箱", "6", "12");
        for (const char *ck : {"甲仓", "乙仓"}) {
            exec(QStringLiteral("INSERT INTO ZLCKINFO (CKNAME, CKSTATE) VALUES (:w, TRUE)"), {{"w", QString::fromUtf8(ck)}});
            for (const auto &[sp, cost] : {std::pair{"G0", "5"}, {"G1", "5.5"}, {"G2", "7.25"}})
                exec(QStringLiteral("INSERT INTO STOCKINFO (CKNAME, SPCODE, SPQTY, SPPRICE) VALUES (:w, :c, 100, :p)"),
                     {{"w", QString::fromUtf8(ck)}, {"c", QString::fromLatin1(sp)}, {"p", D(cost)}});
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
        e->NewBill();
        bills::BillDocument d = lztest::KindDraft(k, QStringLiteral("K1"), QStringLiteral("客户一"));
        d.lines.clear();
        d.code = e->edtCode->text();
        if (e->Head().edtSpCode) {
            d.setHead(QStringLiteral("SPCODE"), QStringLiteral("G0"));
            d.setHead(QStringLiteral("SPNAME"), QStringLiteral("品名G0"));
            d.setHead(QStringLiteral("SPQTY"), D("1"));
            d.setHead(QStringLiteral("SPPRICE"), D("5"));
        }
        e->ShowDocument(d);
        for (const auto &[box, text] : {std::pair{"edtDept", "1)生产部"}, {"edtLRMan", "李四"}, {"edtInOutType", "其它"}})
            if (auto *b = e->findChild<QLineEdit *>(QLatin1String(box)); b && b->text().isEmpty())
                b->setText(QString::fromUtf8(text));
        e->resize(1200, 700);
        e->show();
        QApplication::setActiveWindow(e);
        settle();
        return e;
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

    QStringList picks, wanted;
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
        const char *line;     // code, name, quantity of line 1 afterwards
        const char *told;     // what the message names; null: none
    };
    const Case cases[] = {
        {"the same code with blanks", " G1 ", false, {}, false, "G1|品名G1|7", nullptr},
        {"several found, none chosen", "G", true, {}, true, "G1|品名G1|7", nullptr},
        {"several found, one chosen", "G", false, {QStringLiteral("G2")}, true, "G2|品名G2|1", nullptr},
        {"one found by its name", "品名G2", true, {}, false, "G2|品名G2|1", nullptr},
        {"codes are as stored", "g2", false, {}, false, "G1|品名G1|7", "【g2】"},
        {"the code emptied", "", true, {}, false, "||", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        TfrmBaseBillForm &e = *newEditor(xs);
        pick(e, 1, QStringLiteral("G1"));
        const int qty = e.BillSpec().qtyCol;
        e.strGrid->setCurrentCell(qty, 1);
        ASSERT_TRUE(e.strGrid->cellEditor());
        e.strGrid->cellEditor()->setText(QStringLiteral("7"));
        e.strGrid->commitEditor();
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
        EXPECT_EQ(QStringList({e.strGrid->cell(1, 1).trimmed(), e.strGrid->cell(2, 1), e.strGrid->cell(qty, 1)}).join('|'),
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

} // namespace
