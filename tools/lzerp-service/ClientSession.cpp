// The protocol with one client, on a blocking socket in the client's own thread.
//
//   service: LZAUTH <32 hex digits>          a fresh random challenge
//   client:  AUTH <answer>                   answer: 64 hex digits, HMAC-SHA256 of the challenge
//                                            keyed with the password
//        or  AUTH <answer> -                 ... from a workstation that has no key yet
//        or  AUTH <answer> <id> <proof>      ... with its workstation key: 32 hex digits, and 64
//                                            hex digits of HMAC-SHA256 of the challenge keyed
//                                            with the key's secret (see WorkstationKeys)
//   service: OK                              or "ERR ..." and the connection closes; to a
//            OK <id> <secret>                workstation that asked for a key or proved none,
//                                            a new key (32 and 64 hex digits) to keep
//   then the commands "dir", "bak<name>", "DBK<name>" (see ServiceClient.h for the exchanges).
// Lines end with CR LF; a line longer than 16384 bytes, a line that is not UTF-8, an unknown
// command or a client silent for the idle time-out ends the connection. The answer to the
// challenge must come within the authentication time-out, and how often answers are judged is
// limited per address or key, and overall (AuthLimiter).
#include "ServiceServer.h"
#include "SetBackup.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTcpSocket>
#include <QThread>

#include <sys/socket.h>

namespace {

constexpr int kMaxLine = 16384;
constexpr int kPartSize = 32768;
constexpr int kSliceMs = 200;   // how often a waiting thread looks at the stop flag

bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

bool isHex(const QByteArray &s)
{
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// Printable form of a client-supplied name for the log.
QString logSafe(const QString &s)
{
    QString out;
    for (const QChar c : s.left(80))
        out += (c.unicode() < 0x20 || c.unicode() == 0x7F) ? QChar(u'?') : c;
    return out;
}

// Strict decimal count: digits only, no sign or blanks.
bool parseCount(const QByteArray &line, qint64 &value)
{
    if (line.isEmpty() || line.size() > 10)
        return false;
    for (char c : line)
        if (c < '0' || c > '9')
            return false;
    bool ok = false;
    value = line.toLongLong(&ok);
    return ok;
}

struct ScratchFile
{
    QString path;
    ~ScratchFile()
    {
        if (!path.isEmpty())
            QFile::remove(path);
    }
};

class Session
{
public:
    Session(const ServiceConfig &cfg, const std::atomic_bool &stop, AuthLimiter &limiter, WorkstationKeys &keys,
            ClientSlot &slot)
        : m_cfg(cfg), m_stop(stop), m_limiter(limiter), m_keys(keys), m_slot(slot)
    {
    }

    void run(qintptr fd)
    {
        if (!m_sock.setSocketDescriptor(fd))
            return;
        m_peer = m_slot.address + QLatin1Char(':') + QString::number(m_sock.peerPort());
        // A connection is logged from its authentication on; what became of one that did not
        // get so far is counted with the others of its address (serviceLogGuest).
        if (authenticate())
            serve();
        closeGently();
        if (m_slot.authenticated)
            serviceLog(QStringLiteral("%1 closed").arg(m_peer));
    }

private:
    // Sends what is pending, then drains what the client still sends until it closes (at most a
    // second): closing with unread data would reset the connection and could destroy our last
    // line (the reason of a refusal) before the client reads it.
    void closeGently()
    {
        QDeadlineTimer deadline(1000);
        while (m_sock.bytesToWrite() > 0 && !deadline.hasExpired()
               && m_sock.state() == QAbstractSocket::ConnectedState)
            m_sock.waitForBytesWritten(kSliceMs);
        if (m_sock.state() == QAbstractSocket::ConnectedState) {
            ::shutdown(int(m_sock.socketDescriptor()), SHUT_WR);
            qint64 drained = 0;
            while (!deadline.hasExpired() && !m_stop && drained < (1 << 20)
                   && m_sock.state() == QAbstractSocket::ConnectedState) {
                if (m_sock.waitForReadyRead(int(qMin<qint64>(kSliceMs, qMax<qint64>(1, deadline.remainingTime())))))
                    drained += m_sock.readAll().size();
            }
        }
        m_sock.abort();
    }

    enum class Read { Line, Idle, Closed, TooLong, Stopped };

    // Stop of the service, or the server closing this connection (not yet authenticated) for a
    // newcomer.
    bool stopping() const { return m_stop || (m_slot.evicted && !m_slot.authenticated); }

    Read readLine(QByteArray &line) { return readLine(line, m_cfg.idleTimeoutMs); }

    Read readLine(QByteArray &line, int timeoutMs)
    {
        QDeadlineTimer idle(timeoutMs);
        for (;;) {
            const QByteArray head = m_sock.peek(kMaxLine + 2);
            const int lf = head.indexOf('\n');
            if (lf >= 0) {
                line = m_sock.read(lf + 1);
                line.chop(1);
                if (line.endsWith('\r'))
                    line.chop(1);
                return line.size() > kMaxLine ? Read::TooLong : Read::Line;
            }
            if (head.size() >= kMaxLine + 2)
                return Read::TooLong;
            if (stopping())
                return Read::Stopped;
            if (m_sock.state() != QAbstractSocket::ConnectedState)
                return Read::Closed;
            if (idle.hasExpired())
                return Read::Idle;
            m_sock.waitForReadyRead(int(qMin<qint64>(kSliceMs, qMax<qint64>(1, idle.remainingTime()))));
        }
    }

    bool send(const QByteArray &data)
    {
        if (m_sock.state() != QAbstractSocket::ConnectedState || m_sock.write(data) != data.size())
            return false;
        QDeadlineTimer deadline(m_cfg.idleTimeoutMs);
        while (m_sock.bytesToWrite() > 0) {
            if (m_stop || deadline.hasExpired() || m_sock.state() != QAbstractSocket::ConnectedState)
                return false;
            m_sock.waitForBytesWritten(kSliceMs);
        }
        return true;
    }

    // Reasons taken from elsewhere (database messages) may hold line breaks: one line each.
    bool sendLine(QByteArray line)
    {
        line.replace("\r\n", " ");
        line.replace('\r', ' ');
        line.replace('\n', ' ');
        return send(line + "\r\n");
    }

    // What became of the connection: a line of the log once it has authenticated, else counted
    // with the others of its address.
    void logOutcome(const QString &what)
    {
        if (m_slot.authenticated)
            serviceLog(m_peer + QLatin1Char(' ') + what);
        else
            serviceLogGuest(m_slot.address, m_peer, what);
    }

    void logEnd(Read r, const char *where)
    {
        switch (r) {
        case Read::Idle:
            logOutcome(QStringLiteral("silent too long %1; closing").arg(QLatin1String(where)));
            break;
        case Read::TooLong:
            sendLine("ERR 命令行过长。");
            logOutcome(QStringLiteral("sent an overlong line %1; closing").arg(QLatin1String(where)));
            break;
        case Read::Closed:
            logOutcome(QStringLiteral("went away %1").arg(QLatin1String(where)));
            break;
        case Read::Stopped:
            if (m_slot.evicted && !m_stop)
                logOutcome(QStringLiteral("closed to make room %1").arg(QLatin1String(where)));
            // Counted with the others of its address, so the log accounts for every connection
            // that never authenticated, those the stop closed too.
            else if (m_stop && !m_slot.authenticated)
                logOutcome(QStringLiteral("closed as the service stopped %1").arg(QLatin1String(where)));
            break;
        default:
            break;
        }
    }

    // Sleeps up to ms, waking for a stop; false when stopped.
    bool pause(qint64 ms)
    {
        QDeadlineTimer until(ms);
        while (!until.hasExpired()) {
            if (stopping())
                return false;
            QThread::msleep(quint64(qMin<qint64>(kSliceMs, qMax<qint64>(1, until.remainingTime()))));
        }
        return !stopping();
    }

    static QByteArray lockedLine(qint64 ms)
    {
        return QStringLiteral("ERR 密码错误次数过多，已被暂时锁定，请 %1 秒后再试。").arg((ms + 999) / 1000).toUtf8();
    }

    static bool isHexOf(const QByteArray &s, int size) { return s.size() == size && isHex(s); }

    bool authenticate()
    {
        QByteArray nonce(16, Qt::Uninitialized);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(nonce.data()), 4);
        nonce = nonce.toHex();
        if (!sendLine("LZAUTH " + nonce))
            return false;
        // The whole proof, waiting turns included, must come within the authentication time-out.
        QDeadlineTimer deadline(qMin(m_cfg.authTimeoutMs, m_cfg.idleTimeoutMs));
        QByteArray line;
        const Read r = readLine(line, int(qMax<qint64>(1, deadline.remainingTime())));
        if (r != Read::Line) {
            logEnd(r, "before authentication");
            return false;
        }
        // Only a well-formed answer is a guess of the password; anything else tells nothing and
        // is refused at once.
        const QList<QByteArray> fields = line.split(' ');
        const QByteArray given = fields.size() >= 2 && fields[0] == "AUTH" ? fields[1].toLower() : QByteArray();
        const bool asksForKey = fields.size() == 3 && fields[2] == "-";
        const bool bringsKey = fields.size() == 4 && isHexOf(fields[2].toLower(), 32) && isHexOf(fields[3].toLower(), 64);
        if (!isHexOf(given, 64) || (fields.size() > 2 && !asksForKey && !bringsKey)) {
            sendLine("ERR 账套服务密码不正确。");
            logOutcome(QStringLiteral("sent no valid answer to the challenge; closing"));
            return false;
        }
        // A workstation that has logged in before proves it with its key, before anything is
        // judged: its answers are limited on their own, not with its address's or anybody's.
        QString key;
        if (bringsKey && m_keys.verify(fields[2].toLower(), nonce, fields[3].toLower())) {
            key = QString::fromLatin1(fields[2].toLower());
            m_slot.keyed = true;
        }
        m_slot.answered = true;
        // Answers from one source are judged one at a time, and not sooner than its last
        // failure allows; a locked-out source is not judged at all, nor an answer without a key
        // while the overall limit is reached.
        for (;;) {
            qint64 ms = 0;
            const AuthLimiter::Gate g = m_limiter.admit(m_slot.address, key, ms);
            if (g == AuthLimiter::Gate::Go)
                break;
            if (g == AuthLimiter::Gate::Locked) {
                sendLine(lockedLine(ms));
                logOutcome(QStringLiteral("refused: locked out after failed authentications"));
                return false;
            }
            if (g == AuthLimiter::Gate::Busy) {
                sendLine("ERR 验证请求过于频繁，请稍后再试。");
                logOutcome(QStringLiteral("refused unjudged: too many wrong answers overall"));
                return false;
            }
            if (deadline.hasExpired() || !pause(qMin(ms, qMax<qint64>(1, deadline.remainingTime())))) {
                if (!stopping())
                    sendLine("ERR 验证请求过于频繁，请稍后再试。");
                logOutcome(QStringLiteral("gave up waiting for its turn to authenticate"));
                return false;
            }
        }
        const QByteArray expected = QMessageAuthenticationCode::hash(nonce, m_cfg.password.toUtf8(),
                                                                     QCryptographicHash::Sha256)
                                        .toHex();
        const bool right = sameBytes(given, expected);
        const AuthLimiter::Outcome out = m_limiter.record(m_slot.address, key, right);
        const QString source = key.isEmpty() ? m_slot.address : QStringLiteral("the workstation key of %1").arg(m_peer);
        if (!right) {
            serviceLog(QStringLiteral("%1 failed authentication%2").arg(m_peer, key.isEmpty() ? QString() : QStringLiteral(" (with a workstation key)")));
            if (out.lockedMs > 0) {
                serviceLog(QStringLiteral("%1 locked out for %2 s").arg(source).arg(out.lockedMs / 1000));
                sendLine(lockedLine(out.lockedMs));
                return false;
            }
            // The refusal is held back: a guesser learns nothing sooner than the delay allows.
            if (pause(out.delayMs))
                sendLine("ERR 账套服务密码不正确。");
            return false;
        }
        m_slot.authenticated = true;
        if (key.isEmpty() && (asksForKey || bringsKey)) {
            const WorkstationKeys::Key issued = m_keys.issue();
            if (!issued.id.isEmpty()) {
                serviceLog(QStringLiteral("%1 authenticated; issued a workstation key").arg(m_peer));
                return sendLine("OK " + issued.id + ' ' + issued.secret);
            }
        }
        serviceLog(QStringLiteral("%1 authenticated%2").arg(m_peer, key.isEmpty() ? QString() : QStringLiteral(" with its workstation key")));
        return sendLine("OK");
    }

    void serve()
    {
        for (;;) {
            QByteArray line;
            const Read r = readLine(line);
            if (r != Read::Line) {
                logEnd(r, "waiting for a command");
                return;
            }
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString text = utf8.decode(line);
            if (utf8.hasError()) {
                sendLine("ERR 命令不是有效的 UTF-8 文字。");
                serviceLog(QStringLiteral("%1 sent a line that is not UTF-8; closing").arg(m_peer));
                return;
            }
            if (text == QLatin1String("dir")) {
                serviceLog(QStringLiteral("%1 dir").arg(m_peer));
                if (!sendLine(m_cfg.dataDir.toUtf8()))
                    return;
            } else if (text.startsWith(QLatin1String("bak"))) {
                if (!backup(text.mid(3)))
                    return;
            } else if (text.startsWith(QLatin1String("DBK"))) {
                download(text.mid(3));
                return;
            } else if (text == QLatin1String("END")) {
                return;
            } else {
                sendLine("ERR 未知的命令。");
                serviceLog(QStringLiteral("%1 sent an unknown command; closing").arg(m_peer));
                return;
            }
        }
    }

    // The set's file, or empty with the reason in `why`.
    QString setFile(const QString &name, QString &why, const char *command)
    {
        if (!isValidSetName(name)) {
            why = QStringLiteral("账套名称不合法。");
            serviceLog(QStringLiteral("%1 %2 refused: invalid set name \"%3\"")
                           .arg(m_peer, QLatin1String(command), logSafe(name)));
            return {};
        }
        const QString file = findSetFile(m_cfg.dataDir, name);
        if (file.isEmpty()) {
            why = QStringLiteral("账套“%1”不存在。").arg(name);
            serviceLog(QStringLiteral("%1 %2 refused: no set \"%3\"")
                           .arg(m_peer, QLatin1String(command), logSafe(name)));
        }
        return file;
    }

    bool backup(const QString &name)
    {
        QString why;
        const QString file = setFile(name, why, "bak");
        if (file.isEmpty())
            return sendLine(QStringLiteral("账套备份失败：%1").arg(why).toUtf8());
        serviceLog(QStringLiteral("%1 bak %2").arg(m_peer, logSafe(name)));
        QString reply;
        try {
            const QString stem = QFileInfo(file).completeBaseName();
            const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
            ensureBackupDir(m_cfg);
            QString target = m_cfg.backupDir + stem + QLatin1Char('_') + stamp + QStringLiteral(".fbz");
            for (int i = 2; QFileInfo::exists(target); ++i)
                target = m_cfg.backupDir + stem + QLatin1Char('_') + stamp + QLatin1Char('_')
                         + QString::number(i) + QStringLiteral(".fbz");
            writeSetBackup(m_cfg, file, target, m_stop);
            reply = QStringLiteral("账套备份成功：%1").arg(target);
            serviceLog(QStringLiteral("%1 bak %2 written to %3").arg(m_peer, logSafe(name), target));
        } catch (const std::exception &e) {
            reply = QStringLiteral("账套备份失败：%1").arg(QString::fromUtf8(e.what()));
            serviceLog(QStringLiteral("%1 bak %2 failed: %3").arg(m_peer, logSafe(name), QString::fromUtf8(e.what())));
        }
        return sendLine(reply.toUtf8());
    }

    void download(const QString &name)
    {
        QString why;
        const QString file = setFile(name, why, "DBK");
        if (file.isEmpty()) {
            sendLine("ERR " + why.toUtf8());
            return;
        }
        serviceLog(QStringLiteral("%1 DBK %2").arg(m_peer, logSafe(name)));
        ScratchFile stream;
        QFile f;
        try {
            stream.path = scratchFileName(m_cfg, QStringLiteral(".fbz"));
            writeSetBackup(m_cfg, file, stream.path, m_stop);
            f.setFileName(stream.path);
            if (!f.open(QIODevice::ReadOnly))
                throw std::runtime_error(f.errorString().toStdString());
            if (f.size() > 0x7FFFFFFF)
                throw std::runtime_error("压缩后的账套超过 2 GB。");
        } catch (const std::exception &e) {
            serviceLog(QStringLiteral("%1 DBK %2 failed: %3").arg(m_peer, logSafe(name), QString::fromUtf8(e.what())));
            sendLine("ERR 账套备份失败：" + QByteArray(e.what()));
            return;
        }
        const qint64 total = f.size();
        if (!sendLine(QByteArray::number(total)))
            return;
        qint64 sent = 0;
        for (;;) {
            QByteArray line;
            const Read r = readLine(line);
            if (r != Read::Line) {
                logEnd(r, "during a download");
                return;
            }
            if (line == "END")
                break;
            qint64 asked = -1;
            if (!parseCount(line, asked) || asked != sent) {
                serviceLog(QStringLiteral("%1 DBK %2: unexpected count line; closing").arg(m_peer, logSafe(name)));
                return;
            }
            const QByteArray part = f.read(qMin<qint64>(kPartSize, total - sent));
            if (part.size() != qMin<qint64>(kPartSize, total - sent))
                return;
            if (!send(part)) {
                serviceLog(QStringLiteral("%1 DBK %2: client went away after %3 of %4 bytes")
                               .arg(m_peer, logSafe(name)).arg(sent).arg(total));
                return;
            }
            sent += part.size();
        }
        serviceLog(QStringLiteral("%1 DBK %2: %3 of %4 bytes sent").arg(m_peer, logSafe(name)).arg(sent).arg(total));
    }

    const ServiceConfig &m_cfg;
    const std::atomic_bool &m_stop;
    AuthLimiter &m_limiter;
    WorkstationKeys &m_keys;
    ClientSlot &m_slot;
    QTcpSocket m_sock;
    QString m_peer;
};

} // namespace

void runClientSession(const ServiceConfig &cfg, const std::atomic_bool &stop, AuthLimiter &limiter,
                      WorkstationKeys &keys, ClientSlot &slot, qintptr socketDescriptor)
{
    Session s(cfg, stop, limiter, keys, slot);
    s.run(socketDescriptor);
}
