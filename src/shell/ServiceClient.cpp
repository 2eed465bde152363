/*
 * Talks to the account-set service over one short-lived line connection per call, throwing
 * std::runtime_error on refusals and malformed replies. Each public call builds a LineClient, lets
 * openSession answer the challenge, sends one command and disconnects. openSession looks up this
 * workstation's key in the key file and stores the one the service may issue there, so a later
 * login to the same host and port can present it. The streaming download does the part-by-part
 * exchange, and the in-memory one wraps it.
 */
#include "ServiceClient.h"

#include "platform/sys/LineClient.h"
#include "platform/sys/ProgramDir.h"

#include <QBuffer>
#include <QFile>
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <cstdio>
#include <stdexcept>
#include <unistd.h>

namespace shell {

namespace {

[[noreturn]] void fail(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}

// The reason of a refusal line ("ERR <reason>"), or the line itself.
QString refusalText(const QByteArray &line)
{
    QString text = QString::fromUtf8(line);
    if (text.startsWith(QLatin1String("ERR ")))
        text = text.mid(4);
    return text.trimmed();
}

// True for an empty string too, so callers test the length as well.
bool isHex(const QByteArray &s)
{
    for (char c : s) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

// ---- The workstation's keys ------------------------------------------------------------------
//
// The key a service gave this workstation once it had proved the password, one per service
// (host and port), in the program directory, readable by its owner only: lines
// "<host>:<port> <id> <secret>".

constexpr int kMaxStoredKeys = 32;

struct StoredKey
{
    QByteArray id;
    QByteArray secret;
};

// Trimming and lower-casing make " Server1" and "server1" share one key. A host name and its IP
// address still count as two servers.
QByteArray serverOf(const QString &host, quint16 port)
{
    return host.trimmed().toLower().toUtf8() + ':' + QByteArray::number(port);
}

// A file that is missing or cannot be opened gives an empty list, which loadKey and saveKey treat
// as no keys yet.
QList<QByteArray> keyLines()
{
    QFile f(ServiceKeyFile());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    return lines;
}

StoredKey loadKey(const QByteArray &server)
{
    for (const QByteArray &line : keyLines()) {
        const QList<QByteArray> parts = line.split(' ');
        // A line without exactly three fields is skipped, and an empty id in the result tells
        // openSession that there is no key.
        if (parts.size() == 3 && parts[0] == server)
            return {parts[1], parts[2]};
    }
    return {};
}

// Best effort: without a stored key the workstation is only a stranger to the service.
void saveKey(const QByteArray &server, const QByteArray &id, const QByteArray &secret)
{
    QList<QByteArray> lines;
    for (const QByteArray &line : keyLines())
        if (!line.startsWith(server + ' '))
            lines << line;
    lines << server + ' ' + id + ' ' + secret;
    // A saved key goes to the end of the list, so the entries saved longest ago are dropped first:
    // 32 other servers plus a new one lose the first line.
    while (lines.size() > kMaxStoredKeys)
        lines.removeFirst();
    const QString file = ServiceKeyFile();
    // Written beside the real file, so the rename replaces it in one step within one file system;
    // the process id keeps two running copies off each other's temporary file.
    const QString temp = file + QStringLiteral(".new-%1").arg(::getpid());
    QFile f(temp);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return;
    f.write(lines.join('\n') + '\n');
    // The bytes must reach the disk before the rename, or a crash could leave the key file's name
    // on incomplete contents.
    const bool ok = f.flush() && ::fsync(f.handle()) == 0;
    f.close();
    if (!ok || ::rename(QFile::encodeName(temp).constData(), QFile::encodeName(file).constData()) != 0)
        QFile::remove(temp);
}

QByteArray hmacHex(const QByteArray &key, const QByteArray &message)
{
    return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256).toHex();
}

// Connects and answers the service's challenge; returns with the service ready for a command.
void openSession(sys::LineClient &client, const QString &host, quint16 port,
                 const QString &password)
{
    client.connectTo(host.trimmed(), port);
    const QByteArray hello = client.readLine();
    static const QByteArray kHello("LZAUTH ");
    const QByteArray nonce = hello.mid(kHello.size());
    // A refusal before the challenge: the service is full, stopping, or has locked this address.
    if (hello.startsWith("ERR "))
        fail(QStringLiteral("账套服务拒绝了连接：%1").arg(refusalText(hello)));
    // mid() past the end gives an empty nonce, so a short greeting fails here as well.
    if (!hello.startsWith(kHello) || nonce.size() != 32 || !isHex(nonce))
        fail(QStringLiteral("服务器 %1 上没有运行账套服务，或服务版本不符。").arg(client.peer()));
    // The answer, and the workstation's key for this service ("-": none yet, please give one).
    const QByteArray server = serverOf(host, port);
    const StoredKey key = loadKey(server);
    QByteArray auth = "AUTH " + hmacHex(password.toUtf8(), nonce);
    auth += key.id.isEmpty() ? QByteArray(" -") : ' ' + key.id + ' ' + hmacHex(key.secret, nonce);
    client.sendLine(auth);
    const QByteArray answer = client.readLine();
    if (answer == "OK")
        return;
    const QList<QByteArray> issued = answer.split(' ');
    if (issued.size() == 3 && issued[0] == "OK") {
        // A key of the wrong shape is not stored, but the login still stands because the service
        // said OK. The hex test also keeps stray characters out of the key file's space-separated
        // lines.
        if (issued[1].size() == 32 && isHex(issued[1]) && issued[2].size() == 64 && isHex(issued[2]))
            saveKey(server, issued[1], issued[2]);
        return;
    }
    fail(QStringLiteral("账套服务拒绝了连接：%1").arg(refusalText(answer)));
}

// Parses the announced byte count: a decimal integer in the signed 32-bit range.
qint64 parseCount(const QByteArray &line)
{
    // Ten digits always fit qint64, so the range test below is reliable: "4294967296" passes the
    // digit check and is refused as above 2147483647.
    bool ok = line.size() > 0 && line.size() <= 10;
    for (char c : line)
        ok = ok && c >= '0' && c <= '9';
    const qint64 n = ok ? line.toLongLong(&ok) : -1;
    if (!ok || n > 2147483647LL) {
        if (line.startsWith("ERR "))
            fail(QStringLiteral("账套服务拒绝了下载：%1").arg(refusalText(line)));
        fail(QStringLiteral("账套服务的应答不是有效的字节数：%1").arg(QString::fromUtf8(line.left(200))));
    }
    return n;
}

sys::LineClient::Timeouts lineTimeouts(const ServiceTimeouts &t)
{
    sys::LineClient::Timeouts lt;
    lt.connectMs = t.connectMs;
    lt.readMs = t.readMs;
    // ServiceTimeouts has no write limit of its own, so sending shares the read limit.
    lt.writeMs = t.readMs;
    return lt;
}

} // namespace

QString ServiceKeyFile()
{
    // Joined without a separator, so programDir() has to end with one.
    return sys::programDir() + QStringLiteral("lzerp-workstation.key");
}

QString ServiceDir(const QString &host, quint16 port, const QString &password,
                   const ServiceTimeouts &timeouts)
{
    sys::LineClient client(lineTimeouts(timeouts));
    openSession(client, host, port, password);
    client.sendLine("dir");
    const QString dir = QString::fromUtf8(client.readLine());
    client.disconnect();
    return dir;
}

QString ServiceBackup(const QString &host, quint16 port, const QString &password,
                      const QString &setName, const ServiceTimeouts &timeouts)
{
    sys::LineClient client(lineTimeouts(timeouts));
    openSession(client, host, port, password);
    client.sendLine("bak" + setName.toUtf8());
    const QString answer = QString::fromUtf8(client.readLine(timeouts.workMs));
    client.disconnect();
    return answer;
}

qint64 ServiceDownload(const QString &host, quint16 port, const QString &password,
                       const QString &setName, QIODevice &out, const ServiceProgress &progress,
                       const ServiceTimeouts &timeouts)
{
    QString name = setName;
    // The later of the two separators wins: "C:\data\A01" has them at 7 and 1, which leaves "A01".
    // With neither, cut is -1 and the name stays whole.
    const int cut = qMax(name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char(':')));
    if (cut >= 0)
        name = name.mid(cut + 1);

    sys::LineClient client(lineTimeouts(timeouts));
    openSession(client, host, port, password);
    qint64 received = 0;
    try {
        client.sendLine("DBK" + name.toUtf8());
        const qint64 total = parseCount(client.readLine(timeouts.workMs));
        if (progress)
            progress(0, total);
        // The first count line goes out even for an empty backup ("0"), as the service expects.
        do {
            // Each count line both reports what has arrived and requests the next part. For a
            // total of 70000 the lines are 0, 32768 and 65536, and the last part is 4464 bytes.
            client.sendLine(QByteArray::number(received));
            const qint64 part = qMin<qint64>(total - received, kServicePartSize);
            client.readExactly(part, out);
            received += part;
            if (progress)
                progress(received, total);
        } while (received < total);
        client.sendLine("END");
    } catch (...) {
        // An exception from the progress callback also ends up here. A failure to send "END" is
        // swallowed so that the caller gets the original error; parts already written to out stay
        // there.
        if (client.isConnected()) {
            try {
                client.sendLine("END");
            } catch (...) {
            }
        }
        client.disconnect();
        throw;
    }
    client.disconnect();
    return received;
}

QByteArray ServiceDownload(const QString &host, quint16 port, const QString &password,
                           const QString &setName, const ServiceProgress &progress,
                           const ServiceTimeouts &timeouts)
{
    QByteArray data;
    QBuffer buf(&data);
    buf.open(QIODevice::WriteOnly);
    // Passing a QIODevice selects the streaming overload. If it throws, the partial data is
    // discarded with the local buffer.
    ServiceDownload(host, port, password, setName, buf, progress, timeouts);
    buf.close();
    return data;
}

} // namespace shell
