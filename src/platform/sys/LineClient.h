// A blocking TCP client for line-based protocols: lines end with CR LF when sent, are read up
// to LF with a CR before it dropped, and raw byte blocks may follow a line. Every wait has a
// time limit, so a server that goes silent raises an error instead of freezing the caller.
// Errors throw std::runtime_error with a message fit to show to the operator.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

class QIODevice;
class QTcpSocket;

namespace sys {

class LineClient
{
public:
    struct Timeouts
    {
        int connectMs = 10000;  // time to establish the connection
        int readMs = 30000;     // time for one readLine()/readExactly() to complete
        int writeMs = 30000;    // time for one sendLine() to be handed to the network
    };

    // Lines longer than this (without the line end) are an error.
    static constexpr int kMaxLine = 16384;

    LineClient();
    explicit LineClient(const Timeouts &timeouts);
    ~LineClient();
    LineClient(const LineClient &) = delete;
    LineClient &operator=(const LineClient &) = delete;

    const Timeouts &timeouts() const { return m_timeouts; }
    void setTimeouts(const Timeouts &t) { m_timeouts = t; }

    // Connects over IPv4 or IPv6, whatever the host name resolves to.
    void connectTo(const QString &host, quint16 port);
    bool isConnected() const;
    // Closes the connection; does nothing when it is not open. Never throws.
    void disconnect();

    // Sends `line` followed by CR LF.
    void sendLine(const QByteArray &line);
    // Reads one line without its line end. timeoutMs < 0: the configured read time-out.
    QByteArray readLine(int timeoutMs = -1);
    // Reads exactly n bytes.
    QByteArray readExactly(qint64 n, int timeoutMs = -1);
    // Reads exactly n bytes and writes them to `out` without holding them all in memory.
    void readExactly(qint64 n, QIODevice &out, int timeoutMs = -1);

    QString peer() const { return m_peer; }

private:
    void waitForData(qint64 deadlineMs, const char *what);
    [[noreturn]] void fail(const QString &message);

    Timeouts m_timeouts;
    std::unique_ptr<QTcpSocket> m_sock;
    QString m_peer;
};

} // namespace sys
