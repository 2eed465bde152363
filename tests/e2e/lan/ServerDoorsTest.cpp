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
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <firebird/Interface.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kPassword = QStringLiteral("doors-pw-0123456");

int runScript(const QStringList &args, QString *output)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("/bin/bash"), QStringList{lztest::sourceDir() + QStringLiteral("scripts/fbserver.sh")} + args);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(5000);
        *output = QStringLiteral("fbserver.sh timed out");
        return -1;
    }
    *output = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

quint16 anyFreePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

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

// Runs a backup of `database` into `target` through the server's service manager, as a holder of
// the server password can from any workstation; returns the service's failure, empty when it
// reported none.
QString serviceBackup(quint16 port, const QString &password, const QString &database, const QString &target)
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
        start->insertTag(&st, isc_action_svc_backup);
        start->insertString(&st, isc_spb_dbname, database.toUtf8().constData());
        start->insertString(&st, isc_spb_bkp_file, target.toUtf8().constData());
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
        QString out;
        for (int attempt = 0; attempt < 3 && !m_started; ++attempt) {
            m_port = anyFreePort();
            ASSERT_NE(m_port, 0);
            m_started = runScript({QStringLiteral("start"), m_inst, QString::number(m_port), kPassword}, &out) == 0;
        }
        ASSERT_TRUE(m_started) << out.toStdString();
    }
    void TearDown() override
    {
        if (m_started) {
            QString out;
            EXPECT_EQ(runScript({QStringLiteral("stop"), m_inst}, &out), 0) << out.toStdString();
        }
    }

    db::ConnectParams onServer(const QString &path) const
    {
        db::ConnectParams p;
        p.server = QStringLiteral("127.0.0.1");
        p.port = QString::number(m_port);
        p.database = path;
        p.password = kPassword;
        return p;
    }
    QString connectString(const QString &path) const
    {
        return QStringLiteral("127.0.0.1/%1:%2").arg(m_port).arg(path);
    }

    QTemporaryDir m_root;
    QString m_inst;   // through the link "via"
    quint16 m_port = 0;
    bool m_started = false;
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
    struct stat owner{};
    ASSERT_EQ(::stat(QFile::encodeName(data).constData(), &owner), 0);
    if (owner.st_uid == ::getuid())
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
    const auto contents = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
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
