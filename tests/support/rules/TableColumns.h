// The columns of every user table of an open set, by table; names upper case.
#pragma once

#include "platform/db/Query.h"

#include <QHash>
#include <QSet>
#include <QString>

namespace lztest {

inline QHash<QString, QSet<QString>> TableColumns(db::Connection &con)
{
    db::Query q(con, QStringLiteral("SELECT TRIM(RDB$RELATION_NAME), TRIM(RDB$FIELD_NAME) FROM "
                                    "RDB$RELATION_FIELDS WHERE RDB$SYSTEM_FLAG IS DISTINCT FROM 1"));
    q.open();
    q.fetchAll();
    QHash<QString, QSet<QString>> columns;
    for (int i = 0; i < q.recordCount(); ++i)
        columns[q.value(i, 0).asString().toUpper()].insert(q.value(i, 1).asString().toUpper());
    return columns;
}

} // namespace lztest
