/*
 * Writes the ledger tables FINPARTY, FINDUE and FINMOVE, either one document at a time or all over
 * again from the bills. The single writes are keyed by trimmed bill code and kind, so repeating
 * one replaces its row, and the matching Forget call finds it by the same key. RebuildLedgers has
 * to arrive at the same kinds, signs and partner codes as the single writes, so a rule changed in
 * one place must be changed in the other.
 */
#include "finance/rules/Ledgers.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace finance {

namespace {

// The document's row, its partner's number (made when the code has none) and the FINDUE row, in
// one statement, one round trip in the audit that runs it.
QString recordDueSql(bool opening)
{
    // Both variants return seven columns in the order of the INTO list below. An opening balance
    // has no discount, so 0 stands in for it and its BILLMONEY serves as the amount due too.
    const QString read =
        opening ? QStringLiteral("SELECT DDATE, COALESCE(TRIM(CUSCODE), ''), TRIM(CUSNAME), BILLMONEY, 0, BILLMONEY, "
                                 "GETEDMONEY FROM INITMONEY WHERE BILLCODE = :C ")
                : QStringLiteral("SELECT DDATE, COALESCE(TRIM(CUSCODE), ''), TRIM(CUSNAME), BILLMONEY, YHMONEY, "
                                 "YSMONEY, GETEDMONEY FROM BUSBILL WHERE BILLCODE = :C ");
    // MIN(ID) yields a row even when the partner code is unknown, and then P is NULL and a partner
    // is inserted. If a code has two numbers, the lower one is taken. The name is written only
    // with a new partner, so later bills do not change it. A missing or blank code is stored as
    // '', giving such bills a common partner row.
    return QStringLiteral("EXECUTE BLOCK (C VARCHAR(1000) CHARACTER SET UNICODE_FSS = :C, K SMALLINT = :K) "
                          "AS "
                          "DECLARE D DATE; DECLARE PC VARCHAR(1000) CHARACTER SET UNICODE_FSS; "
                          "DECLARE PN VARCHAR(1000) CHARACTER SET UNICODE_FSS; DECLARE P INTEGER; "
                          "DECLARE BM NUMERIC(18,4); DECLARE YH NUMERIC(18,4); DECLARE YS NUMERIC(18,4); "
                          "DECLARE GM NUMERIC(18,4); "
                          "BEGIN ") +
           QStringLiteral("FOR ") + read +
           QStringLiteral("INTO :D, :PC, :PN, :BM, :YH, :YS, :GM DO BEGIN "
                          "P = NULL; "
                          "SELECT MIN(ID) FROM FINPARTY WHERE CUSCODE = :PC INTO :P; "
                          "IF (P IS NULL) THEN INSERT INTO FINPARTY (CUSCODE, CUSNAME) VALUES (:PC, :PN) "
                          "RETURNING ID INTO :P; "
                          "UPDATE OR INSERT INTO FINDUE (BILLCODE, KIND, DDATE, PARTYID, BILLMONEY, YHMONEY, YSMONEY, "
                          "GETEDMONEY) VALUES (:C, :K, :D, :P, :BM, :YH, :YS, :GM) MATCHING (BILLCODE, KIND); "
                          "END END");
}

} // namespace

void RecordDue(db::Connection &conn, DueKind kind, const QString &billCode)
{
    // The opening flag of the kind decides whether INITMONEY or BUSBILL is read.
    db::Query q(conn, recordDueSql(InfoOf(kind).opening));
    q.setParam("C", billCode.trimmed());
    q.setParam("K", int(kind));
    q.exec();
}

// The partner's FINPARTY row stays, since other amounts due may refer to its number.
void ForgetDue(db::Connection &conn, DueKind kind, const QString &billCode)
{
    conn.execute(QStringLiteral("DELETE FROM FINDUE WHERE BILLCODE = :C AND KIND = :K"),
                 {{QStringLiteral("C"), billCode.trimmed()}, {QStringLiteral("K"), int(kind)}});
}

// The amount is stored as given, so the caller must already have made outgoing money negative.
// Posting the same bill and kind again overwrites the movement and does not add to it. An invalid
// day is stored as NULL, and such a row fails the journal's test for dates before the period.
void RecordMove(db::Connection &conn, MoveKind kind, const QString &billCode, const QDate &day,
                const QString &bankCode, db::Decimal4 amount)
{
    conn.execute(QStringLiteral("UPDATE OR INSERT INTO FINMOVE (BILLCODE, KIND, DDATE, BANKCODE, AMOUNT) "
                                "VALUES (:C, :K, :D, :B, :A) MATCHING (BILLCODE, KIND)"),
                 {{QStringLiteral("C"), billCode.trimmed()},
                  {QStringLiteral("K"), int(kind)},
                  {QStringLiteral("D"), day.isValid() ? db::Value(day) : db::Value()},
                  {QStringLiteral("B"), bankCode.trimmed()},
                  {QStringLiteral("A"), amount}});
}

void ForgetMove(db::Connection &conn, MoveKind kind, const QString &billCode)
{
    // The kind is part of the key because bills from different tables share FINMOVE.
    conn.execute(QStringLiteral("DELETE FROM FINMOVE WHERE BILLCODE = :C AND KIND = :K"),
                 {{QStringLiteral("C"), billCode.trimmed()}, {QStringLiteral("K"), int(kind)}});
}

void RebuildLedgers(db::Connection &conn)
{
    db::Transaction tr(conn);
    // FINPARTY is emptied last because FINDUE rows hold its numbers, and it is filled first below
    // for the same reason. Partners can receive new numbers here.
    for (const char *t : {"FINDUE", "FINMOVE", "FINPARTY"})
        conn.execute(QStringLiteral("DELETE FROM ") + QLatin1String(t));
    // One row per trimmed code, with the greatest of its names when they differ. The
    // COALESCE(TRIM(...)) must stay identical to the one in the PARTYID lookups below, or those
    // would find no partner.
    conn.execute(QStringLiteral(
        "INSERT INTO FINPARTY (CUSCODE, CUSNAME) SELECT T.CUSCODE, MAX(T.CUSNAME) FROM ("
        "SELECT COALESCE(TRIM(CUSCODE), '') AS CUSCODE, TRIM(CUSNAME) AS CUSNAME FROM BUSBILL "
        "WHERE ISSH IS TRUE AND TRIM(BILLTYPE) IN ('XS', 'XT', 'JH', 'TH') "
        "UNION ALL SELECT COALESCE(TRIM(CUSCODE), ''), TRIM(CUSNAME) FROM INITMONEY "
        "WHERE BILLTYPE IN (1, 2)) T GROUP BY T.CUSCODE"));
    // TH has no pair of its own in DECODE and takes the default 5; the WHERE clause keeps other
    // types from reaching it.
    conn.execute(QStringLiteral(
        "INSERT INTO FINDUE (BILLCODE, KIND, DDATE, PARTYID, BILLMONEY, YHMONEY, YSMONEY, GETEDMONEY) "
        "SELECT B.BILLCODE, DECODE(TRIM(B.BILLTYPE), 'XS', 1, 'XT', 2, 'JH', 4, 5), B.DDATE, "
        "(SELECT MIN(P.ID) FROM FINPARTY P WHERE P.CUSCODE = COALESCE(TRIM(B.CUSCODE), '')), "
        "B.BILLMONEY, B.YHMONEY, B.YSMONEY, B.GETEDMONEY FROM BUSBILL B "
        "WHERE B.ISSH IS TRUE AND TRIM(B.BILLTYPE) IN ('XS', 'XT', 'JH', 'TH')"));
    // Type 1 becomes kind 3 and type 2 kind 6. Opening balances are taken without any test of
    // ISSH, unlike the goods bills above.
    conn.execute(QStringLiteral(
        "INSERT INTO FINDUE (BILLCODE, KIND, DDATE, PARTYID, BILLMONEY, YHMONEY, YSMONEY, GETEDMONEY) "
        "SELECT I.BILLCODE, IIF(I.BILLTYPE = 1, 3, 6), I.DDATE, "
        "(SELECT MIN(P.ID) FROM FINPARTY P WHERE P.CUSCODE = COALESCE(TRIM(I.CUSCODE), '')), "
        "I.BILLMONEY, 0, I.BILLMONEY, I.GETEDMONEY FROM INITMONEY I WHERE I.BILLTYPE IN (1, 2)"));
    // An expense of 80 becomes kind 2 with -80, a receipt of 500 kind 3 with +500, and a NULL
    // amount 0. A NULL SZTYPE fails the comparison and so counts as an expense.
    conn.execute(QStringLiteral(
        "INSERT INTO FINMOVE (BILLCODE, KIND, DDATE, BANKCODE, AMOUNT) "
        "SELECT BILLCODE, IIF(TRIM(SZTYPE) = '日常收入', 1, 2), DDATE, TRIM(BANKCODE), "
        "IIF(TRIM(SZTYPE) = '日常收入', 1, -1) * COALESCE(BILLMONEY, 0) FROM SZBILL WHERE ISSH IS TRUE "
        "UNION ALL SELECT BILLCODE, IIF(BILLTYPE = 1, 3, 4), DDATE, TRIM(BANKCODE), "
        "IIF(BILLTYPE = 1, 1, -1) * COALESCE(BILLMONEY, 0) FROM SKFKBILL "
        "WHERE ISSH IS TRUE AND YSYF IS NOT TRUE AND BILLTYPE IN (1, 2) "
        "UNION ALL SELECT BILLCODE, IIF(BILLTYPE = 1, 5, 6), DDATE, TRIM(BANKCODE), "
        "IIF(BILLTYPE = 1, 1, -1) * COALESCE(BILLMONEY, 0) FROM YSYFMONEY "
        "WHERE ISSH IS TRUE AND BILLTYPE IN (1, 2)"));
    // The deletes and inserts are committed together, so a half-filled ledger is never committed
    // by this routine.
    tr.commit();
}

} // namespace finance
