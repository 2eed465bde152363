// The line-report family: every built row of the table runs its statement with every filter of
// its panel on the real schema and yields the columns its grid and masks name; the rows' names
// are unique; a report declared by nothing but a row (purchase receipt lines here) opens, runs,
// filters, opens its bill with "查看" and fails with its own message; what the production and
// assembly reports add (a joined department, an own warning, line columns named apart from the
// head's) is data of a row; the registration takes class and caption from the row and refuses a
// name that is no row.
#include "support/DmFixture.h"

#include "core/MainForm.h"
#include "core/UnitLineReport.h"
#include "core/rules/BillKinds.h"
#include "platform/db/Query.h"
#include "support/rules/Values.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QRadioButton>
#include <QSet>
#include <QToolButton>
#include <memory>

using bills::BillKindId;

namespace {

using lztest::D;

// Purchase receipt lines, declared as one row and nothing else.
reports::LineReportRow purchaseLines()
{
    namespace f = reports::filters;
    reports::LineReportRow r;
    r.key = "mmCKJHDetail";
    r.menuCaption = "采购进货明细表";
    r.className = "TfrmCKJHDetail";
    r.caption = "采购进货明细表";
    r.kind = BillKindId::JH;
    r.lineValues = "b.SPPRICE, b.SPQTY, b.JK, b.JKPRICE, b.SPMONEY, b.SH, b.SPNOTE";
    r.filters = QList<reports::ReportFilter>{f::Partner("供  应 商"), f::Handler()} + f::Goods() +
                QList<reports::ReportFilter>{f::Category(), f::Warehouse()};
    r.columns = {{"BILLCODE", "单据编码"}, {"CUSNAME", "供应商名称"}, {"SPCODE", "商品编码"},
                 {"SPQTY", "数量"}, {"JKPRICE", "折后价"}, {"SPMONEY", "金额"}};
    r.sumFields = {"SPQTY", "SPMONEY"};
    r.countFields = {"SPQTY"};
    r.priceFields = {"JKPRICE"};
    r.moneyFields = {"SPMONEY"};
    r.captionFlag = "CKJH";
    r.errorPrefix = "生成采购单明细报表出错：";
    r.viewOnDoubleClick = false;
    return r;
}

class LineReportFamilyTest : public DmTest
{
protected:
    void SetUp() override
    {
        DmTest::SetUp();
        connectForWindows();
        first = reports::MonthOf(QDate::currentDate()).begin;
        bills::ClearBillRegistries();
        ClearRegistry();
        exec("INSERT INTO ZLSPINFO (SPCODE, SPNAME) VALUES ('G1', '螺丝')");
    }
    void TearDown() override
    {
        bills::ClearBillRegistries();
        ClearRegistry();
        DmTest::TearDown();
    }
    void bus(const QString &code, const char *type, const QString &partner, bool audited,
             std::initializer_list<std::pair<const char *, const char *>> lines)
    {
        exec("INSERT INTO BUSBILL (BILLCODE, BILLTYPE, DDATE, CUSNAME, CKNAME, ISSH) VALUES (:c, :t, :d, :p, '主仓', :s)",
             {{"c", code}, {"t", QString(type)}, {"d", first}, {"p", partner}, {"s", audited}});
        int sh = 0;
        for (const auto &[qty, money] : lines)
            exec("INSERT INTO BUSBILL_2 (BILLCODE, SH, SPCODE, SPQTY, JKPRICE, SPMONEY) VALUES (:c, :h, 'G1', :q, 1, :m)",
                 {{"c", code}, {"h", ++sh}, {"q", D(qty)}, {"m", D(money)}});
    }
    static QStringList rows(const TfrmLineReport &w)
    {
        QStringList out;
        db::DataSet *ds = w.DBGrid->dataSet();
        for (int r = 0; ds->isOpen() && r < ds->recordCount(); ++r)
            out << ds->value(r, "BILLCODE_1").asString() + "/" + ds->value(r, "SH").asString();
        return out;
    }

    QDate first;
};

TEST_F(LineReportFamilyTest, EveryBuiltRowRunsWithEveryFilterAndNamesItsColumns)
{
    QSet<QString> keys, classes;
    int built = 0;
    for (const reports::LineReportRow &row : reports::LineReportFamily()) {
        SCOPED_TRACE(row.key.toStdString());
        EXPECT_FALSE(keys.contains(row.key));
        EXPECT_FALSE(classes.contains(row.className));
        keys << row.key;
        classes << row.className;
        EXPECT_EQ(reports::FindLineReport(row.className), &row);
        EXPECT_EQ(row.formName(), "frm" + row.className.mid(4));
        ASSERT_TRUE(LineReportQuery(row.kind));
        if (!row.isBuilt())
            continue;
        ++built;
        // Every filter ticked: a category with its id, every other box with a text.
        reports::ReportInput in;
        in.begin = first;
        in.end = first;
        in.audit = reports::AuditChoice::All;
        for (const reports::ReportFilter &f : row.filters) {
            reports::FilterValue v;
            v.on = true;
            v.text = f.match == reports::FilterMatch::Equals ? "某值" : "1)类";
            v.categoryIds = {1, 2};
            in.values << v;
        }
        const reports::BuiltStatement b = reports::BuildStatement(reports::LineReportStatement(row), in);
        db::Query q(tdm->fdCon, b.sql);
        for (const auto &p : b.params)
            q.setParam(p.first, p.second);
        ASSERT_NO_THROW(q.open()) << b.sql.toStdString();
        QStringList named;
        for (const reports::LineReportColumn &c : row.columns)
            named << c.field;
        named << row.sumFields << row.countFields << row.priceFields << row.moneyFields
              << QStringList{"BILLCODE", "BILLCODE_1", "ISSH", "CLASSID"};
        for (const QString &field : named)
            EXPECT_TRUE(q.hasField(field)) << field.toStdString();
    }
    // Every report of the menu is built.
    EXPECT_EQ(built, int(reports::LineReportFamily().size()));
    EXPECT_EQ(reports::FindLineReport("mmNoSuchDetail"), nullptr);
    EXPECT_THROW(reports::LineReport("mmNoSuchDetail"), std::logic_error);
}

TEST_F(LineReportFamilyTest, AReportDeclaredByOneRowOpensSearchesAndViewsItsBill)
{
    bus("JH1", "JH", "甲厂", true, {{"2", "20"}, {"3", "30.0001"}});
    bus("JH2", "JH", "乙厂", true, {{"5", "50"}});
    bus("JH3", "JH", "甲厂", false, {{"7", "70"}});
    bus("XS1", "XS", "甲厂", true, {{"9", "90"}});  // a sales delivery in the same tables
    QStringList opened;
    bills::RegisterBillEditor(BillKindId::JH, [&opened](TOpType mode, const QString &code) {
        opened << QString("%1:%2").arg(int(mode)).arg(code);
    });

    TfrmLineReport w(purchaseLines());
    EXPECT_EQ(w.objectName(), "frmCKJHDetail");
    EXPECT_EQ(w.windowTitle(), "采购进货明细表");
    EXPECT_EQ(w.findChild<QCheckBox *>("btnUnit")->text(), "供  应 商");
    EXPECT_TRUE(w.btnPrint->isHidden());
    w.FormCreate();
    ASSERT_EQ(msgs->count(), 0) << msgs->texts().join('\n').toStdString();
    EXPECT_EQ(w.DBGrid->dataSet(), &tdm->fdCKJHDetail);
    EXPECT_EQ(rows(w), (QStringList{"JH1/1", "JH1/2", "JH2/1"}));
    EXPECT_EQ(w.DBGrid->footerSum("SPMONEY"), D("100.0001"));
    EXPECT_EQ(w.DBGrid->visibleFields(), (QStringList{"BILLCODE", "CUSNAME", "SPCODE", "SPQTY", "JKPRICE", "SPMONEY"}));

    w.RadioButton3->click();
    EXPECT_EQ(rows(w), (QStringList{"JH1/1", "JH1/2", "JH2/1", "JH3/1"}));
    w.FilterCheck(0)->click();
    w.FilterBox(0)->SetValue("甲厂");
    w.btnCount->click();
    EXPECT_EQ(rows(w), (QStringList{"JH1/1", "JH1/2", "JH3/1"}));

    // "查看" opens the row's bill read-only; this row's double-click opens nothing.
    w.DBGrid->setCurrentRow(2);
    w.btnView->click();
    w.DBGridDblClick();
    EXPECT_EQ(opened, QStringList{QString("%1:JH3").arg(int(otView))});

    // A run that fails says so with the row's own message.
    const int cls = 8;
    ASSERT_EQ(w.FilterCheck(cls)->objectName(), "btnClass");
    w.FilterCheck(cls)->click();
    w.FilterBox(cls)->SetValue("没有编号");
    w.btnCount->click();
    ASSERT_EQ(msgs->count(), 1);
    EXPECT_EQ(msgs->last().msg, "生成采购单明细报表出错：类别选择无效，请重新选择：没有编号");
}

TEST_F(LineReportFamilyTest, TheNextFamiliesDifferencesAreDataOfTheirRows)
{
    namespace f = reports::filters;
    // Material issue lines: the bill's department joined, a warning of its own on an empty report.
    exec("INSERT INTO ZLEMPLOYEECLASS (ID, PARENTID, CLASSNAME) VALUES (1, 0, '装配车间')");
    for (const auto &[code, dept] : {std::pair<const char *, int>{"LR1", 1}, {"LR2", 99}}) {
        exec("INSERT INTO LRBILL (BILLCODE, BILLTYPE, DDATE, DEPTID, CKNAME, ISSH) VALUES (:c, 'LR', :d, :p, '主仓', TRUE)",
             {{"c", QString(code)}, {"d", first}, {"p", dept}});
        exec("INSERT INTO LRBILL_2 (BILLCODE, SH, SPCODE, SPQTY) VALUES (:c, 1, 'G1', 2)", {{"c", QString(code)}});
    }
    reports::LineReportRow lr;
    lr.key = "mmLRCHDetail";
    lr.className = "TfrmLRCHDetail";
    lr.caption = "领料出库明细表";
    lr.kind = BillKindId::LR;
    lr.lineValues = "b.SPPRICE, b.SPQTY, b.SPMONEY, b.SH, b.SPNOTE";
    lr.joins = "left join ZLEMPLOYEECLASS d on d.ID=a.DEPTID";
    lr.joinedColumns = "d.CLASSNAME";
    lr.filters = QList<reports::ReportFilter>{f::Handler()} + f::Goods();
    lr.columns = {{"BILLCODE", "单据编号"}, {"CLASSNAME", "部门名称"}, {"SPCODE", "商品编码"}, {"SPQTY", "数量"}};
    lr.noRowsToView = "当前没有领用出库单明细报表。";
    TfrmLineReport w(lr);
    w.FormCreate();
    ASSERT_EQ(msgs->count(), 0) << msgs->texts().join('\n').toStdString();
    ASSERT_EQ(w.DBGrid->rowCount(), 2);
    EXPECT_EQ(w.DBGrid->cellValue(0, "CLASSNAME").asString(), "装配车间");
    EXPECT_TRUE(w.DBGrid->cellValue(1, "CLASSNAME").isNull());  // its department is gone; the line stays
    w.dDate1->setDate(first.addYears(-1));
    w.dDate2->setDate(first.addYears(-1));
    w.btnCount->click();
    w.btnView->click();
    EXPECT_EQ(msgs->last().msg, "当前没有领用出库单明细报表。");

    // Assembly lines: the head holds the product's goods columns, the line's are named apart, and
    // the goods filters compare the product.
    exec("INSERT INTO SPZZ (BILLCODE, DDATE, CKNAME, SPCODE, SPNAME, SPQTY, ISSH) VALUES ('ZZ1', :d, '成品仓', 'P1', '成品', 1, TRUE)",
         {{"d", first}});
    exec("INSERT INTO SPZZ_2 (BILLCODE, SH, SPCODE, SPNAME, SPQTY, CKNAME) VALUES ('ZZ1', 1, 'G1', '螺丝', 4, '原料仓')");
    reports::LineReportRow zz;
    zz.kind = BillKindId::ZZ;
    zz.lineSuffix = "_1";
    zz.lineValues = "b.SPPRICE AS SPPRICE_1, b.SPQTY AS SPQTY_1, b.SPMONEY AS SPMONEY_1, b.SH, "
                    "b.SPNOTE AS SPNOTE_1, b.CKNAME AS CKNAME_1";
    zz.filters = QList<reports::ReportFilter>{f::Handler()} + f::Goods("a");
    reports::ReportInput in;
    in.begin = first;
    in.end = first;
    for (int i = 0; i < zz.filters.size(); ++i)
        in.values << reports::FilterValue{zz.filters.at(i).checkName == "btnSpCode", "P1", {}};
    const reports::BuiltStatement b = reports::BuildStatement(reports::LineReportStatement(zz), in);
    db::Query q(tdm->fdCon, b.sql);
    for (const auto &p : b.params)
        q.setParam(p.first, p.second);
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.field("SPCODE").asString(), "P1");
    EXPECT_EQ(q.field("SPCODE_1").asString(), "G1");
    EXPECT_EQ(q.field("SPQTY").asDecimal(), D("1"));
    EXPECT_EQ(q.field("SPQTY_1").asDecimal(), D("4"));
    EXPECT_EQ(q.field("CKNAME_1").asString(), "原料仓");
    EXPECT_EQ(q.field("SPNAME").asString(), "成品");
}

TEST_F(LineReportFamilyTest, RegistrationTakesClassAndCaptionFromTheRow)
{
    RegisterLineReportWindow("mmKCPDDetail");
    ASSERT_TRUE(IsTabWindowRegistered("TfrmKCPDDetail"));
    EXPECT_EQ(TabWindowCaption("TfrmKCPDDetail"), "仓库盘点明细表");
    std::unique_ptr<QWidget> form(TabWindowFactory("TfrmKCPDDetail")());
    auto *report = qobject_cast<TfrmLineReport *>(form.get());
    ASSERT_TRUE(report);
    EXPECT_EQ(report->Row().kind, BillKindId::PD);
    EXPECT_EQ(report->objectName(), "frmKCPDDetail");

    // A name that is no row of the table is no window.
    EXPECT_THROW(RegisterLineReportWindow("mmNoSuchDetail"), std::logic_error);
    EXPECT_FALSE(IsTabWindowRegistered("TfrmNoSuchDetail"));
    EXPECT_THROW(TfrmLineReport("mmNoSuchDetail"), std::logic_error);
}

} // namespace
