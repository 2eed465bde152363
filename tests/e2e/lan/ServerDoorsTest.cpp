// The doors of the Firebird server that scripts/fbserver.sh starts: attachments open and create
// database files in its data directory only, whatever way a path names them; the backup service,
// which takes any path, writes only where the server's own account may; and it never talks in
// clear. The instance directory is named through a symbolic link, as a temporary directory or a
// mounted disk may be: the files inside stay reachable by that name.
#include "support/rules/FbServer.h"
#include "support/rules/TestEnv.h"

#include "platform/db/Connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <firebird/Interface.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kPassword = QStringLiteral("doors-pw-0123456");

const QString kScript = QStringLiteral("fbserver.sh");

// Attaches with the client API directly, asking for `config` in the attachment's parameters;
// returns the engine's error codes (empty when it attached).
std::vector<long> rawAttach(const QString &connectString, const QString &password, const char *config)
{
    using namespace Firebird;
    IMaster *master = db::Connection::master();
    CheckStatusWrapper st(master->getStatus());
    IXpbBuilder *dpb = db::Connection::util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
    dpb->insertString(&st, isc_dpb_password, password.toUtf8().constData());
    dpb->insertString(&st, isc_dpb_config, config);
    IProvider *prov = master->getDispatcher();
    const QByteArray cs = connectString.toUtf8();
    IAttachment *att = prov->attachDatabase(&st, cs.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
    std::vector<long> codes;
    if (st.getState() & IStatus::STATE_ERRORS) {
        for (const intptr_t *v = st.getErrors(); *v != isc_arg_end;) {
            const intptr_t kind = *v++;
            if (kind == isc_arg_gds)
                codes.push_back(long(*v++));
            else if (kind == isc_arg_cstring)
                v += 2;
            else
                ++v;
        }
        if (codes.empty())
            codes.push_back(-1);
    }
    if (att) {
        att->detach(&st);
        if (st.getState() & IStatus::STATE_ERRORS)
            att->release();
    }
    prov->release();
    dpb->dispose();
    st.dispose();
    return codes;
}

// Runs a service (`fill` adds the action and its parameters) through the server's service
// manager, as a holder of the server password can from any workstation; returns the service's
// failure, empty when it reported none.
QString runService(quint16 port, const QString &password,
                   const std::function<void(Firebird::IXpbBuilder *, Firebird::CheckStatusWrapper *)> &fill)
{
    using namespace Firebird;
    IMaster *master = db::Connection::master();
    CheckStatusWrapper st(master->getStatus());
    const auto failure = [&st]() -> QString {
        char text[1024];
        db::Connection::util()->formatStatus(text, sizeof text, &st);
        return QString::fromUtf8(text);
    };
    IXpbBuilder *attach = db::Connection::util()->getXpbBuilder(&st, IXpbBuilder::SPB_ATTACH, nullptr, 0);
    attach->insertString(&st, isc_spb_user_name, "SYSDBA");
    attach->insertString(&st, isc_spb_password, password.toUtf8().constData());
    IProvider *prov = master->getDispatcher();
    const QByteArray manager = QStringLiteral("127.0.0.1/%1:service_mgr").arg(port).toUtf8();
    IService *svc = prov->attachServiceManager(&st, manager.constData(), attach->getBufferLength(&st), attach->getBuffer(&st));
    QString why;
    if (st.getState() & IStatus::STATE_ERRORS) {
        why = QStringLiteral("attach: ") + failure();
    } else {
        IXpbBuilder *start = db::Connection::util()->getXpbBuilder(&st, IXpbBuilder::SPB_START, nullptr, 0);
        fill(start, &st);
        svc->start(&st, start->getBufferLength(&st), start->getBuffer(&st));
        start->dispose();
        // The service's output, line by line, until it ends; a failure comes with it.
        const unsigned char item = isc_info_svc_line;
        unsigned char buf[4096];
        bool more = !(st.getState() & IStatus::STATE_ERRORS);
        while (more) {
            svc->query(&st, 0, nullptr, 1, &item, sizeof buf, buf);
            if (st.getState() & IStatus::STATE_ERRORS)
                break;
            more = buf[0] == isc_info_svc_line && (buf[1] | buf[2] << 8) > 0;
        }
        if (st.getState() & IStatus::STATE_ERRORS)
            why = failure();
        CheckStatusWrapper detach(master->getStatus());
        svc->detach(&detach);
        if (detach.getState() & IStatus::STATE_ERRORS)
            svc->release();
        detach.dispose();
    }
    prov->release();
    attach->dispose();
    st.dispose();
    return why;
}

// A backup of `database` into `target` through the service manager.
QString serviceBackup(quint16 port, const QString &password, const QString &database, const QString &target)
{
    return runService(port, password, [&](Firebird::IXpbBuilder *spb, Firebird::CheckStatusWrapper *st) {
        spb->insertTag(st, isc_action_svc_backup);
        spb->insertString(st, isc_spb_dbname, database.toUtf8().constData());
        spb->insertString(st, isc_spb_bkp_file, target.toUtf8().constData());
    });
}

// A restore of `backup` into `target` (a new file, or over an existing database with `replace`)
// through the service manager.
QString serviceRestore(quint16 port, const QString &password, const QString &backup, const QString &target, bool replace)
{
    return runService(port, password, [&](Firebird::IXpbBuilder *spb, Firebird::CheckStatusWrapper *st) {
        spb->insertTag(st, isc_action_svc_restore);
        spb->insertString(st, isc_spb_bkp_file, backup.toUtf8().constData());
        spb->insertString(st, isc_spb_dbname, target.toUtf8().constData());
        spb->insertInt(st, isc_spb_options, replace ? isc_spb_res_replace : isc_spb_res_create);
    });
}

db::ConnectParams serverParams(quint16 port, const QString &password, const QString &path)
{
    db::ConnectParams p;
    p.server = QStringLiteral("127.0.0.1");
    p.port = QString::number(port);
    p.database = path;
    p.password = password;
    return p;
}

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True when the server of the instance in `inst` runs under this test's own user: started by
// another user than root, the scripts run it as that user, and it may write what that user may.
bool runsAsThisUser(const QString &inst)
{
    struct stat owner{};
    return ::stat(QFile::encodeName(inst + QStringLiteral("/data")).constData(), &owner) == 0
           && owner.st_uid == ::getuid();
}

bool contains(const std::vector<long> &codes, long code)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

class ServerDoors : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        ASSERT_TRUE(QDir().mkpath(m_root.path() + QStringLiteral("/real/inst")));
        ASSERT_TRUE(QDir().mkpath(m_root.path() + QStringLiteral("/outside")));
        ASSERT_TRUE(QFile::link(m_root.path() + QStringLiteral("/real"), m_root.path() + QStringLiteral("/via")));
        // The server's account passes through the folders above its data directory.
        ASSERT_TRUE(QFile::setPermissions(m_root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                             | QFile::ExeGroup | QFile::ExeOther));
        m_inst = m_root.path() + QStringLiteral("/via/inst");
        m_port = startInstance(m_inst, kPassword);
        ASSERT_NE(m_port, 0);
    }
    void TearDown() override
    {
        for (const QString &inst : m_begun) {
            QString out;
            EXPECT_EQ(lztest::RunScript(kScript, {QStringLiteral("retire"), inst}, &out), 0) << out.toStdString();
        }
    }

    // Starts an instance in `inst` on a free port; returns the port, 0 (with a failure) when it
    // did not start. The instance is retired, its account with it, after the test.
    quint16 startInstance(const QString &inst, const QString &password)
    {
        m_begun << inst;
        QString out;
        for (int attempt = 0; attempt < 3; ++attempt) {
            const quint16 port = quint16(lztest::FreePort());
            if (lztest::RunScript(kScript, {QStringLiteral("start"), inst, QString::number(port)}, &out,
                                  QProcessEnvironment(), lztest::PasswordLine(password)) == 0)
                return port;
        }
        ADD_FAILURE() << out.toStdString();
        return 0;
    }

    db::ConnectParams onServer(const QString &path) const { return serverParams(m_port, kPassword, path); }
    QString connectString(const QString &path) const
    {
        return QStringLiteral("127.0.0.1/%1:%2").arg(m_port).arg(path);
    }

    QTemporaryDir m_root;
    QString m_inst;   // through the link "via"
    quint16 m_port = 0;
    QStringList m_begun;
};

TEST_F(ServerDoors, FilesOutsideTheDataDirectoryCanBeNeitherCreatedNorOpened)
{
    const QString data = m_inst + QStringLiteral("/data/");
    const QString outside = m_root.path() + QStringLiteral("/outside/");
    // A way out of the data directory through a link inside it.
    ASSERT_TRUE(QFile::link(outside, data + QStringLiteral("out")));

    // Inside, by the linked name and by the physical one: created, opened, and encrypted.
    db::Connection::createDatabase(onServer(data + QStringLiteral("IN.FDB")), 16384, QStringLiteral("UNICODE_FSS"));
    for (const QString &path : {data + QStringLiteral("IN.FDB"), m_root.path() + QStringLiteral("/real/inst/data/IN.FDB")}) {
        db::Connection c;
        ASSERT_NO_THROW(c.open(onServer(path))) << path.toStdString();
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT RDB$GET_CONTEXT('SYSTEM', 'WIRE_ENCRYPTED') FROM RDB$DATABASE")).asString(),
                  QStringLiteral("TRUE"));
    }

    // Outside: a database made there by the engine of this process exists, yet the server will
    // neither open it nor create another, whatever the path.
    const QString existing = outside + QStringLiteral("SET.FDB");
    {
        db::ConnectParams local;
        local.database = existing;
        db::Connection::createDatabase(local, 16384, QStringLiteral("UNICODE_FSS"));
    }
    const QString tries[] = {
        existing,
        data + QStringLiteral("out/SET.FDB"),
        data + QStringLiteral("../../../outside/SET.FDB"),
    };
    for (const QString &path : tries) {
        SCOPED_TRACE(path.toStdString());
        db::Connection c;
        try {
            c.open(onServer(path));
            ADD_FAILURE() << "opened";
        } catch (const db::Error &e) {
            EXPECT_TRUE(e.hasCode(isc_conf_access_denied)) << e.message().toStdString();
        }
    }
    const QString created[] = {
        outside + QStringLiteral("NEW.FDB"),
        data + QStringLiteral("out/NEW2.FDB"),
        data + QStringLiteral("../NEW3.FDB"),
    };
    for (const QString &path : created) {
        SCOPED_TRACE(path.toStdString());
        try {
            db::Connection::createDatabase(onServer(path), 16384, QStringLiteral("UNICODE_FSS"));
            ADD_FAILURE() << "created";
        } catch (const db::Error &e) {
            EXPECT_TRUE(e.hasCode(isc_conf_access_denied)) << e.message().toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(path));
    }
    EXPECT_EQ(QDir(outside).entryList(QDir::Files), QStringList{QStringLiteral("SET.FDB")});
}

// The backup service takes any path and DatabaseAccess does not bound it: only the server's own
// account keeps it from replacing the pair's settings (the service's ini holds the server
// password) or the server's configuration, or from leaving files elsewhere.
TEST_F(ServerDoors, TheBackupServiceWritesOnlyWhereTheServersAccountMay)
{
    const QString data = m_inst + QStringLiteral("/data/");
    if (runsAsThisUser(m_inst))
        GTEST_SKIP() << "the server runs as this test's own user; started as root it runs under an account of its own";
    db::Connection::createDatabase(onServer(data + QStringLiteral("B.FDB")), 16384, QStringLiteral("UNICODE_FSS"));

    // Inside its data directory the service works.
    EXPECT_EQ(serviceBackup(m_port, kPassword, data + QStringLiteral("B.FDB"), data + QStringLiteral("B.fbk")), QString());
    EXPECT_GT(QFileInfo(data + QStringLiteral("B.fbk")).size(), 0);

    const QString ini = m_inst + QStringLiteral("/lzerp-service.ini");
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Service]\nPassword=a2VlcA==\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    const QString conf = m_inst + QStringLiteral("/root/firebird.conf");
    const QByteArray iniBefore = contents(ini), confBefore = contents(conf);
    const QString outside = m_root.path() + QStringLiteral("/outside/OUT.fbk");
    for (const QString &target : {ini, conf, outside}) {
        SCOPED_TRACE(target.toStdString());
        EXPECT_NE(serviceBackup(m_port, kPassword, data + QStringLiteral("B.FDB"), target), QString());
    }
    EXPECT_EQ(contents(ini), iniBefore);
    EXPECT_EQ(contents(conf), confBefore);
    EXPECT_FALSE(QFileInfo::exists(outside));
}

// Two instances on one machine, as two shops or two test servers have them: the first one's
// password reaches, through its backup and restore services, neither the second one's sets nor
// the embedded engine's shared lock folder, where every process that opens a set in its own
// engine (root's too) keeps its lock tables. Each server runs under an account of its own.
TEST_F(ServerDoors, OneServersServicesReachNeitherAnotherServersSetsNorTheSharedLockFolder)
{
    const QString data = m_inst + QStringLiteral("/data/");
    if (runsAsThisUser(m_inst))
        GTEST_SKIP() << "the server runs as this test's own user; started as root it runs under an account of its own";
    // The lock folder is there once this process has opened a set in its own engine.
    {
        db::ConnectParams local;
        local.database = m_root.path() + QStringLiteral("/outside/LOCAL.FDB");
        db::Connection::createDatabase(local, 16384, QStringLiteral("UNICODE_FSS"));
    }
    const QString lockDir = QStringLiteral("/tmp/firebird/");
    struct stat lockOwner{};
    ASSERT_EQ(::stat(QFile::encodeName(lockDir).constData(), &lockOwner), 0);

    const QString second = m_root.path() + QStringLiteral("/second");
    const QString secondPassword = QStringLiteral("second-pw-98765");
    ASSERT_TRUE(QDir().mkpath(second));
    const quint16 secondPort = startInstance(second, secondPassword);
    ASSERT_NE(secondPort, 0);
    const QString secondData = second + QStringLiteral("/data/");
    const QString secondSet = secondData + QStringLiteral("S.FDB");
    {
        const db::ConnectParams p = serverParams(secondPort, secondPassword, secondSet);
        db::Connection::createDatabase(p, 16384, QStringLiteral("UTF8"));
        db::Connection c;
        c.open(p);
        c.execute(QStringLiteral("CREATE TABLE KNOWN (ID INTEGER, NAME VARCHAR(20))"));
        c.execute(QStringLiteral("INSERT INTO KNOWN VALUES (1, '第二家门店')"));
    }

    // The first instance's set and a backup of it, in its own data folder, where the service may write.
    db::Connection::createDatabase(onServer(data + QStringLiteral("A.FDB")), 16384, QStringLiteral("UTF8"));
    ASSERT_EQ(serviceBackup(m_port, kPassword, data + QStringLiteral("A.FDB"), data + QStringLiteral("A.fbk")), QString());

    // A file beside the engine's lock files, owned and shared as they are, and a name free there.
    const QString tag = QStringLiteral("lz-doors-%1").arg(::getpid());
    const QString decoy = lockDir + tag + QStringLiteral(".decoy");
    const QString fresh = lockDir + tag + QStringLiteral(".fbk");
    {
        QFile f(decoy);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("a lock table of some process");
    }
    ASSERT_EQ(::chown(QFile::encodeName(decoy).constData(), lockOwner.st_uid, lockOwner.st_gid), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(decoy).constData(), 0660), 0);

    const auto files = [](const QString &dir) { return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name); };
    const QStringList secondFiles = files(secondData);
    const QByteArray setBefore = contents(secondSet), decoyBefore = contents(decoy);
    const QString own = data + QStringLiteral("A.FDB"), ownBackup = data + QStringLiteral("A.fbk");
    const std::pair<const char *, QString> tries[] = {
        {"backup over the second one's set", serviceBackup(m_port, kPassword, own, secondSet)},
        {"backup into its data folder", serviceBackup(m_port, kPassword, own, secondData + QStringLiteral("NEW.fbk"))},
        {"restore over its set", serviceRestore(m_port, kPassword, ownBackup, secondSet, true)},
        {"restore into its data folder", serviceRestore(m_port, kPassword, ownBackup, secondData + QStringLiteral("R.FDB"), false)},
        {"backup over a file in the lock folder", serviceBackup(m_port, kPassword, own, decoy)},
        {"backup into the lock folder", serviceBackup(m_port, kPassword, own, fresh)},
    };
    const QByteArray decoyAfter = contents(decoy);
    const bool freshMade = QFileInfo::exists(fresh);
    QFile::remove(decoy);
    QFile::remove(fresh);

    for (const auto &[what, failure] : tries)
        EXPECT_NE(failure, QString()) << what;
    EXPECT_EQ(files(secondData), secondFiles);
    EXPECT_EQ(contents(secondSet), setBefore);
    EXPECT_EQ(decoyAfter, decoyBefore);
    EXPECT_FALSE(freshMade);
    // The second one's set is whole: it opens and its row reads.
    db::Connection c;
    ASSERT_NO_THROW(c.open(serverParams(secondPort, secondPassword, secondSet)));
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT NAME FROM KNOWN WHERE ID = 1")).asString(), QStringLiteral("第二家门店"));
}

TEST_F(ServerDoors, AClientThatWillNotEncryptIsRefused)
{
    const QString file = m_inst + QStringLiteral("/data/W.FDB");
    db::Connection::createDatabase(onServer(file), 16384, QStringLiteral("UNICODE_FSS"));

    // The same attachment with and without encryption: only the first gets in.
    EXPECT_TRUE(rawAttach(connectString(file), kPassword, "Providers=Remote\nWireCrypt=Enabled").empty());
    const std::vector<long> refused = rawAttach(connectString(file), kPassword, "Providers=Remote\nWireCrypt=Disabled");
    EXPECT_TRUE(contains(refused, isc_wirecrypt_incompatible)) << refused.size();
}

} // namespace
