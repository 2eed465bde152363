// Rules of transfer bills (DBBILL) that hold at save and at audit alike.
#pragma once

#include <QString>

namespace db {
class Connection;
}

namespace inventory {

// Refuses, with a message naming the bill (and the line where one is at fault), a stored transfer
// that must not post. Runs inside the audit's transaction, before anything is posted.
void CheckStoredTransfer(db::Connection &conn, const QString &billCode);

} // namespace inventory
