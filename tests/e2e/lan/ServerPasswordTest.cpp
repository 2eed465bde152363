// The server password never stands in a command line, which every local user can read in
// /proc/*/cmdline: scripts/fbserver.sh and scripts/lanserver.sh read it from standard input or from
// a file of the caller's that nobody else may read (--password-file), refuse it as an argument,
// and hand it on to no program in its arguments (nor in the environment of a program of another
// account) while they start and stop a server. Any UTF-8 text is a password that the server, the
// service and the workstations read alike; bytes of another encoding are refused.
#include "ScriptFolder.h"
#include "support/rules/FbServer.h"
#include "support/rules/TestEnv.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "shell/ServiceClient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <linux/cn_proc.h>
#include <linux/connector.h>
#include <linux/netlink.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A password no other test uses, at least 12 characters for the service.
QString freshPassword()
{
    return QStringLiteral("watch-%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
}

QByteArray path8(const QString &path)
{
    return QFile::encodeName(path);
}

// The whole of a /proc file (a command line or an environment), empty when it is gone.
std::string readProcFile(const char *path)
{
    std::string text;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buf[16384];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        text.append(buf, size_t(n));
    ::close(fd);
    return text;
}

// Watches, until it stops, the command line of every process and the environment of every
// process of another account than this one, for any of `needles`; and notes which of `markers`
// some command line held (to show that the watch saw the scripts at work). One thread reads all of
// /proc over and over; another, where the kernel reports process events to this user (root), reads
// each new process the moment it is forked or runs a program, so that short-lived ones are seen.
class ProcessWatch
{
public:
    ProcessWatch(std::vector<std::string> needles, std::vector<std::string> markers)
        : m_needles(std::move(needles)), m_markers(std::move(markers))
    {
        m_events = openEvents();
        m_scanner = std::thread([this] {
            while (!m_stop.load())
                scanAll();
        });
        if (m_events >= 0)
            m_listener = std::thread([this] { listen(); });
    }
    ~ProcessWatch() { stop(); }

    void stop()
    {
        m_stop = true;
        if (m_scanner.joinable())
            m_scanner.join();
        if (m_listener.joinable())
            m_listener.join();
        if (m_events >= 0)
            ::close(m_events);
        m_events = -1;
    }
    bool hearsEvents() const { return m_hears; }
    std::set<std::string> found() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_found;
    }
    std::set<std::string> markersSeen() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen;
    }

private:
    void look(pid_t pid)
    {
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%d/cmdline", int(pid));
        std::string cmdline = readProcFile(path);
        for (char &c : cmdline)
            if (c == '\0')
                c = ' ';
        check(pid, "command line", cmdline, true);
        std::snprintf(path, sizeof path, "/proc/%d", int(pid));
        struct stat st{};
        if (::stat(path, &st) == 0 && st.st_uid != ::getuid()) {
            std::snprintf(path, sizeof path, "/proc/%d/environ", int(pid));
            check(pid, "environment", readProcFile(path), false);
        }
    }

    void check(pid_t pid, const char *where, const std::string &text, bool markers)
    {
        if (text.empty())
            return;
        for (const std::string &needle : m_needles) {
            if (text.find(needle) != std::string::npos) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_found.insert(std::string(where) + " of " + std::to_string(pid) + ": " + text);
            }
        }
        if (!markers)
            return;
        for (const std::string &marker : m_markers) {
            if (text.find(marker) != std::string::npos) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_seen.insert(marker);
            }
        }
    }

    void scanAll()
    {
        DIR *proc = ::opendir("/proc");
        if (!proc)
            return;
        while (const dirent *e = ::readdir(proc)) {
            char *end = nullptr;
            const long pid = std::strtol(e->d_name, &end, 10);
            if (pid > 0 && *end == '\0')
                look(pid_t(pid));
        }
        ::closedir(proc);
    }

    // The kernel's process connector: a message for every fork and program start.
    static int openEvents()
    {
        const int fd = ::socket(PF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_CONNECTOR);
        if (fd < 0)
            return -1;
        sockaddr_nl addr{};
        addr.nl_family = AF_NETLINK;
        addr.nl_groups = CN_IDX_PROC;
        const int rcvbuf = 8 << 20;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &rcvbuf, sizeof rcvbuf);
        const timeval tick{0, 100000};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tick, sizeof tick);
        if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || !subscribe(fd, PROC_CN_MCAST_LISTEN)) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    static bool subscribe(int fd, proc_cn_mcast_op op)
    {
        alignas(nlmsghdr) char request[NLMSG_LENGTH(sizeof(cn_msg) + sizeof op)] = {};
        auto *header = reinterpret_cast<nlmsghdr *>(request);
        header->nlmsg_len = sizeof request;
        header->nlmsg_type = NLMSG_DONE;
        auto *message = static_cast<cn_msg *>(NLMSG_DATA(header));
        message->id.idx = CN_IDX_PROC;
        message->id.val = CN_VAL_PROC;
        message->len = sizeof op;
        std::memcpy(message->data, &op, sizeof op);
        return ::send(fd, request, sizeof request, 0) == ssize_t(sizeof request);
    }

    void listen()
    {
        alignas(nlmsghdr) char buf[65536];
        while (!m_stop.load()) {
            ssize_t n = ::recv(m_events, buf, sizeof buf, 0);
            if (n <= 0)
                continue;  // the tick, or events lost to a full buffer (the scanner still runs)
            for (auto *h = reinterpret_cast<nlmsghdr *>(buf); NLMSG_OK(h, n); h = NLMSG_NEXT(h, n)) {
                const auto *message = static_cast<const cn_msg *>(NLMSG_DATA(h));
                const auto *event = reinterpret_cast<const proc_event *>(message->data);
                m_hears = true;
                if (event->what == proc_event::PROC_EVENT_FORK)
                    look(event->event_data.fork.child_pid);
                else if (event->what == proc_event::PROC_EVENT_EXEC)
                    look(event->event_data.exec.process_pid);
            }
        }
        subscribe(m_events, PROC_CN_MCAST_IGNORE);
    }

    const std::vector<std::string> m_needles;
    const std::vector<std::string> m_markers;
    mutable std::mutex m_mutex;
    std::set<std::string> m_found;
    std::set<std::string> m_seen;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_hears{false};
    int m_events = -1;
    std::thread m_scanner;
    std::thread m_listener;
};

class ServerPassword : public lztest::ScriptFolder
{
protected:
    // A file holding `text` with `mode`.
    QString writeFile(const QString &name, const QByteArray &text, mode_t mode)
    {
        const QString path = under(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write(text);
        f.close();
        EXPECT_EQ(::chmod(path8(path).constData(), mode), 0);
        return path;
    }

    // Starts `script` in `inst` on free ports (a few tries: another test may take one meanwhile)
    // with `options` after them and `input` on standard input; returns the exit code.
    int start(const QString &script, const QString &inst, const QStringList &options, const QByteArray &input,
              quint16 *fbPort, quint16 *svcPort, QString *out)
    {
        m_started << inst;
        int rc = -1;
        for (int attempt = 0; attempt < 3 && rc != 0; ++attempt) {
            *fbPort = quint16(lztest::FreePort());
            QStringList args{QStringLiteral("start"), inst, QString::number(*fbPort)};
            if (script == QStringLiteral("lanserver.sh")) {
                do
                    *svcPort = quint16(lztest::FreePort());
                while (*svcPort == *fbPort);
                args << QString::number(*svcPort);
            }
            rc = lztest::RunScript(script, args + options, out, m_env, input);
        }
        return rc;
    }

    // Makes a database in the instance's data folder through the server on `port` with the
    // password; the server's refusal, empty when it took it.
    static QString createWith(const QString &inst, quint16 port, const QString &password, const QString &name)
    {
        db::ConnectParams p;
        p.server = QStringLiteral("127.0.0.1");
        p.port = QString::number(port);
        p.database = QFileInfo(inst).canonicalFilePath() + QStringLiteral("/data/") + name + QStringLiteral(".FDB");
        p.password = password;
        try {
            db::Connection::createDatabase(p, 16384, QStringLiteral("UNICODE_FSS"));
        } catch (const db::Error &e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    }

    // The server on `port` takes the password and no other.
    static void expectTakes(const QString &inst, quint16 port, const QString &password)
    {
        EXPECT_EQ(createWith(inst, port, password, QStringLiteral("TAKEN")), QString());
        EXPECT_NE(createWith(inst, port, password + QStringLiteral("x"), QStringLiteral("REFUSED")), QString());
    }
};

TEST_F(ServerPassword, NoProcessShowsItWhileTheScriptsStartAndStopServers)
{
    ASSERT_TRUE(QFileInfo(lztest::builtAppDir() + QStringLiteral("lzerp-service")).isExecutable())
        << "build the target lzerp-service first";
    const lztest::TempAppDir app(false);  // the service client keeps its key there
    const QString password = freshPassword();
    // The file ends in a line end, the standard input does not: neither is part of the password.
    const QString file = writeFile(QStringLiteral("pw"), password.toUtf8() + '\n', 0600);
    const QString lan = under(QStringLiteral("lan")), fb = under(QStringLiteral("fb"));

    ProcessWatch watch({password.toStdString(), password.toUtf8().toBase64().toStdString()},
                       {"lanserver.sh", "fbserver.sh", "isql-fb", "lzerp-service"});
    QString out;
    quint16 lanFb = 0, lanSvc = 0, fbPort = 0, unused = 0;
    ASSERT_EQ(start(QStringLiteral("lanserver.sh"), lan, {QStringLiteral("--password-file"), file}, QByteArray(),
                    &lanFb, &lanSvc, &out),
              0)
        << out.toStdString();
    ASSERT_EQ(start(QStringLiteral("fbserver.sh"), fb, {}, password.toUtf8(), &fbPort, &unused, &out), 0)
        << out.toStdString();

    expectTakes(lan, lanFb, password);
    expectTakes(fb, fbPort, password);
    try {
        EXPECT_EQ(QDir(shell::ServiceDir(QStringLiteral("127.0.0.1"), lanSvc, password)).canonicalPath(),
                  QDir(lan + QStringLiteral("/data")).canonicalPath());
    } catch (const std::exception &e) {
        ADD_FAILURE() << "the service did not take the password: " << e.what();
    }

    EXPECT_EQ(lztest::RunScript(QStringLiteral("lanserver.sh"), {QStringLiteral("stop"), lan}, &out, m_env), 0)
        << out.toStdString();
    EXPECT_EQ(lztest::RunScript(QStringLiteral("fbserver.sh"), {QStringLiteral("stop"), fb}, &out), 0) << out.toStdString();
    watch.stop();

    const std::set<std::string> found = watch.found();
    std::string shown;
    for (const std::string &place : found)
        if (shown.size() < 2000)
            shown += "\n  the password in the " + place;
    EXPECT_TRUE(found.empty()) << found.size() << " places, among them:" << shown;
    std::set<std::string> expected{"lanserver.sh", "fbserver.sh", "lzerp-service"};
    if (watch.hearsEvents())
        expected.insert("isql-fb");
    for (const std::string &marker : expected)
        EXPECT_EQ(watch.markersSeen().count(marker), 1u) << "the watch never saw " << marker;
}

TEST_F(ServerPassword, AnArgumentOrAFileOthersMayReachIsRefused)
{
    const QString password = freshPassword();
    const QByteArray line = lztest::PasswordLine(password);
    const QString good = writeFile(QStringLiteral("good"), line, 0600);
    const QString link = under(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(good, link));
    const QString theirs = writeFile(QStringLiteral("theirs"), line, 0600);
    const passwd *nobody = ::getpwnam("nobody");
    const bool asRoot = ::getuid() == 0 && nobody;
    if (asRoot) {
        ASSERT_EQ(::chown(path8(theirs).constData(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    const QString bothWays = QStringLiteral("standard input|--password-file");
    const QByteArray gbk("\xb7\xfe\xce\xf1\xc6\xf7\xc3\xdc\xc2\xeb");   // 服务器密码 in GBK
    struct Case
    {
        const char *what;
        QString script;
        QStringList args;  // after the instance folder
        QByteArray input;
        QString message;   // a text of the refusal; "a|b": both
        bool rootOnly = false;
    };
    const QString fbs = QStringLiteral("fbserver.sh"), lans = QStringLiteral("lanserver.sh");
    const QString port = QStringLiteral("9291"), svc = QStringLiteral("9290"), opt = QStringLiteral("--password-file");
    const std::vector<Case> cases = {
        {"as an argument after the port", fbs, {port, password}, line, bothWays},
        {"as the only argument", fbs, {password}, line, bothWays},
        {"as an argument after both ports", lans, {port, svc, password}, line, bothWays},
        {"as an argument after one port", lans, {port, password}, QByteArray(), bothWays},
        {"as an argument beside a good file", lans, {port, svc, opt, good, password}, QByteArray(), bothWays},
        {"on no way at all", fbs, {port}, QByteArray(), bothWays},
        {"a file the group may read", fbs, {opt, writeFile(QStringLiteral("g"), line, 0640)}, QByteArray(),
         QStringLiteral("mode 640")},
        {"a file everyone may read", lans, {opt, writeFile(QStringLiteral("o"), line, 0604)}, QByteArray(),
         QStringLiteral("mode 604")},
        {"a file others may write", fbs, {opt, writeFile(QStringLiteral("w"), line, 0622)}, QByteArray(),
         QStringLiteral("mode 622")},
        {"a link to a good file", fbs, {opt, link}, QByteArray(), QStringLiteral("symbolic link")},
        {"a folder", lans, {opt, m_tmp.path()}, QByteArray(), QStringLiteral("not a plain file")},
        {"a missing file", fbs, {opt, under(QStringLiteral("none"))}, QByteArray(), QStringLiteral("missing")},
        {"a file of another user", fbs, {opt, theirs}, QByteArray(), QStringLiteral("another user"), true},
        {"an empty file", lans, {opt, writeFile(QStringLiteral("e"), QByteArray(), 0600)}, QByteArray(),
         QStringLiteral("is empty")},
        {"a file of an empty line", fbs, {opt, writeFile(QStringLiteral("n"), "\n", 0600)}, QByteArray(),
         QStringLiteral("holds an empty line")},
        {"a file of a byte-order mark alone", lans, {opt, writeFile(QStringLiteral("bom"), "\xEF\xBB\xBF\n", 0600)},
         QByteArray(), QStringLiteral("holds an empty line")},
        // The workstations and the service cut blanks off a password's ends, the server would keep
        // them: every login would fail after the start said the server is listening.
        {"a file with a Windows line end", lans, {opt, writeFile(QStringLiteral("crlf"), password.toUtf8() + "\r\n", 0600)},
         QByteArray(), QStringLiteral("CR LF")},
        {"a carriage return inside", fbs, {port}, password.toUtf8() + "\r" + password.toUtf8() + "\n",
         QStringLiteral("carriage return")},
        {"a space before it", fbs, {port}, " " + line, QStringLiteral("blank")},
        {"a tab after it", lans, {opt, writeFile(QStringLiteral("tab"), password.toUtf8() + "\t\n", 0600)}, QByteArray(),
         QStringLiteral("blank")},
        {"an ideographic space after it", fbs, {port}, (password + QChar(0x3000)).toUtf8() + "\n", QStringLiteral("blank")},
        // The workstations and the service read the password as UTF-8: "服务器密码" typed in a
        // GBK terminal would be another password to them than the server's.
        {"GBK bytes on standard input", fbs, {port}, gbk + line, QStringLiteral("not UTF-8")},
        {"GBK bytes in a file", lans, {opt, writeFile(QStringLiteral("gbk"), password.toUtf8() + gbk + "\n", 0600)}, QByteArray(),
         QStringLiteral("not UTF-8")},
        {"a character cut short", fbs, {port}, password.toUtf8() + QByteArray("\xe5\xaf") + "\n", QStringLiteral("not UTF-8")},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.what) + " (" + c.script.toStdString() + ")");
        if (c.rootOnly && !asRoot)
            continue;  // only root can give a file to another user
        const QString inst = under(QStringLiteral("inst%1").arg(++n));
        QString out;
        EXPECT_NE(lztest::RunScript(c.script, QStringList{QStringLiteral("start"), inst} + c.args, &out, m_env, c.input), 0)
            << out.toStdString();
        for (const QString &part : c.message.split(QLatin1Char('|')))
            EXPECT_TRUE(out.contains(part)) << out.toStdString();
        EXPECT_FALSE(out.contains(password)) << out.toStdString();
        // The instance folder is the first thing a start makes: nothing written, nothing started.
        const bool made = QFileInfo::exists(inst);
        EXPECT_FALSE(made);
        if (made)
            m_started << inst;
    }
}

// A password of Chinese characters, of quotes and what SQL reads in a statement, or of characters
// beyond the basic plane: the server the scripts start takes it as the workstations send it, and
// the service started beside it takes it too. So does a password after a byte-order mark (what a
// Windows editor writes first), which is no part of it for any of them.
TEST_F(ServerPassword, AnyUtf8TextIsTheServersAndTheServicesPasswordAlike)
{
    ASSERT_TRUE(QFileInfo(lztest::builtAppDir() + QStringLiteral("lzerp-service")).isExecutable())
        << "build the target lzerp-service first";
    const lztest::TempAppDir app(false);  // the service client keeps its key there
    const QString tag = freshPassword().right(8);
    struct Case
    {
        const char *what;
        QString password;
        bool lan;   // lanserver.sh with a file, else fbserver.sh with standard input
        QByteArray before = QByteArray();   // given before the password
    };
    const QByteArray bom("\xEF\xBB\xBF");
    const Case cases[] = {
        {"Chinese", QStringLiteral("服务器密码很长很长-") + tag, true},
        {"quotes and what SQL reads", QStringLiteral("它's 'x'';--/*y*/ \"z\\ ") + tag, false},
        {"beyond the basic plane", QStringLiteral("𠮷野家的口令") + tag, false},
        {"a file with a byte-order mark", QStringLiteral("记事本存的密码-") + tag, true, bom},
        {"a byte-order mark on standard input", QStringLiteral("管道里的密码-") + tag, false, bom},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString inst = under(QStringLiteral("any%1").arg(++n));
        QString out;
        quint16 fbPort = 0, svcPort = 0;
        const QByteArray given = c.before + lztest::PasswordLine(c.password);
        const int rc = c.lan ? start(QStringLiteral("lanserver.sh"), inst,
                                     {QStringLiteral("--password-file"),
                                      writeFile(QStringLiteral("pw%1").arg(n), given, 0600)},
                                     QByteArray(), &fbPort, &svcPort, &out)
                             : start(QStringLiteral("fbserver.sh"), inst, {}, given, &fbPort, &svcPort, &out);
        ASSERT_EQ(rc, 0) << out.toStdString();
        expectTakes(inst, fbPort, c.password);
        if (c.lan) {
            try {
                EXPECT_EQ(QDir(shell::ServiceDir(QStringLiteral("127.0.0.1"), svcPort, c.password)).canonicalPath(),
                          QDir(inst + QStringLiteral("/data")).canonicalPath());
            } catch (const std::exception &e) {
                ADD_FAILURE() << "the service did not take the password: " << e.what();
            }
        }
    }
}

} // namespace
