// A connection of the program's own that a window or a table keeps open beside the data module's
// for its whole life, to read on another thread while the data module's connection works. Every
// one of them is known here, so that work that needs the database to itself (a restore replaces
// its file, and may only do so once nothing of this program has it attached) can have them all
// let go of it at once.
#pragma once

#include "Connection.h"

#include <QtGlobal>

namespace db {

class SideConnection
{
    Q_DISABLE_COPY(SideConnection)
public:
    SideConnection();
    ~SideConnection();

    // The connection, open on the database `like` is open on: opened when it is closed or open on
    // another one, else kept. Throws db::Error when it cannot be opened, and while a Hold lives.
    // Use it from one thread at a time, and never across a Hold.
    Connection &openOn(const ConnectParams &like);
    bool isOpen() const;

    // While a Hold lives, every side connection is closed and none opens; each opens again at its
    // next use after the last Hold ended.
    class Hold
    {
        Q_DISABLE_COPY(Hold)
    public:
        Hold();
        ~Hold();
    };

private:
    Connection m_conn;
};

} // namespace db
