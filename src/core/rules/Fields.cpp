/*
 * Holds the field table and turns a window's column declarations into the lists a grid needs. The
 * rows are constant data; the first lookup builds one shared index from them, a list in row order
 * plus a hash from name to position, which stays unchanged afterwards. Find answers an unknown
 * name with nullptr and Get throws; captions, report titles and layouts rest on Get, so a misspelt
 * field name stops them at once. Column's setters record only where a window departs from the
 * table, and Lay settles each of these against the field's own values.
 */
#include "core/rules/Fields.h"

#include <QHash>
#include <stdexcept>

namespace fields {

namespace {

// A row as written in the source: pointers to literals, with the name read as Latin-1 and the
// caption as UTF-8 when the index is built.
struct Row
{
    const char *name;
    const char *caption;
    Kind kind;
    bool summed;
};

constexpr Kind T = Kind::Text, C = Kind::Count, P = Kind::Price, M = Kind::Money, F = Kind::Factor;

// Captions are those most windows show; a window that shows another gives its own.
const Row kRows[] = {
    // Every bill's head.
    {"BILLCODE", "单据编号", T, false},
    {"DDATE", "业务日期", T, false},
    {"ODATE", "交货日期", T, false},
    {"BILLMAN", "经手人", T, false},
    {"BILLNOTE", "摘要说明", T, false},
    {"BILLTYPE", "单据类型", T, false},
    {"BILLSTATE", "使用状态", T, false},
    {"MYBILLCODE", "自定义单号", T, false},
    {"DBILLCODE", "订单号码", T, false},
    {"FPCODE", "发票号码", T, false},
    {"ISSH", "审核状态", T, false},
    {"SHMAN", "审核人", T, false},
    {"ISPRINT", "打印状态", T, false},
    {"ISOVER", "结算状态", T, false},
    {"OPERMAN", "操作员", T, false},
    {"INPUTDATE", "录入时间", T, false},
    {"LASTDATE", "最后修改时间", T, false},
    {"BILLQTY", "单据数量", C, true},
    {"BILLDHQTY", "已交货数量", C, false},
    {"BILLMONEY", "单据金额", M, true},
    {"YHMONEY", "优惠金额", M, false},
    {"YSMONEY", "应结算金额", M, false},
    {"GETEDMONEY", "已结算金额", M, true},
    {"WLMONEY", "物流费用", M, false},
    // The partner and how the goods and the money go.
    {"CUSCODE", "往来单位编码", T, false},
    {"CUSNAME", "往来单位名称", T, false},
    {"CUSADDR", "联系地址", T, false},
    {"CUSPHONE", "联系电话", T, false},
    {"CUSMAN", "联系人", T, false},
    {"MONEYTYPE", "结算方式", T, false},
    {"SHTYPE", "送货方式", T, false},
    {"CARNO", "送货车号", T, false},
    // Warehouses, types and people of the stock and production bills.
    {"CKNAME", "仓库名称", T, false},
    {"INCK", "调入仓库", T, false},
    {"OUTCK", "调出仓库", T, false},
    {"INOUTTYPE", "出入库类型", T, false},
    {"LRMAN", "领用人", T, false},
    {"CLASSNAME", "部门名称", T, false},
    {"STYPE", "单据类型", T, false},
    {"DEPTID", "部门", T, false},
    // What the unsettled-bill picker counts: the kind's name and the amount still outstanding.
    {"BILLKIND", "单据类型", T, false},
    {"NOMONEY", "未收付款金额", M, true},
    // What the trade lists count for each bill: the amount still unsettled (its rules' function)
    // and an order's delivery progress.
    {"NOGET", "未收金额", M, true},
    {"DHSTATE", "到货状态", T, false},
    // The goods of a line (or of a head that names a product).
    {"SH", "序号", T, false},
    {"SPCODE", "商品编码", T, false},
    {"SPNAME", "商品名称", T, false},
    {"SPKG", "规格型号", T, false},
    {"SPDW", "单位", T, false},
    {"SPSN", "条形码", T, false},
    {"SPPINPAI", "品牌", T, false},
    {"SPCOLOR", "颜色", T, false},
    {"SPNOTE", "备注说明", T, false},
    {"SPQTY", "数量", C, true},
    {"SPDHQTY", "已到货数量", C, true},
    {"SPSYSQTY", "系统库存", C, false},
    {"SPPDQTY", "实际盘点库存", C, false},
    {"SPPRICE", "单价", P, false},
    {"JK", "折扣", F, false},
    {"JKPRICE", "折后价", P, false},
    {"SPMONEY", "金额", M, true},
    {"SPINPRICE", "成本价", P, false},
    {"SPINMONEY", "成本金额", M, true},
    // What the profit reports count: a line's cost price, and the profit of a line or a bill.
    {"MYPRICE", "成本单价", P, false},
    {"MYMONEY", "利润", M, true},
    // The goods record and the stock.
    {"IMCODE", "拼音简码", T, false},
    {"SPSTATE", "使用状态", T, false},
    {"SPLOW", "库存下限", C, false},
    {"SPHI", "库存上限", C, false},
    {"SPOUTPRICE", "预设出库价", P, false},
    {"SPFIELD1", "预设出库价2", T, false},
    {"SPFIELD2", "预设出库价3", T, false},
    // Employees.
    {"EMPCODE", "工号", T, false},
    {"EMPNAME", "姓名", T, false},
    {"EMPSEX", "性别", T, false},
    {"EMPPHONE", "联系电话", T, false},
    {"EMPADDR", "联系地址", T, false},
    {"EMPINDATE", "入职日期", T, false},
    {"EMPSTATE", "在职状态", T, false},
    {"EMPNOTE", "备注说明", T, false},
    // Warehouses.
    {"ADDR", "所在位置", T, false},
    {"CKMAN", "仓库员", T, false},
    {"CKPHONE", "联系电话", T, false},
    {"CKSTATE", "使用状态", T, false},
    {"CKNOTE", "备注说明", T, false},
    // Partners, accounts and money bills.
    {"CUSEMAIL", "电子邮箱", T, false},
    {"CUSURL", "公司网址", T, false},
    {"CUSFAX", "传真号码", T, false},
    {"CUSNOTE", "备注说明", T, false},
    {"CUSBANK", "开户行名称", T, false},
    {"CUSACCNO", "开户账号", T, false},
    {"CUSTAXNO", "税号", T, false},
    {"CUSSTATE", "状态", T, false},
    {"CUSFIELD1", "使用价格", T, false},
    {"YFMONEY", "预付款余额", M, true},
    {"BANKCODE", "帐户编码", T, false},
    {"BANKNAME", "帐户名称", T, false},
    {"BANKSTATE", "使用状态", T, false},
    {"BANKNOTE", "摘要说明", T, false},
    {"INITMONEY", "期初金额", M, true},
    {"BANKMONEY", "当前余额", M, true},
    {"SZTYPE", "收支类型", T, false},
    {"FEETYPE", "费用类型", T, false},
    {"YSYF", "是否预收款余额结算", T, false},
    {"BUSBILLCODE", "业务单据编码", T, false},
    {"GETNOTE", "备注说明", T, false},
};

// The hash holds positions, not pointers, because the list may move its storage while it is still
// being filled.
struct Index
{
    QList<Field> table;
    QHash<QString, qsizetype> byName;
};

// The function-local static is built once, on the first call, even when several threads arrive
// together. Later calls return the same object, so references into it stay good while the program
// runs.
const Index &index()
{
    static const Index i = [] {
        Index out;
        for (const Row &r : kRows) {
            // The list's size before the append is the position the row is about to take: BILLCODE
            // gets 0, DDATE gets 1. Swapping these two statements would shift every lookup by one.
            // A name entered twice would stay twice in the list, with the hash leading to the
            // later row.
            out.byName.insert(QString::fromLatin1(r.name), out.table.size());
            out.table.append({QString::fromLatin1(r.name), QString::fromUtf8(r.caption), r.kind, r.summed});
        }
        return out;
    }();
    return i;
}

} // namespace

const QList<Field> &Table()
{
    return index().table;
}

const Field *Find(const QString &name)
{
    const Index &i = index();
    // Names in the table are upper case, so the name asked for is trimmed and upper-cased first: "
    // spqty " finds SPQTY. A new row written in lower case could never be found.
    const auto it = i.byName.constFind(name.trimmed().toUpper());
    return it == i.byName.constEnd() ? nullptr : &i.table[*it];
}

const Field &Get(const QString &name)
{
    if (const Field *f = Find(name))
        return *f;
    throw std::logic_error("no field " + name.toStdString() + " in the field table");
}

QString Caption(const QString &name)
{
    return Get(name).caption;
}

QStringList ReportGoodsTexts()
{
    return {QStringLiteral("SPKG"), QStringLiteral("SPDW"), QStringLiteral("SPCOLOR"), QStringLiteral("SPPINPAI"),
            QStringLiteral("SPSN")};
}

// Gives seven titles: code, name, then one for each field of ReportGoodsTexts in that order. A
// report that takes its columns from the same list keeps titles and columns aligned when the list
// changes.
QStringList ReportGoodsTitles(const QString &nameTitle)
{
    QStringList titles{Caption(QStringLiteral("SPCODE")),
                       nameTitle.isEmpty() ? Caption(QStringLiteral("SPNAME")) : nameTitle};
    for (const QString &f : ReportGoodsTexts())
        titles << Caption(f);
    return titles;
}

// A null caption becomes an empty string, which Lay reads as "use the field's caption"; a column
// therefore cannot ask for a blank title.
Column::Column(const char *f, const char *c)
    : field(QString::fromLatin1(f)), caption(c ? QString::fromUtf8(c) : QString())
{
}

Column::Column(const QString &f, const QString &c) : field(f), caption(c) {}

// Changes only the name the column has in the layout; the field is still what Lay looks up. Like
// the other setters it returns the column itself, so calls can be chained.
Column &Column::as(const QString &n)
{
    name = n;
    return *this;
}

// Kind Text puts the column in none of the mask lists. The footer is a separate matter: a field
// the table sums is still summed unless summed(false) is called too.
Column &Column::plain()
{
    kind = Kind::Text;
    return *this;
}

Column &Column::maskedAs(Kind k)
{
    kind = k;
    return *this;
}

// Storing false is not the same as never calling this: a stored value overrides the table, an
// empty one leaves the table to decide.
Column &Column::summed(bool on)
{
    sum = on;
    return *this;
}

Layout Lay(const QList<Column> &columns, Footer footer)
{
    Layout l;
    for (const Column &c : columns) {
        // The lookup goes by field, never by the column's own name, so SPQTY shown as SPQTY_1
        // still gets SPQTY's caption, mask and sum. The lists below carry SPQTY_1.
        const Field &f = Get(c.field);
        const QString name = c.name.isEmpty() ? c.field : c.name;
        l.columns.append({name, c.caption.isEmpty() ? f.caption : c.caption});
        // Footer::None wins over everything, even a column that asked to be summed.
        if (footer == Footer::Table && c.sum.value_or(f.summed))
            l.sumFields << name;
        // A column lands in at most one mask list, whether or not it is summed. SPQTY without
        // changes goes into sumFields and countFields; JK, a factor, goes into priceFields alone.
        switch (c.kind.value_or(f.kind)) {
        case Kind::Count:
            l.countFields << name;
            break;
        case Kind::Price:
        case Kind::Factor:
            l.priceFields << name;
            break;
        case Kind::Money:
            l.moneyFields << name;
            break;
        case Kind::Text:
            break;
        }
    }
    return l;
}

} // namespace fields
