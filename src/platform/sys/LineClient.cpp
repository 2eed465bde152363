/*
 * Talks to a server over one blocking QTcpSocket that exists from connectTo() until disconnect()
 * or a failed connect. Received bytes stay in the socket's buffer until a reader takes them, so
 * lines and raw blocks can be read in turn from the same stream. The readers use up what is
 * buffered first and call waitForData() only when they need more. Errors go through fail(), which
 * throws and, apart from a failed connect, leaves the socket in place.
 */
#include "LineClient.h"

#include <QDeadlineTimer>
#include <QIODevice>
#include <QTcpSocket>
#include <stdexcept>

namespace sys {

LineClient::LineClient() = default;

LineClient::LineClient(const Timeouts &timeouts) : m_timeouts(timeouts) {}

LineClient::~LineClient() { disconnect(); }

void LineClient::fail(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}

void LineClient::connectTo(const QString &host, quint16 port)
{
    // An earlier connection is dropped first, so one object can be used for several servers in
    // turn.
    disconnect();
    m_peer = host + QLatin1Char(':') + QString::number(port);
    m_sock = std::make_unique<QTcpSocket>();
    m_sock->connectToHost(host, port);
    if (!m_sock->waitForConnected(m_timeouts.connectMs)) {
        // A socket still busy looking up the host or connecting has run out of time, even if it
        // reports no time-out error.
        const bool timedOut = m_sock->error() == QAbstractSocket::SocketTimeoutError
                              || m_sock->state() != QAbstractSocket::UnconnectedState;
        // The reason is read before the reset below destroys the socket that holds it.
        const QString why = timedOut ? QStringLiteral("连接超时") : m_sock->errorString();
        m_sock->abort();
        m_sock.reset();
        fail(QStringLiteral("无法连接到服务器 %1：%2").arg(m_peer, why));
    }
}

bool LineClient::isConnected() const
{
    return m_sock && m_sock->state() == QAbstractSocket::ConnectedState;
}

void LineClient::disconnect()
{
    if (!m_sock)
        return;
    if (m_sock->state() == QAbstractSocket::ConnectedState) {
        m_sock->disconnectFromHost();
        // The socket may already be closed after disconnectFromHost(); waiting is valid only while
        // it is not. Unsent data gets up to one second to leave before abort() drops the rest.
        if (m_sock->state() != QAbstractSocket::UnconnectedState)
            m_sock->waitForDisconnected(1000);
    }
    m_sock->abort();
    m_sock.reset();
}

void LineClient::sendLine(const QByteArray &line)
{
    if (!isConnected())
        fail(QStringLiteral("与服务器 %1 的连接已断开。").arg(m_peer));
    QByteArray data = line;
    data.append("\r\n", 2);
    if (m_sock->write(data) != data.size())
        fail(QStringLiteral("向服务器 %1 发送数据失败：%2").arg(m_peer, m_sock->errorString()));
    QDeadlineTimer deadline(m_timeouts.writeMs);
    while (m_sock->bytesToWrite() > 0) {
        if (deadline.hasExpired())
            fail(QStringLiteral("向服务器 %1 发送数据超时。").arg(m_peer));
        // A failed wait on a live connection is not final: the loop goes round and the deadline
        // decides. The minimum of 1 ms covers a deadline that runs out between the check and this
        // call.
        if (!m_sock->waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime())))
            && m_sock->state() != QAbstractSocket::ConnectedState)
            fail(QStringLiteral("与服务器 %1 的连接已断开。").arg(m_peer));
    }
}

// Waits until more bytes are buffered; throws on time-out or a closed connection.
void LineClient::waitForData(qint64 deadlineMs, const char *what)
{
    if (!m_sock)
        fail(QStringLiteral("没有连接到服务器。"));
    if (m_sock->state() != QAbstractSocket::ConnectedState)
        fail(QStringLiteral("服务器 %1 在发送%2时断开了连接。").arg(m_peer, QString::fromUtf8(what)));
    // Despite its name, deadlineMs is the number of milliseconds left, not a point in time.
    const qint64 left = deadlineMs;
    if (left <= 0 || !m_sock->waitForReadyRead(int(left))) {
        if (m_sock->bytesAvailable() > 0)
            return;
        if (m_sock->state() != QAbstractSocket::ConnectedState)
            fail(QStringLiteral("服务器 %1 在发送%2时断开了连接。").arg(m_peer, QString::fromUtf8(what)));
        fail(QStringLiteral("等待服务器 %1 应答超时。").arg(m_peer));
    }
}

QByteArray LineClient::readLine(int timeoutMs)
{
    if (!m_sock)
        fail(QStringLiteral("没有连接到服务器。"));
    QDeadlineTimer deadline(timeoutMs < 0 ? m_timeouts.readMs : timeoutMs);
    for (;;) {
        // A line may end with CR LF, so look one byte further than the longest line.
        const QByteArray head = m_sock->peek(kMaxLine + 2);
        // peek() leaves the bytes in the buffer, so an incomplete line is looked at again in full
        // after the next wait. For "OK\r\n" the LF is at index 3; four bytes are taken and "OK"
        // remains.
        const int lf = head.indexOf('\n');
        if (lf >= 0) {
            QByteArray line = m_sock->read(lf + 1);
            line.chop(1);
            if (line.endsWith('\r'))
                line.chop(1);
            // Still needed after the peek limit: 16385 characters and a bare LF fit into the 16386
            // bytes looked at, yet are one too many.
            if (line.size() > kMaxLine)
                fail(QStringLiteral("服务器 %1 发送的一行超过 %2 个字节。").arg(m_peer).arg(kMaxLine));
            return line;
        }
        if (head.size() >= kMaxLine + 2)
            fail(QStringLiteral("服务器 %1 发送的一行超过 %2 个字节。").arg(m_peer).arg(kMaxLine));
        waitForData(deadline.remainingTime(), "一行文字");
    }
}

QByteArray LineClient::readExactly(qint64 n, int timeoutMs)
{
    QByteArray out;
    if (n <= 0)
        return out;
    out.reserve(n);
    // The timer starts once per call and each wait gets only what remains, so a slow trickle of
    // bytes cannot extend the limit.
    QDeadlineTimer deadline(timeoutMs < 0 ? m_timeouts.readMs : timeoutMs);
    while (out.size() < n) {
        if (!m_sock)
            fail(QStringLiteral("没有连接到服务器。"));
        if (m_sock->bytesAvailable() > 0) {
            // Asks for no more than is missing, so bytes after the block stay buffered for the
            // next read.
            out.append(m_sock->read(n - out.size()));
            continue;
        }
        waitForData(deadline.remainingTime(), "数据");
    }
    return out;
}

void LineClient::readExactly(qint64 n, QIODevice &out, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs < 0 ? m_timeouts.readMs : timeoutMs);
    qint64 got = 0;
    while (got < n) {
        if (!m_sock)
            fail(QStringLiteral("没有连接到服务器。"));
        if (m_sock->bytesAvailable() > 0) {
            // At most 1 MiB is taken per pass, which bounds the memory used. If a later pass
            // fails, `out` keeps what was already written.
            const QByteArray part = m_sock->read(qMin<qint64>(n - got, 1 << 20));
            if (out.write(part) != part.size())
                fail(QStringLiteral("写入接收的数据失败：%1").arg(out.errorString()));
            got += part.size();
            continue;
        }
        waitForData(deadline.remainingTime(), "数据");
    }
}

} // namespace sys
