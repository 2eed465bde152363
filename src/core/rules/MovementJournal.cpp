/*
 * Keeps MOVEJOURNAL, a Firebird table with one row per posting of a bill line or head product, for
 * stock-moving kinds and orders. The kind table becomes postings, grouped by head table, and the
 * string builders turn both into procedures, triggers and rebuild statements. In the database a
 * trigger gets head values from MJV_ or MJH_, then MJP_ writes rows, with MJK_ procedures turning
 * texts into integer ids. RebuildJournal derives the same rows with set statements, so both paths
 * must agree. EnsureJournal replaces the generated code when its stored hash differs; KeysOfBill
 * and MakeKeys create a bill's keys in a fixed order.
 */
#include "core/rules/MovementJournal.h"

#include "core/rules/SqlText.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/PackedRows.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QCryptographicHash>
#include <QSet>
#include <algorithm>
#include <stdexcept>

namespace journal {

namespace {

using bills::BillKind;
using bills::BillKindId;

// Orders: goods lines priced for trade that move no stock (the bills of materials price their
// lines from the goods, receipts and payments have no goods lines).
bool isOrder(const BillKind &k)
{
    return !k.movesStock() && k.hasLines() && k.hasAuditState &&
           (k.linePrice == bills::LinePriceRule::Purchase || k.linePrice == bills::LinePriceRule::Sales);
}

// The one test of whether a kind has journal rows. buildPostings and JournalKind both ask it, so a
// kind has a nonzero journal number exactly when it has postings.
bool journaled(const BillKind &k)
{
    return k.movesStock() || isOrder(k);
}

// The direction stock moves when the bill is audited: a receipt or the reversal of an issue adds
// (1), and any other rule takes away (-1). Zero is not returned here; buildPostings sets it itself
// for lines without a posting step.
int signOf(bills::StockRule rule)
{
    return rule == bills::StockRule::Receipt || rule == bills::StockRule::IssueReversal ? 1 : -1;
}

// Walks the kind table once and numbers the postings of each journaled kind: step 0 for the head's
// own product, steps 1, 2 ... for the line steps in their listed order. The numbers are part of
// the journal's primary key, so reordering a kind's steps changes the meaning of stored rows.
// Postings of one kind come out next to each other, which buildTables relies on.
std::vector<JournalPosting> buildPostings()
{
    std::vector<JournalPosting> v;
    for (const BillKind &k : bills::AllBillKinds()) {
        if (!journaled(k))
            continue;
        const int jk = JournalKind(k.id);
        if (k.hasHeadStep) {
            JournalPosting p;
            // The address is kept and later compared to tell kinds apart, so the entries of the
            // kind table must stay where they are while the program runs.
            p.kind = &k;
            p.journalKind = jk;
            p.step = 0;
            p.fromHead = true;
            p.warehouseColumn = QString::fromLatin1(k.headStep.warehouseColumn);
            p.sign = signOf(k.headStep.audit);
            v.push_back(p);
        }
        if (k.lineSteps.empty()) {
            // An order's line: its warehouse is the head's.
            JournalPosting p;
            p.kind = &k;
            p.journalKind = jk;
            p.step = 1;
            p.warehouseColumn = k.warehouseColumns.value(0);
            // Sign 0 keeps the order's quantities in the journal without counting them as a stock
            // movement. The step is still 1, so the line has a row like those of the other kinds.
            p.sign = 0;
            v.push_back(p);
        }
        for (size_t i = 0; i < k.lineSteps.size(); ++i) {
            const bills::PostingStep &s = k.lineSteps[i];
            JournalPosting p;
            p.kind = &k;
            p.journalKind = jk;
            // Line steps count from 1 because 0 belongs to the head: the first entry of lineSteps
            // (i = 0) becomes step 1, the second step 2.
            p.step = int(i) + 1;
            p.warehouseFromLine = s.warehouseFromLine;
            p.warehouseColumn = QString::fromLatin1(s.warehouseColumn);
            p.sign = signOf(s.audit);
            v.push_back(p);
        }
    }
    return v;
}

// ---- The tables of one head table and what the journal reads from them ----------------------

// The head's handler, and the department of the material bills.
const QString kMan = QStringLiteral("BILLMAN");
// An empty name means the table has no department to journal: MJV_ then takes no such parameter
// and leaves DPT NULL, and headSource selects a NULL in its place.
QString deptColumnOf(const QString &headTable)
{
    return headTable == QLatin1String("LRBILL") ? QStringLiteral("DEPTID") : QString();
}

// What the SQL builders need to know about one head table. Several kinds can share it, told apart
// by BILLTYPE, so the column sets and flags are the union over its kinds, and the same procedures
// and triggers serve them together.
struct Table
{
    QString head, line;
    std::vector<const BillKind *> kinds;
    // When false, the kind cannot be read from the row, and the builders take the number of the
    // first kind in the list for each bill of the table.
    bool typed = false;
    QStringList headWarehouses;  // head warehouse columns the postings use, W0, W1 ...
    QString lineWarehouse;       // the line's own warehouse column, when a posting uses it
    QString partnerCode, partnerName;
    QString dept;
    // Whether some kind of the table has SPMONEY, SPINMONEY or SPDHQTY to journal, and whether
    // some kind posts its head as a product. A false flag makes the builders pass NULL instead of
    // naming a column.
    bool money = false, cost = false, done = false, headStep = false;

    // The journal numbers for an IN (...) condition. The list is not empty, since buildTables adds
    // a kind to a table in the same pass that creates it.
    QString kindList() const
    {
        QStringList ks;
        for (const BillKind *k : kinds)
            ks << QString::number(JournalKind(k->id));
        return ks.join(QStringLiteral(", "));
    }
    // The position in headWarehouses is also the number in the SQL variable name: the second
    // column is W1 throughout. A column that is not in the list gives -1, so it has to be
    // collected by buildTables first.
    int headWarehouseIndex(const QString &column) const { return int(headWarehouses.indexOf(column)); }
};

// Groups the postings by head table, in the order the tables are first met. The first kind of a
// table supplies its line table, its partner and department columns and whether it is typed, so
// kinds sharing a head table must agree on these.
std::vector<Table> buildTables()
{
    std::vector<Table> tables;
    for (const JournalPosting &p : JournalPostings()) {
        const BillKind &k = *p.kind;
        // Looked up again for each posting, because adding a table can move the vector's elements
        // and leave an older pointer dangling.
        Table *t = nullptr;
        for (Table &x : tables)
            if (x.head == k.headTable)
                t = &x;
        if (!t) {
            tables.emplace_back();
            t = &tables.back();
            t->head = k.headTable;
            t->line = k.lineTable;
            t->typed = k.hasBillType();
            t->partnerCode = k.partnerCodeColumn;
            t->partnerName = k.partnerNameColumn;
            t->dept = deptColumnOf(k.headTable);
        }
        // Comparing with the last kind is enough to add each kind once, since a kind's postings
        // follow one another in JournalPostings.
        if (t->kinds.empty() || t->kinds.back() != &k) {
            t->kinds.push_back(&k);
            t->money = t->money || !k.moneyColumn.isEmpty();
            t->cost = t->cost || k.lineCost;
            t->done = t->done || isOrder(k);
        }
        if (p.fromHead)
            t->headStep = true;
        // One line warehouse column is kept per table. MJP_ has a single LW parameter for it and
        // journalSource a single lw join, so postings of a table that take the warehouse from the
        // line must name the same column.
        if (p.warehouseFromLine)
            t->lineWarehouse = p.warehouseColumn;
        else if (!p.warehouseColumn.isEmpty() && !t->headWarehouses.contains(p.warehouseColumn))
            t->headWarehouses << p.warehouseColumn;
    }
    // These names and types are pasted into SQL text, the types between single quotes, so they are
    // checked here once, before a statement is built from them. A BILLTYPE with a quote in it
    // would otherwise end the literal early.
    for (const Table &t : tables) {
        CheckedIdentifier(t.head);
        CheckedIdentifier(t.line);
        for (const BillKind *k : t.kinds)
            if (k->hasBillType() && !IsSqlIdentifier(k->billType.asString()))
                throw std::logic_error("a journaled kind's BILLTYPE is not a plain word");
    }
    return tables;
}

const std::vector<Table> &tables()
{
    // Built at the first call and kept, so references and iterators into the list stay valid for
    // the rest of the run.
    static const std::vector<Table> t = buildTables();
    return t;
}

QString shortName(const QString &table)
{
    return table;  // the template's table names fit the 31 characters of a name with a prefix
}

// The head values every row of a bill carries, as procedure outputs and variables.
QStringList headOutputs(const Table &t)
{
    // The order here is a contract: headOutputDecl, the RETURNING_VALUES lists and the parameters
    // of MJP_ follow it by position. With two head warehouses it reads K, D, S, W0, W1, P, M, DPT.
    QStringList o{QStringLiteral("K"), QStringLiteral("D"), QStringLiteral("S")};
    for (int i = 0; i < t.headWarehouses.size(); ++i)
        o << QStringLiteral("W%1").arg(i);
    o << QStringLiteral("P") << QStringLiteral("M") << QStringLiteral("DPT");
    return o;
}

QString headOutputDecl(const Table &t)
{
    // Same names in the same order as headOutputs, with their types. The text serves as the
    // RETURNS list of MJV_ and MJH_, as part of MJP_'s parameters and, split by declareVars, as
    // trigger variables.
    QStringList d{QStringLiteral("K SMALLINT"), QStringLiteral("D DATE"), QStringLiteral("S BOOLEAN")};
    for (int i = 0; i < t.headWarehouses.size(); ++i)
        d << QStringLiteral("W%1 INTEGER").arg(i);
    d << QStringLiteral("P INTEGER") << QStringLiteral("M INTEGER") << QStringLiteral("DPT INTEGER");
    return d.join(QStringLiteral(", "));
}

QString declareVars(const QString &outputs)
{
    // Splits at a comma followed by a blank, so a type in the list must not contain that pair. "K
    // SMALLINT, D DATE" becomes "DECLARE K SMALLINT; DECLARE D DATE; ".
    QString out;
    for (const QString &d : outputs.split(QStringLiteral(", ")))
        out += QStringLiteral("DECLARE ") + d + QStringLiteral("; ");
    return out;
}

// The prefix decides what the names refer to: ":" gives local variables, ":I_" the raw inputs of
// MJH_, and "NEW." the columns of a trigger's record, so one name list serves each use.
QString joinedVars(const QStringList &names, const QString &prefix = QStringLiteral(":"))
{
    QStringList v;
    for (const QString &n : names)
        v << prefix + n;
    return v.join(QStringLiteral(", "));
}

// The raw head columns MJV_<head> takes, in order.
QStringList headInputs(const Table &t)
{
    // MJV_ takes these by position, and both MJH_ and the head triggers build their argument lists
    // from this same function, so a column added here reaches the callers by itself.
    QStringList c;
    if (t.typed)
        c << QStringLiteral("BILLTYPE");
    c << QStringLiteral("DDATE") << QStringLiteral("ISSH") << t.headWarehouses;
    if (!t.partnerCode.isEmpty())
        c << t.partnerCode << t.partnerName;
    c << kMan;
    if (!t.dept.isEmpty())
        c << t.dept;
    return c;
}

// Head columns that change the journal rows of a bill when they change.
QStringList headWatched(const Table &t)
{
    // The inputs of MJV_ plus, where the head is a product, the columns its step 0 row is made of.
    // The update trigger of the head leaves without writing when none of them changed, so a head
    // column newly used in a journal row has to be covered here.
    QStringList c = headInputs(t);
    if (t.headStep)
        c << QStringLiteral("SPCODE") << QStringLiteral("SPQTY") << QStringLiteral("SPMONEY");
    c.removeDuplicates();
    return c;
}

// The line values MJP_<head> takes besides the bill and line number, and their line columns
// (NULL for a value the table does not have).
struct LineValue
{
    QString param, type, column;
};

// The entries stand in the order of MJP_'s line parameters. For a head's product the line
// warehouse, cost and done quantity have no column and are passed as NULL, while goods, quantity
// and money are read from the head under the same column names.
std::vector<LineValue> lineValues(const Table &t, bool head)
{
    auto col = [&](bool has, const char *c) { return has ? QString::fromLatin1(c) : QString(); };
    return {
        {QStringLiteral("GC"), QStringLiteral("VARCHAR(1000)"), QStringLiteral("SPCODE")},
        {QStringLiteral("LW"), QStringLiteral("VARCHAR(500)"), head ? QString() : t.lineWarehouse},
        {QStringLiteral("Q"), QStringLiteral("NUMERIC(18,4)"), QStringLiteral("SPQTY")},
        {QStringLiteral("A"), QStringLiteral("NUMERIC(18,4)"), col(t.money, "SPMONEY")},
        {QStringLiteral("C"), QStringLiteral("NUMERIC(18,4)"), col(t.cost && !head, "SPINMONEY")},
        {QStringLiteral("DQ"), QStringLiteral("NUMERIC(18,4)"), col(t.done && !head, "SPDHQTY")},
    };
}

// The arguments of MJP_<head> from a record (NEW., OLD. or a cursor's variables).
QString lineArgs(const Table &t, bool head, const QString &rec)
{
    // With rec "NEW." on a table that has none of the optional columns this gives "NEW.SPCODE,
    // NULL, NEW.SPQTY, NULL, NULL, NULL". The NULLs keep the argument count fixed, so each value
    // stays at its parameter's position.
    QStringList a;
    for (const LineValue &v : lineValues(t, head))
        a << (v.column.isEmpty() ? QStringLiteral("NULL") : rec + v.column);
    return a.join(QStringLiteral(", "));
}

// The column order shared by the inserts. The VALUES lists of putRow and repairSql and the names
// in kSourceColumns match it by position, so a new journal column has to be added to each of them
// at the same place.
const char *kJournalColumns =
    "BILLCODE, KIND, SH, STEP, DDATE, ISSH, POSTSIGN, CKID, GOODSID, PARTNERID, MANID, DEPTID, QTY, AMOUNT, COST, DONEQTY";

// Writes one journal row from the variables of MJP_<head>: inserted (FRESH), or brought to these
// values only where it differs, and inserted when it is missing.
QString putRow(const QString &step, int sign, const QString &ck)
{
    // The update touches the row only if a value differs, so an unchanged row is not rewritten.
    // That leaves ROW_COUNT = 0 with two meanings, unchanged or missing, and the NOT EXISTS test
    // separates them before inserting. IS DISTINCT FROM is used because most of these columns can
    // be NULL, where <> would give NULL and miss a change to or from it.
    const QString values = QStringLiteral(":BC, :K, :SH, %1, :D, :S, %2, %3, :G, :P, :M, :DPT, :Q, :A, :C, :DQ")
                               .arg(step)
                               .arg(sign)
                               .arg(ck);
    const QString insert = QStringLiteral("INSERT INTO MOVEJOURNAL (%1) VALUES (%2);")
                               .arg(QLatin1String(kJournalColumns), values);
    const QString where = QStringLiteral("BILLCODE = :BC AND KIND = :K AND SH = :SH AND STEP = %1").arg(step);
    return QStringLiteral("IF (FRESH) THEN ") + insert +
           QStringLiteral(" ELSE BEGIN UPDATE MOVEJOURNAL SET DDATE = :D, ISSH = :S, POSTSIGN = %1, CKID = %2, "
                          "GOODSID = :G, PARTNERID = :P, MANID = :M, DEPTID = :DPT, QTY = :Q, AMOUNT = :A, COST = :C, "
                          "DONEQTY = :DQ WHERE ")
               .arg(sign)
               .arg(ck) +
           where +
           QStringLiteral(" AND (DDATE IS DISTINCT FROM :D OR ISSH IS DISTINCT FROM :S OR POSTSIGN IS DISTINCT FROM %1 "
                          "OR CKID IS DISTINCT FROM %2 OR GOODSID IS DISTINCT FROM :G OR PARTNERID IS DISTINCT FROM :P "
                          "OR MANID IS DISTINCT FROM :M OR DEPTID IS DISTINCT FROM :DPT OR QTY IS DISTINCT FROM :Q "
                          "OR AMOUNT IS DISTINCT FROM :A OR COST IS DISTINCT FROM :C OR DONEQTY IS DISTINCT FROM :DQ); "
                          "IF (ROW_COUNT = 0) THEN IF (NOT EXISTS (SELECT 1 FROM MOVEJOURNAL WHERE ")
               .arg(sign)
               .arg(ck) +
           where + QStringLiteral(")) THEN ") + insert + QStringLiteral(" END ");
}

// ---- Generated objects ------------------------------------------------------------------------

QString keyProcedure(const QString &name, const QString &table, const QString &column, int width)
{
    // Gives the id of a text, creating it at first use. NULL gives NULL without a row, while an
    // empty text gets a key like any other. The text is trimmed first, so " A1 " and "A1" share
    // one id. A SELECT INTO that finds nothing leaves ID as it was, so it must be NULL before the
    // select.
    return QStringLiteral("CREATE OR ALTER PROCEDURE %1 (C VARCHAR(%4)) RETURNS (ID INTEGER) AS "
                          "DECLARE T VARCHAR(%4); "
                          "BEGIN ID = NULL; IF (C IS NULL) THEN EXIT; T = TRIM(C); "
                          "SELECT ID FROM %2 WHERE %3 = :T INTO :ID; "
                          "IF (ID IS NULL) THEN INSERT INTO %2 (%3) VALUES (:T) RETURNING ID INTO :ID; END")
        .arg(name, table, column)
        .arg(width);
}

QString partnerKeyProcedure()
{
    // A partner is identified by its code, and by its name only if the code is NULL or blank.
    // ('C01', 'X') and ('C01', 'Y') give the same id, whereas ('', 'X') gives the id of the name
    // X. A row made here fills just one of the two columns, and two blank texts share the key
    // whose CUSNAME is empty.
    return QStringLiteral(
        "CREATE OR ALTER PROCEDURE MJK_CUS (PC VARCHAR(1000), PN VARCHAR(1000)) RETURNS (ID INTEGER) AS "
        "DECLARE T VARCHAR(1000); "
        "BEGIN ID = NULL; T = TRIM(COALESCE(PC, '')); "
        "IF (T <> '') THEN BEGIN "
        "SELECT ID FROM MOVEKEYCUS WHERE CUSCODE = :T INTO :ID; "
        "IF (ID IS NULL) THEN INSERT INTO MOVEKEYCUS (CUSCODE) VALUES (:T) RETURNING ID INTO :ID; "
        "END ELSE BEGIN T = TRIM(COALESCE(PN, '')); "
        "SELECT ID FROM MOVEKEYCUS WHERE CUSNAME = :T INTO :ID; "
        "IF (ID IS NULL) THEN INSERT INTO MOVEKEYCUS (CUSNAME) VALUES (:T) RETURNING ID INTO :ID; END END");
}

// A key renamed onto a text that has a key of its own takes that key's rows over.
QString keyMergeTrigger(const QString &table, const QString &column, const QString &journalColumn)
{
    // If key 5 is renamed to a text that key 9 holds, journal rows pointing to 9 are moved to 5
    // and key 9 is deleted. This has to happen before the update is stored, because the unique
    // constraint on the text would refuse the rename while key 9 still exists. The journal is
    // moved first, so that no row is left with a deleted id.
    return QStringLiteral("CREATE OR ALTER TRIGGER MJ_%1_BU FOR %1 ACTIVE BEFORE UPDATE POSITION 0 AS "
                          "DECLARE OTHER INTEGER; "
                          "BEGIN IF (NEW.%2 IS NOT DISTINCT FROM OLD.%2 OR NEW.%2 IS NULL) THEN EXIT; "
                          "SELECT ID FROM %1 WHERE %2 = NEW.%2 AND ID <> NEW.ID INTO :OTHER; "
                          "IF (OTHER IS NOT NULL) THEN BEGIN "
                          "UPDATE MOVEJOURNAL SET %3 = NEW.ID WHERE %3 = :OTHER; "
                          "DELETE FROM %1 WHERE ID = :OTHER; END END")
        .arg(table, column, journalColumn);
}

// MJV_<head>: the head values of a bill from its raw head columns (kind NULL: not journaled).
QString valuesProcedure(const Table &t)
{
    // The single place where the triggers turn head columns into journal values; headSource has
    // the same rules for the rebuild and must be changed along with it.
    QStringList params, declares;
    for (const QString &c : headInputs(t))
        params << QStringLiteral("I_%1 TYPE OF COLUMN %2.%1").arg(c, t.head);
    // Parameters take the type of the head column itself, so a value passes through unconverted
    // whatever its declared length.
    QString kind;
    // The CASE has no ELSE, so a BILLTYPE outside the journaled kinds gives K = NULL and the
    // procedure leaves before it creates a key for such a bill.
    if (t.typed) {
        QStringList whens;
        for (const BillKind *k : t.kinds)
            whens << QStringLiteral("WHEN I_BILLTYPE = '%1' THEN %2").arg(k->billType.asString()).arg(JournalKind(k->id));
        kind = QStringLiteral("K = CASE ") + whens.join(QLatin1Char(' ')) + QStringLiteral(" END; ");
    } else {
        kind = QStringLiteral("K = %1; ").arg(JournalKind(t.kinds.front()->id));
    }
    QString body = kind + QStringLiteral("IF (K IS NULL) THEN EXIT; D = I_DDATE; S = COALESCE(I_ISSH, FALSE); ");
    for (int i = 0; i < t.headWarehouses.size(); ++i)
        body += QStringLiteral("EXECUTE PROCEDURE MJK_CK(:I_%1) RETURNING_VALUES :W%2; ").arg(t.headWarehouses.at(i)).arg(i);
    if (!t.partnerCode.isEmpty())
        body += QStringLiteral("EXECUTE PROCEDURE MJK_CUS(:I_%1, :I_%2) RETURNING_VALUES :P; ").arg(t.partnerCode, t.partnerName);
    // A NULL handler is read as an empty text and so gets a key, unlike a NULL warehouse, which
    // stays NULL. The rebuild and KeysOfBill treat the handler the same way.
    body += QStringLiteral("EXECUTE PROCEDURE MJK_MAN(COALESCE(:I_%1, '')) RETURNING_VALUES :M; ").arg(kMan);
    if (!t.dept.isEmpty())
        body += QStringLiteral("DPT = I_%1; ").arg(t.dept);
    return QStringLiteral("CREATE OR ALTER PROCEDURE MJV_%1 (%2) RETURNS (%3) AS BEGIN %4END")
        .arg(shortName(t.head), params.join(QStringLiteral(", ")), headOutputDecl(t), body);
}

// MJH_<head>: the head values of the stored bill of that code (kind NULL: none).
QString headProcedure(const Table &t)
{
    // Used by the line triggers, which see only their own row. It reads the head's raw columns and
    // hands them to MJV_, so the rules are not repeated here. The select is a singleton, so a bill
    // code must occur once in the head table; when it does not occur, the outputs stay NULL and
    // the caller writes nothing.
    const QStringList in = headInputs(t);
    QString declares;
    QStringList into;
    for (const QString &c : in) {
        declares += QStringLiteral("DECLARE I_%1 TYPE OF COLUMN %2.%1; ").arg(c, t.head);
        into << QStringLiteral(":I_") + c;
    }
    return QStringLiteral("CREATE OR ALTER PROCEDURE MJH_%1 (BC TYPE OF COLUMN %2.BILLCODE) RETURNS (%3) AS %4"
                          "BEGIN SELECT %5 FROM %2 WHERE BILLCODE = :BC INTO %6; "
                          "IF (ROW_COUNT = 0) THEN EXIT; "
                          "EXECUTE PROCEDURE MJV_%1(%7) RETURNING_VALUES %8; END")
        .arg(shortName(t.head), t.head, headOutputDecl(t), declares, in.join(QStringLiteral(", ")),
             into.join(QStringLiteral(", ")), joinedVars(in, QStringLiteral(":I_")), joinedVars(headOutputs(t)));
}

// MJP_<head>: writes the rows of one line (HS false) or of the head's product (HS true).
QString putProcedure(const Table &t)
{
    // Parameters come in the order mjpCall passes them: bill code, line number, HS, the head
    // values, the line values, FRESH. The body has one IF block per kind, and within it one putRow
    // for each posting, so a line with two steps yields two journal rows from one call.
    QStringList params{QStringLiteral("BC VARCHAR(1000)"), QStringLiteral("SH INTEGER"), QStringLiteral("HS BOOLEAN")};
    params << headOutputDecl(t);
    for (const LineValue &v : lineValues(t, false))
        params << v.param + QLatin1Char(' ') + v.type;
    params << QStringLiteral("FRESH BOOLEAN");
    // The goods key is resolved once, before the kind blocks, as each step of the line refers to
    // the same goods.
    QString body = QStringLiteral("EXECUTE PROCEDURE MJK_SP(:GC) RETURNING_VALUES :G; ");
    if (!t.lineWarehouse.isEmpty())
        body += QStringLiteral("IF (NOT HS) THEN EXECUTE PROCEDURE MJK_CK(:LW) RETURNING_VALUES :LK; ");
    for (const BillKind *k : t.kinds) {
        QString headRows, lineRows;
        for (const JournalPosting &p : JournalPostings()) {
            if (p.kind != k)
                continue;
            // The warehouse of a posting is either the line's own, resolved into LK above, or one
            // of the head's, which the caller has already turned into an id.
            const QString ck = p.warehouseFromLine ? QStringLiteral(":LK")
                                                   : QStringLiteral(":W%1").arg(t.headWarehouseIndex(p.warehouseColumn));
            (p.fromHead ? headRows : lineRows) += putRow(QString::number(p.step), p.sign, ck);
        }
        body += QStringLiteral("IF (K = %1) THEN BEGIN ").arg(JournalKind(k->id));
        // A kind whose head is no product ignores a call with HS true. Its table may still get
        // such calls because another kind of the same table has a head step.
        if (!headRows.isEmpty())
            body += QStringLiteral("IF (HS) THEN BEGIN ") + headRows + QStringLiteral("END ELSE BEGIN ") + lineRows +
                    QStringLiteral("END ");
        else
            body += QStringLiteral("IF (NOT HS) THEN BEGIN ") + lineRows + QStringLiteral("END ");
        body += QStringLiteral("END ");
    }
    return QStringLiteral("CREATE OR ALTER PROCEDURE MJP_%1 (%2) AS DECLARE G INTEGER; DECLARE LK INTEGER; BEGIN %3END")
        .arg(shortName(t.head), params.join(QStringLiteral(", ")), body);
}

QString mjpCall(const Table &t, const QString &bill, const QString &sh, bool head, const QString &rec, bool fresh)
{
    // Assumes that the surrounding trigger has declared the head values as variables and filled
    // them through MJV_ or MJH_.
    return QStringLiteral("EXECUTE PROCEDURE MJP_%1(%2, %3, %4, %5, %6, %7);")
        .arg(shortName(t.head), bill, sh, head ? QStringLiteral("TRUE") : QStringLiteral("FALSE"),
             joinedVars(headOutputs(t)), lineArgs(t, head, rec), fresh ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
}

// The statements of a head trigger that write every row of the bill NEW from scratch (the head
// values computed already): its product's row and the rows of each stored line.
QString writeWholeBill(const Table &t, bool fresh)
{
    // The product's row carries line number 0 and is read from NEW. The lines are read from the
    // line table, so lines stored before their head are picked up here as well.
    QString s;
    if (t.headStep)
        s += mjpCall(t, QStringLiteral("NEW.BILLCODE"), QStringLiteral("0"), true, QStringLiteral("NEW."), fresh) +
             QLatin1Char(' ');
    // Only columns the table has are fetched. The variable names, L_ plus the column, are the ones
    // lineArgs forms from the prefix ":L_" and lineCursorDeclares declares.
    QStringList cols{QStringLiteral("SH")}, into{QStringLiteral(":LSH")};
    for (const LineValue &v : lineValues(t, false))
        if (!v.column.isEmpty()) {
            cols << v.column;
            into << QStringLiteral(":L_") + v.column;
        }
    // Lines are written with FRESH false whatever the caller passed: a row that already exists is
    // then updated, where a plain insert would fail on the primary key.
    s += QStringLiteral("FOR SELECT %1 FROM %2 WHERE BILLCODE = NEW.BILLCODE INTO %3 DO ")
             .arg(cols.join(QStringLiteral(", ")), t.line, into.join(QStringLiteral(", "))) +
         mjpCall(t, QStringLiteral("NEW.BILLCODE"), QStringLiteral(":LSH"), false, QStringLiteral(":L_"), false) +
         QLatin1Char(' ');
    return s;
}

QString lineCursorDeclares(const Table &t)
{
    // Must declare a variable for each name in the INTO list of writeWholeBill, hence the same
    // test for an empty column.
    QString d = QStringLiteral("DECLARE LSH INTEGER; ");
    for (const LineValue &v : lineValues(t, false))
        if (!v.column.isEmpty())
            d += QStringLiteral("DECLARE L_%1 TYPE OF COLUMN %2.%1; ").arg(v.column, t.line);
    return d;
}

QString mjvCall(const Table &t, const QString &rec)
{
    return QStringLiteral("EXECUTE PROCEDURE MJV_%1(%2) RETURNING_VALUES %3;")
        .arg(shortName(t.head), joinedVars(headInputs(t), rec), joinedVars(headOutputs(t)));
}

QString distinctAny(const QStringList &cols)
{
    // The comparison is NULL-aware, so setting or clearing a column counts as a change. The list
    // must not be empty, as the result stands inside an IF; the callers' lists hold at least
    // BILLCODE, DDATE or SPCODE.
    QStringList terms;
    for (const QString &c : cols)
        terms << QStringLiteral("NEW.%1 IS DISTINCT FROM OLD.%1").arg(c);
    return terms.join(QStringLiteral(" OR "));
}

// Builds the insert, update and delete triggers of a head table. Position 32000 runs them after
// triggers of the same event with a lower position.
QStringList headTriggers(const Table &t)
{
    const QString declares = declareVars(headOutputDecl(t)) + lineCursorDeclares(t);
    // Deletes by the OLD code and over the kinds of the whole table, so that after a change of
    // BILLTYPE the rows under the former kind go too.
    const QString deleteAll =
        QStringLiteral("DELETE FROM MOVEJOURNAL WHERE BILLCODE = OLD.BILLCODE AND KIND IN (%1);").arg(t.kindList());
    QStringList out;
    // A bill whose BILLTYPE is not journaled leaves right after MJV_. For the others the whole
    // bill is written, because a line inserted before its head found no head values and wrote
    // nothing then.
    out << QStringLiteral("CREATE OR ALTER TRIGGER MJ_%1_AI FOR %1 ACTIVE AFTER INSERT POSITION 32000 AS %2"
                          "BEGIN %3 IF (K IS NULL) THEN EXIT; %4END")
               .arg(t.head, declares, mjvCall(t, QStringLiteral("NEW.")), writeWholeBill(t, true));

    // Code and type are part of the journal's primary key. When one of them changes, the rows
    // cannot be updated in place and the update trigger deletes them and writes the bill anew.
    QStringList rekey{QStringLiteral("BILLCODE")};
    if (t.typed)
        rekey << QStringLiteral("BILLTYPE");
    // A head warehouse reaches different steps of different kinds, so each line posting that takes
    // its warehouse from the head gets its own update, guarded by kind and step. Postings from the
    // line keep their warehouse, and step 0 is left to the MJP_ call at the end of the trigger.
    QString warehouses;
    for (const BillKind *k : t.kinds)
        for (const JournalPosting &p : JournalPostings())
            if (p.kind == k && !p.warehouseFromLine && !p.fromHead)
                warehouses += QStringLiteral("IF (K = %1) THEN UPDATE MOVEJOURNAL SET CKID = :W%2 WHERE BILLCODE = NEW.BILLCODE "
                                             "AND KIND = :K AND STEP = %3 AND CKID IS DISTINCT FROM :W%2; ")
                                  .arg(p.journalKind)
                                  .arg(t.headWarehouseIndex(p.warehouseColumn))
                                  .arg(p.step);
    // Takes one of three ways. A changed code or type deletes and rewrites the bill, or just
    // deletes if the new type is not journaled. No change in a watched column ends it at once.
    // Otherwise the values shared by the bill's rows are updated in one statement without reading
    // the lines, followed by the warehouses and the product's row.
    out << QStringLiteral("CREATE OR ALTER TRIGGER MJ_%1_AU FOR %1 ACTIVE AFTER UPDATE POSITION 32000 AS %2"
                          "BEGIN IF (%3) THEN BEGIN %4 %5 IF (K IS NULL) THEN EXIT; %6EXIT; END "
                          "IF (NOT (%7)) THEN EXIT; %5 IF (K IS NULL) THEN EXIT; "
                          "UPDATE MOVEJOURNAL SET DDATE = :D, ISSH = :S, PARTNERID = :P, MANID = :M, DEPTID = :DPT "
                          "WHERE BILLCODE = NEW.BILLCODE AND KIND = :K AND (DDATE IS DISTINCT FROM :D OR ISSH IS DISTINCT "
                          "FROM :S OR PARTNERID IS DISTINCT FROM :P OR MANID IS DISTINCT FROM :M OR DEPTID IS DISTINCT "
                          "FROM :DPT); %8%9END")
               .arg(t.head, declares, distinctAny(rekey), deleteAll, mjvCall(t, QStringLiteral("NEW.")),
                    writeWholeBill(t, false), distinctAny(headWatched(t)), warehouses,
                    t.headStep ? mjpCall(t, QStringLiteral("NEW.BILLCODE"), QStringLiteral("0"), true,
                                         QStringLiteral("NEW."), false) +
                                     QLatin1Char(' ')
                               : QString());
    // Clears the line rows together with the head's, without waiting for the lines to be deleted.
    // A line changed afterwards finds no head and is not written again.
    out << QStringLiteral("CREATE OR ALTER TRIGGER MJ_%1_AD FOR %1 ACTIVE AFTER DELETE POSITION 32000 AS BEGIN %2 END")
               .arg(t.head, deleteAll);
    return out;
}

// Builds the insert, update and delete triggers of a line table. They depend on the head being
// stored: without one, MJH_ returns K as NULL and the line waits for the head's insert trigger.
QStringList lineTriggers(const Table &t)
{
    const QString declares = declareVars(headOutputDecl(t));
    const QString headOf = QStringLiteral("EXECUTE PROCEDURE MJH_%1(NEW.BILLCODE) RETURNING_VALUES %2;")
                               .arg(shortName(t.head), joinedVars(headOutputs(t)));
    const QString put = mjpCall(t, QStringLiteral("NEW.BILLCODE"), QStringLiteral("NEW.SH"), false, QStringLiteral("NEW."), false);
    // STEP > 0 spares the row of the head's product. That row has line number 0, so deleting a
    // line numbered 0 would otherwise take it along.
    const QString deleteLine = QStringLiteral("DELETE FROM MOVEJOURNAL WHERE BILLCODE = OLD.BILLCODE AND KIND IN (%1) "
                                              "AND SH = OLD.SH AND STEP > 0;")
                                   .arg(t.kindList());
    // The line columns that feed the journal. An update that changes neither these nor the line's
    // key leaves before the head is read.
    QStringList watched;
    for (const LineValue &v : lineValues(t, false))
        if (!v.column.isEmpty())
            watched << v.column;
    // A line just inserted has no journal rows yet, so FRESH is true and MJP_ inserts directly
    // without first trying an update.
    const QString insertPut =
        mjpCall(t, QStringLiteral("NEW.BILLCODE"), QStringLiteral("NEW.SH"), false, QStringLiteral("NEW."), true);
    QStringList out;
    out << QStringLiteral("CREATE OR ALTER TRIGGER MJ_%1_AI FOR %1 ACTIVE AFTER INSERT POSITION 32000 AS %2"
                          "BEGIN %3 IF (K IS NOT NULL) THEN %4 END")
               .arg(t.line, declares, headOf, insertPut);
    // A line moved to another bill or number has its rows deleted under the old key first, then
    // written under the new one. The ELSE belongs to that test, so a moved line is written even if
    // no watched column changed.
    out << QStringLiteral("CREATE OR ALTER TRIGGER MJ_%1_AU FOR %1 ACTIVE AFTER UPDATE POSITION 32000 AS %2"
                          "BEGIN IF (NEW.BILLCODE IS DISTINCT FROM OLD.BILLCODE OR NEW.SH IS DISTINCT FROM OLD.SH) THEN %3 "
                          "ELSE IF (NOT (%4)) THEN EXIT; %5 IF (K IS NOT NULL) THEN %6 END")
               .arg(t.line, declares, deleteLine, distinctAny(watched), headOf, put);
    out << QStringLiteral("CREATE OR ALTER TRIGGER MJ_%1_AD FOR %1 ACTIVE AFTER DELETE POSITION 32000 AS BEGIN %2 END")
               .arg(t.line, deleteLine);
    return out;
}

// The heads of the table with their journal values, keys created where missing (the joins find
// the keys that exist; a function makes a missing one): BC, K, D, S, W0.., P, M, DPT and, for a
// head that is a product, HGC, HQ, HA.
QString headSource(const Table &t)
{
    // The set-based counterpart of MJV_, giving the same values for a whole table. Ids come from
    // joins to the key tables, and the MJF_ functions are called just for heads where the join
    // finds no key.
    QStringList cols{QStringLiteral("h.BILLCODE AS BC")};
    QString kind;
    if (t.typed) {
        QStringList whens;
        for (const BillKind *k : t.kinds)
            whens << QStringLiteral("WHEN h.BILLTYPE = '%1' THEN %2").arg(k->billType.asString()).arg(JournalKind(k->id));
        kind = QStringLiteral("CASE ") + whens.join(QLatin1Char(' ')) + QStringLiteral(" END");
    } else {
        kind = QString::number(JournalKind(t.kinds.front()->id));
    }
    cols << kind + QStringLiteral(" AS K") << QStringLiteral("h.DDATE AS D") << QStringLiteral("COALESCE(h.ISSH, FALSE) AS S");
    QString joins;
    for (int i = 0; i < t.headWarehouses.size(); ++i) {
        const QString c = t.headWarehouses.at(i);
        // The join compares the stored text untrimmed, while keys are stored trimmed. A name with
        // leading blanks therefore misses the join, and the function trims it and finds or makes
        // the key. A NULL name gives NULL, as in MJV_.
        cols << QStringLiteral("COALESCE(w%1.ID, MJF_CK(h.%2)) AS W%1").arg(i).arg(c);
        joins += QStringLiteral(" LEFT JOIN MOVEKEYCK w%1 ON w%1.CKNAME = h.%2").arg(i).arg(c);
    }
    if (!t.partnerCode.isEmpty()) {
        const QString code = QStringLiteral("h.") + t.partnerCode, name = QStringLiteral("h.") + t.partnerName;
        // Code first, name only for a blank code, as in MJK_CUS. The second join carries the
        // blank-code condition itself, so a bill with a code is not looked up by name.
        cols << QStringLiteral("CASE WHEN TRIM(COALESCE(%1, '')) <> '' THEN COALESCE(pc.ID, MJF_CUS(%1, %2)) "
                               "ELSE COALESCE(pn.ID, MJF_CUS(%1, %2)) END AS P")
                    .arg(code, name);
        joins += QStringLiteral(" LEFT JOIN MOVEKEYCUS pc ON pc.CUSCODE = %1"
                                " LEFT JOIN MOVEKEYCUS pn ON TRIM(COALESCE(%1, '')) = '' AND pn.CUSNAME = TRIM(COALESCE(%2, ''))")
                     .arg(code, name);
    } else {
        cols << QStringLiteral("CAST(NULL AS INTEGER) AS P");
    }
    cols << QStringLiteral("COALESCE(m.ID, MJF_MAN(COALESCE(h.%1, ''))) AS M").arg(kMan);
    joins += QStringLiteral(" LEFT JOIN MOVEKEYMAN m ON m.MANNAME = COALESCE(h.%1, '')").arg(kMan);
    cols << (t.dept.isEmpty() ? QStringLiteral("CAST(NULL AS INTEGER) AS DPT") : QStringLiteral("h.%1 AS DPT").arg(t.dept));
    // Present only for tables with a head step; journalSource reads these three columns in its
    // second SELECT, which it adds under the same condition.
    if (t.headStep)
        cols << QStringLiteral("h.SPCODE AS HGC") << QStringLiteral("h.SPQTY AS HQ")
             << (t.money ? QStringLiteral("h.SPMONEY AS HA") : QStringLiteral("CAST(NULL AS NUMERIC(18,4)) AS HA"));
    return QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + t.head +
           QStringLiteral(" h") + joins;
}

int lineSteps(const BillKind &k)
{
    // A kind without line steps still counts one, because buildPostings gives its lines a single
    // posting with step 1.
    return k.lineSteps.empty() ? 1 : int(k.lineSteps.size());
}

// The rows of every line of the table (and of every product head) as the journal holds them:
// BC, K, SH, STEP, D, S, PS, CK, G, P, M, DPT, Q, A, C, DQ. One pass over the lines, driven from
// the heads.
QString journalSource(const Table &t)
{
    // The largest step count among the table's kinds. If it is 1, the step is the constant 1 and
    // no multiplying join is needed; otherwise each line is repeated for steps 1 to maxSteps and
    // the surplus is filtered out.
    int maxSteps = 1;
    for (const BillKind *k : t.kinds)
        maxSteps = std::max(maxSteps, lineSteps(*k));
    QStringList signs, cks, counts;
    for (const JournalPosting &p : JournalPostings()) {
        // Head postings are handled by the second SELECT below, and postings of other tables would
        // name kinds that cannot occur in this one.
        if (p.fromHead || std::find(t.kinds.begin(), t.kinds.end(), p.kind) == t.kinds.end())
            continue;
        const QString when = QStringLiteral("WHEN x.K = %1%2 THEN ")
                                 .arg(p.journalKind)
                                 .arg(maxSteps > 1 ? QStringLiteral(" AND st.STEP = %1").arg(p.step) : QString());
        signs << when + QString::number(p.sign);
        // The signs and warehouses share one WHEN condition, so each posting contributes to both
        // CASEs and they pick the same posting for a given kind and step.
        cks << when + (p.warehouseFromLine ? QStringLiteral("COALESCE(lw.ID, MJF_CK(l.%1))").arg(p.warehouseColumn)
                                           : QStringLiteral("x.W%1").arg(t.headWarehouseIndex(p.warehouseColumn)));
    }
    for (const BillKind *k : t.kinds)
        counts << QStringLiteral("WHEN x.K = %1 THEN %2").arg(JournalKind(k->id)).arg(lineSteps(*k));
    // A column the table lacks becomes a typed NULL, so the result has the same sixteen columns
    // and types for each table and for both halves of the UNION.
    auto lineCol = [](const QString &c) { return c.isEmpty() ? QStringLiteral("CAST(NULL AS NUMERIC(18,4))") : QStringLiteral("l.") + c; };
    QString sql = QStringLiteral("SELECT x.BC, x.K, l.SH, %1 AS STEP, x.D, x.S, CASE %2 END AS PS, CASE %3 END AS CK, "
                                 "COALESCE(g.ID, MJF_SP(l.SPCODE)) AS G, x.P, x.M, x.DPT, l.SPQTY AS Q, %4 AS A, %5 AS C, "
                                 "%6 AS DQ FROM (%7) x LEFT JOIN %8 l ON l.BILLCODE = x.BC")
                      .arg(maxSteps > 1 ? QStringLiteral("st.STEP") : QStringLiteral("1"), signs.join(QLatin1Char(' ')),
                           cks.join(QLatin1Char(' ')), lineCol(t.money ? QStringLiteral("SPMONEY") : QString()),
                           lineCol(t.cost ? QStringLiteral("SPINMONEY") : QString()),
                           lineCol(t.done ? QStringLiteral("SPDHQTY") : QString()), headSource(t), t.line);
    // RDB$DATABASE has exactly one row, so each SELECT supplies one step number. With kinds of one
    // and two steps, a line of the first kind comes out with steps 1 and 2, and the condition STEP
    // <= 1 then drops the second.
    if (maxSteps > 1) {
        QStringList steps;
        for (int i = 1; i <= maxSteps; ++i)
            steps << QStringLiteral("SELECT %1 AS STEP FROM RDB$DATABASE").arg(i);
        sql += QStringLiteral(" CROSS JOIN (") + steps.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(") st");
    }
    sql += QStringLiteral(" LEFT JOIN MOVEKEYSP g ON g.SPCODE = l.SPCODE");
    if (!t.lineWarehouse.isEmpty())
        sql += QStringLiteral(" LEFT JOIN MOVEKEYCK lw ON lw.CKNAME = l.%1").arg(t.lineWarehouse);
    // The line is outer joined, so a head without lines would appear once with a NULL line number;
    // this condition removes it along with the heads of kinds that are not journaled.
    sql += QStringLiteral(" WHERE x.K IS NOT NULL AND l.SH IS NOT NULL");
    if (maxSteps > 1)
        sql += QStringLiteral(" AND st.STEP <= CASE %1 END").arg(counts.join(QLatin1Char(' ')));
    // Adds the row of the head's product with line number 0 and step 0, the numbers the head
    // triggers use. Cost and done quantity are NULL, as lineValues gives them for a head.
    if (t.headStep) {
        QStringList hsigns, hcks;
        for (const JournalPosting &p : JournalPostings()) {
            if (!p.fromHead || std::find(t.kinds.begin(), t.kinds.end(), p.kind) == t.kinds.end())
                continue;
            hsigns << QStringLiteral("WHEN x.K = %1 THEN %2").arg(p.journalKind).arg(p.sign);
            hcks << QStringLiteral("WHEN x.K = %1 THEN x.W%2").arg(p.journalKind).arg(t.headWarehouseIndex(p.warehouseColumn));
        }
        sql += QStringLiteral(" UNION ALL SELECT x.BC, x.K, 0, 0, x.D, x.S, CASE %1 END, CASE %2 END, "
                              "COALESCE(g.ID, MJF_SP(x.HGC)), x.P, x.M, x.DPT, x.HQ, x.HA, CAST(NULL AS NUMERIC(18,4)), "
                              "CAST(NULL AS NUMERIC(18,4)) FROM (%3) x LEFT JOIN MOVEKEYSP g ON g.SPCODE = x.HGC "
                              "WHERE x.K IS NOT NULL")
                   .arg(hsigns.join(QLatin1Char(' ')), hcks.join(QLatin1Char(' ')), headSource(t));
    }
    return sql;
}

// Names for the columns of journalSource, in the order of its SELECT list and of kJournalColumns.
// They are also the variable names of repairSql.
const char *kSourceColumns = "BC, K, SH, STEP, D, S, PS, CK, G, P, M, DPT, Q, A, C, DQ";

// The table's rows into a journal that holds none of its kinds.
QString insertAllSql(const Table &t)
{
    // Inserts without looking for existing rows, so it can be used only when none of the table's
    // kinds is in the journal; a row already there would break the primary key.
    return QStringLiteral("INSERT INTO MOVEJOURNAL (%1) SELECT %2 FROM (%3) r (%2)")
        .arg(QLatin1String(kJournalColumns), QLatin1String(kSourceColumns), journalSource(t));
}

// Brings the journal rows of the table's kinds to what its bills give, in one pass over the
// bills joined to the journal: only rows that differ or are missing are written, so a journal the
// triggers kept is read and left alone. Returns N, the number of rows the bills give.
QString repairSql(const Table &t)
{
    // The variables are declared from the name list and the type list by index, so both must have
    // the same length and order.
    const QStringList vars = QString::fromLatin1(kSourceColumns).split(QStringLiteral(", "));
    const QStringList types{QStringLiteral("VARCHAR(1000)"), QStringLiteral("SMALLINT"), QStringLiteral("INTEGER"),
                            QStringLiteral("SMALLINT"), QStringLiteral("DATE"), QStringLiteral("BOOLEAN"),
                            QStringLiteral("SMALLINT"), QStringLiteral("INTEGER"), QStringLiteral("INTEGER"),
                            QStringLiteral("INTEGER"), QStringLiteral("INTEGER"), QStringLiteral("INTEGER"),
                            QStringLiteral("NUMERIC(18,4)"), QStringLiteral("NUMERIC(18,4)"), QStringLiteral("NUMERIC(18,4)"),
                            QStringLiteral("NUMERIC(18,4)")};
    // The twelve columns outside the primary key, with the computed value for each at the same
    // index in the next list. The four key columns are missing because the join already matches on
    // them.
    const QStringList held{QStringLiteral("DDATE"),  QStringLiteral("ISSH"),    QStringLiteral("POSTSIGN"),
                           QStringLiteral("CKID"),   QStringLiteral("GOODSID"), QStringLiteral("PARTNERID"),
                           QStringLiteral("MANID"),  QStringLiteral("DEPTID"),  QStringLiteral("QTY"),
                           QStringLiteral("AMOUNT"), QStringLiteral("COST"),    QStringLiteral("DONEQTY")};
    const QStringList mine{QStringLiteral("D"), QStringLiteral("S"), QStringLiteral("PS"), QStringLiteral("CK"),
                           QStringLiteral("G"), QStringLiteral("P"), QStringLiteral("M"), QStringLiteral("DPT"),
                           QStringLiteral("Q"), QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("DQ")};
    QString declares;
    for (int i = 0; i < vars.size(); ++i)
        declares += QStringLiteral("DECLARE %1 %2; ").arg(vars.at(i), types.at(i));
    QStringList sel, differs, sets;
    for (const QString &v : vars)
        sel << QStringLiteral("r.") + v;
    // One pass builds the declaration, the fetch, the comparison and the assignment of each
    // column, which keeps the SELECT and INTO lists in step. The comparison runs in PSQL and names
    // variables bare; the UPDATE needs the colon to tell them from columns.
    for (int i = 0; i < held.size(); ++i) {
        declares += QStringLiteral("DECLARE J_%1 TYPE OF COLUMN MOVEJOURNAL.%1; ").arg(held.at(i));
        sel << QStringLiteral("j.") + held.at(i);
        differs << QStringLiteral("J_%1 IS DISTINCT FROM %2").arg(held.at(i), mine.at(i));
        sets << QStringLiteral("%1 = :%2").arg(held.at(i), mine.at(i));
    }
    // Tells a missing journal row from one that exists with NULL values. BILLCODE is NOT NULL in
    // the journal, so NULL here can only come from the outer join finding nothing.
    sel << QStringLiteral("j.BILLCODE IS NOT NULL");
    const QString into = joinedVars(vars) + QStringLiteral(", ") + joinedVars(held, QStringLiteral(":J_")) +
                         QStringLiteral(", :HELD");
    // N is counted for each row the bills give, written or not, and SUSPEND stands after the loop,
    // so the block returns a single row with the total. RebuildJournal compares that total with
    // the journal's count.
    return QStringLiteral(
               "EXECUTE BLOCK RETURNS (N BIGINT) AS %1DECLARE HELD BOOLEAN; BEGIN N = 0; "
               "FOR SELECT %2 FROM (%3) r (%4) LEFT JOIN MOVEJOURNAL j ON j.BILLCODE = r.BC "
               "AND j.KIND = r.K AND j.SH = r.SH AND j.STEP = r.STEP INTO %5 DO BEGIN N = N + 1; "
               "IF (NOT HELD) THEN INSERT INTO MOVEJOURNAL (%6) VALUES (:BC, :K, :SH, :STEP, :D, :S, :PS, :CK, :G, "
               ":P, :M, :DPT, :Q, :A, :C, :DQ); "
               "ELSE IF (%7) THEN UPDATE MOVEJOURNAL SET %8 "
               "WHERE BILLCODE = :BC AND KIND = :K AND SH = :SH AND STEP = :STEP; END SUSPEND; END")
        .arg(declares, sel.join(QStringLiteral(", ")), journalSource(t), QLatin1String(kSourceColumns), into,
             QLatin1String(kJournalColumns), differs.join(QStringLiteral(" OR ")), sets.join(QStringLiteral(", ")));
}

// One pass over the bills joined to the journal: how many rows the bills give, and how many of
// them the journal lacks or holds otherwise.
QString checkSql(const Table &t)
{
    // The CASE has no ELSE and COUNT skips NULL, so the second number counts just the missing or
    // differing rows. The compared columns must be those of repairSql, otherwise a difference is
    // either not noticed or reported without being repaired. Journal rows that no bill gives do
    // not appear here.
    return QStringLiteral("SELECT COUNT(*), COUNT(CASE WHEN j.BILLCODE IS NULL OR j.DDATE IS DISTINCT FROM r.D OR "
                          "j.ISSH IS DISTINCT FROM r.S OR j.POSTSIGN IS DISTINCT FROM r.PS OR j.CKID IS DISTINCT FROM r.CK "
                          "OR j.GOODSID IS DISTINCT FROM r.G OR j.PARTNERID IS DISTINCT FROM r.P OR j.MANID IS DISTINCT "
                          "FROM r.M OR j.DEPTID IS DISTINCT FROM r.DPT OR j.QTY IS DISTINCT FROM r.Q OR j.AMOUNT IS "
                          "DISTINCT FROM r.A OR j.COST IS DISTINCT FROM r.C OR j.DONEQTY IS DISTINCT FROM r.DQ THEN 1 END) "
                          "FROM (%1) r (%2) LEFT JOIN MOVEJOURNAL j ON j.BILLCODE = r.BC AND j.KIND = r.K AND "
                          "j.SH = r.SH AND j.STEP = r.STEP")
        .arg(journalSource(t), QLatin1String(kSourceColumns));
}

// Deletes the rows of the table's kinds that no bill gives any more.
QString staleDeleteSql(const Table &t)
{
    // Describes per kind the rows that have a right to exist, and the DELETE takes what fits none
    // of the descriptions. A row needs a step within its kind's range, a head of that code and
    // type, and, above step 0, the line itself.
    QStringList kinds;
    for (const BillKind *k : t.kinds) {
        // The range catches steps a kind used to have. A kind with a head step and two line steps
        // accepts 0 to 2, and one without a head step and with one line step accepts just 1.
        QString cond = QStringLiteral("j.KIND = %1 AND j.STEP BETWEEN %2 AND %3")
                           .arg(JournalKind(k->id))
                           .arg(k->hasHeadStep ? 0 : 1)
                           .arg(lineSteps(*k));
        QString head = QStringLiteral("h.BILLCODE = j.BILLCODE");
        if (k->hasBillType())
            head += QStringLiteral(" AND h.BILLTYPE = '%1'").arg(k->billType.asString());
        kinds << QStringLiteral("(%1 AND EXISTS (SELECT 1 FROM %2 h WHERE %3 AND (j.STEP = 0 OR EXISTS (SELECT 1 FROM %4 l "
                                "WHERE l.BILLCODE = j.BILLCODE AND l.SH = j.SH))))")
                     .arg(cond, t.head, head, t.line);
    }
    return QStringLiteral("DELETE FROM MOVEJOURNAL j WHERE j.KIND IN (%1) AND NOT (%2)")
        .arg(t.kindList(), kinds.join(QStringLiteral(" OR ")));
}

// MOVEJOURNAL.KIND outside every kind the journal holds, as ranges of the kind's index.
QString otherKindsCondition()
{
    // For held kinds 2, 3 and 6 this gives KIND < 2 OR KIND > 6 OR KIND BETWEEN 4 AND 5: between 2
    // and 3 there is no gap, and from 3 to 6 the gap runs from 3 + 1 to 6 - 1. Kinds repeat once
    // per posting, so duplicates are removed first. With no journaled kind the condition matches
    // each row.
    std::vector<int> held;
    for (const JournalPosting &p : JournalPostings())
        held.push_back(p.journalKind);
    std::sort(held.begin(), held.end());
    held.erase(std::unique(held.begin(), held.end()), held.end());
    if (held.empty())
        return QStringLiteral("1 = 1");
    QStringList ranges{QStringLiteral("KIND < %1").arg(held.front()), QStringLiteral("KIND > %1").arg(held.back())};
    for (size_t i = 1; i < held.size(); ++i)
        if (held[i] > held[i - 1] + 1)
            ranges << QStringLiteral("KIND BETWEEN %1 AND %2").arg(held[i - 1] + 1).arg(held[i] - 1);
    return ranges.join(QStringLiteral(" OR "));
}

QString hashOf(const QStringList &parts)
{
    // The parts are joined in order, so a reordering changes the hash just as an edited text does.
    // SHA-1 in hex has 40 characters and fits DEFHASH.
    return QString::fromLatin1(
        QCryptographicHash::hash(parts.join(QLatin1Char('\n')).toUtf8(), QCryptographicHash::Sha1).toHex());
}

} // namespace

// One above the enum value, so that 0 is free to mean "not journaled", even for the kind whose
// enum value is 0. The number is stored in MOVEJOURNAL and written into the generated code.
int JournalKind(BillKindId kind)
{
    const BillKind &k = bills::KindOf(kind);
    // The kind table's order never changes, so its position is a stable number.
    return journaled(k) ? int(kind) + 1 : 0;
}

const std::vector<JournalPosting> &JournalPostings()
{
    static const std::vector<JournalPosting> v = buildPostings();
    return v;
}

// Throws for a kind that is not journaled or a step it does not have, so callers must ask for a
// step buildPostings created.
const JournalPosting &JournalPostingOf(BillKindId kind, int step)
{
    for (const JournalPosting &p : JournalPostings())
        if (p.kind->id == kind && p.step == step)
            return p;
    throw std::logic_error("no such journal posting");
}

QStringList JournalTableDdl()
{
    // The constraint names matter beyond this statement: Firebird names the supporting index after
    // the constraint, and RefreshJournalStatistics refers to those indexes by name.
    auto keyTable = [](const char *table, const char *column, int width) {
        return QStringLiteral("CREATE TABLE %1 (ID INTEGER GENERATED BY DEFAULT AS IDENTITY, %2 VARCHAR(%3) NOT NULL, "
                              "CONSTRAINT PK_%1 PRIMARY KEY (ID), CONSTRAINT UQ_%1 UNIQUE (%2))")
            .arg(QLatin1String(table), QLatin1String(column))
            .arg(width);
    };
    // EnsureJournal does not run these statements; the tables must exist before it is called, as
    // it reads MOVEJOURNALDEF first. The primary key begins with BILLCODE, which lets the triggers
    // find a bill's rows by code. Both partner texts may be NULL, since a key holds one of them
    // and a UNIQUE constraint admits many NULLs.
    return {
        QStringLiteral("CREATE TABLE MOVEJOURNAL ("
                       "BILLCODE VARCHAR(50) NOT NULL, KIND SMALLINT NOT NULL, SH INTEGER NOT NULL, "
                       "STEP SMALLINT NOT NULL, DDATE DATE, ISSH BOOLEAN NOT NULL, POSTSIGN SMALLINT NOT NULL, "
                       "CKID INTEGER, GOODSID INTEGER, PARTNERID INTEGER, MANID INTEGER, DEPTID INTEGER, "
                       "QTY NUMERIC(18,4), AMOUNT NUMERIC(18,4), COST NUMERIC(18,4), DONEQTY NUMERIC(18,4), "
                       "CONSTRAINT PK_MOVEJOURNAL PRIMARY KEY (BILLCODE, KIND, SH, STEP))"),
        QStringLiteral("CREATE INDEX IX_MOVEJOURNAL_KIND_DDATE ON MOVEJOURNAL (KIND, DDATE)"),
        keyTable("MOVEKEYSP", "SPCODE", 1000),
        keyTable("MOVEKEYCK", "CKNAME", 500),
        keyTable("MOVEKEYMAN", "MANNAME", 1000),
        QStringLiteral("CREATE TABLE MOVEKEYCUS (ID INTEGER GENERATED BY DEFAULT AS IDENTITY, CUSCODE VARCHAR(1000), "
                       "CUSNAME VARCHAR(1000), CONSTRAINT PK_MOVEKEYCUS PRIMARY KEY (ID), "
                       "CONSTRAINT UQ_MOVEKEYCUS_CODE UNIQUE (CUSCODE), CONSTRAINT UQ_MOVEKEYCUS_NAME UNIQUE (CUSNAME))"),
        QStringLiteral("CREATE TABLE MOVEJOURNALDEF (ID SMALLINT DEFAULT 1 NOT NULL, DEFHASH VARCHAR(64), "
                       "CONSTRAINT PK_MOVEJOURNALDEF PRIMARY KEY (ID), CONSTRAINT CK_MOVEJOURNALDEF_ONE_ROW CHECK (ID = 1))"),
    };
}

QStringList JournalCodeDdl()
{
    // The order is that of dependency: the key procedures come first, then the functions that wrap
    // them, the per-table procedures and finally the triggers. Within a table MJV_ precedes MJH_,
    // which calls it.
    QStringList out;
    out << keyProcedure(QStringLiteral("MJK_SP"), QStringLiteral("MOVEKEYSP"), QStringLiteral("SPCODE"), 1000)
        << keyProcedure(QStringLiteral("MJK_CK"), QStringLiteral("MOVEKEYCK"), QStringLiteral("CKNAME"), 500)
        << keyProcedure(QStringLiteral("MJK_MAN"), QStringLiteral("MOVEKEYMAN"), QStringLiteral("MANNAME"), 1000)
        << partnerKeyProcedure();
    // The same as functions, for the rebuild's statements.
    for (const char *f : {"SP", "CK", "MAN"})
        out << QStringLiteral("CREATE OR ALTER FUNCTION MJF_%1 (C VARCHAR(1000)) RETURNS INTEGER AS DECLARE ID INTEGER; "
                              "BEGIN EXECUTE PROCEDURE MJK_%1(:C) RETURNING_VALUES :ID; RETURN ID; END")
                   .arg(QLatin1String(f));
    out << QStringLiteral("CREATE OR ALTER FUNCTION MJF_CUS (PC VARCHAR(1000), PN VARCHAR(1000)) RETURNS INTEGER AS "
                          "DECLARE ID INTEGER; BEGIN EXECUTE PROCEDURE MJK_CUS(:PC, :PN) RETURNING_VALUES :ID; RETURN ID; END");
    // Each key table is tied to the journal column that holds its ids; a wrong pairing would
    // repoint rows by ids of another key table.
    out << keyMergeTrigger(QStringLiteral("MOVEKEYSP"), QStringLiteral("SPCODE"), QStringLiteral("GOODSID"))
        << keyMergeTrigger(QStringLiteral("MOVEKEYCK"), QStringLiteral("CKNAME"), QStringLiteral("CKID"))
        << keyMergeTrigger(QStringLiteral("MOVEKEYMAN"), QStringLiteral("MANNAME"), QStringLiteral("MANID"));
    // Partners are renamed by code.
    out << QStringLiteral("CREATE OR ALTER TRIGGER MJ_MOVEKEYCUS_BU FOR MOVEKEYCUS ACTIVE BEFORE UPDATE POSITION 0 AS "
                          "DECLARE OTHER INTEGER; "
                          "BEGIN IF (NEW.CUSCODE IS NOT DISTINCT FROM OLD.CUSCODE OR NEW.CUSCODE IS NULL) THEN EXIT; "
                          "SELECT ID FROM MOVEKEYCUS WHERE CUSCODE = NEW.CUSCODE AND ID <> NEW.ID INTO :OTHER; "
                          "IF (OTHER IS NOT NULL) THEN BEGIN "
                          "UPDATE MOVEJOURNAL SET PARTNERID = NEW.ID WHERE PARTNERID = :OTHER; "
                          "DELETE FROM MOVEKEYCUS WHERE ID = :OTHER; END END");
    for (const Table &t : tables())
        out << valuesProcedure(t) << headProcedure(t) << putProcedure(t);
    // A separate loop after the procedures, because each trigger calls procedures of its table and
    // these must exist when it is created.
    for (const Table &t : tables())
        out << headTriggers(t) << lineTriggers(t);
    return out;
}

// Computed from the generated text, so a change in the kind table that alters a procedure or
// trigger changes the hash even when this code is untouched.
QString JournalDefinitionHash()
{
    return hashOf(JournalTableDdl() + JournalCodeDdl());
}

QString JournalScript()
{
    QString s = QStringLiteral("-- Generated from the kind table by the program (core/rules/MovementJournal): the\n"
                               "-- movement journal, its keys, and the procedures and triggers that keep it.\n\n");
    // Table statements end with a semicolon, but the procedures and triggers contain semicolons
    // themselves, so SET TERM switches the terminator to ^ around them and back again afterwards.
    for (const QString &d : JournalTableDdl())
        s += d + QStringLiteral(";\n");
    s += QStringLiteral("\nSET TERM ^ ;\n");
    for (const QString &d : JournalCodeDdl())
        s += d + QStringLiteral("^\n");
    // Storing the hash makes JournalIsCurrent true for a database built from the script, so
    // EnsureJournal then returns without replacing the code or rebuilding rows.
    s += QStringLiteral("SET TERM ; ^\n\nINSERT INTO MOVEJOURNALDEF (ID, DEFHASH) VALUES (1, '%1');\n")
             .arg(JournalDefinitionHash());
    return s;
}

// Brings the journal in line with the bills, table by table in one transaction, and returns
// whether a row was written. An empty table is filled, a filled one is checked, repaired if needed
// and cleared of stale rows.
bool RebuildJournal(db::Connection &conn, const JournalProgress &progress)
{
    // Has to be read before the transaction below is opened, since afterwards there would be an
    // active one in any case.
    const bool joined = conn.activeTransaction() != nullptr;
    bool wrote = false;
    db::Transaction tr(conn);
    for (const Table &t : tables()) {
        if (progress) {
            QStringList names;
            for (const BillKind *k : t.kinds)
                names << k->name;
            progress(QStringLiteral("正在重建单据流水：") + names.join(QStringLiteral("、")) + QStringLiteral("..."));
        }
        const QString kinds = QStringLiteral("SELECT COUNT(*) FROM MOVEJOURNAL WHERE KIND IN (%1)").arg(t.kindList());
        // Whether the journal holds any row of these kinds: the kind's index answers at once,
        // where a count visits every row.
        const QString any = QStringLiteral("SELECT COUNT(*) FROM RDB$DATABASE WHERE EXISTS (SELECT 1 FROM MOVEJOURNAL "
                                           "WHERE KIND IN (%1))")
                                .arg(t.kindList());
        // With no rows of these kinds the bulk insert is complete by itself, so the check, repair
        // and stale steps are skipped.
        if (conn.scalar(any).asInt() == 0) {
            // The statement stands left of || on purpose: with wrote first, short-circuit
            // evaluation would skip the insert as soon as an earlier table had written something.
            // The two deletes below are written this way for the same reason.
            wrote = conn.execute(insertAllSql(t)) > 0 || wrote;
            continue;
        }
        // A journal the triggers kept is only read; rows are written where it differs.
        int64_t given = 0, wrong = 0;
        {
            db::Query q(conn, checkSql(t));
            q.open();
            given = q.value(0, 0).asInt();
            wrong = q.value(0, 1).asInt();
        }
        // The repair counts the rows the bills give as it goes, and its total replaces the one
        // from the check for the comparison below.
        if (wrong > 0) {
            given = conn.scalar(repairSql(t)).asInt();
            wrote = true;
        }
        // Rows of lines or bills that are gone: only when there are more rows than the bills give.
        if (conn.scalar(kinds).asInt() != given)
            wrote = conn.execute(staleDeleteSql(t)) > 0 || wrote;
    }
    // Rows of kinds the journal no longer holds: the ranges between the kinds it holds, so that
    // the kind's index finds them instead of a pass over the whole journal.
    wrote = conn.execute(QStringLiteral("DELETE FROM MOVEJOURNAL WHERE ") + otherKindsCondition()) > 0 || wrote;
    tr.commit();
    // Inside a caller's transaction the refresh is left to the caller, because
    // RefreshJournalStatistics throws there. EnsureJournal does it after its own commit.
    if (wrote && !joined)
        RefreshJournalStatistics(conn);
    return wrote;
}

// Has Firebird recompute the selectivity of the journal's and key tables' indexes, which matters
// after a bulk write: figures taken from an empty table would mislead the optimizer's choice of
// plan.
void RefreshJournalStatistics(db::Connection &conn)
{
    if (conn.activeTransaction() != nullptr)
        throw std::logic_error("the journal's statistics are refreshed outside any transaction");
    // The statistics are a hint to the optimizer: a workstation refreshing them at the same moment
    // (their system rows locked) leaves them as fresh as these would be, so a conflict is no failure.
    try {
        db::Transaction tr(conn);
        // Names from JournalTableDdl; a renamed index or constraint there must be renamed here
        // too.
        for (const char *index : {"PK_MOVEJOURNAL", "IX_MOVEJOURNAL_KIND_DDATE", "UQ_MOVEKEYSP", "UQ_MOVEKEYCK",
                                  "UQ_MOVEKEYMAN", "UQ_MOVEKEYCUS_CODE", "UQ_MOVEKEYCUS_NAME"})
            conn.execute(QStringLiteral("SET STATISTICS INDEX %1").arg(QLatin1String(index)));
        tr.commit();
    } catch (const db::Error &e) {
        // Only a conflict is passed over. Another error, such as a missing index, still reaches
        // the caller.
        if (!e.isConflict())
            throw;
    }
}

bool JournalIsCurrent(db::Connection &conn)
{
    // A test for equality, not for newer or older: a program whose definition differs in either
    // direction puts its own code in place.
    return conn.scalar(QStringLiteral("SELECT DEFHASH FROM MOVEJOURNALDEF WHERE ID = 1")).asString() ==
           JournalDefinitionHash();
}

// Works in three transactions: drop the generated code, create this program's, then rebuild the
// rows and store the hash. Until the last one commits the stored hash still differs, so a run that
// broke off is started over at the next call. Returns true when the code was replaced, even if no
// journal row changed.
bool EnsureJournal(db::Connection &conn, const JournalProgress &progress)
{
    if (JournalIsCurrent(conn))
        return false;
    {
        // Another program's triggers and procedures go first: they may name tables or
        // parameters this one does not have.
        db::Transaction tr(conn);
        // The names are collected first and dropped afterwards in the order found: triggers,
        // functions, procedures. Firebird refuses to drop an object that another still uses, so
        // the callers have to go first.
        QStringList drops;
        {
            db::Query q(conn, QStringLiteral("SELECT TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME "
                                             "STARTING WITH 'MJ_' AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
            q.open();
            for (int r = 0; r < q.recordCount(); ++r)
                drops << QStringLiteral("DROP TRIGGER ") + CheckedIdentifier(q.value(r, 0).asString());
        }
        {
            // The MJF_ functions call the MJK_ procedures and therefore precede them in the list.
            // The package condition leaves out functions that belong to a package, which cannot be
            // dropped on their own.
            db::Query q(conn, QStringLiteral("SELECT TRIM(RDB$FUNCTION_NAME) FROM RDB$FUNCTIONS WHERE RDB$FUNCTION_NAME "
                                             "STARTING WITH 'MJF_' AND RDB$PACKAGE_NAME IS NULL"));
            q.open();
            for (int r = 0; r < q.recordCount(); ++r)
                drops << QStringLiteral("DROP FUNCTION ") + CheckedIdentifier(q.value(r, 0).asString());
        }
        {
            // Callers before the procedures they call.
            db::Query q(conn, QStringLiteral("SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES WHERE "
                                             "RDB$PROCEDURE_NAME SIMILAR TO 'MJ[HPVK]\\_%' ESCAPE '\\' "
                                             "ORDER BY CASE SUBSTRING(RDB$PROCEDURE_NAME FROM 3 FOR 1) "
                                             "WHEN 'H' THEN 1 WHEN 'P' THEN 2 WHEN 'V' THEN 3 ELSE 4 END"));
            // In SIMILAR TO a bare underscore matches any character, hence the escape in the
            // pattern. MJH_ calls MJV_, and MJP_ and MJV_ call MJK_, which gives the order H, P,
            // V, K.
            q.open();
            for (int r = 0; r < q.recordCount(); ++r)
                drops << QStringLiteral("DROP PROCEDURE ") + CheckedIdentifier(q.value(r, 0).asString());
        }
        for (const QString &d : drops)
            conn.execute(d);
        tr.commit();
    }
    {
        // Committed before the rebuild starts, so that the rebuild's statements find the MJF_
        // functions in place.
        db::Transaction tr(conn);
        for (const QString &d : JournalCodeDdl())
            conn.execute(d);
        tr.commit();
    }
    bool wrote = false;
    {
        db::Transaction tr(conn);
        wrote = RebuildJournal(conn, progress);
        // Stored in the same transaction as the rebuilt rows, so the hash cannot claim a journal
        // that was not brought up to date.
        conn.execute(QStringLiteral("UPDATE OR INSERT INTO MOVEJOURNALDEF (ID, DEFHASH) VALUES (1, :H) MATCHING (ID)"),
                     {{QStringLiteral("H"), JournalDefinitionHash()}});
        tr.commit();
    }
    if (wrote && conn.activeTransaction() == nullptr)
        RefreshJournalStatistics(conn);
    return true;
}

bool BillKeys::isEmpty() const
{
    return goods.isEmpty() && warehouses.isEmpty() && partners.empty() && handlers.isEmpty();
}

// Lists the key texts the triggers will look up when this bill is stored, reading the head and
// lines through the given accessors. It must follow MJV_ and MJP_: a text left out here is simply
// made later by the trigger, outside the common order MakeKeys keeps.
BillKeys KeysOfBill(bills::BillKindId kind, const ValueOf &head, const std::vector<ValueOf> &lines)
{
    BillKeys keys;
    if (JournalKind(kind) == 0)
        return keys;
    const QString headTable = bills::KindOf(kind).headTable;
    const auto t = std::find_if(tables().begin(), tables().end(), [&](const Table &x) { return x.head == headTable; });
    if (t == tables().end())
        return keys;
    // Each text once; a NULL names no key, as in the key procedures. A text longer than its key
    // procedure takes is left to the bill's own save, which refuses it.
    QSet<QString> seen;
    // The tag keeps the sorts of keys apart in one set, so goods "A1" and a warehouse "A1" are
    // both kept. Texts are not trimmed here: "A1" and "A1 " are both listed, and the key procedure
    // leads them to the same id.
    auto add = [&](QStringList &to, const char *tag, int width, const db::Value &v) {
        if (v.isNull())
            return;
        const QString text = v.asString();
        if (text.size() <= width && !seen.contains(QLatin1String(tag) + text)) {
            seen.insert(QLatin1String(tag) + text);
            to << text;
        }
    };
    const QString goods = QStringLiteral("SPCODE");
    // Matches the step 0 row, whose goods come from the head's SPCODE.
    if (t->headStep)
        add(keys.goods, "S", 1000, head(goods));
    for (const QString &c : t->headWarehouses)
        add(keys.warehouses, "C", 500, head(c));
    for (const ValueOf &line : lines) {
        add(keys.goods, "S", 1000, line(goods));
        if (!t->lineWarehouse.isEmpty())
            add(keys.warehouses, "C", 500, line(t->lineWarehouse));
    }
    if (!t->partnerCode.isEmpty()) {
        // MJK_CUS reads NULL as an empty text.
        const db::Value code = head(t->partnerCode), name = head(t->partnerName);
        const QString c = code.isNull() ? QString() : code.asString(), n = name.isNull() ? QString() : name.asString();
        // Code and name travel as a pair because MJK_CUS decides between them. A pair of two empty
        // texts is kept too, since the procedure has a key for it.
        if (c.size() <= 1000 && n.size() <= 1000)
            keys.partners.emplace_back(c, n);
    }
    // The handler's key is made for an empty handler too (COALESCE(BILLMAN, '')).
    const db::Value man = head(kMan);
    if (man.isNull())
        keys.handlers << QStringLiteral("");
    else
        add(keys.handlers, "M", 1000, man);
    return keys;
}

void MakeKeys(db::Connection &conn, const BillKeys &keys)
{
    // In one order for everybody (goods, warehouses, partners, handlers, each sorted): two saves
    // making some of the same new keys never wait for each other in turn.
    auto sorted = [](QStringList l) {
        // Sorts a copy, so the caller's lists keep their order.
        l.sort();
        return l;
    };
    std::vector<std::pair<QString, QString>> partners = keys.partners;
    // Pairs compare by code and then by name, which gives partners without a code an order of
    // their own at the front.
    std::sort(partners.begin(), partners.end());
    db::PackedRows rows;
    // Each record has three fields, matching the three reads of the block below; the second text
    // is empty except for a partner. The tag selects the key procedure there, with M falling to
    // the last ELSE.
    auto put = [&](const char *tag, const QString &a, const QString &b) {
        rows.field(QByteArray(tag));
        rows.field(a);
        rows.field(b);
        rows.endRecord();
    };
    for (const QString &g : sorted(keys.goods))
        put("S", g, QString());
    for (const QString &w : sorted(keys.warehouses))
        put("C", w, QString());
    for (const auto &p : partners)
        put("P", p.first, p.second);
    for (const QString &m : sorted(keys.handlers))
        put("M", m, QString());
    // Nothing to make, so the database is not called at all.
    if (rows.records() == 0)
        return;
    // The key procedures the triggers call, with the texts as the bill holds them: each makes its
    // key where missing (trimmed as they trim) and only reads it where it stands.
    static const QString sql = db::PackedRows::block(
        QString(), QString(), QStringLiteral("DECLARE T VARCHAR(1); DECLARE A VARCHAR(1000); DECLARE B VARCHAR(1000); "
                                             "DECLARE ID INTEGER;"),
        QString(),
        db::PackedRows::read(QStringLiteral("T"), QStringLiteral("VARCHAR(1)")) +
            db::PackedRows::read(QStringLiteral("A"), QStringLiteral("VARCHAR(1000)")) +
            db::PackedRows::read(QStringLiteral("B"), QStringLiteral("VARCHAR(1000)")) +
            QStringLiteral("IF (T = 'S') THEN EXECUTE PROCEDURE MJK_SP(:A) RETURNING_VALUES :ID; "
                           "ELSE IF (T = 'C') THEN EXECUTE PROCEDURE MJK_CK(:A) RETURNING_VALUES :ID; "
                           "ELSE IF (T = 'P') THEN EXECUTE PROCEDURE MJK_CUS(:A, :B) RETURNING_VALUES :ID; "
                           "ELSE EXECUTE PROCEDURE MJK_MAN(:A) RETURNING_VALUES :ID;"),
        QString());
    db::Query q(conn, sql);
    // The records may be split over several runs, executed one after another, so the sorted order
    // holds across them.
    for (int run = 0; run < rows.runs(); ++run) {
        rows.bind(q, run);
        q.exec();
    }
}

} // namespace journal
