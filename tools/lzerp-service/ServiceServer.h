// The listening side of the account-set service: one thread per client, so a slow or silent
// client never holds up another. Each thread speaks the line protocol (see ClientSession.cpp).
//
// Connections that have not yet proved the password are the cheap ones to open, so they are kept
// in check: they must answer within the authentication time-out, one address may hold only a few
// of them (its oldest is closed to make room for its newest), and when every slot is taken the
// oldest of them over all addresses is closed for a newcomer. Connections that have answered
// and wait for their turn go before those that have not answered yet, and one that proved a
// workstation key is never closed for a newcomer. Whether an address is locked out is decided
// only once its answer has come: a workstation with its key gets in from a locked-out address.
#pragma once

#include "AuthLimiter.h"
#include "ServiceConfig.h"
#include "WorkstationKeys.h"

#include <QList>
#include <QMutex>
#include <QTcpServer>
#include <QTimer>
#include <atomic>
#include <memory>

class QThread;

// What the server and a client's thread share about one connection.
struct ClientSlot
{
    QString address;                 // the peer's address, without port
    qint64 started = 0;              // order of arrival
    std::atomic_bool authenticated{false};
    std::atomic_bool answered{false};   // its answer came; it waits for its turn to be judged
    std::atomic_bool keyed{false};      // its answer proved a workstation key
    std::atomic_bool evicted{false}; // the thread closes the connection at once
};

class ServiceServer : public QTcpServer
{
    Q_OBJECT
public:
    explicit ServiceServer(const ServiceConfig &cfg, QObject *parent = nullptr);
    ~ServiceServer() override;

    // Reads the workstation keys and listens.
    bool start(QString &error);
    // Stops accepting, asks every client thread to end and waits for them.
    void shutdown();

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    // Marks the oldest unauthenticated connection (of `address`, or of any when empty) to be
    // closed; false when there is none.
    bool evictOldestPending(const QString &address);
    void refuse(qintptr socketDescriptor, const QByteArray &line);

    ServiceConfig m_cfg;
    std::atomic_bool m_stop{false};
    AuthLimiter m_limiter;
    WorkstationKeys m_keys;
    QList<QThread *> m_threads;
    QTimer m_guestLogTimer;
    QMutex m_slotsLock;
    QList<std::shared_ptr<ClientSlot>> m_slots;
    qint64 m_arrivals = 0;
};

// Runs the protocol with one connected client until it ends; blocks the calling thread.
void runClientSession(const ServiceConfig &cfg, const std::atomic_bool &stop, AuthLimiter &limiter,
                      WorkstationKeys &keys, ClientSlot &slot, qintptr socketDescriptor);

// The address of a connected socket as the limits count it (an IPv4 address mapped into IPv6
// counts as the IPv4 address); empty when it cannot be read.
QString peerAddressOf(qintptr socketDescriptor);

// One line of the log with a time stamp (milliseconds): the log file once openServiceLog has
// opened it, else standard error. Never pass secrets.
void serviceLog(const QString &text);
// A warning for whoever runs the service: in the log and on standard error.
void serviceWarn(const QString &text);

// How long the log counts the connections of one address that have not proved the password.
constexpr qint64 kGuestLogIntervalMs = 60000;
// What became of a connection that has not proved the password (`what`, without the peer), or
// of a newcomer that made room: guessers open such connections by the thousand, and a line
// each would soon push everything else out of the log and its rotated copies. The first one of
// an address in an interval is logged as it happens (`peer`: the address with its port), for
// the first few addresses of the interval; the others are counted per address and what became
// of them, and logged as counts when the interval ends (flushGuestLog).
void serviceLogGuest(const QString &address, const QString &peer, const QString &what);
// Logs the counts of the interval and begins the next (when it is over, and at the end).
void flushGuestLog();
// Appends the log to `path` (created readable by its owner only); when a line would take it past
// maxBytes it is rotated: `path` becomes path.1 and so on, and files - 1 old logs are kept.
bool openServiceLog(const QString &path, qint64 maxBytes, int files, QString &error);
