// A bill that the windows print: a purchase receipt of two goods (G1, G2) into 甲仓 from the
// supplier S1, audited, so the purchase list, its line report and the stock view show it.
#pragma once

#include "core/Globals.h"
#include "core/rules/BillKinds.h"
#include "core/rules/BillStore.h"
#include "platform/db/Connection.h"
#include "support/rules/KindDrafts.h"

namespace rightswalk {

// Stores and audits the receipt (with its goods, warehouse and supplier); returns its code.
inline QString StorePrintableReceipt(db::Connection &conn)
{
    conn.execute(QStringLiteral("INSERT INTO ZLCKINFO (CKNAME, CKSTATE) VALUES ('甲仓', TRUE)"));
    conn.execute(QStringLiteral("INSERT INTO ZLCUSTOM (CUSCODE, CUSNAME, CUSSTATE) VALUES ('S1', '华北供应商', TRUE)"));
    for (const char *g : {"G1", "G2"})
        conn.execute(QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPSTATE, CLASSID) VALUES (:c, :c, TRUE, 0)"),
                     {{"c", QString::fromLatin1(g)}});
    const bills::BillKind &jh = bills::KindOf(bills::BillKindId::JH);
    bills::BillDocument d = lztest::KindDraft(jh, QStringLiteral("S1"), QStringLiteral("华北供应商"));
    const QString code = bills::InsertBill(conn, d, strUserName);
    bills::AuditStoredBill(jh.id, code, true);
    return code;
}

} // namespace rightswalk
