// The whole LAN road against the real server pair that scripts/lanserver.sh starts (a private
// Firebird server on a free loopback port and lzerp-service): the account-set manager asks the
// service for the data directory and lists the server's catalogue, the data module connects to a
// set over the Firebird port, the set is backed up on the server ("bak", menu command) and
// downloaded in parts ("DBK", exit dialog), and both backups give back the server's set: same
// tables, same row counts, same rows.
//
// The program talks to the service on its fixed port 9290 only, so the service must listen there;
// the case is skipped when something else holds that port.
#include "support/RecordingHosts.h"
#include "support/rules/FbServer.h"
#include "support/rules/TestEnv.h"
#include "core/AppTerminate.h"
#include "core/CommonStream.h"
#include "core/Globals.h"
#include "core/SysSet.h"
#include "core/UnitDm.h"
#include "platform/db/Connection.h"
#include "platform/db/Decimal4.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ini/IniFile.h"
#include "shell/AccountSets.h"
#include "shell/Backup.h"
#include "shell/ServiceClient.h"
#include "shell/Unit_Close.h"
#include "shell/Unit_MultiDB.h"
#include "shell/Unit_NetConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcessEnvironment>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString kHost = QStringLiteral("127.0.0.1");
const QString kPassword = QStringLiteral("lan-e2e-847-pw");
const QString kSet = QStringLiteral("门店一");
const QString kOtherSet = QStringLiteral("Branch2");
constexpr int kGoods = 400;
constexpr int kBills = 150;
constexpr int kLinesPerBill = 3;

// True when nothing listens on (or holds) the loopback port.
bool portFree(quint16 port)
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, port);
}

// Runs scripts/lanserver.sh on the built service, the server password on its standard input;
// returns its exit code and output.
int lanserver(const QStringList &args, QString *output)
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("LZERP_SERVICE"), lztest::builtAppDir() + QStringLiteral("lzerp-service"));
    return lztest::RunScript(QStringLiteral("lanserver.sh"), args, output, env, lztest::PasswordLine(kPassword));
}

// The rows of a query as text, one line per row, for whole-row comparisons.
QStringList rowsOf(db::Connection &conn, const QString &sql)
{
    db::Query q(conn, sql);
    q.open();
    q.fetchAll();
    QStringList rows;
    for (int r = 0; r < q.recordCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < q.fieldCount(); ++c) {
            const db::Value v = q.value(r, c);
            cells << (v.isNull() ? QStringLiteral("<null>") : v.asString());
        }
        rows << cells.join(QLatin1Char('|'));
    }
    q.close();
    return rows;
}

// Every user table with its row count, "NAME=count", in name order.
QStringList tableCounts(db::Connection &conn)
{
    const QStringList tables = rowsOf(
        conn, QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS"
                             " WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL"
                             " ORDER BY 1"));
    QStringList counts;
    for (const QString &t : tables) {
        // The name comes from the database's own catalogue, quoted as an identifier.
        QString quoted = t;
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        counts << t + QLatin1Char('=')
                      + conn.scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(quoted)).asString();
    }
    return counts;
}

// The rows this test writes, and a sample of what the template brought along.
const char *const kSampleQueries[] = {
    "SELECT * FROM ZLSPINFO ORDER BY SPCODE",
    "SELECT * FROM BUSBILL ORDER BY BILLCODE",
    "SELECT * FROM BUSBILL_2 ORDER BY BILLCODE, SH",
    "SELECT * FROM ZLUSERINFO ORDER BY 1",
    "SELECT * FROM ZLCOMPANY",
};

// Expects `copy` to hold the same tables, counts and rows as `server`.
void expectSameSet(db::Connection &server, db::Connection &copy, const char *what)
{
    SCOPED_TRACE(what);
    const QStringList serverCounts = tableCounts(server);
    ASSERT_GT(serverCounts.size(), 20);
    EXPECT_EQ(tableCounts(copy), serverCounts);
    for (const char *sql : kSampleQueries) {
        SCOPED_TRACE(sql);
        const QStringList expected = rowsOf(server, QString::fromLatin1(sql));
        const QStringList actual = rowsOf(copy, QString::fromLatin1(sql));
        ASSERT_EQ(actual.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            ASSERT_EQ(actual.at(i), expected.at(i)) << "row " << i;
    }
    // Not two empty sides: a written row with its Chinese text is there.
    EXPECT_EQ(copy.scalar(QStringLiteral("SELECT SPNAME FROM ZLSPINFO WHERE SPCODE = 'E2E0123'")).asString(),
              QStringLiteral("测试商品123号·蓝色"));
    EXPECT_EQ(copy.scalar(QStringLiteral("SELECT COUNT(*) FROM BUSBILL_2 WHERE BILLCODE STARTING WITH 'XS-E2E'")).asInt(),
              kBills * kLinesPerBill);
}

class LanRoundTrip : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetGlobals();
        ClearTerminateRequest();
        if (!portFree(shell::kServicePort))
            GTEST_SKIP() << "loopback port " << shell::kServicePort
                         << " is in use; the program reaches the account-set service only there";
        ASSERT_TRUE(QFileInfo(lztest::builtAppDir() + QStringLiteral("lzerp-service")).isExecutable())
            << "build the target lzerp-service first";
        ASSERT_TRUE(m_inst.isValid() && m_work.isValid());

        QString out;
        m_begun = true;
        for (int attempt = 0; attempt < 3 && !m_started; ++attempt) {
            m_fbPort = quint16(lztest::FreePort());
            const int rc = lanserver(
                {QStringLiteral("start"), m_inst.path(), QString::number(m_fbPort), QString::number(shell::kServicePort)},
                &out);
            m_started = rc == 0;
            if (!m_started && !portFree(shell::kServicePort))
                GTEST_SKIP() << "loopback port " << shell::kServicePort << " was taken meanwhile: "
                             << out.toStdString();
        }
        ASSERT_TRUE(m_started) << out.toStdString();
        m_dataDir = m_inst.path() + QStringLiteral("/data/");

        app = std::make_unique<lztest::TempAppDir>();
        msgs = std::make_unique<lztest::RecordingMsgHost>();
        progress = std::make_unique<lztest::RecordingProgressHost>();
        m_previousDialog = setServerConfigDialog([this](int mode) { m_serverDialogs << mode; });
        m_dialogInstalled = true;
    }

    void TearDown() override
    {
        // Every attachment goes before the servers stop.
        dm = nullptr;
        tdm.reset();
        if (m_dialogInstalled)
            setServerConfigDialog(m_previousDialog);
        progress.reset();
        msgs.reset();
        app.reset();
        if (m_started) {
            QString out;
            EXPECT_EQ(lanserver({QStringLiteral("stop"), m_inst.path()}, &out), 0) << out.toStdString();
            m_started = false;
        }
        if (m_begun) {
            // The instance's account goes with it.
            QString out;
            EXPECT_EQ(lztest::RunScript(QStringLiteral("fbserver.sh"), {QStringLiteral("retire"), m_inst.path()}, &out), 0)
                << out.toStdString();
        }
        ResetGlobals();
        ClearTerminateRequest();
    }

    db::ConnectParams onServer(const QString &file) const
    {
        db::ConnectParams p;
        p.database = m_dataDir + file;
        p.server = kHost;
        p.port = QString::number(m_fbPort);
        p.password = kPassword;
        return p;
    }

    // The server's data directory as an installation lays it out: the catalogue, the template
    // and two sets made from it, each with its catalogue row.
    void layOutServer()
    {
        for (const QString &f : {shell::kCatalogueFile, shell::kTemplateFile}) {
            ASSERT_TRUE(QFile::copy(lztest::builtAppDir() + QStringLiteral("data/") + f, m_dataDir + f));
            QFile::setPermissions(m_dataDir + f, QFile::ReadOwner | QFile::WriteOwner);
            ASSERT_TRUE(lztest::GiveToServer(m_dataDir + f));
        }
        db::Connection catalogue;
        catalogue.open(onServer(shell::kCatalogueFile));
        ASSERT_TRUE(shell::CreateAccountSet(catalogue, m_dataDir, kSet, QStringLiteral("总店账套")));
        ASSERT_TRUE(shell::CreateAccountSet(catalogue, m_dataDir, kOtherSet, QStringLiteral("分店")));
        // Copied by this process: made the server's, as on an installation.
        for (const QString &set : {kSet, kOtherSet})
            ASSERT_TRUE(lztest::GiveToServer(m_dataDir + set + shell::kSetFileSuffix));
        catalogue.close();
    }

    // Goods and goods bills with Chinese text, written over the data module's LAN connection.
    void growSet(db::Connection &conn)
    {
        db::Transaction t(conn);
        for (int i = 0; i < kGoods; ++i) {
            const QString code = QStringLiteral("E2E%1").arg(i, 4, 10, QLatin1Char('0'));
            conn.execute(
                QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPPINPAI, SPCOLOR, SPKG, SPDW,"
                               " SPINPRICE, SPOUTPRICE, SPNOTE, SPSTATE, IMCODE)"
                               " VALUES (:c, :n, :p, :col, :kg, :dw, :inp, :outp, :note, FALSE, :im)"),
                {{QStringLiteral("c"), code},
                 {QStringLiteral("n"), QStringLiteral("测试商品%1号·%2").arg(i).arg(i % 2 ? QStringLiteral("蓝色") : QStringLiteral("红色"))},
                 {QStringLiteral("p"), QStringLiteral("岚舟牌")},
                 {QStringLiteral("col"), i % 2 ? QStringLiteral("蓝色") : QStringLiteral("红色")},
                 {QStringLiteral("kg"), QStringLiteral("%1×%2厘米").arg(10 + i % 7).arg(20 + i % 11)},
                 {QStringLiteral("dw"), QStringLiteral("件")},
                 {QStringLiteral("inp"), db::Decimal4::fromRaw(12345 + i * 7)},
                 {QStringLiteral("outp"), db::Decimal4::fromRaw(23456 + i * 13)},
                 {QStringLiteral("note"), QStringLiteral("第%1批次，仓库东区货架%2层，备注说明文字").arg(i / 10).arg(i % 5)},
                 {QStringLiteral("im"), QStringLiteral("CSSP%1").arg(i)}});
        }
        for (int b = 0; b < kBills; ++b) {
            const QString bill = QStringLiteral("XS-E2E%1").arg(b, 5, 10, QLatin1Char('0'));
            db::Decimal4 total;
            for (int l = 1; l <= kLinesPerBill; ++l) {
                const int g = (b * kLinesPerBill + l) % kGoods;
                const db::Decimal4 price = db::Decimal4::fromRaw(23456 + g * 13);
                const db::Decimal4 qty = db::Decimal4::fromInt(l + b % 4);
                const db::Decimal4 money = price * qty;
                total += money;
                conn.execute(
                    QStringLiteral("INSERT INTO BUSBILL_2 (BILLCODE, SH, SPCODE, SPNAME, SPDW, SPPRICE,"
                                   " SPQTY, SPMONEY, SPNOTE) VALUES (:b, :sh, :c, :n, :dw, :p, :q, :m, :note)"),
                    {{QStringLiteral("b"), bill},
                     {QStringLiteral("sh"), l},
                     {QStringLiteral("c"), QStringLiteral("E2E%1").arg(g, 4, 10, QLatin1Char('0'))},
                     {QStringLiteral("n"), QStringLiteral("测试商品%1号").arg(g)},
                     {QStringLiteral("dw"), QStringLiteral("件")},
                     {QStringLiteral("p"), price},
                     {QStringLiteral("q"), qty},
                     {QStringLiteral("m"), money},
                     {QStringLiteral("note"), QStringLiteral("第%1行：客户要求加急发货").arg(l)}});
            }
            conn.execute(
                QStringLiteral("INSERT INTO BUSBILL (BILLCODE, DDATE, BILLTYPE, CUSCODE, CUSNAME, CUSADDR,"
                               " BILLMONEY, YSMONEY, GETEDMONEY, BILLNOTE, ISSH, OPERMAN)"
                               " VALUES (:b, :d, 'XS', :cc, :cn, :addr, :m, :m, :g, :note, FALSE, 'admin')"),
                {{QStringLiteral("b"), bill},
                 {QStringLiteral("d"), QDate(2024, 1, 1).addDays(b)},
                 {QStringLiteral("cc"), QStringLiteral("KH%1").arg(b % 17)},
                 {QStringLiteral("cn"), QStringLiteral("上海岚舟贸易有限公司第%1分公司").arg(b % 17)},
                 {QStringLiteral("addr"), QStringLiteral("浦东新区世纪大道%1号").arg(100 + b)},
                 {QStringLiteral("m"), total},
                 {QStringLiteral("g"), db::Decimal4::fromInt(b % 3 ? 0 : 10)},
                 {QStringLiteral("note"), QStringLiteral("销售出库单，第%1张").arg(b + 1)}});
        }
        t.commit();
    }

    QTemporaryDir m_inst;   // the server's instance directory; its data/ is the service's DataDir
    QTemporaryDir m_work;   // downloads and inflated copies on the workstation
    QString m_dataDir;
    quint16 m_fbPort = 0;
    bool m_started = false;
    bool m_begun = false;   // a start was tried: the instance has an account to remove
    std::unique_ptr<lztest::TempAppDir> app;
    std::unique_ptr<lztest::RecordingMsgHost> msgs;
    std::unique_ptr<lztest::RecordingProgressHost> progress;
    std::unique_ptr<Tdm> tdm;
    ServerConfigDialogFn m_previousDialog;
    bool m_dialogInstalled = false;
    QList<int> m_serverDialogs;
};

} // namespace

TEST_F(LanRoundTrip, ListConnectBackUpDownloadAndRestore)
{
    ASSERT_NO_FATAL_FAILURE(layOutServer());

    // The workstation: LAN mode, the server's address and password, a download directory.
    const QString downloads = m_work.path() + QStringLiteral("/下载");
    ASSERT_TRUE(QDir().mkpath(downloads));
    SaveServerCfg(app->path(), QStringLiteral(" 127.0.0.1 "), QString::number(m_fbPort),
                  QStringLiteral("SYSDBA"), kPassword);
    {
        ini::IniFile ini(sysSetPath(app->path()));
        ini.writeString(kSecSysSet, QStringLiteral("DBType"), QStringLiteral("929"));
        ini.writeString(kSecSysSet, QStringLiteral("AutoDir"), downloads);
    }
    DBType = ReadDBType(app->path());
    ASSERT_EQ(DBType, kDBTypeNet);

    // ---- The account-set manager lists the server's sets and enters one.
    {
        TfrmSelectDB frm;
        ASSERT_EQ(msgs->count(), 0) << msgs->texts().join('\n').toStdString();
        EXPECT_TRUE(m_serverDialogs.isEmpty());
        EXPECT_FALSE(TerminateRequested());
        EXPECT_TRUE(progress->texts().contains(QStringLiteral("正在连接到账套列表...")));
        EXPECT_EQ(frm.sServerDir, m_dataDir);   // "dir" answered by the service
        EXPECT_TRUE(frm.btnAdd->isHidden() && frm.btnDel->isHidden() && frm.btnModPwd->isHidden());

        const auto *model = frm.dsMutilDB;
        const int nameCol = model->columnOf(QStringLiteral("DBNAME"));
        const int noteCol = model->columnOf(QStringLiteral("DBNOTE"));
        ASSERT_GE(nameCol, 0);
        QStringList listed;
        int row = -1;
        for (int r = 0; r < model->rowCount(); ++r) {
            const QString name = model->index(r, nameCol).data().toString();
            listed << name + QLatin1Char('/') + model->index(r, noteCol).data().toString();
            if (name == kSet)
                row = r;
        }
        listed.sort();
        EXPECT_EQ(listed, (QStringList{kOtherSet + QStringLiteral("/分店"), kSet + QStringLiteral("/总店账套")}));
        ASSERT_GE(row, 0);
        frm.DBGridEh1->setCurrentIndex(model->index(row, nameCol));
        frm.btnLoginClick();
        ASSERT_TRUE(frm.CanLogin());
    }
    EXPECT_EQ(strDBName, kSet);
    EXPECT_EQ(strServerDir, m_dataDir);

    // ---- The data module connects to the catalogue and the set over the Firebird port.
    tdm = std::make_unique<Tdm>();
    dm = tdm.get();
    ASSERT_TRUE(tdm->DataModuleCreate()) << msgs->texts().join('\n').toStdString();
    ASSERT_TRUE(tdm->fdMutilCon.isOpen());
    ASSERT_TRUE(tdm->fdCon.isOpen());
    EXPECT_EQ(tdm->fdCon.scalar(QStringLiteral("SELECT TRIM(MON$REMOTE_PROTOCOL) FROM MON$ATTACHMENTS"
                                               " WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION")).asString(),
              QStringLiteral("TCPv4"));
    EXPECT_EQ(DBType, kDBTypeNet);
    EXPECT_EQ(ServerIP, kHost);
    ASSERT_NO_FATAL_FAILURE(growSet(tdm->fdCon));
    strUserCode = QStringLiteral("admin");

    // ---- "备份当前账套" in LAN mode: the service backs the set up on the server.
    msgs->clear();
    bool asked = false;
    shell::BackupCurrentSet([&asked] { asked = true; return QString(); });
    EXPECT_FALSE(asked);   // nothing is chosen on the workstation
    ASSERT_EQ(msgs->count(), 1);
    EXPECT_EQ(msgs->last().kind, MsgKind::Tip);
    EXPECT_EQ(msgs->last().title, QStringLiteral("友情提示"));
    const QStringList serverBackups =
        QDir(m_dataDir + QStringLiteral("Backup")).entryList({QStringLiteral("*.fbz")}, QDir::Files);
    ASSERT_EQ(serverBackups.size(), 1) << msgs->last().msg.toStdString();
    const QString bakFile = m_dataDir + QStringLiteral("Backup/") + serverBackups.first();
    EXPECT_TRUE(msgs->last().msg.contains(bakFile)) << msgs->last().msg.toStdString();
    EXPECT_TRUE(tdm->fdCon.isOpen());

    // ---- "备份退出" in cloud mode: the set is downloaded part by part through the service.
    DBType = kDBTypeCloud;
    strUKEY = StrToBase64(QStringLiteral("lzerp tenant 1 ") + kHost + QLatin1Char(' ') + kPassword);
    msgs->clear();
    TfrmClose closeDlg;
    closeDlg.btnBakExitClick();
    EXPECT_TRUE(closeDlg.FisClose);
    ASSERT_EQ(msgs->count(), 1);
    ASSERT_EQ(msgs->last().kind, MsgKind::Tip) << msgs->last().msg.toStdString();
    const QString prefix = QStringLiteral("数据已成功下载至：");
    ASSERT_TRUE(msgs->last().msg.startsWith(prefix)) << msgs->last().msg.toStdString();
    const QString downloaded = msgs->last().msg.mid(prefix.size());
    static const QRegularExpression nameRe(QStringLiteral("^DBK_门店一_Dbak\\d{14}\\.fbz$"));
    EXPECT_EQ(QFileInfo(downloaded).absolutePath(), QFileInfo(downloads).absoluteFilePath());
    EXPECT_TRUE(nameRe.match(QFileInfo(downloaded).fileName()).hasMatch()) << downloaded.toStdString();
    const qint64 size = QFileInfo(downloaded).size();
    // Several parts of 32768 bytes, every one of them received and shown.
    EXPECT_GT(size, 4 * shell::kServicePartSize);
    EXPECT_EQ(qint64(closeDlg.pbBak->maximum()), size);
    EXPECT_EQ(qint64(closeDlg.pbBak->value()), size);
    EXPECT_TRUE(closeDlg.lblBak->isHidden() && closeDlg.pbBak->isHidden());
    EXPECT_EQ(QDir(downloads).entryList(QDir::Files | QDir::Hidden).size(), 1);   // no scratch left

    // The LAN workstation lets go of the server before the restore.
    dm = nullptr;
    tdm.reset();

    // ---- The server backup inflates to the server's set.
    db::Connection server;
    server.open(onServer(kSet + shell::kSetFileSuffix));
    {
        const QString copy = m_work.path() + QStringLiteral("/bak.FDB");
        ASSERT_NO_THROW(shell::InflateBackupFile(bakFile, copy));
        ASSERT_NO_THROW(shell::CheckAccountSetFile(copy));
        db::ConnectParams p;
        p.database = copy;
        db::Connection bak;
        bak.open(p);
        expectSameSet(server, bak, "server backup");
    }

    // ---- "恢复旧的账套" of a stand-alone workstation restores the download over its set.
    ResetGlobals();
    DBType = kDBTypeLocal;
    strDBName = kSet;
    strAppPath = app->path();
    app->makeAccountSet(kSet);
    tdm = std::make_unique<Tdm>();
    dm = tdm.get();
    tdm->ConnToLocalFireBird();
    msgs->clear();
    shell::RestoreCurrentSet([&downloaded] { return downloaded; });
    ASSERT_EQ(msgs->last().msg, QStringLiteral("数据恢复成功，请重新启动本软件。"))
        << msgs->texts().join('\n').toStdString();
    ASSERT_TRUE(tdm->fdCon.isOpen());
    EXPECT_EQ(tdm->fdCon.params().database, app->dataDir() + kSet + shell::kSetFileSuffix);
    expectSameSet(server, tdm->fdCon, "restored download");
    server.close();
}
