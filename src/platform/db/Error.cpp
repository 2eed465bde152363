#include "Error.h"

#include <algorithm>
#include <ibase.h>

namespace db {


Error::Error(const QString &message, const QString &sqlState, std::vector<long> gdsCodes)
    : std::runtime_error(message.toStdString()), m_message(message), m_sqlState(sqlState),
      m_codes(std::move(gdsCodes))
{
}

bool Error::hasCode(long gds) const
{
    return std::find(m_codes.begin(), m_codes.end(), gds) != m_codes.end();
}

bool Error::isConflict() const
{
    return hasCode(isc_update_conflict) || hasCode(isc_lock_conflict) || hasCode(isc_deadlock) ||
           hasCode(isc_lock_timeout);
}

bool Error::isDuplicateKey() const
{
    return hasCode(isc_unique_key_violation) || hasCode(isc_no_dup);
}

bool Error::isNetwork() const
{
    for (long c : {isc_network_error, isc_net_read_err, isc_net_write_err, isc_net_connect_err,
                   isc_net_connect_listen_err, isc_net_event_connect_err, isc_net_event_listen_err,
                   isc_net_lookup_err, isc_net_init_error, isc_net_server_shutdown, isc_att_shutdown,
                   isc_conn_lost})
        if (hasCode(c))
            return true;
    return m_sqlState.startsWith(QLatin1String("08"));
}

} // namespace db
