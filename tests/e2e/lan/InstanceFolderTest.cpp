// The server scripts run as root: they take only an instance folder that is the caller's and that
// no other user may write, along folders no other user may change, and write nothing through a
// link in it. Refused, they leave every file as it was, make no account and start no server; and
// retire gives the server's data to no other user.
#include "ScriptFolder.h"
#include "support/rules/FbServer.h"
#include "support/rules/TestEnv.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kPassword = QStringLiteral("folder-pw-0123456");

QByteArray path8(const QString &path)
{
    return QFile::encodeName(path);
}

void writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(text);
}

// The account the scripts would make, started as root, for an instance in the physical folder `dir`.
bool accountExists(const QString &dir)
{
    const QString physical = QFileInfo(dir).canonicalFilePath();
    if (physical.isEmpty())
        return false;
    const QByteArray sum = QCryptographicHash::hash(path8(physical), QCryptographicHash::Sha256).toHex();
    return ::getpwnam(("lzfb-" + sum.left(12)).constData()) != nullptr;
}

// Every entry under `dir`, a line each, links not followed: name, owner, mode, and a file's
// contents or a link's target.
std::string snapshot(const QString &dir)
{
    QStringList entries;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st{};
        ::lstat(path8(path).constData(), &st);
        QString what = QStringLiteral("%1 %2:%3 %4").arg(path).arg(st.st_uid).arg(st.st_gid).arg(st.st_mode, 0, 8);
        if (S_ISLNK(st.st_mode)) {
            what += QStringLiteral(" -> ") + QFileInfo(path).symLinkTarget();
        } else if (S_ISREG(st.st_mode)) {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            what += QStringLiteral(" ") + QString::fromLatin1(f.readAll().toHex());
        }
        entries << what;
    }
    entries.sort();
    return entries.join(QLatin1Char('\n')).toStdString();
}

class InstanceFolder : public lztest::ScriptFolder
{
protected:
    // Starts `script` on `inst` and expects a refusal that left everything under the test's folder
    // as it was, made no account and started no server.
    void expectRefused(const QString &script, const QString &inst)
    {
        SCOPED_TRACE((script + QLatin1Char(' ') + inst).toStdString());
        const std::string before = snapshot(m_tmp.path());
        const QString fbPort = QString::number(lztest::FreePort());
        const QStringList args = script == QStringLiteral("lanserver.sh")
                                     ? QStringList{QStringLiteral("start"), inst, fbPort, QString::number(lztest::FreePort())}
                                     : QStringList{QStringLiteral("start"), inst, fbPort};
        QString out;
        const int rc = lztest::RunScript(script, args, &out, m_env, lztest::PasswordLine(kPassword));
        if (rc == 0)
            m_started << inst;
        EXPECT_NE(rc, 0) << out.toStdString();
        EXPECT_EQ(snapshot(m_tmp.path()), before) << out.toStdString();
        EXPECT_FALSE(accountExists(inst));
    }

    // A folder of another user (nobody), mode 0755.
    QString theirs(const QString &name)
    {
        const QString dir = under(name);
        EXPECT_TRUE(QDir().mkpath(dir));
        const passwd *nobody = ::getpwnam("nobody");
        EXPECT_NE(nobody, nullptr);
        if (nobody) {
            EXPECT_EQ(::chown(path8(dir).constData(), nobody->pw_uid, nobody->pw_gid), 0);
        }
        EXPECT_EQ(::chmod(path8(dir).constData(), 0755), 0);
        return dir;
    }

    // A folder of this test's user with `mode`.
    QString mine(const QString &name, mode_t mode)
    {
        const QString dir = under(name);
        EXPECT_TRUE(QDir().mkpath(dir));
        EXPECT_EQ(::chmod(path8(dir).constData(), mode), 0);
        return dir;
    }
};

TEST_F(InstanceFolder, AFolderAnotherUserOwnsOrMayWriteIsRefused)
{
    struct Case
    {
        const char *what;
        bool asRootOnly;
        std::function<QString()> make;  // the instance folder to start in
    };
    const Case cases[] = {
        {"the folder is another user's, as one he made in /tmp first", true, [&] { return theirs(QStringLiteral("a")); }},
        {"the caller's folder inside another user's", true,
         [&] {
             theirs(QStringLiteral("b"));
             return mine(QStringLiteral("b/inst"), 0700);
         }},
        {"a new folder to be made inside another user's", true,
         [&] { return theirs(QStringLiteral("c")) + QStringLiteral("/new/inst"); }},
        {"the group may write it", false, [&] { return mine(QStringLiteral("d"), 0770); }},
        {"everyone may write it", false, [&] { return mine(QStringLiteral("e"), 0757); }},
        {"it lies in a folder everyone may write, not sticky", false,
         [&] {
             mine(QStringLiteral("f"), 0777);
             return mine(QStringLiteral("f/inst"), 0700);
         }},
        {"a new folder to be made in a folder everyone may write", false,
         [&] { return mine(QStringLiteral("g"), 0777) + QStringLiteral("/inst"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.asRootOnly && ::getuid() != 0)
            continue;  // only root can give a folder to another user
        const QString inst = c.make();
        for (const QString &script : {QStringLiteral("fbserver.sh"), QStringLiteral("lanserver.sh")})
            expectRefused(script, inst);
    }
}

TEST_F(InstanceFolder, ALinkWhereTheScriptsWriteIsRefused)
{
    // A link at the instance folder's own place, and links inside a folder of the caller's where
    // the scripts write the configuration, the PID, the log, the service's settings (the server
    // password) and the data: each leads to a file or folder of root's elsewhere, one per case.
    struct Case
    {
        const char *script;
        const char *link;  // inside the instance folder; empty: the folder itself
        bool toFolder;
    };
    const Case cases[] = {
        {"fbserver.sh", "", true},
        {"fbserver.sh", "root/firebird.conf", false},
        {"fbserver.sh", "firebird.pid", false},
        {"fbserver.sh", "setup.log", false},
        {"fbserver.sh", "data", true},
        {"fbserver.sh", "lock", true},
        {"lanserver.sh", "lzerp-service.ini", false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.script) + " " + c.link);
        const QString name = QStringLiteral("inst%1").arg(++n);
        const QString inst = under(name);
        const QString outside = mine(QStringLiteral("outside%1").arg(n), 0755);
        writeFile(outside + QStringLiteral("/root-file"), "root's own\n");
        const QString target = c.toFolder ? outside : outside + QStringLiteral("/root-file");
        if (*c.link == 0) {
            ASSERT_TRUE(QFile::link(target, inst));
        } else {
            mine(name, 0700);
            ASSERT_TRUE(QDir(inst).mkpath(QFileInfo(QLatin1String(c.link)).path()));
            ASSERT_TRUE(QFile::link(target, inst + QLatin1Char('/') + QLatin1String(c.link)));
        }
        expectRefused(QLatin1String(c.script), inst);
    }
}

TEST_F(InstanceFolder, RetireGivesTheDataToNoOtherUser)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "started as another user than root, the server runs as that user and has no account to retire";
    const passwd *nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const uid_t other = nobody->pw_uid;
    const QString inst = mine(QStringLiteral("inst"), 0700);
    QString out;
    int rc = -1;
    for (int attempt = 0; attempt < 3 && rc != 0; ++attempt)
        rc = lztest::RunScript(QStringLiteral("fbserver.sh"), {QStringLiteral("start"), inst, QString::number(lztest::FreePort())},
                               &out, QProcessEnvironment(), lztest::PasswordLine(kPassword));
    ASSERT_EQ(rc, 0) << out.toStdString();
    m_started << inst;
    ASSERT_EQ(lztest::RunScript(QStringLiteral("fbserver.sh"), {QStringLiteral("stop"), inst}, &out), 0) << out.toStdString();

    // The folder has become another user's since (as one he had made before the first start):
    // the data stays the account's, and the account stays with it.
    ASSERT_EQ(::chown(path8(inst).constData(), other, nobody->pw_gid), 0);
    EXPECT_NE(lztest::RunScript(QStringLiteral("fbserver.sh"), {QStringLiteral("retire"), inst}, &out), 0) << out.toStdString();
    struct stat data{};
    ASSERT_EQ(::stat(path8(inst + QStringLiteral("/data")).constData(), &data), 0);
    EXPECT_NE(data.st_uid, other);
    EXPECT_TRUE(accountExists(inst));

    // The caller's again: the data comes back to him and the account goes.
    ASSERT_EQ(::chown(path8(inst).constData(), ::getuid(), ::getgid()), 0);
    EXPECT_EQ(lztest::RunScript(QStringLiteral("fbserver.sh"), {QStringLiteral("retire"), inst}, &out), 0) << out.toStdString();
    ASSERT_EQ(::stat(path8(inst + QStringLiteral("/data")).constData(), &data), 0);
    EXPECT_EQ(data.st_uid, ::getuid());
    EXPECT_FALSE(accountExists(inst));
    m_started.clear();
}

} // namespace
