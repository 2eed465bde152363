// The listening side of the account-set service: one thread per client, so a slow or silent
// client never holds up another. Each thread speaks the line protocol (see ClientSession.cpp).
#pragma once

#include "ServiceConfig.h"

#include <QList>
#include <QTcpServer>
#include <atomic>

class QThread;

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
    ServiceConfig m_cfg;
    std::atomic_bool m_stop{false};
    QList<QThread *> m_threads;
};

// Runs the protocol with one connected client until it ends; blocks the calling thread.
void runClientSession(const ServiceConfig &cfg, const std::atomic_bool &stop, qintptr socketDescriptor);

// One line on standard error with a time stamp. Never pass secrets.
void serviceLog(const QString &text);
