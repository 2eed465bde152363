#include "SideConnection.h"

#include <mutex>
#include <set>

namespace db {

namespace {

// Every side connection alive, and how many Holds live now. A window may be made or freed while a
// report's thread opens its own, so both go under one lock.
std::mutex registryLock;
int holds = 0;

std::set<SideConnection *> &registry()
{
    static std::set<SideConnection *> all;
    return all;
}

QString placeOf(const ConnectParams &p)
{
    return p.connectString() + QLatin1Char('|') + p.user;
}

} // namespace

SideConnection::SideConnection()
{
    const std::lock_guard<std::mutex> g(registryLock);
    registry().insert(this);
}

SideConnection::~SideConnection()
{
    const std::lock_guard<std::mutex> g(registryLock);
    registry().erase(this);
}

Connection &SideConnection::openOn(const ConnectParams &like)
{
    const std::lock_guard<std::mutex> g(registryLock);
    if (holds > 0)
        throw Error(QStringLiteral("数据库正在恢复，暂时不能连接，请稍后再试。"));
    if (m_conn.isOpen() && placeOf(m_conn.params()) == placeOf(like))
        return m_conn;
    m_conn.close();
    m_conn.open(like);
    return m_conn;
}

bool SideConnection::isOpen() const
{
    return m_conn.isOpen();
}

SideConnection::Hold::Hold()
{
    const std::lock_guard<std::mutex> g(registryLock);
    if (holds++ > 0)
        return;
    for (SideConnection *s : registry())
        s->m_conn.close();
}

SideConnection::Hold::~Hold()
{
    const std::lock_guard<std::mutex> g(registryLock);
    --holds;
}

} // namespace db
