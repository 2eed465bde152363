#include "Connection.h"

#include "FbCommon.h"
#include "Query.h"
#include "Transaction.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

using namespace Firebird;

namespace db {

namespace {

// Server connections give up after this many seconds when the host does not answer.
constexpr int kConnectTimeoutSeconds = 10;

IXpbBuilder *makeDpb(ThrowStatusWrapper *st, const ConnectParams &p)
{
    IXpbBuilder *dpb = fb::util()->getXpbBuilder(st, IXpbBuilder::DPB, nullptr, 0);
    // Every text below, the file name included, is UTF-8 whatever the process's locale says.
    dpb->insertTag(st, isc_dpb_utf8_filename);
    dpb->insertString(st, isc_dpb_user_name, p.user.toUtf8().constData());
    if (!p.password.isEmpty())
        dpb->insertString(st, isc_dpb_password, p.password.toUtf8().constData());
    dpb->insertString(st, isc_dpb_lc_ctype, p.charset.toUtf8().constData());
    dpb->insertInt(st, isc_dpb_sql_dialect, 3);
    if (p.server.isEmpty()) {
        // Only the engine in this process: never try a network provider for a plain path.
        dpb->insertString(st, isc_dpb_config, "Providers=Engine12");
    } else {
        // Encrypted on the wire whatever the workstation's firebird.conf says: the server requires
        // it, and this side never talks to a server in clear (one entry, lines apart: the engine
        // reads only one isc_dpb_config).
        dpb->insertString(st, isc_dpb_config, "Providers=Remote\nWireCrypt=Required");
        dpb->insertInt(st, isc_dpb_connect_timeout, kConnectTimeoutSeconds);
    }
    return dpb;
}

// Ends the transaction without reporting: a rollback that fails (the connection is gone) only
// frees the client-side handle.
void rollbackQuietly(ITransaction *tra)
{
    CheckStatusWrapper st(fb::master()->getStatus());
    tra->rollback(&st);
    if (st.getState() & IStatus::STATE_ERRORS)
        tra->release();
    st.dispose();
}

// The engine, at the first attachment of the process, installs handlers for SIGINT and SIGTERM
// that cut off every attachment and let the process run on without its database. A program
// decides itself what these signals do: the handlers it had before the attachment stay.
class KeepSignalHandlers
{
public:
    KeepSignalHandlers()
    {
        for (size_t i = 0; i < std::size(kSignals); ++i)
            ::sigaction(kSignals[i], nullptr, &m_saved[i]);
    }
    ~KeepSignalHandlers()
    {
        for (size_t i = 0; i < std::size(kSignals); ++i)
            ::sigaction(kSignals[i], &m_saved[i], nullptr);
    }
    KeepSignalHandlers(const KeepSignalHandlers &) = delete;
    KeepSignalHandlers &operator=(const KeepSignalHandlers &) = delete;

private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM};
    struct sigaction m_saved[std::size(kSignals)] {};
};

// The engine opens the database file, its lock and monitoring files without close-on-exec, and
// it locks the database file. A program started from this process (a restarted copy, the
// updater, the viewer of an exported sheet) would inherit those descriptors and with them the
// lock, so no later process could open the set while that program runs. After each attachment
// every descriptor above the standard three is marked close-on-exec.
void keepDescriptorsFromChildren()
{
    DIR *dir = ::opendir("/proc/self/fd");
    if (!dir)
        return;
    const int own = ::dirfd(dir);
    while (const dirent *e = ::readdir(dir)) {
        char *end = nullptr;
        const long fd = std::strtol(e->d_name, &end, 10);
        if (end == e->d_name || *end != 0 || fd <= 2 || fd == own)
            continue;
        const int flags = ::fcntl(int(fd), F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC))
            ::fcntl(int(fd), F_SETFD, flags | FD_CLOEXEC);
    }
    ::closedir(dir);
}

} // namespace

QString ConnectParams::connectString() const
{
    if (server.isEmpty())
        return database;
    QString s = server;
    if (!port.isEmpty())
        s += QLatin1Char('/') + port;
    return s + QLatin1Char(':') + database;
}

Connection::Connection() = default;

Connection::~Connection()
{
    close();
    for (Query *q : m_queries)
        q->m_connGone = true;
}

IMaster *Connection::master()
{
    return fb::master();
}

IUtil *Connection::util()
{
    return fb::util();
}

void Connection::open(const ConnectParams &params)
{
    close();
    fb::Status st;
    IXpbBuilder *dpb = nullptr;
    IProvider *prov = fb::master()->getDispatcher();
    try {
        KeepSignalHandlers keep;
        dpb = makeDpb(&st.w, params);
        const QByteArray cs = params.connectString().toUtf8();
        m_att = prov->attachDatabase(&st.w, cs.constData(), dpb->getBufferLength(&st.w),
                                     dpb->getBuffer(&st.w));
    } catch (const FbException &e) {
        if (dpb)
            dpb->dispose();
        prov->release();
        m_att = nullptr;
        keepDescriptorsFromChildren();
        throw fb::toError(e.getStatus());
    }
    dpb->dispose();
    prov->release();
    keepDescriptorsFromChildren();
    m_params = params;
}

namespace {

// Creates (create) or attaches the database `params` names with what `more` adds to the
// connection's parameters, and detaches at once: work the engine does on the way in.
void attachOnce(const ConnectParams &params, bool create,
                const std::function<void(IXpbBuilder *, ThrowStatusWrapper *)> &more)
{
    fb::Status st;
    IXpbBuilder *dpb = nullptr;
    IProvider *prov = fb::master()->getDispatcher();
    IAttachment *att = nullptr;
    KeepSignalHandlers keep;
    try {
        dpb = makeDpb(&st.w, params);
        more(dpb, &st.w);
        const QByteArray cs = params.connectString().toUtf8();
        att = create ? prov->createDatabase(&st.w, cs.constData(), dpb->getBufferLength(&st.w), dpb->getBuffer(&st.w))
                     : prov->attachDatabase(&st.w, cs.constData(), dpb->getBufferLength(&st.w), dpb->getBuffer(&st.w));
        att->detach(&st.w);
        att = nullptr;
    } catch (const FbException &e) {
        if (att)
            att->release();
        if (dpb)
            dpb->dispose();
        prov->release();
        keepDescriptorsFromChildren();
        throw fb::toError(e.getStatus());
    }
    dpb->dispose();
    prov->release();
    keepDescriptorsFromChildren();
}

} // namespace

void Connection::createDatabase(const ConnectParams &params, int pageSize,
                                const QString &defaultCharset)
{
    attachOnce(params, true, [&](IXpbBuilder *dpb, ThrowStatusWrapper *st) {
        if (pageSize > 0)
            dpb->insertInt(st, isc_dpb_page_size, pageSize);
        if (!defaultCharset.isEmpty())
            dpb->insertString(st, isc_dpb_set_db_charset, defaultCharset.toUtf8().constData());
    });
}

void Connection::setSweepInterval(const ConnectParams &params, int interval)
{
    attachOnce(params, false,
               [interval](IXpbBuilder *dpb, ThrowStatusWrapper *st) { dpb->insertInt(st, isc_dpb_sweep_interval, interval); });
}

void Connection::close()
{
    if (!m_att)
        return;
    for (Query *q : m_queries)
        q->releaseHandles();
    if (m_active)
        m_active->abandon();
    m_active = nullptr;
    CheckStatusWrapper st(fb::master()->getStatus());
    if (m_readTra) {
        m_readTra->commit(&st);
        if (st.getState() & IStatus::STATE_ERRORS)
            m_readTra->release();
        m_readTra = nullptr;
    }
    st.init();
    m_att->detach(&st);
    if (st.getState() & IStatus::STATE_ERRORS)
        m_att->release();  // the connection is gone already; free the client side
    m_att = nullptr;
    st.dispose();
}

void Connection::cancelOperation()
{
    if (!m_att)
        return;
    CheckStatusWrapper st(fb::master()->getStatus());
    m_att->cancelOperation(&st, fb_cancel_raise);
    // "Nothing to cancel" and the like are no errors for the caller.
    st.dispose();
}

bool Connection::isOpen() const
{
    return m_att != nullptr;
}

ITransaction *Connection::beginReadTransaction()
{
    const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                                 isc_tpb_nowait};
    return startTransaction(tpb, sizeof tpb);
}

ITransaction *Connection::beginTransaction(const TransactionOptions &options)
{
    std::vector<unsigned char> tpb{isc_tpb_version3, isc_tpb_write};
    if (options.isolation == Isolation::Snapshot) {
        tpb.push_back(isc_tpb_concurrency);
    } else {
        tpb.push_back(isc_tpb_read_committed);
        tpb.push_back(isc_tpb_rec_version);
    }
    if (options.wait == LockWait::NoWait) {
        tpb.push_back(isc_tpb_nowait);
    } else {
        tpb.push_back(isc_tpb_wait);
        const uint32_t t = uint32_t(std::max(1, m_params.lockTimeoutSeconds));
        tpb.insert(tpb.end(), {isc_tpb_lock_timeout, 4, uint8_t(t), uint8_t(t >> 8), uint8_t(t >> 16),
                               uint8_t(t >> 24)});
    }
    if (!options.undoOnRollback)
        tpb.push_back(isc_tpb_no_auto_undo);
    for (const QString &table : options.protectedWrite) {
        // The program's own identifiers only: a name that is not one is a programming error.
        const QByteArray name = table.toLatin1();
        const bool plain = !name.isEmpty() && name.size() < 64 &&
                           std::all_of(name.begin(), name.end(), [](char c) {
                               return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
                           });
        if (!plain || QString::fromLatin1(name) != table)
            throw std::logic_error("a reserved table must be named by an upper-case identifier");
        tpb.push_back(isc_tpb_lock_write);
        tpb.push_back(uint8_t(name.size()));
        tpb.insert(tpb.end(), name.begin(), name.end());
        tpb.push_back(isc_tpb_protected);
    }
    return startTransaction(tpb.data(), unsigned(tpb.size()));
}

ITransaction *Connection::startTransaction(const unsigned char *tpb, unsigned length)
{
    if (!m_att)
        throw Error::fromDataLayer(QStringLiteral("数据库连接没有打开"),
                                   QStringLiteral("The database connection is not open."));
    fb::Status st;
    try {
        return m_att->startTransaction(&st.w, length, tpb);
    } catch (const FbException &e) {
        throw fb::toError(e.getStatus());
    }
}

ITransaction *Connection::transactionFor(bool write, bool &autocommit)
{
    autocommit = false;
    if (m_active)
        return m_active->handle();
    if (!write) {
        if (!m_readTra)
            m_readTra = beginReadTransaction();
        return m_readTra;
    }
    autocommit = true;
    return beginTransaction(TransactionOptions{});
}

void Connection::finishAutocommit(ITransaction *tra, bool ok)
{
    if (!tra)
        return;
    if (ok) {
        fb::Status st;
        try {
            tra->commit(&st.w);
        } catch (const FbException &e) {
            Error err = Error::ofCommit(fb::toError(e.getStatus()));
            rollbackQuietly(tra);
            throw err;
        }
        if (m_afterCommit) {
            try {
                m_afterCommit();
            } catch (const Error &e) {
                throw Error::ofCommit(e);
            }
        }
        return;
    }
    rollbackQuietly(tra);
}

int64_t Connection::execute(const QString &sql, const std::vector<std::pair<QString, Value>> &params)
{
    Query q(*this, sql);
    for (const auto &p : params)
        q.setParam(p.first, p.second);
    return q.exec();
}

Value Connection::scalar(const QString &sql, const std::vector<std::pair<QString, Value>> &params)
{
    Query q(*this, sql);
    for (const auto &p : params)
        q.setParam(p.first, p.second);
    q.setFetchMode(FetchMode::OnDemand);
    q.open();
    Value v = q.recordCount() > 0 ? q.value(0, 0) : Value();
    q.close();
    return v;
}

void Connection::registerQuery(Query *q)
{
    m_queries.push_back(q);
}

void Connection::unregisterQuery(Query *q)
{
    m_queries.erase(std::remove(m_queries.begin(), m_queries.end(), q), m_queries.end());
}

} // namespace db
