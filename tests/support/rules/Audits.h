// The audits of a rules test as the program wires them: every rules library's hook table
// (RegisterAuditRules, src/wiring/rules) and the one auditor of every kind, here on the test's
// connection for its operator. bills::AuditStoredBill then runs what a list or an editor of the
// program runs, with or without the connection.
#pragma once

#include <QString>

namespace db {
class Connection;
}

namespace lztest {

// Forgets every registry first; the connection must outlive the registration (ClearBillRegistries
// forgets it).
void WireAudits(db::Connection &conn, const QString &operatorName);

// Every rules library's hook table registered while it lives, for a test that audits on
// connections of its own (bills::AuditStoredBill with the connection); every registry is forgotten
// when it goes.
class AuditRulesScope
{
public:
    AuditRulesScope();
    ~AuditRulesScope();
    AuditRulesScope(const AuditRulesScope &) = delete;
    AuditRulesScope &operator=(const AuditRulesScope &) = delete;
};

} // namespace lztest
