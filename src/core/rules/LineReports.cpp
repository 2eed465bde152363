/*
 * Describes each line report as data and turns such a description into the parts of its SQL
 * statement. A bare row with key, class, captions and bill kind goes through the builder of its
 * layout, which adds the line columns, filter panel, grid columns and messages. The finished rows
 * sit in one list, made on first use and then only read, where lookups find a row by key or class
 * name. Filters, joins and line columns are text written against fixed aliases, a for the bill
 * head, b for its line, c for the goods record and d for the department, so an alias can only
 * change in all of them together.
 */
#include "core/rules/LineReports.h"

#include "core/rules/Fields.h"
#include "core/rules/SqlText.h"

#include <stdexcept>
#include <utility>

namespace reports {

// ---- Filter vocabulary ---------------------------------------------------------------------------

namespace filters {

namespace {

// Sets only what the filters differ in; match, typing, trimmed, lookupType and clearOnCancel keep
// the defaults of ReportFilter until a caller changes them. The column has to carry its table
// alias, because it is used against the joined statement.
ReportFilter make(const QString &check, const QString &box, const QString &caption, FilterSource source,
                  const QString &pickField, const QString &column)
{
    ReportFilter f;
    f.checkName = check;
    f.boxName = box;
    f.caption = caption;
    f.source = source;
    f.pickField = pickField;
    f.column = column;
    return f;
}

} // namespace

ReportFilter Partner(const QString &caption)
{
    ReportFilter f = make(QStringLiteral("btnUnit"), QStringLiteral("cbbUnit"), caption, FilterSource::Partner,
                          QStringLiteral("CUSNAME"), QStringLiteral("a.CUSNAME"));
    // The partner is the one filter here that switches trimmed off; the others keep the default
    // that make leaves.
    f.trimmed = false;
    return f;
}

ReportFilter Handler()
{
    return make(QStringLiteral("btnMan"), QStringLiteral("cbbMan"), QStringLiteral("经  手 人"),
                FilterSource::Employee, QStringLiteral("EMPNAME"), QStringLiteral("a.BILLMan"));
}

// The type picks the list the box offers and has to agree with the caption: here 1 goes with
// colours, 2 brands, 3 specifications, 7 settlement, 8 delivery, 10 receipt types and 11 issue
// types. No pick field is given, unlike the goods and employee filters.
ReportFilter Lookup(const QString &check, const QString &box, const QString &caption, int type, const QString &column)
{
    ReportFilter f = make(check, box, caption, FilterSource::Lookup, QString(), column);
    f.lookupType = type;
    return f;
}

// Receipts and issues share the control names and the column; the caller passes the caption and
// the list that belong together, such as 入库类型 with 10.
ReportFilter InOutType(const QString &caption, int type)
{
    return Lookup(QStringLiteral("btnRkType"), QStringLiteral("cbbRKType"), caption, type, QStringLiteral("a.InOutType"));
}

// The alias decides whose goods are compared: with "a" the first filter tests a.SpCode, the
// product in the head. The order of the six entries matters, since Product() gives them new
// captions by position.
QList<ReportFilter> Goods(const QString &alias)
{
    const QString a = alias + QLatin1Char('.');
    return {make(QStringLiteral("btnSpCode"), QStringLiteral("cbbSpCode"), QStringLiteral("货品编码"),
                 FilterSource::Goods, QStringLiteral("SPCODE"), a + QStringLiteral("SpCode")),
            make(QStringLiteral("btnSpName"), QStringLiteral("cbbSpName"), QStringLiteral("货品名称"),
                 FilterSource::Goods, QStringLiteral("SPNAME"), a + QStringLiteral("SpName")),
            Lookup(QStringLiteral("btnSpKg"), QStringLiteral("cbbkg"), QStringLiteral("货品规格"), 3,
                   a + QStringLiteral("SpKg")),
            Lookup(QStringLiteral("btnPinPai"), QStringLiteral("cbbPinPai"), QStringLiteral("品牌名称"), 2,
                   a + QStringLiteral("SpPinPai")),
            Lookup(QStringLiteral("btnColor"), QStringLiteral("cbbColor"), QStringLiteral("颜色名称"), 1,
                   a + QStringLiteral("SpColor")),
            make(QStringLiteral("btnSn"), QStringLiteral("cbbSn"), QStringLiteral("条形码"), FilterSource::Goods,
                 QStringLiteral("SPSN"), a + QStringLiteral("SpSn"))};
}

// Compares the class of the goods record, which the statement joins through the line's SPCODE. The
// category therefore follows the line's goods even in reports whose goods filters look at the
// head.
ReportFilter Category()
{
    ReportFilter f = make(QStringLiteral("btnClass"), QStringLiteral("cbbClass"), QStringLiteral("商品类别"),
                          FilterSource::Category, QStringLiteral("ZlSpClass"), QStringLiteral("c.ClassID"));
    f.match = FilterMatch::CategoryTree;
    f.typing = false;
    return f;
}

// The control names are parameters so that two warehouse filters can stand on one panel, as the
// transfer report needs for a.INCK and a.OutCK.
ReportFilter Warehouse(const QString &check, const QString &box, const QString &caption, const QString &column)
{
    ReportFilter f = make(check, box, caption, FilterSource::Warehouses, QString(), column);
    f.typing = false;
    return f;
}

ReportFilter Department(const QString &check, const QString &box, const QString &caption, const QString &column)
{
    ReportFilter f = make(check, box, caption, FilterSource::Category, QStringLiteral("ZlEmployeeClass"), column);
    // Departments come from a category source as goods classes do, but are compared by their id
    // and not as a tree. The column given must therefore hold a department id.
    f.match = FilterMatch::Id;
    f.typing = false;
    f.clearOnCancel = true;
    return f;
}

// Picks from the employees as Handler() does but compares a.LRMan. The caption comes from the
// caller because the same column holds the person who took, returned or delivered the goods.
ReportFilter Person(const QString &caption)
{
    return make(QStringLiteral("btnLRMan"), QStringLiteral("cbbLRMan"), caption, FilterSource::Employee,
                QStringLiteral("EMPNAME"), QStringLiteral("a.LRMan"));
}

QList<ReportFilter> Product()
{
    QList<ReportFilter> goods = Goods(QStringLiteral("a"));
    // Matched by index with the list from Goods(): 0 is the code, 1 the name, 2 the specification,
    // 3 the brand, 4 the colour, 5 the barcode. The loop runs to the size of that list, so a
    // filter added or moved there needs the same change here.
    const char *const captions[] = {"产品编码", "产品名称", "规格型号", "品牌名称", "颜色名称", "条形码"};
    for (int i = 0; i < goods.size(); ++i)
        goods[i].caption = QString::fromUtf8(captions[i]);
    return goods;
}

} // namespace filters

// ---- The family ----------------------------------------------------------------------------------

namespace {

using bills::BillKindId;

// Keys and class names are plain ASCII and are read as Latin-1; the captions are Chinese and must
// be read as UTF-8 or they would come out garbled. The kind has to be set here, because several
// builders look up its head table.
LineReportRow entry(const char *key, const char *menuCaption, const char *cls, const char *caption, BillKindId kind)
{
    LineReportRow r;
    r.key = QString::fromLatin1(key);
    r.menuCaption = QString::fromUtf8(menuCaption);
    r.className = QString::fromLatin1(cls);
    r.caption = QString::fromUtf8(caption);
    r.kind = kind;
    return r;
}

using fields::Column;
using fields::Footer;
using Columns = QList<Column>;

// The goods of a line with the captions of their fields.
Columns goodsColumns()
{
    // These are the unsuffixed names, for rows that leave lineSuffix alone. BOM and assembly rows,
    // which use the suffix _1, name their line goods through material() instead.
    return {{"SPCODE"}, {"SPNAME"}, {"SPKG"}, {"SPDW"}, {"SPPINPAI"}, {"SPCOLOR"}, {"SPSN"}};
}

// A head's figures repeat on every line of its bill: unless a row says otherwise, the footer does
// not add them up.
Columns head(Columns cols)
{
    // A bill of 100 with three lines yields three rows that each show BILLMONEY 100, and a footer
    // adding them would say 300. Wrap only the head's columns in this call, so that the line's own
    // figures stay free to be summed.
    for (Column &c : cols)
        if (!c.sum)
            c.summed(false);
    return cols;
}

// The line's columns after its goods: its values, then those every line table has.
QString withLineTail(const char *values)
{
    // The tail starts with a comma, so the values passed in must hold at least one column and must
    // not end with a comma. BOM and assembly rows do not use it, because their b.SPNOTE has to be
    // renamed.
    return QString::fromLatin1(values) +
           QStringLiteral(", b.SH, b.SPNOTE, b.FIELD1_2, b.FIELD2_2, b.FIELD3_2, b.FIELD4_2, b.FIELD5_2");
}

// The goods filters, the category and the warehouse(s) close every stock bill panel.
QList<ReportFilter> goodsAndPlace(const QList<ReportFilter> &place)
{
    // The place comes as a list because a transfer has two warehouses where the other stock bills
    // have one. Goods() is called with its default alias here, unlike Product(), which asks for
    // the head.
    return filters::Goods() + QList<ReportFilter>{filters::Category()} + place;
}

// Other receipts and issues: the same report but for the kind, the type list, the captions and
// whether the footer sums the lines.
LineReportRow otherBills(LineReportRow r, const char *typeCaption, int typeList, const char *flag,
                         const char *error, Footer footer)
{
    r.lineValues = withLineTail("b.SPPRICE, b.SPQTY, b.SPMONEY");
    r.filters = {filters::Partner(), filters::Handler(), filters::InOutType(QString::fromUtf8(typeCaption), typeList)};
    r.filters += goodsAndPlace({filters::Warehouse()});
    // head() encloses the bill's columns only; the goods and the line's price, quantity and amount
    // are added outside it, so a footer that sums can total the lines without repeating the bill's
    // own figures.
    fields::Apply(r,
                  head({{"BILLCODE", "单据编码"}, {"DDATE"}, {"BILLMAN"}, {"CUSCODE", "对方单位编码"},
                        {"CUSNAME", "对方单位名称"}, {"CUSPHONE"}, {"CUSADDR"}, {"CUSMAN"}, {"INOUTTYPE", typeCaption},
                        {"BILLMONEY"}, {"BILLQTY"}, {"BILLNOTE"}, {"ISSH"}, {"ISPRINT"}, {"OPERMAN"}, {"INPUTDATE"},
                        {"LASTDATE"}, {"SHMAN"}, {"MYBILLCODE"}, {"CKNAME"}}) +
                      goodsColumns() + Columns{{"SPPRICE"}, {"SPQTY"}, {"SPMONEY"}, {"SH"}, {"SPNOTE"}},
                  footer);
    r.captionFlag = QString::fromLatin1(flag);
    r.errorPrefix = QString::fromUtf8(error);
    return r;
}

// Material issues, returns and production receipts: the bill's department beside each line (a
// department whose record is gone shows its id), the person who took, returned or delivered.
LineReportRow materialLines(LineReportRow r, const char *personCaption, const char *personTitle,
                            const char *deptTitle, const char *flag, const char *noRows, const char *error)
{
    r.lineValues = withLineTail("b.SPPRICE, b.SPQTY, b.SPMONEY");
    // A left join, so that bills without a department, or with one whose record is gone, keep
    // their lines. The alias d is used by joinedColumns, so the two texts have to change together.
    r.joins = QStringLiteral("left join ZLEMPLOYEECLASS d on d.ID=a.DEPTID");
    // The cast gives both arguments of COALESCE a text type. DEPTID 12 with no matching record
    // shows as 12, while a bill with no department at all stays null.
    r.joinedColumns = QStringLiteral("COALESCE(d.CLASSNAME, CAST(a.DEPTID AS VARCHAR(20))) AS CLASSNAME");
    r.filters = {filters::Department(), filters::Handler(), filters::Person(QString::fromUtf8(personCaption))};
    r.filters += goodsAndPlace({filters::Warehouse()});
    // These columns are not passed through head(), as the footer is switched off for the whole
    // report. Turning it on would need the bill's figures excluded first, as otherBills does.
    fields::Apply(r,
                  {{"BILLCODE"}, {"DDATE"}, {"BILLMAN"}, {"LRMAN", personTitle}, {"CLASSNAME", deptTitle},
                   {"BILLMONEY"}, {"BILLQTY"}, {"BILLNOTE"}, {"ISSH"}, {"ISPRINT"}, {"OPERMAN"}, {"INPUTDATE"},
                   {"LASTDATE"}, {"SHMAN"}, {"MYBILLCODE"}, {"CKNAME"}, {"SPCODE"}, {"SPNAME"}, {"SPKG"},
                   {"SPDW", "计量单位"}, {"SPPINPAI"}, {"SPCOLOR"}, {"SPSN"}, {"SPPRICE"}, {"SPQTY"}, {"SPMONEY"},
                   {"SH"}, {"SPNOTE"}},
                  Footer::None);
    // The caption table is fixed, so issues, returns and production receipts all look under LRBILL
    // and are told apart by their caption flag.
    r.captionTable = QStringLiteral("LRBILL");
    r.captionFlag = QString::fromLatin1(flag);
    r.noRowsToView = QString::fromUtf8(noRows);
    r.errorPrefix = QString::fromUtf8(error);
    return r;
}

// A material or part beside the product of the head: the line's own value under the name the
// statement gives it, summed as the table says and shown as stored.
Column material(const char *field, const char *name, const char *caption)
{
    // The field and the name differ on purpose: the field says what kind of column it is, the name
    // says where its value is found in the result. For the field SPQTY the name is SPQTY_1, which
    // must match an alias made by lineSuffix or lineValues.
    Column c(field, caption);
    c.as(QString::fromLatin1(name)).plain();
    return c;
}

// Bills of materials: the product of the head beside each component line; the goods filters
// compare the product, the category the component.
LineReportRow bomLines(LineReportRow r)
{
    // The head is selected with a.* and has its own SPCODE, SPNAME and so on, so the component's
    // columns need other names. LineReportStatement puts this suffix on the seven goods fields
    // only; the quantity, price, amount and note are renamed by hand in lineValues.
    r.lineSuffix = QStringLiteral("_1");
    r.lineValues = QStringLiteral("b.SPQTY AS SPQTY_1, b.SPPRICE AS SPPRICE_1, b.SPMONEY AS SPMONEY_1, b.SH, "
                                  "b.SPNOTE AS SPNOTE_1");
    r.filters = QList<ReportFilter>{filters::Handler()} + filters::Product() +
                QList<ReportFilter>{filters::Category()};
    // Plain names read the product from the head, names ending in _1 the component from the line.
    // BILLQTY is kept out of the footer because it repeats on every component line of the bill.
    fields::Apply(r, {{"BILLCODE"}, {"DDATE"}, {"BILLMAN"}, {"BILLNOTE"}, {"OPERMAN"}, {"INPUTDATE"},
                      {"LASTDATE"}, {"SPCODE", "产品编码"}, {"SPNAME", "产品名称"}, {"SPKG", "产品规格型号"},
                      {"SPDW", "产品单位"}, {"SPSN", "产品条形码"}, {"SPPINPAI", "产品品牌"},
                      {"SPCOLOR", "产品颜色"}, {"SPQTY", "产品数量"}, {"SPPRICE", "产品成本单价"},
                      {"SPMONEY", "产品金额"}, Column("BILLQTY", "所需物料数量").summed(false),
                      {"SPNOTE", "产品备注说明"}, {"BILLSTATE"}, {"MYBILLCODE"}, {"ISSH"}, {"SHMAN"},
                      material("SPCODE", "SPCODE_1", "物料编码"), material("SPNAME", "SPNAME_1", "物料名称"),
                      material("SPKG", "SPKG_1", "物料规格型号"), material("SPDW", "SPDW_1", "物料单位"),
                      material("SPSN", "SPSN_1", "物料条形码"), material("SPPINPAI", "SPPINPAI_1", "物料品牌"),
                      material("SPCOLOR", "SPCOLOR_1", "物料颜色"), material("SPQTY", "SPQTY_1", "物料所需数量"),
                      material("SPPRICE", "SPPRICE_1", "物料成本单价"), material("SPMONEY", "SPMONEY_1", "物料金额"),
                      {"SH"}, material("SPNOTE", "SPNOTE_1", "物料备注说明")});
    r.captionTable = QStringLiteral("BOM");
    r.noRowsToView = QStringLiteral("当前没有BOM物料单明细报表。");
    r.errorPrefix = QStringLiteral("生成BOM物料单明细报表出错：");
    return r;
}

// Assembly (true) and disassembly lines: the product of the head beside each material or part
// with its own warehouse; the goods filters and the warehouse compare the head's product and
// warehouse, the category the line's goods.
LineReportRow productLines(LineReportRow r, bool assembly)
{
    // Same naming as in bomLines, with one more clash: the head and the line each have a
    // warehouse, so the line's is selected as CKNAME_1 beside the head's CKNAME.
    r.lineSuffix = QStringLiteral("_1");
    r.lineValues = QStringLiteral("b.SPPRICE AS SPPRICE_1, b.SPQTY AS SPQTY_1, b.SPMONEY AS SPMONEY_1, "
                                  "b.SPNOTE AS SPNOTE_1, b.SH, b.CKNAME AS CKNAME_1");
    r.filters = QList<ReportFilter>{filters::Handler()} + filters::Product() +
                QList<ReportFilter>{filters::Category(), filters::Warehouse()};
    // Takes the assembly title first and the disassembly title second. The quantity of the
    // product, for instance, is titled 组装数量 for an assembly and 产品数量 for a disassembly.
    const auto pick = [assembly](const char *zz, const char *cx) { return assembly ? zz : cx; };
    fields::Apply(r, {{"BILLCODE", "单据编码"}, {"DDATE"}, {"BILLMAN"},
                      {"CKNAME", pick("产品收货仓库", "产品出货仓库")}, {"MYBILLCODE"}, {"SPCODE", "产品编码"},
                      {"SPNAME", "产品名称"}, {"SPKG", "产品规格型号"}, {"SPDW", "产品单位"},
                      {"SPSN", "产品条形码"}, {"SPPINPAI", "产品品牌"}, {"SPCOLOR", "产品颜色"},
                      {"SPQTY", pick("组装数量", "产品数量")}, {"SPPRICE", pick("产品成本单价", "产品单价")},
                      {"SPMONEY", "产品金额"}, {"SPNOTE", "产品备注说明"}, {"ISSH"}, {"SHMAN"}, {"INPUTDATE"},
                      {"LASTDATE"}, {"OPERMAN"},
                      Column("BILLQTY", pick("所需物料数量", "折卸总数量")).summed(false), {"BILLNOTE"},
                      material("SPCODE", "SPCODE_1", "物料编码"), material("SPNAME", "SPNAME_1", "物料名称"),
                      material("SPKG", "SPKG_1", "物料规格型号"), material("SPDW", "SPDW_1", "物料单位"),
                      material("SPSN", "SPSN_1", "物料条形码"), material("SPPINPAI", "SPPINPAI_1", "物料品牌"),
                      material("SPCOLOR", "SPCOLOR_1", "物料颜色"), material("SPPRICE", "SPPRICE_1", "物料单价"),
                      material("SPQTY", "SPQTY_1", pick("所需物料数量", "物料数量")),
                      material("SPMONEY", "SPMONEY_1", "物料金额"), material("SPNOTE", "SPNOTE_1", "物料备注说明"),
                      {"SH"}, material("CKNAME", "CKNAME_1", pick("物料所在仓库", "物料收货仓库"))});
    // Read from the kind table, so each of the two reports takes its captions from the head table
    // of its own kind.
    r.captionTable = bills::KindOf(r.kind).headTable;
    r.noRowsToView = assembly ? QStringLiteral("当前没有产品组装单明细报表。") : QStringLiteral("当前没有产品拆卸单明细报表。");
    r.errorPrefix = assembly ? QStringLiteral("生成产品组装单明细报表出错：") : QStringLiteral("生成产品拆卸单明细报表出错：");
    return r;
}

// ---- Purchasing and sales ----

// The partner of a trade bill: the customer of a sales bill, the supplier of a purchase.
struct TradePartner
{
    // The due title is used by orderLines only; deliveries and receipts write their YSMONEY title
    // in their own column lists, and returns show no such column. A new wording has to be made in
    // each of these places.
    const char *code, *name, *due;  // titles of CUSCODE, CUSNAME and YSMONEY
};
const TradePartner kCustomer{"客户编码", "客户名称", "应收金额"};
const TradePartner kSupplier{"供应商编码", "供应商名称", "应付金额"};

// Only the code and the name are titled by the partner's role; address, phone and contact keep the
// captions of their fields.
Columns partnerColumns(const TradePartner &p)
{
    return {{"CUSCODE", p.code}, {"CUSNAME", p.name}, {"CUSADDR"}, {"CUSPHONE"}, {"CUSMAN"}};
}

// The panel of every trade line report: the partner (its caption and whether it takes typing
// differ), the handler, settlement and delivery method, the goods, the category and the warehouse.
QList<ReportFilter> tradeFilters(const char *partnerCaption, bool partnerTyping)
{
    // The filter is a copy, so switching typing off for orders does not affect the partner filter
    // of other reports.
    ReportFilter partner = filters::Partner(QString::fromUtf8(partnerCaption));
    partner.typing = partnerTyping;
    return QList<ReportFilter>{partner, filters::Handler(),
                               filters::Lookup(QStringLiteral("btnMoneyType"), QStringLiteral("cbbMoneyType"),
                                               QStringLiteral("结算方式"), 7, QStringLiteral("a.MoneyType")),
                               filters::Lookup(QStringLiteral("btnShType"), QStringLiteral("cbbShType"),
                                               QStringLiteral("送货方式"), 8, QStringLiteral("a.ShType"))} +
           goodsAndPlace({filters::Warehouse()});
}

// The common part of the trade reports. Each builder calls it first and then lays out its own
// columns; the row must already carry its kind, since the line columns and the caption table
// depend on it.
LineReportRow tradeRow(LineReportRow r, const char *partnerCaption, bool partnerTyping, const char *flag,
                       const char *error)
{
    // An order is recognised by its head table, DBILL. Its lines also select SPDHQTY, the
    // delivered quantity that orderLines shows; the other trade reports leave that column out of
    // their select.
    const bool order = bills::KindOf(r.kind).headTable == QLatin1String("DBILL");
    r.lineValues = withLineTail(order ? "b.SPPRICE, b.SPQTY, b.SPDHQTY, b.JK, b.JKPRICE, b.SPMONEY, b.SPINPRICE, "
                                        "b.SPINMONEY"
                                      : "b.SPPRICE, b.SPQTY, b.JK, b.JKPRICE, b.SPMONEY, b.SPINPRICE, b.SPINMONEY");
    r.filters = tradeFilters(partnerCaption, partnerTyping);
    // Also taken from the kind, so a report's captions and its statement refer to the same head
    // table.
    r.captionTable = bills::KindOf(r.kind).headTable;
    r.captionFlag = QString::fromLatin1(flag);
    r.errorPrefix = QString::fromUtf8(error);
    // Rows open their bill through "查看" only.
    r.viewOnDoubleClick = false;
    return r;
}

// The freight of the trade line reports is shown as stored.
Column freight(const char *caption = nullptr)
{
    // Without a caption the column keeps the title of its field; deliveries are the only report
    // that passes one.
    Column c("WLMONEY", caption);
    c.plain();
    return c;
}

// Sales deliveries: the settlement and cost beside each line, no warehouse column.
LineReportRow deliveryLines(LineReportRow r)
{
    r = tradeRow(std::move(r), "客户名称", true, "SXCH", "生成销售送货单明细报表出错：");
    // The bracket of head() closes after CARNO, so the line columns from SPCODE on keep their own
    // summing. The goods are listed here and not taken from goodsColumns(), because unit, brand
    // and colour have other titles.
    fields::Apply(r, head(Columns{{"BILLCODE"}, {"DDATE"}, {"BILLMAN"}} + partnerColumns(kCustomer) +
                          Columns{{"DBILLCODE"}, {"BILLMONEY"}, {"BILLQTY"}, {"YHMONEY"}, {"YSMONEY", "应收金额"},
                                  {"GETEDMONEY", "已收金额"}, {"BILLNOTE"}, {"ISSH"}, {"ISPRINT"}, {"OPERMAN"},
                                  {"INPUTDATE"}, {"LASTDATE"}, {"FPCODE"}, {"SHMAN"}, {"MONEYTYPE"}, {"SHTYPE"},
                                  freight("运输费用"), {"BILLTYPE"}, {"ISOVER"}, {"MYBILLCODE"}, {"CARNO"}}) +
                         Columns{{"SPCODE"}, {"SPNAME"}, {"SPKG"}, {"SPDW", "计量单位"}, {"SPPINPAI", "品牌名称"},
                                 {"SPCOLOR", "商品颜色"}, {"SPSN"}, {"SPPRICE"}, {"SPQTY"}, {"JK"}, {"JKPRICE"},
                                 {"SPMONEY"}, {"SH"}, {"SPNOTE"}, Column("SPINPRICE").plain()});
    return r;
}

// Purchase receipts: the settlement and warehouse beside each line.
LineReportRow receiptLines(LineReportRow r)
{
    r = tradeRow(std::move(r), "供  应 商", true, "CKJH", "生成采购单明细报表出错：");
    // Differs from deliveries in showing the warehouse, in the supplier's titles and in leaving
    // out BILLTYPE and the cost price, although tradeRow selects SPINPRICE for both.
    fields::Apply(r, head(Columns{{"BILLCODE", "单据编码"}, {"DDATE"}, {"BILLMAN"}} + partnerColumns(kSupplier) +
                          Columns{{"DBILLCODE"}, {"BILLMONEY"}, {"BILLQTY"}, {"YSMONEY", "应付金额"},
                                  {"GETEDMONEY", "已付金额"}, {"BILLNOTE"}, {"ISSH"}, {"ISPRINT"}, {"OPERMAN"},
                                  {"INPUTDATE"}, {"LASTDATE"}, {"FPCODE"}, {"SHMAN"}, {"MONEYTYPE"}, {"SHTYPE"},
                                  freight(), {"ISOVER"}, {"MYBILLCODE"}, {"CARNO"}, {"CKNAME"}, {"YHMONEY"}}) +
                         goodsColumns() +
                         Columns{{"SPPRICE"}, {"SPQTY"}, {"JK"}, {"JKPRICE"}, {"SPMONEY"}, {"SH"}, {"SPNOTE"}});
    return r;
}

// Sales and purchase returns: the same grid but for the partner's and two other titles.
LineReportRow returnLines(LineReportRow r, const TradePartner &p, const char *partnerCaption,
                          const char *codeTitle, const char *orderTitle, const char *flag, const char *error)
{
    r = tradeRow(std::move(r), partnerCaption, true, flag, error);
    // The discount and the price after it are selected by tradeRow but get no column here, and
    // neither do the bill's settlement amounts.
    fields::Apply(r, head(Columns{{"BILLCODE", codeTitle}, {"DDATE"}, {"BILLMAN"}} + partnerColumns(p) +
                          Columns{{"DBILLCODE", orderTitle}, {"BILLMONEY"}, {"BILLQTY"}, {"BILLNOTE"}, {"ISSH"},
                                  {"ISPRINT"}, {"OPERMAN"}, {"INPUTDATE"}, {"LASTDATE"}, {"FPCODE"}, {"SHMAN"},
                                  {"MONEYTYPE"}, {"SHTYPE"}, freight(), {"MYBILLCODE"}, {"CARNO"}, {"CKNAME"}}) +
                         goodsColumns() + Columns{{"SPPRICE"}, {"SPQTY"}, {"SPMONEY"}, {"SH"}, {"SPNOTE"}});
    return r;
}

// Customer and purchase orders: the delivery date and what has been delivered against each line;
// the partner is only picked.
LineReportRow orderLines(LineReportRow r, const TradePartner &p, const char *partnerCaption,
                         const char *discountedTitle, const char *flag, const char *error)
{
    // The false makes the partner box pick-only, the one difference between this panel and that of
    // the other trade reports apart from its caption.
    r = tradeRow(std::move(r), partnerCaption, false, flag, error);
    // The delivered quantity appears twice: BILLDHQTY for the whole bill, which stays out of the
    // footer, and SPDHQTY for the single line.
    fields::Apply(r, head(Columns{{"BILLCODE"}, {"DDATE"}, {"ODATE"}, {"BILLMAN"}} + partnerColumns(p) +
                          Columns{{"BILLMONEY"}, {"BILLQTY"}, {"BILLDHQTY"}, {"YSMONEY", p.due}, {"BILLNOTE"},
                                  {"ISSH"}, {"ISPRINT"}, {"OPERMAN"}, {"INPUTDATE"}, {"LASTDATE"}, {"SHMAN"},
                                  {"MONEYTYPE"}, {"SHTYPE"}, freight(), {"MYBILLCODE"}, {"CARNO"}, {"CKNAME"},
                                  {"YHMONEY"}}) +
                         goodsColumns() +
                         Columns{{"SPPRICE"}, {"SPQTY", "订货数量"}, {"SPDHQTY"}, {"JK"},
                                 {"JKPRICE", discountedTitle}, {"SPMONEY"}, {"SH"}, {"SPNOTE"}});
    return r;
}

// Keys and class names must be unique over the whole list, because FindLineReport returns the
// first row that matches either. A new report needs an entry with a kind from the kind table and a
// builder that fits its columns.
QList<LineReportRow> family()
{
    using K = BillKindId;
    QList<LineReportRow> rows;

    // Sales and purchasing.
    rows << deliveryLines(entry("mmSXCHDetail", "销售送货明细表", "TfrmSXCHDetail", "销售送货明细表", K::XS))
         << returnLines(entry("mmSXTHDetail", "销售退货明细表", "TfrmSXTHDetail", "销售退货明细表", K::XT),
                        kCustomer, "客户名称", "单据编号", "订单号", "SXTH", "生成销售退货单明细报表出错：")
         << orderLines(entry("mmSXCHDDetail", "客户订货单明细", "TfrmSXCHDDetail", "客户订单明细表", K::XD),
                       kCustomer, "客户名称", "折后价", "SXCHD", "生成客户订单明细报表出错：")
         << receiptLines(entry("mmCKJHDetail", "采购进货明细表", "TfrmCKJHDetail", "采购进货明细表", K::JH))
         << returnLines(entry("mmCKTHDetail", "采购退货明细表", "TfrmCKTHDetail", "采购退货明细表", K::TH),
                        kSupplier, "供  应 商", "单据编码", "订单号码", "CKTH", "生成采购退货单明细报表出错：")
         << orderLines(entry("mmCKJHDDetail", "采购订货单明细", "TfrmCKJHDDetail", "采购订货单明细表", K::JD),
                       kSupplier, "供应商", "折扣价", "CKJHD", "生成采购订单明细报表出错：");

    // The stock bills.
    rows << otherBills(entry("mmSPRKDetail", "其它入库明细表", "TfrmSPRKDetail", "其它入库明细表", K::RK),
                       "入库类型", 10, "SPRK", "生成其它入库单明细报表出错：", Footer::Table);
    // Only the other-receipt report sums its lines in the footer.
    rows << otherBills(entry("mmSPCKDetail", "其它出库明细表", "TfrmSPCKDetail", "其它出库明细表", K::CK),
                       "出库类型", 11, "SPCK", "生成其它出库单明细报表出错：", Footer::None);

    LineReportRow pd = entry("mmKCPDDetail", "仓库盘点明细表", "TfrmKCPDDetail", "仓库盘点明细表", K::PD);
    // Stocktaking lines carry quantities in place of prices: the book quantity, the counted one
    // and the difference between them in SPQTY, which is why that column gets the title 库存损溢
    // below.
    pd.lineValues = withLineTail("b.SPSYSQTY, b.SPPDQTY, b.SPQTY");
    pd.filters = QList<ReportFilter>{filters::Handler()} + goodsAndPlace({filters::Warehouse()});
    fields::Apply(pd,
                  Columns{{"BILLCODE"}, {"DDATE"}, {"BILLMAN"}, {"BILLNOTE"}, {"ISSH"}, {"ISPRINT"}, {"OPERMAN"},
                          {"INPUTDATE"}, {"SHMAN"}, {"LASTDATE"}, {"MYBILLCODE"}, {"CKNAME"}} +
                      goodsColumns() +
                      Columns{{"SPSYSQTY"}, {"SPPDQTY"}, {"SPQTY", "库存损溢"}, {"SH"}, {"SPNOTE"}},
                  Footer::None);
    pd.captionFlag = QStringLiteral("KCPD");
    pd.errorPrefix = QStringLiteral("生成仓库盘点单明细报表出错：");
    rows << pd;

    LineReportRow db = entry("mmCKDBDetail", "仓库调货明细表", "TfrmCKDBDetail", "仓库调货明细表", K::DB);
    db.lineValues = withLineTail("b.SPPRICE, b.SPQTY, b.SPMONEY");
    // Each warehouse filter has its own pair of control names and its own head column, so the
    // receiving and the issuing warehouse can be chosen independently.
    db.filters = QList<ReportFilter>{filters::Handler()} +
                 goodsAndPlace({filters::Warehouse(QStringLiteral("btnInCK"), QStringLiteral("cbbInCK"),
                                                   QStringLiteral("调入仓库"), QStringLiteral("a.INCK")),
                                filters::Warehouse(QStringLiteral("btnOutCK"), QStringLiteral("cbbOutCK"),
                                                   QStringLiteral("调出仓库"), QStringLiteral("a.OutCK"))});
    // A transfer shows OUTCK and INCK where the other stock bills show CKNAME. The footer is off,
    // so the bill's amount and quantity need no head() here.
    fields::Apply(db,
                  Columns{{"BILLCODE"}, {"DDATE"}, {"BILLMAN"}, {"BILLNOTE"}, {"ISSH"}, {"ISPRINT"}, {"OPERMAN"},
                          {"INPUTDATE"}, {"LASTDATE"}, {"SHMAN"}, {"MYBILLCODE"}, {"OUTCK"}, {"INCK"},
                          {"BILLMONEY"}, {"BILLQTY"}} +
                      goodsColumns() + Columns{{"SPPRICE"}, {"SPQTY"}, {"SPMONEY"}, {"SH"}, {"SPNOTE"}},
                  Footer::None);
    db.captionFlag = QStringLiteral("CKDB");
    db.errorPrefix = QStringLiteral("生成仓库调货单明细报表出错：");
    rows << db;

    // Production and assembly.
    rows << bomLines(entry("mmBOMDetail", "BOM物料明细表", "TfrmBOMDetail", "BOM物料单明细表", K::BOM));
    // The first caption after the entry names the person filter, the second the grid column of
    // that person, the third the department column. The first two may differ, as 领料人 and 领用人 do
    // for issues.
    rows << materialLines(entry("mmLRCHDetail", "领料出库明细表", "TfrmLRCHDetail", "领料出库明细表", K::LR),
                          "领料人", "领用人", "部门名称", "LRCH", "当前没有领用出库单明细报表。",
                          "生成领用出库单明细报表出错：")
         << materialLines(entry("mmLRTHDetail", "领料退回明细表", "TfrmLRTHDetail", "领料退回明细表", K::LT),
                          "退料人", "退回人", "退回部门", "LRTH", "当前没有领用退回单明细报表。",
                          "生成领用退回单明细报表出错：")
         << materialLines(entry("mmSCRKDetail", "生产入库明细表", "TfrmSCRKDetail", "生产入库明细表", K::SC),
                          "交货人", "交货人", "生产部门", "SCRK", "当前没有生产入库单明细报表。",
                          "生成生产入库单明细报表出错：");
    // The flag has to agree with the kind: true with ZZ, false with CX. It only chooses titles and
    // messages, while the tables come from the kind.
    rows << productLines(entry("mmZZDetail", "产品组装明细表", "TfrmSPZZDetail", "产品组装明细报表", K::ZZ),
                         true)
         << productLines(entry("mmCXDetail", "产品拆卸明细表", "TfrmSPCXDetail", "产品拆卸单明细表", K::CX),
                         false);
    return rows;
}

} // namespace

QString LineReportRow::formName() const
{
    // Drops the leading T: TfrmBOMDetail becomes frmBOMDetail. The prefix is compared with case,
    // and a class name without it is returned unchanged.
    return className.startsWith(QLatin1String("Tfrm")) ? QStringLiteral("frm") + className.mid(4) : className;
}

const QList<LineReportRow> &LineReportFamily()
{
    // Built on the first call, which C++ guarantees to happen once even with several threads. The
    // list is never changed afterwards, so references and pointers to its rows stay valid while
    // the program runs.
    static const QList<LineReportRow> rows = family();
    return rows;
}

// Key and class name are both accepted and case is ignored, so mmBOMDetail and TFRMBOMDETAIL find
// the same row. The result points into the static list and must not be deleted; it is null when
// nothing matches.
const LineReportRow *FindLineReport(const QString &keyOrClass)
{
    for (const LineReportRow &r : LineReportFamily())
        if (r.key.compare(keyOrClass, Qt::CaseInsensitive) == 0 ||
            r.className.compare(keyOrClass, Qt::CaseInsensitive) == 0)
            return &r;
    return nullptr;
}

const LineReportRow &LineReport(const QString &keyOrClass)
{
    if (const LineReportRow *r = FindLineReport(keyOrClass))
        return *r;
    // For callers whose name must exist, so an unknown one is a programming error. Use
    // FindLineReport where a missing report is a normal outcome.
    throw std::logic_error("no line report " + keyOrClass.toStdString());
}

ReportStatement LineReportStatement(const LineReportRow &row)
{
    const bills::BillKind &k = bills::KindOf(row.kind);
    ReportStatement s;
    // The line's BILLCODE is renamed because a.* already brings the head's column of that name.
    QStringList columns{QStringLiteral("a.*"), QStringLiteral("b.BILLCODE AS BILLCODE_1")};
    // Both arguments are filled in by one call: with the suffix _1 the first column reads b.SPCODE
    // AS SPCODE_1, with an empty suffix b.SPCODE AS SPCODE.
    for (const char *goods : {"SPCODE", "SPNAME", "SPKG", "SPDW", "SPPINPAI", "SPCOLOR", "SPSN"})
        columns << QStringLiteral("b.%1 AS %1%2").arg(QLatin1String(goods), row.lineSuffix);
    // An empty text must not enter the list, or joining it would leave two commas in a row and
    // break the statement. The same holds for joinedColumns below.
    if (!row.lineValues.trimmed().isEmpty())
        columns << row.lineValues;
    columns << QStringLiteral("c.CLASSID");
    if (!row.joinedColumns.trimmed().isEmpty())
        columns << row.joinedColumns;
    // The inner join leaves out bills that have no lines, while the left join keeps lines whose
    // goods have no record, with a null CLASSID. Table names cannot be bound as parameters, so
    // they go through CheckedIdentifier before entering the text.
    s.select = QStringLiteral("select ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" from ") +
               CheckedIdentifier(k.headTable) + QStringLiteral(" a join ") + CheckedIdentifier(k.lineTable) +
               QStringLiteral(" b on b.BILLCODE=a.BILLCODE left join ZLSPINFO c on c.SPCODE=b.SPCODE");
    // The row's own joins come last and can therefore refer to a, b and c; the space keeps them
    // apart from the preceding condition.
    if (!row.joins.trimmed().isEmpty())
        s.select += QLatin1Char(' ') + row.joins;
    // Kinds that have a bill type are narrowed to it, so that other types in the same head table
    // stay out. The condition is stored without the word where, and the parameter name must stay
    // equal to the :BT in it.
    if (k.hasBillType()) {
        s.where = QStringLiteral("a.BILLTYPE=:BT");
        s.fixedParams.push_back({QStringLiteral("BT"), k.billType});
    }
    // Kept apart from the select so that period, audit and filter conditions can go in before it.
    // The order keeps a bill's lines together, by date, then code, then SH.
    s.tail = QStringLiteral(" ORDER BY a.DDATE, a.BILLCODE, b.SH");
    s.query.periodColumn = QStringLiteral("a.dDate");
    s.query.auditColumn = QStringLiteral("a.ISSH");
    // The filter columns are written with the aliases a, b and c of this select, so they only work
    // together with it.
    s.query.filters = row.filters;
    return s;
}

} // namespace reports
