// The listening side of the account-set service: one thread per client, so a slow or silent
// client never holds up another. Each thread speaks the line protocol (see ClientSession.cpp).
//
// Connections that have not yet proved the password are the cheap ones to open, so they are kept
// in check: they must answer within the authentication time-out, one address may hold only a few
// of them (its oldest is closed to make room for its newest), and when every slot is taken the
// oldest of them over all addresses is closed for a newcomer. An address locked out by the
// AuthLimiter is refused at once.
#pragma once

#include "AuthLimiter.h"
#include "ServiceConfig.h"

#include <QList>
#include <QMutex>
#include <QTcpServer>
#include <atomic>
#include <memory>

class QThread;

// What the server and a client's thread share about one connection.
struct ClientSlot
{
    QString address;                 // the peer's address, without port
    qint64 started = 0;              // order of arrival
    std::atomic_bool authenticated{false};
    std::atomic_bool evicted{false}; // the thread closes the connection at once
};

class ServiceServer : public QTcpServer
{
    Q_OBJECT
public:
    explicit ServiceServer(const ServiceConfig &cfg, QObject *parent = nullptr);
    ~ServiceServer() override;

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
    QList<QThread *> m_threads;
    QMutex m_slotsLock;
    QList<std::shared_ptr<ClientSlot>> m_slots;
    qint64 m_arrivals = 0;
};

// Runs the protocol with one connected client until it ends; blocks the calling thread.
void runClientSession(const ServiceConfig &cfg, const std::atomic_bool &stop, AuthLimiter &limiter,
                      ClientSlot &slot, qintptr socketDescriptor);

// The address of a connected socket as the limits count it (an IPv4 address mapped into IPv6
// counts as the IPv4 address); empty when it cannot be read.
QString peerAddressOf(qintptr socketDescriptor);

// One line on standard error with a time stamp. Never pass secrets.
void serviceLog(const QString &text);
