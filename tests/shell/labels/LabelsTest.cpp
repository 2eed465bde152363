// Barcode labels: the goods list and the print list of the label window, and the label templates
// printing barcodes that a scanner reads back as the goods' barcodes.
#include "support/DmFixture.h"

#include "core/Globals.h"

#include "shell/LabelLogic.h"
#include "shell/PrintLogic.h"
#include "shell/Unit_PrintBarCode.h"
#include "support/CellTyping.h"
#include "platform/db/Query.h"
#include "platform/report/DbSource.h"
#include "platform/report/Report.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>

namespace {

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000)) {
        ADD_FAILURE() << program.toStdString() << " did not finish";
        return QString();
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

struct Goods
{
    const char *code, *name, *sn;
};

// Goods as the picker lists them; G002 has no barcode, G004 only blanks.
const Goods kGoods[] = {
    {"G001", "岚舟牌螺丝钉", "LZ-0001-A"},
    {"G002", "无条码商品", ""},
    {"G003", "岚舟牌六角螺母", "6901234567892"},
    {"G004", "空白条码商品", "   "},
};

class Labels : public DmTest
{
protected:
    void SetUp() override
    {
        DmTest::SetUp();
        connect();
        for (const Goods &g : kGoods)
            exec(QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPKG, SPDW, SPPINPAI, SPCOLOR, SPSN, SPOUTPRICE, "
                                "SPNOTE, SPSTATE) VALUES (:c, :n, 'M6', '盒', '岚舟', '银色', :sn, 12.5, '备注', TRUE)"),
                 {{QStringLiteral("c"), QString::fromLatin1(g.code)},
                  {QStringLiteral("n"), QString::fromUtf8(g.name)},
                  {QStringLiteral("sn"), QString::fromLatin1(g.sn)}});
        labels::OpenLabelTables(*tdm);
    }

    // The picker's dataset as it leaves it: enabled goods ordered by code.
    void openPicker()
    {
        tdm->fdSelectSP.close();
        tdm->fdSelectSP.setSql(QStringLiteral("SELECT * FROM ZLSPINFO WHERE SpState=TRUE ORDER BY SPCODE ASC"));
        tdm->fdSelectSP.open();
    }

    // The print list as the label template of that name prints it, prepared as the print window
    // prepares it.
    void prepareLabels(report::Report &r, const char *templateName)
    {
        db::Query q(tdm->fdCon);
        q.setSql(QStringLiteral("SELECT REPORTOBJ FROM REPORTS WHERE TYPE=:k AND REPORTNAME=:n"));
        q.setParam("k", int(btBarCodeBySn));
        q.setParam("n", QString::fromUtf8(templateName));
        q.open();
        ASSERT_EQ(q.recordCount(), 1);
        r.loadFromBytes(q.value(0, 0).asBytes());
        r.setDataSource(printing::MasterName, report::currentRowOf(tdm->fmPrintBarCode));
        r.setDataSource(printing::DetailName, report::allRowsOf(tdm->fmPrintBarCode));
        printing::SetReportVariables(r, tdm->fmPrintBarCode.recordCount(), printing::ZeroDate(),
                                     printing::ZeroDate());
        printing::DeclareScriptFunctions(r);
        r.prepare();
    }

    // The window shown with the first goods in its list; printing counted in printed.
    void showWithFirstGoods(TfrmPrintBarCode &w, int &printed)
    {
        w.PrintLabels = [&printed] { ++printed; };
        w.SelectGoods = [this] {
            openPicker();
            return std::vector<int>{0};
        };
        w.btnAddClick();
        w.show();
        QApplication::setActiveWindow(&w);
        QCoreApplication::processEvents();
    }

    QStringList printCodes() const
    {
        QStringList out;
        for (int r = 0; r < tdm->fmPrintBarCode.recordCount(); ++r)
            out << tdm->fmPrintBarCode.value(r, QStringLiteral("SpCode")).asString();
        return out;
    }
};

} // namespace

TEST_F(Labels, AddingCopiesTheChosenGoodsInSelectionOrderAndSkipsThoseWithoutBarcode)
{
    openPicker();
    // Chosen: G003, G002 (no barcode), G001, G004 (blank barcode), G003 again.
    const labels::AddResult added = labels::AddGoods(tdm->fmBarCode, tdm->fdSelectSP, {2, 1, 0, 3, 2});
    EXPECT_EQ(added.added, 3);
    EXPECT_EQ(added.skipped, (QStringList{"G002 无条码商品", "G004 空白条码商品"}));
    // A long list names the first ones and counts the rest.
    QStringList many;
    for (int i = 1; i <= 25; ++i)
        many << QStringLiteral("S%1").arg(i);
    const QStringList lines = labels::SkippedGoodsMessage(many).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 22);
    EXPECT_EQ(lines[20], QStringLiteral("S20"));
    EXPECT_EQ(lines[21], QStringLiteral("……等共 25 个商品"));
    EXPECT_TRUE(labels::SkippedGoodsMessage({}).isEmpty());
    const db::MemTable &t = tdm->fmBarCode;
    ASSERT_EQ(t.recordCount(), 3);
    const char *expected[] = {"G003", "G001", "G003"};
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(t.value(r, QStringLiteral("SPCODE")).asString(), QString::fromLatin1(expected[r]));
        EXPECT_EQ(t.value(r, QStringLiteral("SpPrintQty")).asInt(), 1);
    }
    EXPECT_EQ(t.value(0, QStringLiteral("SpName")).asString(), QStringLiteral("岚舟牌六角螺母"));
    EXPECT_EQ(t.value(0, QStringLiteral("SpSN")).asString(), QStringLiteral("6901234567892"));
    EXPECT_EQ(t.value(0, QStringLiteral("SpOutPrice")).asDecimal(), *db::Decimal4::parse(QStringLiteral("12.5")));
    for (const char *f : {"SpKg", "SpDW", "SpPinPai", "SpColor", "SpNote"})
        EXPECT_FALSE(t.value(0, QString::fromLatin1(f)).asString().isEmpty()) << f;
}

TEST_F(Labels, ThePrintListHasOneRowPerLabel)
{
    openPicker();
    labels::AddGoods(tdm->fmBarCode, tdm->fdSelectSP, {0, 2, 0});
    db::MemTable &t = tdm->fmBarCode;
    const std::vector<std::pair<std::vector<db::Value>, QStringList>> cases = {
        {{3, 2, 0}, {"G001", "G001", "G001", "G003", "G003"}},
        {{0, -2, db::Value()}, {}},
        {{1, 0, 2}, {"G001", "G001", "G001"}},
    };
    for (const auto &[qty, codes] : cases) {
        for (int r = 0; r < 3; ++r)
            t.setValue(r, QStringLiteral("SpPrintQty"), qty[size_t(r)]);
        EXPECT_EQ(labels::BuildPrintList(t, tdm->fmPrintBarCode), int(codes.size()));
        EXPECT_EQ(printCodes(), codes);
    }
    // Every field goes with the label, the count included.
    for (int r = 0; r < 3; ++r)
        t.setValue(r, QStringLiteral("SpPrintQty"), r == 1 ? 2 : 0);
    labels::BuildPrintList(t, tdm->fmPrintBarCode);
    for (int c = 0; c < t.fieldCount(); ++c)
        EXPECT_EQ(tdm->fmPrintBarCode.value(1, c), t.value(1, c)) << t.fieldDef(c).name.toStdString();
}

// Only 13-digit barcodes that get labels are checked; the digit the EAN-13 wants is named.
TEST_F(Labels, AWrongEanCheckDigitIsFoundWithoutTheWindow)
{
    openPicker();
    labels::AddGoods(tdm->fmBarCode, tdm->fdSelectSP, {0});
    db::MemTable &t = tdm->fmBarCode;
    const struct { const char *sn; int qty; bool named; } cases[] = {
        {"6901234567892", 1, false}, {"6901234567891", 1, true}, {"6901234567891", 0, false},
        {"690123456789", 1, false},  {"690123456789X", 1, false}, {" 6901234567890 ", 2, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sn);
        t.setValue(0, QStringLiteral("SpSN"), QString::fromLatin1(c.sn));
        t.setValue(0, QStringLiteral("SpPrintQty"), c.qty);
        const QStringList wrong = labels::WrongEanCheckDigits(t);
        ASSERT_EQ(wrong.size(), c.named ? 1 : 0);
        if (c.named)
            EXPECT_TRUE(wrong.front().endsWith(QStringLiteral("，校验位应为2"))) << wrong.front().toStdString();
    }
    EXPECT_TRUE(labels::WrongCheckDigitMessage({}).isEmpty());
}

TEST_F(Labels, TheWindowAddsEditsPrintsAndForgetsItsList)
{
    int printed = 0;
    QStringList printedCodes;
    {
        TfrmPrintBarCode w;
        EXPECT_EQ(w.windowTitle(), QStringLiteral("打印条码标签"));
        EXPECT_EQ(w.DBGrid->property("emptyText").toString(), QStringLiteral("暂无商品信息，请点击\"添加商品\"按钮选择"));
        w.PrintLabels = [&] {
            ++printed;
            printedCodes = printCodes();
        };

        // An empty list warns and opens no print window.
        w.btnPrintClick();
        EXPECT_EQ(printed, 0);
        ASSERT_EQ(msgs->count(MsgKind::Warn), 1);
        EXPECT_EQ(msgs->last().msg, QStringLiteral("没有数据可打印，请点击上面的【添加商品】按钮加入需要打印的商品。"));

        // Nothing chosen in the picker adds nothing; the picker's dataset is closed afterwards.
        w.SelectGoods = [&] { openPicker(); return std::vector<int>(); };
        w.btnAddClick();
        EXPECT_EQ(w.DBGrid->model()->rowCount(), 0);
        EXPECT_FALSE(tdm->fdSelectSP.isOpen());

        // Goods without a barcode are left out, and the operator is told which.
        w.SelectGoods = [&] { openPicker(); return std::vector<int>{0, 1, 2}; };
        w.btnAddClick();
        EXPECT_FALSE(tdm->fdSelectSP.isOpen());
        ASSERT_EQ(msgs->count(MsgKind::Tip), 1);
        EXPECT_EQ(msgs->last().msg, QStringLiteral("以下商品没有条形码，未加入打印列表：\nG002 无条码商品"));
        EXPECT_EQ(msgs->last().title, QStringLiteral("友情提示"));
        QAbstractItemModel *m = w.DBGrid->model();
        ASSERT_EQ(m->rowCount(), 2);
        // The 13-digit barcode shows whole in its column, with the cell's text margins.
        ASSERT_EQ(m->headerData(6, Qt::Horizontal).toString(), QStringLiteral("条形码"));
        const QString sn = m->data(m->index(1, 6)).toString();
        ASSERT_EQ(sn, QStringLiteral("6901234567892"));
        const int textMargin = w.DBGrid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w.DBGrid) + 1;
        EXPECT_GE(w.DBGrid->columnWidth(6), w.DBGrid->fontMetrics().horizontalAdvance(sn) + 2 * textMargin);
        ASSERT_EQ(m->headerData(9, Qt::Horizontal).toString(), QStringLiteral("打印份数"));
        // The operator types the counts, read as every typed number; a count that is no whole
        // number stays in its cell as typed, and printing is refused naming it until it is changed.
        EXPECT_TRUE(m->setData(m->index(0, 9), QStringLiteral("３")));
        EXPECT_EQ(tdm->fmBarCode.value(0, QStringLiteral("SpPrintQty")).asInt(), 3);
        for (const char *count : {"2.5", "abc", "1,5", "99999999999"}) {
            SCOPED_TRACE(count);
            const int warned = msgs->count(MsgKind::Warn);
            EXPECT_TRUE(m->setData(m->index(1, 9), QString::fromLatin1(count)));
            EXPECT_EQ(m->data(m->index(1, 9)).toString(), QString::fromLatin1(count));
            EXPECT_EQ(tdm->fmBarCode.value(1, QStringLiteral("SpPrintQty")).asInt(), 1);
            w.btnPrintClick();
            EXPECT_EQ(printed, 0);
            EXPECT_EQ(msgs->count(MsgKind::Warn), warned + 1);
            EXPECT_EQ(msgs->last().msg, QStringLiteral("第2行【打印份数】的内容“%1”不是整数，请输入要打印的份数。")
                                            .arg(QString::fromLatin1(count)));
            EXPECT_EQ(w.DBGrid->currentIndex(), m->index(1, 9));
        }
        EXPECT_TRUE(m->setData(m->index(1, 9), QStringLiteral("2")));
        // A price that is no number (a comma that is no thousands separator too) or has a fifth
        // decimal stays in its cell as typed, and printing is refused naming the line until it is
        // changed; four decimals are taken exactly.
        const QModelIndex price = m->index(1, 7);
        ASSERT_EQ(m->headerData(7, Qt::Horizontal).toString(), QStringLiteral("送货单价"));
        const QString stored = tdm->fmBarCode.value(1, QStringLiteral("SpOutPrice")).asString();
        const struct { const char *typed, *why; } refused[] = {
            {"abc", "不是有效的数字。"},
            {"1,5", "不是有效的数字。"},
            {"12.34567", "超过四位小数，不能精确保存，请改为最多四位小数。"},
            {"-5", "不能为负数。"},
        };
        for (const auto &r : refused) {
            SCOPED_TRACE(r.typed);
            const int warned = msgs->count(MsgKind::Warn);
            EXPECT_TRUE(m->setData(price, QString::fromLatin1(r.typed)));
            EXPECT_EQ(m->data(price).toString(), QString::fromLatin1(r.typed));
            EXPECT_EQ(tdm->fmBarCode.value(1, QStringLiteral("SpOutPrice")).asString(), stored);
            w.DBGrid->setCurrentIndex(m->index(0, 0));
            w.btnPrintClick();
            EXPECT_EQ(printed, 0);
            EXPECT_EQ(msgs->count(MsgKind::Warn), warned + 1);
            EXPECT_EQ(msgs->last().msg, QStringLiteral("第2行【送货单价】的内容“%1”").arg(QString::fromLatin1(r.typed)) +
                                            QString::fromUtf8(r.why));
            EXPECT_EQ(w.DBGrid->currentIndex(), price);
        }
        EXPECT_TRUE(m->setData(price, QStringLiteral("12.3456")));
        EXPECT_EQ(tdm->fmBarCode.value(1, QStringLiteral("SpOutPrice")).asDecimal(), *db::Decimal4::parse(u"12.3456"));
        w.btnPrintClick();
        EXPECT_EQ(printed, 1);
        EXPECT_EQ(printedCodes, (QStringList{"G001", "G001", "G001", "G003", "G003"}));

        w.btnClearClick();
        EXPECT_EQ(m->rowCount(), 0);
        w.SelectGoods = [&] { openPicker(); return std::vector<int>{2}; };
        w.btnAddClick();
        EXPECT_EQ(m->rowCount(), 1);
        EXPECT_EQ(msgs->count(MsgKind::Tip), 1);   // every goods had a barcode: nothing said

        // Only goods without a barcode: nothing is added, and that is said too.
        w.SelectGoods = [&] { openPicker(); return std::vector<int>{3, 1}; };
        w.btnAddClick();
        EXPECT_EQ(m->rowCount(), 1);
        ASSERT_EQ(msgs->count(MsgKind::Tip), 2);
        EXPECT_EQ(msgs->last().msg,
                  QStringLiteral("以下商品没有条形码，未加入打印列表：\nG004 空白条码商品\nG002 无条码商品"));
    }
    EXPECT_FALSE(tdm->fmBarCode.isOpen());
    EXPECT_FALSE(tdm->fmPrintBarCode.isOpen());
    TfrmPrintBarCode again;
    EXPECT_EQ(again.DBGrid->model()->rowCount(), 0);
    EXPECT_TRUE(tdm->fmBarCode.isOpen());
}

// What is typed right after a click on the chosen cell (whose editor the view would open only
// after a double-click's time) is the cell's first typing, keys and an input method's commits
// alike: "2" then "5" is 25 (5 was printed), "２５" is 25 (nothing was). A price typed below
// zero ("－５") stays in its cell and printing is refused naming it, no label of -5.00.
TEST_F(Labels, TypingRightAfterAClickOnTheChosenCellIsKept)
{
    TfrmPrintBarCode w;
    int printed = 0;
    showWithFirstGoods(w, printed);
    QAbstractItemModel *m = w.DBGrid->model();
    ASSERT_EQ(m->headerData(7, Qt::Horizontal).toString(), QStringLiteral("送货单价"));
    struct Case
    {
        int column;
        QStringList typed;   // a key for a plain digit, else an input method's commit
        const char *cell;
    };
    const Case cases[] = {
        {7, {"2", "5"}, "25"}, {7, {"２５"}, "25"}, {7, {"。", "8"}, "0.8"}, {9, {"2", "5"}, "25"},
        {9, {"１", "２"}, "12"}, {7, {"－５"}, "-5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.join(" + ").toStdString());
        const QModelIndex cell = m->index(0, c.column);
        // Chosen (its editor opens), left with Esc (the last Enter left it so), and clicked again.
        lztest::ClickCell(w.DBGrid, cell);
        if (w.DBGrid->indexWidget(cell))
            lztest::PressKey(Qt::Key_Escape);
        QCoreApplication::processEvents();
        ASSERT_EQ(QGuiApplication::focusObject(), w.DBGrid) << "the cell's editor is closed";
        lztest::ClickCell(w.DBGrid, cell);
        lztest::Type(c.typed);
        lztest::PressKey(Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(cell.data(Qt::EditRole).toString(), QString::fromLatin1(c.cell));
    }
    msgs->clear();
    w.btnPrintClick();
    EXPECT_EQ(printed, 0);
    EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("第1行【送货单价】的内容“-5”不能为负数。")});
}

// A click on a cell whose editor is open (one click opens it) chooses its whole value, as the
// click that opened it did: "2" "5" typed over a price of 12.5 is 25, not 2512.5; printing
// refused a price of -5 left in its open cell, then a click on it and "5" give 5, not 5-5. Once
// something was typed into the editor, a further click puts the caret where it falls.
TEST_F(Labels, AClickOnAnOpenCellChoosesItsWholeValue)
{
    TfrmPrintBarCode w;
    int printed = 0;
    showWithFirstGoods(w, printed);
    QAbstractItemModel *m = w.DBGrid->model();
    const QModelIndex price = m->index(0, 7), count = m->index(0, 9);
    auto enter = [] {
        lztest::PressKey(Qt::Key_Return, "\r");
        QCoreApplication::processEvents();
    };
    for (const QModelIndex &cell : {price, count}) {
        lztest::ClickCell(w.DBGrid, m->index(0, 0));
        lztest::ClickCell(w.DBGrid, cell);
        ASSERT_TRUE(w.DBGrid->indexWidget(cell)) << "one click opens the cell's editor";
        lztest::ClickCell(w.DBGrid, cell);
        lztest::Type({"2", "5"});
        enter();
        EXPECT_EQ(cell.data(Qt::EditRole).toString(), "25");
    }

    lztest::ClickCell(w.DBGrid, m->index(0, 0));
    lztest::ClickCell(w.DBGrid, price);
    lztest::Type({"－５"});
    msgs->clear();
    w.btnPrintClick();
    EXPECT_EQ(printed, 0);
    EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("第1行【送货单价】的内容“-5”不能为负数。")});
    ASSERT_TRUE(w.DBGrid->indexWidget(price)) << "the refused price is open";
    lztest::ClickCell(w.DBGrid, price);
    lztest::Type({"5"});
    // Once typed into, a click puts the caret where it falls: in front of the 5 shown at the right
    // (where the editor shows it once painted).
    QCoreApplication::processEvents();
    lztest::ClickCell(w.DBGrid, price);
    lztest::Type({"1"});
    enter();
    EXPECT_EQ(price.data(Qt::EditRole).toString(), "15");
}

// The ready label templates print barcodes that read back as the goods' barcodes, from the PDF
// as a printer would get it.
TEST_F(Labels, PrintedBarcodesDecodeToTheGoodsBarcodes)
{
    openPicker();
    labels::AddGoods(tdm->fmBarCode, tdm->fdSelectSP, {0, 2});
    const struct
    {
        const char *templateName;
        std::vector<int> goodsRows;   // rows of fmBarCode printed
        QStringList decoded;
    } cases[] = {
        {"商品条码标签", {0, 1}, {"CODE-128:LZ-0001-A", "CODE-128:6901234567892"}},
        {"商品条码标签(EAN-13)", {1}, {"EAN-13:6901234567892"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.templateName);
        for (int r = 0; r < 2; ++r)
            tdm->fmBarCode.setValue(r, QStringLiteral("SpPrintQty"),
                                    std::count(c.goodsRows.begin(), c.goodsRows.end(), r) ? 1 : 0);
        labels::BuildPrintList(tdm->fmBarCode, tdm->fmPrintBarCode);

        report::Report r;
        ASSERT_NO_FATAL_FAILURE(prepareLabels(r, c.templateName));
        ASSERT_EQ(r.pageCount(), int(c.decoded.size()));

        QTemporaryDir dir;
        r.exportPdf(dir.filePath(QStringLiteral("labels.pdf")));
        run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                                          dir.filePath(QStringLiteral("labels.pdf")), dir.filePath(QStringLiteral("page"))});
        const QStringList pages = QDir(dir.path()).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name);
        ASSERT_EQ(pages.size(), c.decoded.size());
        for (int p = 0; p < pages.size(); ++p) {
            const QString out = run(QStringLiteral("zbarimg"), {QStringLiteral("-q"), dir.filePath(pages[p])}).trimmed();
            EXPECT_EQ(out, c.decoded[p]) << pages[p].toStdString();
        }
    }
}

// A barcode that an EAN-13 label cannot show because its check digit is wrong: the window names the
// goods and the barcode before the print window opens, and the label says why in Chinese where
// the barcode would stand, under the goods' name.
TEST_F(Labels, AWrongCheckDigitIsToldInChineseNamingTheGoodsAndItsBarcode)
{
    exec(QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPSN, SPSTATE) VALUES ('G005', '错码商品', '6901234567891', TRUE)"));
    TfrmPrintBarCode w;
    QString label;
    w.PrintLabels = [&] {
        report::Report r;
        ASSERT_NO_FATAL_FAILURE(prepareLabels(r, "商品条码标签(EAN-13)"));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("labels.pdf"));
        r.exportPdf(pdf);
        label = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).remove(QRegularExpression(QStringLiteral("\\s+")));
    };
    // G003's barcode is right, G005's ends in 1 where 2 belongs.
    w.SelectGoods = [&] { openPicker(); return std::vector<int>{2, 4}; };
    w.btnAddClick();
    msgs->clear();
    w.btnPrintClick();
    EXPECT_EQ(msgs->texts(), QStringList{QStringLiteral("以下商品的条形码校验位不对，用EAN-13条码标签打印时印不出条码：\n"
                                                        "G005 错码商品：6901234567891，校验位应为2")});
    EXPECT_TRUE(label.contains(QStringLiteral("错码商品")) &&
                label.contains(QStringLiteral("条码“6901234567891”无法生成：校验位不对，应为2。")))
        << label.toStdString();
    EXPECT_FALSE(label.contains(QRegularExpression(QStringLiteral("Error|Invalid|expecting")))) << label.toStdString();
}

// The price shows in the price format of every window, numbers stand right, and no digit meets its
// cell's edge, shown or being edited, also in a column just wide enough for an 8-digit price.
TEST_F(Labels, PricesShowInThePriceFormatClearOfTheCellEdges)
{
    const QString priceSet = PriceSet;
    PriceSet = QStringLiteral("0.00");
    exec(QStringLiteral("UPDATE ZLSPINFO SET SPOUTPRICE = IIF(SPCODE = 'G001', 12345678, 20)"));
    TfrmPrintBarCode w;
    // A large font: the column is fitted to the price, not left at its default width.
    QFont font = w.DBGrid->font();
    font.setPointSize(font.pointSize() * 3);
    w.DBGrid->setFont(font);
    w.SelectGoods = [&] { openPicker(); return std::vector<int>{0, 2}; };
    w.btnAddClick();
    QAbstractItemModel *m = w.DBGrid->model();
    const QModelIndex big = m->index(0, 7), small = m->index(1, 7);
    ASSERT_EQ(m->headerData(7, Qt::Horizontal).toString(), QStringLiteral("送货单价"));
    EXPECT_EQ(m->data(big).toString(), QStringLiteral("12345678.00"));
    EXPECT_EQ(m->data(small).toString(), QStringLiteral("20.00"));
    // The editor gets the exact value; the setting is followed as it changes.
    EXPECT_EQ(m->data(small, Qt::EditRole).toString(), QStringLiteral("20"));
    PriceSet = QStringLiteral("0.000");
    EXPECT_EQ(m->data(small).toString(), QStringLiteral("20.000"));
    PriceSet = QStringLiteral("0.00");
    for (const auto &[column, align] : {std::pair{0, Qt::AlignLeft}, {6, Qt::AlignLeft}, {7, Qt::AlignRight},
                                        {9, Qt::AlignRight}})
        EXPECT_EQ(m->data(m->index(0, column), Qt::TextAlignmentRole).toInt(), int(align | Qt::AlignVCenter))
            << column;

    w.resize(1600, 400);
    w.show();
    QApplication::processEvents();
    const int margin = w.DBGrid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w.DBGrid) + 1;
    ASSERT_GT(w.DBGrid->columnWidth(7), w.DBGrid->horizontalHeader()->defaultSectionSize());
    // The first and last columns of the cell that hold anything but its background.
    const auto ink = [&](const QModelIndex &index) {
        const QImage img = w.DBGrid->viewport()->grab().toImage();
        const QRect r = w.DBGrid->visualRect(index);
        const QRgb base = img.pixel(r.left() + 1, r.top() + 1);
        int first = -1, last = -1;
        for (int x = r.left(); x < r.right(); ++x)
            for (int y = r.top() + 1; y < r.bottom() - 1; ++y)
                if (img.pixel(x, y) != base) {
                    if (first < 0)
                        first = x - r.left();
                    last = r.right() - x;
                    break;
                }
        return std::pair{first, last};
    };
    const auto [shownLeft, shownRight] = ink(big);
    EXPECT_GE(shownLeft, margin);
    EXPECT_GE(shownRight, margin);
    w.DBGrid->setCurrentIndex(big);
    w.DBGrid->edit(big);
    QApplication::processEvents();
    const auto [editedLeft, editedRight] = ink(big);
    EXPECT_GE(editedLeft, margin);
    EXPECT_GE(editedRight, margin);
    PriceSet = priceSet;
}
