// The ready print templates of the account-set template: every print kind has one, it loads from
// the built lzSale.FDB, runs against the real tables and queries of its kind (so a field name the
// data lacks fails here) and its PDF carries the title, the lines, the totals and the capitals.
#include "support/DmFixture.h"

#include "core/Common.h"
#include "shell/LabelLogic.h"
#include "shell/PrintLogic.h"
#include "platform/db/Query.h"
#include "platform/report/DbSource.h"
#include "platform/report/Report.h"

#include <algorithm>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <map>

namespace {

db::Decimal4 dec(const char *s)
{
    return *db::Decimal4::parse(QString::fromLatin1(s));
}

QString run(const QString &program, const QStringList &args, int *exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000)) {
        ADD_FAILURE() << program.toStdString() << " did not finish";
        return QString();
    }
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

// pdftotext drops the blanks between Chinese characters and keeps those between words; compare
// without any blank.
QString pdfText(const QString &pdf)
{
    QString t = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    return t.remove(QRegularExpression(QStringLiteral("\\s+")));
}

const char *const kCompany = "岚舟测试商贸有限公司";
const char *const kCustomer = "上海岚舟贸易有限公司";
const char *const kGoods[] = {"岚舟牌螺丝钉", "岚舟牌六角螺母", "岚舟牌平垫圈"};
const char *const kQty[] = {"2", "3", "5"};
const char *const kPrice[] = {"12.5", "8", "4.2"};
const char *const kMoney[] = {"25", "24", "21"};   // 70 in all
const char *const kCost[] = {"15", "16", "14"};    // 45 in all

// One case: a print kind, the bill it prints (bill kinds) or the report query it prints (report
// kinds: the query's columns as the report window builds them), and what its PDF must show.
struct Case
{
    TBillType kind;
    QString code;        // bill kinds
    QString reportSql;   // report kinds
    QStringList expect;
};

class Templates : public DmTest
{
protected:
    void SetUp() override
    {
        DmTest::SetUp();
        connect();
        CompanyName = QString::fromUtf8(kCompany);
        seed();
    }

    void insert(const QString &table, const std::map<QString, db::Value> &row)
    {
        QStringList cols, params;
        std::vector<std::pair<QString, db::Value>> values;
        int i = 0;
        for (const auto &[col, v] : row) {
            cols << col;
            params << QStringLiteral(":p%1").arg(i);
            values.emplace_back(QStringLiteral("p%1").arg(i++), v);
        }
        exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, cols.join(','), params.join(',')), values);
    }

    // A head with the given columns plus the usual ones, and three goods lines.
    void bill(const QString &headTable, const QString &lineTable, const QString &code,
              std::map<QString, db::Value> headCols, bool amounts = true, bool cost = false,
              bool lineStock = false)
    {
        headCols[QStringLiteral("BILLCODE")] = code;
        headCols[QStringLiteral("DDATE")] = QDate(2024, 3, 15);
        headCols[QStringLiteral("BILLMAN")] = QStringLiteral("张三");
        headCols[QStringLiteral("OPERMAN")] = QStringLiteral("管理员");
        headCols[QStringLiteral("BILLNOTE")] = QStringLiteral("月底前送达");
        insert(headTable, headCols);
        for (int i = 0; i < 3; ++i) {
            std::map<QString, db::Value> l{
                {QStringLiteral("BILLCODE"), code},
                {QStringLiteral("SH"), i + 1},
                {QStringLiteral("SPCODE"), QStringLiteral("G00%1").arg(i + 1)},
                {QStringLiteral("SPNAME"), QString::fromUtf8(kGoods[i])},
                {QStringLiteral("SPKG"), QStringLiteral("M%1").arg(6 + 2 * i)},
                {QStringLiteral("SPDW"), QStringLiteral("盒")},
                {QStringLiteral("SPQTY"), dec(kQty[i])},
                {QStringLiteral("SPNOTE"), QStringLiteral("第%1行").arg(i + 1)},
            };
            if (amounts) {
                l[QStringLiteral("SPPRICE")] = dec(kPrice[i]);
                l[QStringLiteral("SPMONEY")] = dec(kMoney[i]);
            }
            if (cost) {
                l[QStringLiteral("JK")] = dec("1");
                l[QStringLiteral("JKPRICE")] = dec(kPrice[i]);
                l[QStringLiteral("SPINPRICE")] = dec("5");
                l[QStringLiteral("SPINMONEY")] = dec(kCost[i]);
            }
            if (lineStock)
                l[QStringLiteral("CKNAME")] = QStringLiteral("原料仓");
            insert(lineTable, l);
        }
    }

    void seed()
    {
        for (int i = 0; i < 3; ++i) {
            insert(QStringLiteral("ZLSPINFO"), {{QStringLiteral("SPCODE"), QStringLiteral("G00%1").arg(i + 1)},
                                                {QStringLiteral("SPNAME"), QString::fromUtf8(kGoods[i])},
                                                {QStringLiteral("SPSTATE"), true}});
            insert(QStringLiteral("STOCKINFO"), {{QStringLiteral("CKNAME"), QStringLiteral("成品仓")},
                                                 {QStringLiteral("SPCODE"), QStringLiteral("G00%1").arg(i + 1)},
                                                 {QStringLiteral("SPNAME"), QString::fromUtf8(kGoods[i])},
                                                 {QStringLiteral("SPQTY"), dec(kQty[i])},
                                                 {QStringLiteral("SPPRICE"), dec("2")}});
        }
        insert(QStringLiteral("ZLEMPLOYEECLASS"), {{QStringLiteral("ID"), 7},
                                                   {QStringLiteral("PARENTID"), 0},
                                                   {QStringLiteral("CLASSNAME"), QStringLiteral("生产一部")}});
        const QString customer = QString::fromUtf8(kCustomer);
        auto trade = [&](const char *type) {
            return std::map<QString, db::Value>{
                {QStringLiteral("BILLTYPE"), QString::fromLatin1(type)}, {QStringLiteral("CUSCODE"), QStringLiteral("K001")},
                {QStringLiteral("CUSNAME"), customer}, {QStringLiteral("CKNAME"), QStringLiteral("成品仓")},
                {QStringLiteral("BILLMONEY"), dec("70")}, {QStringLiteral("YHMONEY"), dec("5")},
                {QStringLiteral("YSMONEY"), dec("65")}, {QStringLiteral("GETEDMONEY"), dec("20")},
                {QStringLiteral("BILLQTY"), dec("10")}, {QStringLiteral("ISSH"), true}};
        };
        for (const char *t : {"XS", "XT", "JH", "TH"})
            bill(QStringLiteral("BUSBILL"), QStringLiteral("BUSBILL_2"), QStringLiteral("%1.20240315-00001").arg(t),
                 trade(t), true, true);
        for (const char *t : {"XS", "JH"}) {
            auto h = trade(t);
            h.erase(QStringLiteral("GETEDMONEY"));
            h[QStringLiteral("ODATE")] = QDate(2024, 3, 30);
            bill(QStringLiteral("DBILL"), QStringLiteral("DBILL_2"), QStringLiteral("D%1.20240315-00001").arg(t), h,
                 true, true);
        }
        for (const char *t : {"LR", "LT", "SC"})
            bill(QStringLiteral("LRBILL"), QStringLiteral("LRBILL_2"), QStringLiteral("%1.20240315-00001").arg(t),
                 {{QStringLiteral("BILLTYPE"), QString::fromLatin1(t)}, {QStringLiteral("DEPTID"), 7},
                  {QStringLiteral("LRMAN"), QStringLiteral("李四")}, {QStringLiteral("BILLMONEY"), dec("70")},
                  {QStringLiteral("CKNAME"), QStringLiteral("原料仓")}, {QStringLiteral("ISSH"), true}});
        for (const char *t : {"RK", "CK"})
            bill(QStringLiteral("RKBILL"), QStringLiteral("RKBILL_2"), QStringLiteral("%1.20240315-00001").arg(t),
                 {{QStringLiteral("BILLTYPE"), QString::fromLatin1(t)}, {QStringLiteral("CUSNAME"), customer},
                  {QStringLiteral("INOUTTYPE"), QStringLiteral("赠品入库")}, {QStringLiteral("BILLMONEY"), dec("70")},
                  {QStringLiteral("CKNAME"), QStringLiteral("成品仓")}});
        bill(QStringLiteral("PDBILL"), QStringLiteral("PDBILL_2"), QStringLiteral("PD.20240315-00001"),
             {{QStringLiteral("CKNAME"), QStringLiteral("成品仓")}}, false);
        exec(QStringLiteral("UPDATE PDBILL_2 SET SPSYSQTY=SPQTY+1, SPPDQTY=SPQTY+2, SPQTY=1"));
        bill(QStringLiteral("DBBILL"), QStringLiteral("DBBILL_2"), QStringLiteral("DB.20240315-00001"),
             {{QStringLiteral("OUTCK"), QStringLiteral("成品仓")}, {QStringLiteral("INCK"), QStringLiteral("门店仓")},
              {QStringLiteral("BILLMONEY"), dec("70")}});
        const std::map<QString, db::Value> product{
            {QStringLiteral("SPCODE"), QStringLiteral("P001")}, {QStringLiteral("SPNAME"), QStringLiteral("岚舟牌五金套装")},
            {QStringLiteral("SPKG"), QStringLiteral("标准装")}, {QStringLiteral("SPQTY"), dec("4")},
            {QStringLiteral("CKNAME"), QStringLiteral("成品仓")}};
        auto bom = product;
        bom.erase(QStringLiteral("CKNAME"));
        bill(QStringLiteral("BOM"), QStringLiteral("BOM_2"), QStringLiteral("BOM.20240315-00001"), bom);
        bill(QStringLiteral("SPZZ"), QStringLiteral("SPZZ_2"), QStringLiteral("ZZ.20240315-00001"), product, true, false,
             true);
        bill(QStringLiteral("SPCX"), QStringLiteral("SPCX_2"), QStringLiteral("CX.20240315-00001"), product, true, false,
             true);
        for (int t : {1, 2})
            insert(QStringLiteral("SKFKBILL"),
                   {{QStringLiteral("BILLCODE"), QStringLiteral("%1.20240315-00001").arg(t == 1 ? "SK" : "FK")},
                    {QStringLiteral("DDATE"), QDate(2024, 3, 15)}, {QStringLiteral("BILLTYPE"), t},
                    {QStringLiteral("CUSCODE"), QStringLiteral("K001")}, {QStringLiteral("CUSNAME"), customer},
                    {QStringLiteral("BILLMONEY"), dec("65")}, {QStringLiteral("BANKNAME"), QStringLiteral("工商银行")},
                    {QStringLiteral("BILLMAN"), QStringLiteral("张三")}, {QStringLiteral("BILLNOTE"), QStringLiteral("三月货款")}});
    }

    QByteArray templateBytes(TBillType kind, const QString &name = QString())
    {
        db::Query q(tdm->fdCon);
        q.setSql(QStringLiteral("SELECT REPORTNAME, REPORTOBJ FROM REPORTS WHERE TYPE=:k AND ISVISIBLE=TRUE "
                                "ORDER BY REPORTNAME"));
        q.setParam("k", int(kind));
        q.open();
        for (int r = 0; r < q.recordCount(); ++r)
            if (name.isEmpty() || q.value(r, 0).asString() == name)
                return q.value(r, 1).asBytes();
        return QByteArray();
    }

    // Binds the data of the kind as the print window does and prepares the template.
    void prepare(report::Report &r, const Case &c, const QByteArray &bytes)
    {
        const printing::BillKindInfo &info = printing::KindInfo(c.kind);
        db::DataSet &master = info.master(*tdm);
        if (auto *q = qobject_cast<db::Query *>(&master)) {
            q->close();
            if (!c.reportSql.isEmpty())
                q->setSql(c.reportSql);
            q->open();
            if (!c.code.isEmpty()) {
                ASSERT_TRUE(q->locate(QStringLiteral("BILLCODE"), c.code)) << c.code.toStdString();
            }
        }
        db::DataSet *detail = &master;
        if (!info.lineSql.isEmpty()) {
            tdm->fdReportSQL.close();
            tdm->fdReportSQL.setSql(info.lineSql);
            tdm->fdReportSQL.setParam("sCode", c.code);
            tdm->fdReportSQL.open();
            detail = &tdm->fdReportSQL;
        }
        r.loadFromBytes(bytes);
        r.setDataSource(printing::MasterName, report::currentRowOf(master));
        r.setDataSource(printing::DetailName, report::allRowsOf(*detail));
        printing::SetReportVariables(r, detail->recordCount(), QDateTime(QDate(2024, 3, 1), QTime()),
                                     QDateTime(QDate(2024, 3, 31), QTime()));
        printing::DeclareScriptFunctions(r);
        r.prepare();
    }
};

QStringList goodsBill(const char *title)
{
    return {QString::fromUtf8(title), QString::fromUtf8(kGoods[1]), QStringLiteral("70.00"),
            SmallToBig(dec("65"))};
}

const QString kDaySale = QStringLiteral(
    "SELECT A.DDATE, B.SPCODE, B.SPNAME, B.SPKG, B.SPDW, B.SPPINPAI, B.SPCOLOR, B.SPSN, SUM(B.SPQTY) AS SPQTY, "
    "SUM(B.SPMONEY) AS SPMONEY \n FROM BUSBILL A, BUSBILL_2 B, ZLSPINFO C  WHERE A.BILLCODE=B.BILLCODE AND "
    "B.SPCODE=C.SPCODE AND A.BILLTYPE='XS' GROUP BY 1, B.SPCODE, B.SPNAME, B.SPKG, B.SPDW, B.SPPINPAI, "
    "B.SPCOLOR, B.SPSN");
const QString kPartnerMoney = QStringLiteral(
    "SELECT CusCode, CusName, SUM(BillMoney) AS BillMoney, SUM(YhMoney) AS YhMoney,SUM(YsMoney) AS YsMoney,"
    "SUM(GetedMoney) AS GetedMoney, SUM(NoGetMoney) AS NoGetMoney FROM (SELECT CusCode, CusName, "
    "SUM(BillMoney) AS BillMoney, SUM(YhMoney) AS YhMoney, SUM(YsMoney) AS YsMoney, SUM(GetedMoney) AS "
    "GetedMoney, SUM(YsMoney-GetedMoney) AS NoGetMoney FROM BUSBILL WHERE ISSH=TRUE AND BILLTYPE='%1' "
    "GROUP BY CusCode, CusName) T   WHERE 1=1  GROUP BY CUSCODE, CUSNAME ");
const QString kSaleSum = QStringLiteral(
    "SELECT %1, SUM(BILLMONEY) AS BILLMONEY, SUM(BILLQTY) AS BILLQTY, SUM(YHMONEY) AS YHMONEY, SUM(YSMONEY) AS "
    "YSMONEY, SUM(GETEDMONEY) AS \n GETEDMONEY FROM BUSBILL  WHERE BILLTYPE='XS' GROUP BY %1");

std::vector<Case> cases()
{
    const QString goods = QString::fromUtf8(kGoods[1]);
    const QString customer = QString::fromUtf8(kCustomer);
    const QString period = QStringLiteral("统计期间：2024-03-01至2024-03-31");
    auto month = kDaySale;
    month.replace(QStringLiteral("SELECT A.DDATE"), QStringLiteral("SELECT LEFT(A.DDATE,7) AS DDATE"));
    auto year = kDaySale;
    year.replace(QStringLiteral("SELECT A.DDATE"), QStringLiteral("SELECT LEFT(A.DDATE,4) AS DDATE"));
    return {
        {btSXCH, QStringLiteral("XS.20240315-00001"), {}, goodsBill("销售送货单")},
        {btSXSK, QStringLiteral("SK.20240315-00001"), {},
         {QStringLiteral("销售收款单"), customer, QStringLiteral("65.00"), SmallToBig(dec("65")), QStringLiteral("工商银行")}},
        {btNotGetMoney, {}, kPartnerMoney.arg(QStringLiteral("XS")),
         {QStringLiteral("客户应收款统计"), customer, QStringLiteral("45.00"), period}},
        {btDaySale, {}, kDaySale, {QStringLiteral("每日商品送货统计"), goods, QStringLiteral("70.00"), period,
                                   QStringLiteral("2024-03-15")}},
        {btMonthSale, {}, month, {QStringLiteral("每月商品送货统计"), goods, QStringLiteral("70.00")}},
        {btYearSale, {}, year, {QStringLiteral("年终销售报表"), goods, QStringLiteral("70.00")}},
        {btEmpSum, {}, kSaleSum.arg(QStringLiteral("BILLMAN")),
         {QStringLiteral("按经手人统计报表"), QStringLiteral("张三"), QStringLiteral("65.00")}},
        {btKhSum, {}, kSaleSum.arg(QStringLiteral("CUSCODE, CUSNAME")),
         {QStringLiteral("按客户统计送货"), customer, QStringLiteral("70.00")}},
        {btBillLRSum, {},
         QStringLiteral("select a.billcode, a.ddate, a.cuscode, a.cusname, a.billman, a.billmoney, a.yhmoney, "
                        "a.ysmoney,\nSUM(coalesce(b.spinmoney,0)) as spinmoney, coalesce(a.ysmoney,0)-sum(coalesce("
                        "b.spinmoney,0)) as mymoney from busbill a, busbill_2 b \n where a.billcode=b.billcode and "
                        "a.billtype='XS' group by a.billcode, a.ddate, a.cuscode, a.cusname, a.billman, "
                        "a.billmoney, a.yhmoney, a.ysmoney"),
         {QStringLiteral("整张销售送货单利润统计"), QStringLiteral("XS.20240315-00001"), QStringLiteral("45.00"),
          QStringLiteral("20.00")}},
        {btSpLRSum, {},
         QStringLiteral("select a.ddate, b.billcode, a.CusCode, a.CusName, a.BillMan, b.spcode, b.spname, b.spkg, "
                        "b.spdw, b.sppinpai, b.spcolor, b.spsn, b.spqty, b.spprice, b.jk, b.jkprice, b.spmoney, \n"
                        "b.spinprice as myprice, b.spinmoney, coalesce(b.spmoney,0)-coalesce(b.spinmoney,0) as "
                        "mymoney from busbill a, busbill_2 b, zlspinfo c  \n\n where a.billcode=b.billcode and "
                        "b.spcode=c.spcode and a.billtype='XS'"),
         {QStringLiteral("商品利润明细"), goods, QStringLiteral("70.00"), QStringLiteral("25.00")}},
        {btSXTH, QStringLiteral("XT.20240315-00001"), {}, goodsBill("销售退货单")},
        {btCKJH, QStringLiteral("JH.20240315-00001"), {}, goodsBill("采购进货单")},
        {btCKTH, QStringLiteral("TH.20240315-00001"), {}, goodsBill("采购退货单")},
        {btLRCH, QStringLiteral("LR.20240315-00001"), {},
         {QStringLiteral("领料出库单"), goods, QStringLiteral("70.00"), SmallToBig(dec("70")), QStringLiteral("生产一部")}},
        {btLRTH, QStringLiteral("LT.20240315-00001"), {},
         {QStringLiteral("领料退回单"), goods, QStringLiteral("70.00"), SmallToBig(dec("70"))}},
        {btSCRK, QStringLiteral("SC.20240315-00001"), {},
         {QStringLiteral("生产入库单"), goods, QStringLiteral("70.00"), SmallToBig(dec("70"))}},
        {btSPRK, QStringLiteral("RK.20240315-00001"), {},
         {QStringLiteral("其它入库单"), goods, QStringLiteral("70.00"), SmallToBig(dec("70")), QStringLiteral("赠品入库")}},
        {btSPCK, QStringLiteral("CK.20240315-00001"), {},
         {QStringLiteral("其它出库单"), goods, QStringLiteral("70.00"), SmallToBig(dec("70"))}},
        // Book 2+3+5 plus one each, counted plus two each, difference one each.
        {btKCPD, QStringLiteral("PD.20240315-00001"), {},
         {QStringLiteral("仓库盘点单"), goods, QStringLiteral("合计13163")}},
        {btCKDB, QStringLiteral("DB.20240315-00001"), {},
         {QStringLiteral("仓库调货单"), goods, QStringLiteral("70.00"), QStringLiteral("门店仓")}},
        {btViewStock, {},
         QStringLiteral("SELECT a.SpNote, a.SpState, a.imcode, b.CKName, b.SpColor,b.SpPinPai,a.SpLow,a.SpHI, b.SpSN "
                        ",b.SpCode, b.SpName,b.SpKg, b.SpDw, b.SpQty, b.SpPrice,CAST(COALESCE(b.SpPrice,0) * "
                        "COALESCE(b.SpQty,0) as DECIMAL(18,4)) AS SpMoney FROM StockInfo b , ZlSpInfo a WHERE "
                        "a.SpCode=b.SpCode"),
         {QStringLiteral("库存报表"), goods, QStringLiteral("20.00"), QStringLiteral("共3条")}},
        {btInOutDetail, {},
         QStringLiteral("SELECT * FROM  (SELECT a.ckname, a.BillCode, a.dDate, a.BillMan, '销售送货单' AS sType, "
                        "a.ISSH, (0-COALESCE(b.SpQty,0)) as SpQty, b.SpCode, b.SpName, b.SpKg, b.Spdw, b.SpColor, "
                        "b.SpPinPai, b.SpSn FROM BUSBILL a, BUSBILL_2 b WHERE a.BillCode=b.BillCode AND "
                        "a.billtype='XS') SPINOUT "),
         {QStringLiteral("库存出入明细报表"), goods, QStringLiteral("-10"), period}},
        {btInOutDetailByUnit, {},
         QStringLiteral("SELECT * FROM  (SELECT a.ckname, a.BillCode, a.CusCode, a.CusName, a.DBillCode, "
                        "a.MyBillCode, a.dDate, a.BillMan, '销售送货单' AS sType, a.ISSH, a.SHMAN, "
                        "(0-COALESCE(b.SpQty,0)) as SpQty, b.SpCode, b.SpName, b.SpPrice, b.JK, b.JKPrice, "
                        "(0-COALESCE(b.SpMoney,0)) as SpMoney, b.SpNote, b.SpKg, b.Spdw, b.SpColor, b.SpPinPai, "
                        "b.SpSn FROM BUSBILL a, BUSBILL_2 b WHERE a.BillCode=b.BillCode AND a.billtype='XS') "
                        "SPINOUT "),
         {QStringLiteral("往来单位出入库明细"), goods, customer, QStringLiteral("-70.00")}},
        {btInOutDetailByDept, {},
         QStringLiteral("SELECT * FROM  (SELECT c.ClassName, a.ckname, a.BillCode, a.dDate, a.BillMan, "
                        "'领用出库单' AS sType, a.ISSH, a.SHMAN, a.MyBillCode, (0-COALESCE(b.SpQty,0)) as SpQty, "
                        "b.SpCode, b.SpName, b.SpPrice, (0-COALESCE(b.SpMoney,0)) as SpMoney, b.SpNote, b.SpKg, "
                        "b.Spdw, b.SpColor, b.SpPinPai, b.SPSN, a.DeptID FROM LRBILL a, LRBILL_2 b, "
                        "ZlEmployeeClass c WHERE a.DeptID=c.ID and a.BillCode=b.BillCode AND a.billtype='LR') "
                        "SPINOUT "),
         {QStringLiteral("部门出入明细表"), goods, QStringLiteral("生产一部"), QStringLiteral("-70.00")}},
        {btNotPayMoney, {}, kPartnerMoney.arg(QStringLiteral("JH")),
         {QStringLiteral("供应商应付款统计"), customer, QStringLiteral("45.00"), period}},
        {btSXCHD, QStringLiteral("DXS.20240315-00001"), {}, goodsBill("客户订单")},
        {btCKJHD, QStringLiteral("DJH.20240315-00001"), {}, goodsBill("采购订单")},
        {btJHFK, QStringLiteral("FK.20240315-00001"), {},
         {QStringLiteral("采购付款单"), customer, QStringLiteral("65.00"), SmallToBig(dec("65"))}},
        {btBOM, QStringLiteral("BOM.20240315-00001"), {},
         {QStringLiteral("BOM物料单"), goods, QStringLiteral("岚舟牌五金套装"), QStringLiteral("70.00")}},
        {btSPZZ, QStringLiteral("ZZ.20240315-00001"), {},
         {QStringLiteral("产品组装单"), goods, QStringLiteral("岚舟牌五金套装"), QStringLiteral("70.00"),
          QStringLiteral("原料仓")}},
        {btSPCX, QStringLiteral("CX.20240315-00001"), {},
         {QStringLiteral("产品拆卸单"), goods, QStringLiteral("岚舟牌五金套装"), QStringLiteral("70.00")}},
    };
}

} // namespace

TEST_F(Templates, EveryKindHasAVisibleReadyTemplate)
{
    db::Query q(tdm->fdCon);
    q.setSql(QStringLiteral("SELECT TYPE, COUNT(*), MIN(ORDERNO), MAX(ORDERNO) FROM REPORTS WHERE ISVISIBLE=TRUE "
                            "GROUP BY TYPE ORDER BY TYPE"));
    q.open();
    ASSERT_EQ(q.recordCount(), BillTypeCount);
    for (int r = 0; r < q.recordCount(); ++r) {
        EXPECT_EQ(q.value(r, 0).asInt(), r);
        EXPECT_EQ(q.value(r, 1).asInt(), r == btBarCodeBySn ? 2 : 1) << "kind " << r;
        EXPECT_EQ(q.value(r, 2).asInt(), 1);
        EXPECT_EQ(q.value(r, 3).asInt(), 1);
    }
}

TEST_F(Templates, EveryKindPrintsItsRealDataToPdf)
{
    const auto all = cases();
    // Every print kind has its case here, the labels aside (below): a new kind names itself.
    for (int k = 0; k < BillTypeCount; ++k)
        if (k != btBarCodeBySn)
            EXPECT_TRUE(std::any_of(all.begin(), all.end(), [k](const Case &c) { return int(c.kind) == k; }))
                << "no printing case of the print kind " << PrintKindName(TBillType(k)) << " in this test";
    ASSERT_EQ(int(all.size()), BillTypeCount - 1);
    QTemporaryDir dir;
    for (const Case &c : all) {
        SCOPED_TRACE(printing::KindInfo(c.kind).name);
        const QByteArray bytes = templateBytes(c.kind);
        ASSERT_FALSE(bytes.isEmpty());
        report::Report r;
        try {
            prepare(r, c, bytes);
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        ASSERT_EQ(r.pageCount(), 1);
        const QString pdf = dir.filePath(QStringLiteral("%1.pdf").arg(int(c.kind)));
        r.exportPdf(pdf);
        const QString text = pdfText(pdf);
        QStringList expect = c.expect;
        expect << QString::fromUtf8(kCompany);
        for (const QString &s : expect) {
            QString want = s;
            want.remove(QRegularExpression(QStringLiteral("\\s+")));
            EXPECT_TRUE(text.contains(want)) << want.toStdString() << "\n" << text.toStdString();
        }
    }
}

// Bills pad their line table to SumRow rows and still keep head, lines and totals on one page.
TEST_F(Templates, BillsPadTheirLinesToSumRowOnOnePage)
{
    for (const Case &c : cases()) {
        if (c.code.isEmpty() || c.kind == btSXSK || c.kind == btJHFK)
            continue;
        SCOPED_TRACE(printing::KindInfo(c.kind).name);
        report::Report r;
        prepare(r, c, templateBytes(c.kind));
        int blank = 0;
        for (const auto &it : r.prepared().pages[0].items)
            if (it.blank && it.object->text == QStringLiteral("[Line]"))
                ++blank;
        EXPECT_EQ(blank, 10 - 3);
        EXPECT_EQ(r.pageCount(), 1);
    }
}

// The check above has teeth: a template naming a field its data lacks fails to prepare, naming it.
TEST_F(Templates, AFieldTheDataLacksFails)
{
    const Case sxch = cases().front();
    for (const auto &[from, to] : {std::pair{"从表.\"SPNAME\"", "从表.\"SPNAMEX\""},
                                   std::pair{"主表.\"CUSNAME\"", "主表.\"CUSTOMER\""}}) {
        QByteArray bytes = templateBytes(btSXCH);
        ASSERT_TRUE(bytes.contains(from));
        bytes.replace(from, to);
        report::Report r;
        try {
            prepare(r, sxch, bytes);
            ADD_FAILURE() << "prepared with " << to;
        } catch (const report::Error &e) {
            EXPECT_TRUE(e.reason().contains(QString::fromUtf8(to).section('"', 1, 1))) << e.reason().toStdString();
        }
    }
}

// Receipts and payments print from their editors too: head from the head table, lines from
// SKFKBILL_2. Their template reads only the head, so it prints either way.
TEST_F(Templates, VouchersPrintFromTheEditorsLinesToo)
{
    for (TBillType kind : {btSXSK, btJHFK}) {
        const QString code = kind == btSXSK ? QStringLiteral("SK.20240315-00001") : QStringLiteral("FK.20240315-00001");
        db::Query headQ(tdm->fdCon), lineQ(tdm->fdCon);
        headQ.setSql(QStringLiteral("SELECT * FROM SKFKBILL WHERE BILLCODE=:sCode"));
        headQ.setParam("sCode", code);
        headQ.open();
        lineQ.setSql(QStringLiteral("SELECT * FROM SKFKBILL_2 WHERE BILLCODE=:sCode ORDER BY SH ASC"));
        lineQ.setParam("sCode", code);
        lineQ.open();
        report::Report r;
        r.loadFromBytes(templateBytes(kind));
        r.setDataSource(printing::MasterName, report::currentRowOf(headQ));
        r.setDataSource(printing::DetailName, report::allRowsOf(lineQ));
        printing::SetReportVariables(r, 0, printing::ZeroDate(), printing::ZeroDate());
        printing::DeclareScriptFunctions(r);
        ASSERT_NO_THROW(r.prepare());
        bool capital = false;
        for (const auto &it : r.prepared().pages[0].items)
            capital |= it.text.contains(SmallToBig(dec("65")));
        EXPECT_TRUE(capital);
    }
}

// The label templates over the print list the label window builds: one label page per row.
TEST_F(Templates, LabelTemplatesPrintOnePagePerLabel)
{
    labels::OpenLabelTables(*tdm);
    tdm->fmBarCode.appendRow({QStringLiteral("G001"), QString::fromUtf8(kGoods[0]), QStringLiteral("M6"),
                              QStringLiteral("岚舟"), QStringLiteral("银色"), QStringLiteral("盒"),
                              QStringLiteral("6901234567892"), dec("12.5"), QString(), 3});
    // Goods without a preset price still get their label.
    tdm->fmBarCode.appendRow({QStringLiteral("G002"), QString::fromUtf8(kGoods[1]), {}, {}, {}, {},
                              QStringLiteral("6901234567892"), {}, {}, 1});
    ASSERT_EQ(labels::BuildPrintList(tdm->fmBarCode, tdm->fmPrintBarCode), 4);
    for (const QString &name : {QStringLiteral("商品条码标签"), QStringLiteral("商品条码标签(EAN-13)")}) {
        SCOPED_TRACE(name.toStdString());
        const Case c{btBarCodeBySn, {}, {}, {}};
        report::Report r;
        prepare(r, c, templateBytes(btBarCodeBySn, name));
        EXPECT_EQ(r.pageCount(), 4);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("labels.pdf"));
        r.exportPdf(pdf);
        const QString text = pdfText(pdf);
        EXPECT_EQ(text.count(QString::fromUtf8(kGoods[0])), 3) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("¥12.50"))) << text.toStdString();
    }
}

// The checked-in templates are what the generator writes.
TEST(TemplateFiles, MatchTheirGenerator)
{
    int rc = -1;
    const QString out = run(QStringLiteral("/usr/bin/python3"),
                            {lztest::sourceDir() + QStringLiteral("/tools/gen_templates.py"), QStringLiteral("--check")},
                            &rc);
    EXPECT_EQ(rc, 0) << out.toStdString();
}
