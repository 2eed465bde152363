// Running a template: bound data, variables, script functions, the printer box, marking the
// printed bill, designing, and the error message of a template that cannot run.
#include "PrintFixture.h"

#include "platform/ini/IniFile.h"
#include "platform/report/Designer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPrinter>
#include <QTemporaryDir>

// The fixture's ShowPreview hook copies the prepared texts into lastTexts, so one run checks the
// whole path from list row to page. XS-2 with its five lines is there to show up at once if the
// lines were not limited to the bill asked for.
TEST_F(PrintTest, BillFromItsListGetsItsLinesTheVariablesAndTheScriptFunctions)
{
    addDelivery("XS-1", 3, "100.50");
    addDelivery("XS-2", 5);
    exec("INSERT INTO ZLEMPLOYEECLASS (ID, CLASSNAME) VALUES (77, '销售部')");
    // The apostrophe has to reach the page unchanged, which a name pasted into a quoted expression
    // without escaping would not manage.
    CompanyName = "O'Brien's 商行";
    CompanyAddr = "中山路 1 号";
    addTemplate("送货单", btSXCH,
                templateXml({"[主表.\"BILLCODE\"]", "行数=[RecordCount] 补足=[SumRow]", "[CompanyName]",
                             "[CompanyAddress]", "[dBeginDate]|[dEndDate]", "[SmallToBig(主表.\"BILLMONEY\")]",
                             "[GetDepotName(77)]", "[smalltobig(12)]"},
                            true));
    tdm->fdSXCH1.open();
    ASSERT_TRUE(tdm->fdSXCH1.locate("BILLCODE", "XS-1"));

    auto w = makeWindow();
    // The code comes with blanks around it and must still find the three lines of XS-1.
    ASSERT_TRUE(w->LoadReport(btSXCH, " XS-1 "));
    w->RunTemplate("btnYes");
    ASSERT_EQ(previews, 1) << msgs->texts().join('\n').toStdString();
    // No period is set on this window, so both dates print as 1899-12-30. The amount in words
    // spells each place, zeros included: 100.50 gives 壹佰, 零拾, 零元, 伍角, 零分. The function answers to
    // either spelling of its name, and department 77 is the row inserted above.
    EXPECT_EQ(lastTexts.mid(0, 8),
              (QStringList{"XS-1", "行数=3 补足=10", "O'Brien's 商行", "中山路 1 号", "1899-12-30|1899-12-30",
                           "壹佰零拾零元伍角零分", "销售部", "壹拾贰元零角零分"}));
    // Header texts fill the first eight places, so everything from index 8 on is detail. Comparing
    // the whole rest also rules out a fourth row.
    EXPECT_EQ(lastTexts.mid(8), (QStringList{"SPXS-1-1", "SPXS-1-2", "SPXS-1-3"}));
    // The leading blank belongs to the category name, and the lookup in the next line needs it
    // too.
    EXPECT_EQ(w->ReportEngine().categories(), (QStringList{" 用户变量", " 公司信息"}));
    EXPECT_EQ(w->ReportEngine().variables(" 公司信息").size(), 9);
    EXPECT_EQ(msgs->count(), 0);
    EXPECT_FALSE(w->isVisible());   // closes after a preview unless asked to stay
}

// A report kind has no bill code and no separate line query: the one open query serves as both
// head and lines. The button name is given in lower case here and must be accepted as well.
TEST_F(PrintTest, ReportKindsBindTheirQueryAsBothSourcesAndGetThePeriod)
{
    // Neither bill has goods lines, so the 2 printed by RecordCount can only come from the rows of
    // the query itself.
    addDelivery("XS-1", 0);
    addDelivery("XS-2", 0);
    addTemplate("报表", btNotPayMoney, templateXml({"[主表.\"BILLCODE\"] [RecordCount] [dBeginDate]~[dEndDate]"}));
    tdm->fdCountNotPay.setSql("SELECT BILLCODE FROM BUSBILL ORDER BY BILLCODE");
    tdm->fdCountNotPay.open();
    // The header prints the record the query stands on; from the first row it would read XS-1.
    tdm->fdCountNotPay.last();

    auto w = makeWindow();
    w->FBeginDate = QDateTime(QDate(2024, 3, 1), QTime(0, 0));
    w->FEndDate = QDateTime(QDate(2024, 3, 31), QTime(0, 0));
    ASSERT_TRUE(w->LoadReport(btNotPayMoney, QString()));
    w->RunTemplate("btnyes");
    EXPECT_EQ(lastTexts, QStringList{"XS-2 2 2024-03-01~2024-03-31"});
}

TEST_F(PrintTest, PrinterBoxDecidesBetweenDialogAndNamedPrinter)
{
    addTemplate("送货单", btSXCH, templateXml({"x"}));
    printers = {"Office", "Warehouse"};
    struct Case { QString box; bool printed; QString printer; bool dialog; };
    const Case cases[] = {
        {"请选择打印机", true, "请选择打印机", true},   // the default text is no printer
        {"Warehouse", true, "Warehouse", false},
        {" Office ", true, "Office", false},
        {"  ", false, "", false},
    };
    for (const Case &c : cases) {
        msgs->clear();
        printCalls.clear();
        // A new window for each case, because a run may close the old one and its box text must
        // not carry over.
        auto w = makeWindow();
        ASSERT_TRUE(w->LoadReport(btSXCH, QString()));
        w->ComboBox1->setEditText(c.box);
        w->RunTemplate("btnPrint");
        // Stops here on a wrong count, since the next lines read printCalls[0].
        ASSERT_EQ(printCalls.size(), c.printed ? 1u : 0u) << c.box.toStdString();
        if (c.printed) {
            EXPECT_EQ(printCalls[0].first, c.printer);
            EXPECT_EQ(printCalls[0].second, c.dialog) << c.box.toStdString();
            EXPECT_EQ(w->ComboBox1->count(), 2);   // refilled with the installed printers
            EXPECT_EQ(msgs->count(), 0);
        } else {
            EXPECT_EQ(msgs->texts(), QStringList{"请选择打印机。"});
            EXPECT_EQ(msgs->last().title, "系统警告");
        }
    }
}

TEST_F(PrintTest, PrinterChoiceAndOptionsAreRemembered)
{
    {
        // The block destroys this window before the file is read, so the second window can know
        // the choices only from SysSet.ini.
        auto w = makeWindow();
        EXPECT_EQ(w->PrinterText(), "请选择打印机");
        EXPECT_FALSE(w->btnCloseFrm->isChecked());
        // Read-only stops typing but not setEditText(), which is how the other tests fill the box.
        EXPECT_TRUE(w->ComboBox1->lineEdit()->isReadOnly());
        printers = {"Office", "Warehouse"};
        w->ComboBox1DropDown();
        EXPECT_EQ(w->ComboBox1->count(), 2);
        // QComboBox makes the first item put into an empty list current, which would turn the text
        // into "Office"; opening the list must not choose a printer.
        EXPECT_EQ(w->PrinterText(), "请选择打印机");
        w->ComboBox1Select(1);
        w->btnCloseFrm->setChecked(true);
        // setChecked() does not emit clicked(), so the handler has to be called by hand.
        w->btnCloseFrmClick();
        EXPECT_EQ(w->printfclosefrm, 1);
    }
    const ini::IniFile ini(app->path() + "SysSet.ini");
    EXPECT_EQ(ini.readString("SysSet", "Printer"), "Warehouse");
    EXPECT_EQ(ini.readInteger("SysSet", "printfclosefrm", 0), 1);
    auto w = makeWindow();
    EXPECT_EQ(w->PrinterText(), "Warehouse");
    EXPECT_TRUE(w->btnCloseFrm->isChecked());
    EXPECT_EQ(w->printfclosefrm, 1);
}

TEST_F(PrintTest, PrintingMarksThePrintedBillByItsCodeOnly)
{
    addDelivery("XS-1", 1);
    addDelivery("XS-2", 2);
    addTemplate("送货单", btSXCH, templateXml({"[主表.\"BILLCODE\"]"}, true));
    addTemplate("收款单", btSXSK, templateXml({"收款"}));
    QTemporaryDir out;
    // Lets the engine really print, into a PDF, where the fixture's hook would only record the
    // call and return true.
    auto printToPdf = [&](report::Report &r, const QString &, bool) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out.filePath("p.pdf"));
        r.printTo(printer);
        return true;
    };

    // The list stands on XS-1 while the editor prints XS-2: XS-2 is the bill that was printed.
    tdm->fdSXCH1.open();
    ASSERT_TRUE(tdm->fdSXCH1.locate("BILLCODE", "XS-1"));
    // Head and lines are handed to LoadReport as the editor's own queries. They are declared
    // outside the block so that they outlive the window that uses them.
    db::Query head(tdm->fdCon, "SELECT * FROM BUSBILL WHERE BILLCODE=:sCode");
    head.setParam("sCode", "XS-2");
    head.open();
    db::Query lines(tdm->fdCon, "SELECT * FROM BUSBILL_2  WHERE BILLCODE=:sCode  ORDER BY SH ASC");
    lines.setParam("sCode", "XS-2");
    lines.open();
    {
        auto w = makeWindow();
        w->PrintReport = printToPdf;
        w->ComboBox1->setEditText("Office");
        printers = {"Office"};
        ASSERT_TRUE(w->LoadReport(btSXCH, head, lines));
        w->RunTemplate("btnPrint");
        EXPECT_EQ(msgs->count(), 0) << msgs->texts().join('\n').toStdString();
    }
    EXPECT_TRUE(isPrinted("XS-2"));
    EXPECT_FALSE(isPrinted("XS-1"));

    // A preview alone marks nothing.
    {
        auto w = makeWindow();
        ASSERT_TRUE(w->LoadReport(btSXCH, "XS-1"));
        w->RunTemplate("btnYes");
    }
    EXPECT_FALSE(isPrinted("XS-1"));

    // Receipts have no printed flag: printing works and reports nothing.
    {
        tdm->fdSXSK.open();
        auto w = makeWindow();
        w->PrintReport = printToPdf;
        w->ComboBox1->setEditText("Office");
        ASSERT_TRUE(w->LoadReport(btSXSK, "SK-1"));
        w->RunTemplate("btnPrint");
        EXPECT_EQ(msgs->count(), 0) << msgs->texts().join('\n').toStdString();
    }
    EXPECT_TRUE(QFile::exists(out.filePath("p.pdf")));
}

TEST_F(PrintTest, TemplatesThatCannotRunGiveTheEngineReason)
{
    // Order numbers 1 to 3 put the broken templates in rows 0 to 2, which the cases below select
    // by index.
    addTemplate("坏文件", btSXCH, QByteArray("<<not a template"), true, 1);
    addTemplate("错字段", btSXCH, templateXml({"[主表.\"NOSUCHFIELD\"]"}), true, 2);
    addTemplate("错表达式", btSXCH, templateXml({"[1 +* 2]"}), true, 3);
    addDelivery("XS-1", 1);
    tdm->fdSXCH1.open();

    const struct { int row; QString contains; } cases[] = {
        {0, "报表格式文件有误"},
        {1, "NOSUCHFIELD"},
        {2, ""},
    };
    for (const auto &c : cases) {
        msgs->clear();
        auto w = makeWindow();
        ASSERT_TRUE(w->LoadReport(btSXCH, "XS-1"));
        w->SelectRow(c.row);
        w->RunTemplate("btnYes");
        ASSERT_EQ(msgs->count(), 1);
        EXPECT_EQ(msgs->last().kind, MsgKind::Err);
        EXPECT_TRUE(msgs->last().msg.startsWith("错误信息：")) << msgs->last().msg.toStdString();
        // The prefix is five characters long, so a size above 6 means that at least two characters
        // of reason follow it.
        EXPECT_GT(msgs->last().msg.size(), 6);
        EXPECT_TRUE(msgs->last().msg.contains(c.contains)) << msgs->last().msg.toStdString();
        // previews is not reset between the cases, so it must stay 0 through all of them: each
        // failure comes before the preview step.
        EXPECT_EQ(previews, 0);
        EXPECT_FALSE(w->isVisible());   // closes after an error too
    }

    // "打印不关闭本窗口": the window stays.
    auto w = makeWindow();
    // No row is selected this time, as every template in the list fails; only the option differs
    // from the runs above.
    w->btnCloseFrm->setChecked(true);
    w->btnCloseFrmClick();
    ASSERT_TRUE(w->LoadReport(btSXCH, "XS-1"));
    w->RunTemplate("btnYes");
    EXPECT_TRUE(w->isVisible());
}

TEST_F(PrintTest, DesignStoresWhatTheDesignerSaved)
{
    addTemplate("送货单", btSXCH, templateXml({"原标题"}));
    addDelivery("XS-1", 1);
    tdm->fdSXCH1.open();
    auto w = makeWindow();
    // Works the designer dialog from code instead of showing it. T0 is the name templateXml gives
    // to the first text object. An ASSERT that fails in here leaves only the lambda, not the test.
    w->RunDesigner = [](report::Report &r) {
        report::DesignerDialog d(r);
        ASSERT_TRUE(d.selectObject("T0"));
        d.setPropertyValue("text", "新标题 [主表.\"BILLCODE\"]");
        d.save();
    };
    ASSERT_TRUE(w->LoadReport(btSXCH, "XS-1"));
    w->RunTemplate("btnDes");
    EXPECT_EQ(msgs->count(), 0) << msgs->texts().join('\n').toStdString();
    const QByteArray stored = scalar("SELECT REPORTOBJ FROM REPORTS WHERE REPORTNAME='送货单'").asBytes();
    // templateXml adds the page header first, so band 0, object 0 is T0 again.
    EXPECT_EQ(report::Template::fromBytes(stored).bands[0].objects[0].text, "新标题 [主表.\"BILLCODE\"]");

    // The stored template runs with the change.
    auto again = makeWindow();
    // A second window loads the list afresh, so the new title must come from the database.
    ASSERT_TRUE(again->LoadReport(btSXCH, "XS-1"));
    again->RunTemplate("btnYes");
    EXPECT_EQ(lastTexts, QStringList{"新标题 XS-1"});

    // Without the Reports directory the designer cannot start; the template stays as it was.
    QDir(app->path() + "Reports").removeRecursively();
    auto third = makeWindow();
    ASSERT_TRUE(third->LoadReport(btSXCH, "XS-1"));
    third->RunTemplate("btnDes");
    ASSERT_EQ(msgs->count(), 1);
    EXPECT_TRUE(msgs->last().msg.startsWith("错误信息：")) << msgs->last().msg.toStdString();
    EXPECT_EQ(scalar("SELECT REPORTOBJ FROM REPORTS WHERE REPORTNAME='送货单'").asBytes(), stored);
}

// The hook lists the name as installed, so the box has no reason to refuse it and the failure
// arises in the engine's own print call. It must end in the same kind of message as a broken
// template, not in an exception.
TEST_F(PrintTest, PrintingToAPrinterThatDoesNotExistIsAnError)
{
    addTemplate("送货单", btSXCH, templateXml({"x"}));
    auto w = makeWindow();
    printers = {"NoSuchPrinter-lz"};
    w->ComboBox1->setEditText("NoSuchPrinter-lz");
    // The engine's own path to a named printer, without a dialog.
    w->PrintReport = [](report::Report &r, const QString &printer, bool dialog) { return r.print(printer, dialog); };
    ASSERT_TRUE(w->LoadReport(btSXCH, QString()));
    w->RunTemplate("btnPrint");
    ASSERT_EQ(msgs->count(), 1);
    EXPECT_TRUE(msgs->last().msg.startsWith("错误信息：")) << msgs->last().msg.toStdString();
}

// LoadReport treats its two queries differently. A failing template list is caught, shown as a
// message and answered with false; a failing line query throws to the caller and shows nothing.
TEST_F(PrintTest, ListThatCannotLoadIsReportedAndTheLineQueryErrorReachesTheCaller)
{
    auto w = makeWindow();
    tdm->fdReports.setSql("select * from NoSuchTable");
    EXPECT_FALSE(w->LoadReport(btSXCH, "XS-1"));
    ASSERT_EQ(msgs->count(), 1);
    EXPECT_TRUE(msgs->last().msg.startsWith("载入报表数据出错：")) << msgs->last().msg.toStdString();
    // The progress window has to be closed on the failure path too.
    EXPECT_EQ(progress->open(), 0);

    // The list works again, so the dropped BOM_2 table is what makes the next load fail.
    tdm->fdReports.setSql("select * from Reports");
    tdm->fdCon.execute("DROP TABLE BOM_2");
    msgs->clear();
    EXPECT_ANY_THROW(w->LoadReport(btBOM, "BOM-1"));
    EXPECT_EQ(msgs->count(), 0);
}
