/*
 * Composes the SQL and the fixed parameters of the outstanding report and the account journal;
 * nothing is executed here. The outstanding statement totals FINDUE, with the choice between
 * receivables and payables carried entirely by its parameters. The journal reads the bill tables
 * for the movements of the period and uses FINMOVE for what came before it, so both sources must
 * agree on signs and on which bills count.
 */
#include "finance/rules/FinanceReports.h"

#include "finance/rules/FinanceKinds.h"

namespace finance {

// The flag is unnamed because the text is the same for both sides; OutstandingParams supplies the
// kinds that tell them apart. The condition is appended after WHERE 1=1, so it must be empty or
// begin with AND.
QString OutstandingSelect(bool, const QString &condition)
{
    // A return counts negative. An opening balance counts while it is not settled; a goods bill
    // counts whatever it is settled.
    const QString sign = QStringLiteral("IIF(D.KIND = :RT, -1, 1) * ");
    // The inner query totals per partner number, and the outer one adds up numbers that share a
    // code. A delivery of 100 due with 30 settled and a return of 20 due with 5 settled give 80
    // due, 25 settled and 55 outstanding. The arg call belongs to the middle literal alone, so a
    // percent sign in the condition is left untouched.
    return QStringLiteral("SELECT P.CUSCODE AS CUSCODE, COALESCE(MAX(C.CUSNAME), MAX(P.CUSNAME)) AS CUSNAME, "
                          "SUM(T.BILLMONEY) AS BILLMONEY, SUM(T.YHMONEY) AS YHMONEY, SUM(T.YSMONEY) AS YSMONEY, "
                          "SUM(T.GETEDMONEY) AS GETEDMONEY, SUM(T.NOGETMONEY) AS NOGETMONEY FROM ("
                          "SELECT D.PARTYID, ") +
           QStringLiteral("SUM(%1COALESCE(D.BILLMONEY, 0)) AS BILLMONEY, "
                          "SUM(%1COALESCE(D.YHMONEY, 0)) AS YHMONEY, "
                          "SUM(%1COALESCE(D.YSMONEY, 0)) AS YSMONEY, "
                          "SUM(%1COALESCE(D.GETEDMONEY, 0)) AS GETEDMONEY, "
                          "SUM(%1(COALESCE(D.YSMONEY, 0) - COALESCE(D.GETEDMONEY, 0))) AS NOGETMONEY ")
               .arg(sign) +
           QStringLiteral("FROM FINDUE D WHERE D.DDATE BETWEEN :dBegin AND :dEnd AND D.KIND IN (:BT, :RT, :OT) "
                          "AND (D.KIND <> :OT OR COALESCE(D.BILLMONEY, 0) <> COALESCE(D.GETEDMONEY, 0)) "
                          "GROUP BY D.PARTYID) T "
                          "JOIN FINPARTY P ON P.ID = T.PARTYID "
                          "LEFT JOIN ZLCUSTOM C ON C.CUSCODE = P.CUSCODE "
                          "WHERE 1=1") +
           condition + QStringLiteral(" GROUP BY P.CUSCODE ORDER BY P.CUSCODE");
}

std::vector<std::pair<QString, db::Value>> OutstandingParams(bool receivable)
{
    const DueKind bill = receivable ? DueKind::Delivery : DueKind::PurchaseReceipt;
    const DueKind ret = receivable ? DueKind::SalesReturn : DueKind::PurchaseReturn;
    const DueKind opening = receivable ? DueKind::OpeningReceivable : DueKind::OpeningPayable;
    // Binds 1, 2, 3 for receivables and 4, 5, 6 for payables. The names must match the
    // placeholders in OutstandingSelect.
    return {{QStringLiteral("BT"), int(bill)}, {QStringLiteral("RT"), int(ret)}, {QStringLiteral("OT"), int(opening)}};
}

QStringList OutstandingColumns()
{
    return {QStringLiteral("CUSCODE"),  QStringLiteral("CUSNAME"),    QStringLiteral("BILLMONEY"),
            QStringLiteral("YHMONEY"),  QStringLiteral("YSMONEY"),    QStringLiteral("GETEDMONEY"),
            QStringLiteral("NOGETMONEY")};
}

QStringList OutstandingMoneyColumns()
{
    // Skips the code and the name, so the amounts must stay behind these two in
    // OutstandingColumns.
    return OutstandingColumns().mid(2);
}

Statement JournalStatement(const QDate &begin, const QDate &end, const QString &bankCode)
{
    const QString columns = QStringLiteral(
        "BILLCODE AS \"单据编号\", CAST(DDATE AS VARCHAR(19)) AS \"业务日期\", CAST(%1 AS VARCHAR(20)) AS \"收支类型\", "
        "BANKNAME AS \"帐户名称\", BANKCODE AS \"帐户编码\", BILLNOTE AS \"摘要说明\", "
        "CAST(%2 AS NUMERIC(18,4)) AS \"收支金额\" FROM ");
    // Both ends of the period are included, while the opening row sums movements strictly before
    // :dBegin; a movement on the first day is therefore counted once. The text starts with AND, so
    // each source passed to branch must already have a WHERE.
    const QString period = QStringLiteral(" AND DDATE BETWEEN :dBegin AND :dEnd AND ISSH IS TRUE");
    auto branch = [&](const QString &type, const QString &amount, const QString &from) {
        return QStringLiteral("SELECT ") + columns.arg(type, amount) + from + period;
    };
    // The SELECTs joined here must keep the same seven columns in the same order. An account with
    // an opening balance of 1000 and earlier movements of +200 and -50 starts the period at 1150.
    QStringList b;
    // Each account's balance when the period begins: opening balance and every movement before it.
    b << QStringLiteral(
        "SELECT B.BANKCODE AS \"单据编号\", CAST(SUBSTRING(B.INPUTDATE FROM 1 FOR 19) AS VARCHAR(19)) AS \"业务日期\", "
        "CAST('期初金额' AS VARCHAR(20)) AS \"收支类型\", B.BANKNAME AS \"帐户名称\", B.BANKCODE AS \"帐户编码\", "
        "B.BANKNOTE AS \"摘要说明\", CAST(COALESCE(B.INITMONEY, 0) + COALESCE((SELECT SUM(M.AMOUNT) FROM FINMOVE M "
        "WHERE M.BANKCODE = B.BANKCODE AND M.DDATE < :dBegin), 0) AS NUMERIC(18,4)) AS \"收支金额\" FROM ZLBANK B");
    b << branch(QStringLiteral("'日常收入'"), QStringLiteral("COALESCE(BILLMONEY, 0)"),
                QStringLiteral("SZBILL WHERE TRIM(SZTYPE) = '日常收入'"));
    // IS DISTINCT FROM also takes in rows whose SZTYPE is NULL, which a plain <> would drop; they
    // count as expenses, as in RebuildLedgers. The label is cut to 20 characters to fit the cast
    // of the column.
    b << branch(QStringLiteral("SUBSTRING(COALESCE(TRIM(SZTYPE), '') FROM 1 FOR 20)"),
                QStringLiteral("0 - COALESCE(BILLMONEY, 0)"),
                QStringLiteral("SZBILL WHERE TRIM(SZTYPE) IS DISTINCT FROM '日常收入'"));
    // IS NOT TRUE keeps rows where YSYF is false or NULL. RebuildLedgers applies the same test,
    // and the two must change together or the opening row would no longer match the listed
    // movements.
    b << branch(QStringLiteral("'销售收入'"), QStringLiteral("COALESCE(BILLMONEY, 0)"),
                QStringLiteral("SKFKBILL WHERE BILLTYPE = 1 AND YSYF IS NOT TRUE"));
    b << branch(QStringLiteral("'预收款项'"), QStringLiteral("COALESCE(BILLMONEY, 0)"),
                QStringLiteral("YSYFMONEY WHERE BILLTYPE = 1"));
    b << branch(QStringLiteral("'预付款项'"), QStringLiteral("0 - COALESCE(BILLMONEY, 0)"),
                QStringLiteral("YSYFMONEY WHERE BILLTYPE = 2"));
    b << branch(QStringLiteral("'采购支出'"), QStringLiteral("0 - COALESCE(BILLMONEY, 0)"),
                QStringLiteral("SKFKBILL WHERE BILLTYPE = 2 AND YSYF IS NOT TRUE"));
    Statement s;
    // The union is wrapped as T so that the account filter can name an output column once instead
    // of being repeated in each branch. There is no ORDER BY, so the row order is not defined.
    s.sql = QStringLiteral("SELECT * FROM (") + b.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(") T");
    s.params = {{QStringLiteral("dBegin"), begin}, {QStringLiteral("dEnd"), end}};
    // A blank code means all accounts; otherwise the opening row and the movements are filtered
    // alike.
    if (!bankCode.trimmed().isEmpty()) {
        s.sql += QStringLiteral(" WHERE T.\"帐户编码\" = :sBank");
        s.params.emplace_back(QStringLiteral("sBank"), bankCode.trimmed());
    }
    return s;
}

} // namespace finance
