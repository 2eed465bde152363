#include "ServiceServer.h"

#include <QDateTime>
#include <QHostAddress>
#include <QMutex>
#include <QTcpSocket>
#include <QThread>
#include <cstdio>

void serviceLog(const QString &text)
{
    static QMutex lock;
    QMutexLocker l(&lock);
    const QByteArray line = QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8() + ' '
                            + text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

ServiceServer::ServiceServer(const ServiceConfig &cfg, QObject *parent)
    : QTcpServer(parent), m_cfg(cfg)
{
}

ServiceServer::~ServiceServer() { shutdown(); }

bool ServiceServer::start(QString &error)
{
    QHostAddress addr;
    if (!addr.setAddress(m_cfg.bind)) {
        error = QStringLiteral("invalid bind address %1").arg(m_cfg.bind);
        return false;
    }
    if (!listen(addr, m_cfg.port)) {
        error = QStringLiteral("cannot listen on %1:%2: %3").arg(m_cfg.bind).arg(m_cfg.port).arg(errorString());
        return false;
    }
    return true;
}

void ServiceServer::shutdown()
{
    m_stop = true;
    close();
    // Client threads look at the stop flag at least every few hundred milliseconds.
    const QList<QThread *> threads = m_threads;
    for (QThread *t : threads)
        t->wait();
    qDeleteAll(threads);
    m_threads.clear();
}

void ServiceServer::incomingConnection(qintptr socketDescriptor)
{
    if (m_stop || m_threads.size() >= m_cfg.maxClients) {
        QTcpSocket refused;
        if (refused.setSocketDescriptor(socketDescriptor)) {
            refused.write("ERR 账套服务连接数已满，请稍后再试。\r\n");
            refused.waitForBytesWritten(1000);
            refused.abort();
        }
        serviceLog(QStringLiteral("connection refused: too many clients"));
        return;
    }
    const ServiceConfig &cfg = m_cfg;
    const std::atomic_bool &stop = m_stop;
    QThread *t = QThread::create([&cfg, &stop, socketDescriptor] {
        runClientSession(cfg, stop, socketDescriptor);
    });
    m_threads.append(t);
    connect(t, &QThread::finished, this, [this, t] {
        if (m_threads.removeOne(t))
            t->deleteLater();
    });
    t->start();
}
