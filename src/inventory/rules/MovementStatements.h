// The statements of the movement ledgers and of the in/out/stock summary.
//
// Every branch of these statements is one stock posting of a bill kind: its tables, its BILLTYPE,
// the warehouse column it moves and whether it adds to or takes from the stock are read from the
// kind's row in the bill-kind table (core/rules/BillKinds.h), so a ledger row's signed quantity is
// exactly what the bill's audit did to the stock of that goods in that warehouse. Each branch
// restricts its own head date by its own pair of parameters; the first of each pair takes the
// first day of the period, the second its last day.
//
// This file links no Qt Widgets: the statements are tested against the stock table without a
// window.
#pragma once

#include "platform/db/DataSet.h"
#include "platform/db/SideConnection.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace bills {
enum class BillKindId;
}

namespace inventory {

enum class Ledger {
    Stock,    // every stock-moving kind: warehouse, bill, goods and signed quantity
    Partner,  // purchase, sales, other receipt and issue: with partner, prices and amounts
    Dept      // material issue and return, production receipt: with the department (its code when
              // the department record is gone)
};

// One stock posting of a bill kind: its head product (assembly, disassembly) or its line step
// `step`, as the kind's row lists them.
struct MovementPosting
{
    bills::BillKindId kind;
    bool head = false;
    int step = 0;
};

// "SELECT * FROM (<branches joined by UNION ALL>) SPINOUT": the filters of the ledger windows
// compare the derived table's columns (SpCode, CKNAME, BillMan, CUSNAME, DeptID, ISSH ...).
QString LedgerSelect(Ledger ledger);
// The date parameters of the branches: the first of each pair, and the second.
QStringList LedgerBeginParams(Ledger ledger);
QStringList LedgerEndParams(Ledger ledger);
// The posting each branch of the ledger lists, in the order of the branches.
std::vector<MovementPosting> LedgerPostings(Ledger ledger);

// The in/out/stock summary of audited bills, one row per goods code and warehouse that has a stock
// row: every movement column, the period's totals in and out, their balance THISQTY and the
// current stock NOWQTY. The descriptive columns are the goods' current ones (those of the stock
// row when the goods record is gone), so a goods renamed in the period stays one row. Missing
// quantities and amounts count as 0. It reads the movement journal (core/rules/MovementJournal.h):
// the totals are worked out over its narrow rows by integer keys, the texts joined to the
// result rows alone.
//
// InOutSumSelect() is the text before WHERE; its derived table is T (SPCODE, CKNAME and the
// movement columns), the stock row S and the goods record G (outer joined): filters compare
// T.SPCODE, T.CKNAME and G's columns. InOutSumTail() follows the condition (empty: the movements
// are grouped inside T).
QString InOutSumSelect();
QString InOutSumTail();
QStringList InOutSumBeginParams();
QStringList InOutSumEndParams();
// The same summary straight from the bill tables, one branch per posting with its own dates, for
// comparison with the journal's (same columns and rows).
QString InOutSumFromBillsSelect();
QStringList InOutSumFromBillsBeginParams();
QStringList InOutSumFromBillsEndParams();
// The summary's number columns as its window shows them: each movement's quantity and (but for
// stocktaking) amount, titled "<movement>总数量" and "总金额"; the period's totals in and out, its
// balance and the current stock; last the assemblies' and disassemblies' movements, titled
// "<movement>数量汇总" and "金额汇总", which the footer does not sum. A movement is one branch of
// the summary, so a posting given a branch has its columns.
struct InOutSumColumn
{
    QString field;  // "CKJHQTY"
    QString title;  // "采购进货总数量"
    bool money;     // an amount (else a quantity)
    bool summed;    // the footer sums it
    std::optional<MovementPosting> posting;  // none for the totals
};
std::vector<InOutSumColumn> InOutSumColumns();
// The quantity and the money columns of the summary's result, in grid order.
QStringList InOutSumQtyFields();
QStringList InOutSumMoneyFields();

// The same summary worked out as its floor would: the journal's audited postings of the period
// totalled per warehouse key, goods key and posting by the database (narrow rows, one sort of
// integers) on a connection of the table's own, while the keys' texts, the stock rows and the
// goods records are read on the caller's; the summary's rows laid out here. It reads what is
// committed. The same fields and rows as InOutSumSelect (in the order of the
// stock rows). A condition of the panel (" AND ..." over T, the stock row, and G, the goods
// record) selects the stock rows; its parameters are bound. Totals beyond the range of
// NUMERIC(18,4) fail as the database's sums do.
class InOutSumTable : public db::DataSet
{
    Q_OBJECT
public:
    explicit InOutSumTable(QObject *parent = nullptr);
    ~InOutSumTable() override;

    // Opens the summary of [begin, end] (closed first); throws db::Error or std::overflow_error,
    // leaving the table closed.
    void load(db::Connection &conn, const QDate &begin, const QDate &end, const QString &condition = {},
              const std::vector<std::pair<QString, db::Value>> &params = {});
    void close() override;

protected:
    int storedRowCount() const override { return int(m_rows.size()); }
    db::Value storedValue(int row, int col) const override;

private:
    static constexpr size_t kBlockRows = 1024;
    int64_t *numbers(size_t row) const;

    // A row: its goods (code and six texts), its warehouse, its own six texts where the stock row's
    // stand for the goods record's, and whether NOWQTY is NULL.
    struct Row
    {
        int goods = 0, warehouse = 0, own = -1;
        bool nowNull = true;
    };
    std::vector<Row> m_rows;
    std::vector<std::array<QString, 7>> m_goods;        // per goods key: code, the record's texts
    QStringList m_warehouses;
    std::vector<std::array<QString, 6>> m_own;
    std::vector<std::unique_ptr<int64_t[]>> m_blocks;  // per row the number fields, NOWQTY last
    int m_numberCount = 0;
    db::SideConnection m_side;                          // the totals' own connection, kept open
};

} // namespace inventory
