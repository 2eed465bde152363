// A set whose writer was killed in the middle of a transaction, entered, backed up and restored
// through the program's own commands. What the dead transaction left (a record on its data page
// without its index entries, which the engine collects once the table is read) is no damage: the
// backup the program calls successful is one its restore takes, and a plain copy of the crashed
// set restores too. A set with real damage gets no backup, and its restore is refused.
#include "support/DmFixture.h"
#include "core/SysSet.h"
#include "shell/AccountSets.h"
#include "shell/Backup.h"
#include "shell/Unit_MultiDB.h"
#include "support/OperatorText.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>

#include <firebird/Interface.h>
#include <zlib.h>

#include <csignal>
#include <iostream>

namespace {

const QString kOk = QStringLiteral("已成功备份当前账套。");
const QString kRestored = QStringLiteral("数据恢复成功，请重新启动本软件。");

// The kept set: its writer killed, 12,800 committed rows in CR_T (see fixtures/README.md).
const QString kKept = QStringLiteral(LZ_SOURCE_DIR "/tests/shell/backup/fixtures/set-after-a-killed-writer.fdb.gz");
constexpr int kKeptRows = 12800;

void gunzip(const QString &gz, const QString &to)
{
    gzFile in = gzopen(QFile::encodeName(gz).constData(), "rb");
    ASSERT_NE(in, nullptr) << gz.toStdString();
    QFile out(to);
    QFile::remove(to);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    QByteArray buf(1 << 20, Qt::Uninitialized);
    int n = 0;
    while ((n = gzread(in, buf.data(), unsigned(buf.size()))) > 0)
        out.write(buf.constData(), n);
    gzclose(in);
    ASSERT_EQ(n, 0) << gz.toStdString();
    out.close();
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
}

// Firebird's own count of the errors in `file` (nothing else attached), nothing repaired; when
// `sweepFirst`, after the engine swept the file. The program's check is not asked.
int engineErrors(const QString &file, bool sweepFirst)
{
    using namespace Firebird;
    IMaster *master = fb_get_master_interface();
    ThrowStatusWrapper st(master->getStatus());
    IProvider *prov = master->getDispatcher();
    int errors = 0;
    auto attach = [&](int item, int value) {
        IXpbBuilder *dpb = master->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
        dpb->insertString(&st, isc_dpb_config, "Providers=Engine12");
        dpb->insertInt(&st, item, value);
        IAttachment *att = prov->attachDatabase(&st, QFile::encodeName(file).constData(), dpb->getBufferLength(&st),
                                                dpb->getBuffer(&st));
        dpb->dispose();
        return att;
    };
    try {
        if (sweepFirst)
            attach(isc_dpb_sweep, isc_dpb_records)->detach(&st);
        IAttachment *att = attach(isc_dpb_verify, isc_dpb_pages | isc_dpb_records | isc_dpb_no_update);
        const unsigned char items[] = {isc_info_page_errors, isc_info_record_errors, isc_info_bpage_errors,
                                       isc_info_dpage_errors, isc_info_ipage_errors, isc_info_ppage_errors,
                                       isc_info_tpage_errors, isc_info_end};
        unsigned char buf[256] = {};
        att->getInfo(&st, sizeof items, items, sizeof buf, buf);
        att->detach(&st);
        for (const unsigned char *p = buf; *p != isc_info_end && *p != isc_info_truncated;) {
            const int len = p[1] | (p[2] << 8);
            for (int k = len - 1; k >= 0; --k)
                errors += p[3 + k] << (8 * k);
            p += 3 + len;
        }
    } catch (const FbException &) {
        errors = -1;   // the engine could not read it: damage as well
    }
    prov->release();
    st.dispose();
    return errors;
}

// Marks the transactions that the file's inventory still calls active (those of a killed writer)
// committed: their records, a record without its index entries among them, then count for good.
// That is real damage, which no collection removes.
void commitUnfinishedTransactions(const QString &file)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray db = f.readAll();
    auto u16 = [&db](int at) { return int(quint8(db[at]) | quint8(db[at + 1]) << 8); };
    auto u32 = [&db, &u16](int at) { return quint32(u16(at)) | quint32(u16(at + 2)) << 16; };
    const int pageSize = u16(16);
    const quint32 last = u32(36);   // the header's last transaction
    qint64 tip = -1;   // the first transaction inventory page (type 3)
    for (qint64 at = 0; at < db.size() && tip < 0; at += pageSize)
        if (db[at] == 3)
            tip = at;
    ASSERT_GE(tip, 0);
    int marked = 0;
    for (quint32 t = 1; t <= last; ++t) {
        const qint64 at = tip + 20 + t / 4;
        const int shift = int(t % 4) * 2;
        if (((quint8(db[at]) >> shift) & 3) == 0) {
            db[at] = char(quint8(db[at]) | (3 << shift));
            ++marked;
        }
    }
    ASSERT_GT(marked, 0);
    ASSERT_TRUE(f.seek(0));
    ASSERT_EQ(f.write(db), db.size());
}

class CrashedSet : public DmTest
{
protected:
    void SetUp() override
    {
        DmTest::SetUp();
        strAppPath = app->path();
        strUserCode = QStringLiteral("admin");
        DBType = kDBTypeLocal;
        ASSERT_TRUE(out.isValid());
        ASSERT_TRUE(work.isValid());
        db::Connection catalogue;
        db::ConnectParams p;
        p.database = app->dataDir() + shell::kCatalogueFile;
        catalogue.open(p);
        catalogue.execute(QStringLiteral("INSERT INTO MUTILDBTABLE (DBNAME, DBDATE, DBPWD) VALUES ('TEST', CURRENT_DATE, '847')"));
        catalogue.close();
    }

    QString setFile() const { return app->dataDir() + QStringLiteral("TEST.FDB"); }
    QString dir() const { return out.path() + QLatin1Char('/'); }
    QStringList scratchLeft() const
    {
        return QDir(app->dataDir()).entryList({QStringLiteral(".lz*")}, QDir::Files | QDir::Hidden)
               + QDir(out.path()).entryList({QStringLiteral(".lz*")}, QDir::Files | QDir::Hidden);
    }

    // The start of the program and the entry of the set: the account-set manager (which removes
    // what a killed program left behind and checks the set before it is used), then the data
    // module opens the set. Empty, or what the operator was told instead.
    QString enter()
    {
        tdm->fdCon.close();
        TfrmSelectDB manager;
        manager.DBGridEh1->selectRow(0);
        msgs->clear();
        manager.btnLoginClick();
        if (!manager.CanLogin())
            return msgs->texts().join(QLatin1Char('|'));
        EXPECT_EQ(strDBName, QStringLiteral("TEST"));
        connect();
        return {};
    }

    // "备份当前账套" to dir() + name; what the program said.
    QString backup(const QString &name)
    {
        msgs->clear();
        shell::BackupCurrentSet([&] { return dir() + name; });
        return msgs->count() ? msgs->last().msg : QString();
    }
    // "恢复旧的账套" from `file`; what the program said last.
    QString restore(const QString &file)
    {
        msgs->clear();
        shell::RestoreCurrentSet([&] { return file; });
        return msgs->count() ? msgs->last().msg : QString();
    }

    QTemporaryDir out;
    QTemporaryDir work;
};

TEST_F(CrashedSet, TheKeptSetIsEnteredWorkedOnBackedUpAndRestored)
{
    gunzip(kKept, setFile());
    ASSERT_GT(engineErrors(setFile(), false), 0);   // what the dead transaction left shows
    ASSERT_EQ(enter(), QString());
    exec(QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME) VALUES ('KS1', '备份前的商品')"));
    ASSERT_EQ(backup(QStringLiteral("kept")), kOk);
    exec(QStringLiteral("DELETE FROM ZLSPINFO WHERE SPCODE = 'KS1'"));

    ASSERT_EQ(restore(dir() + QStringLiteral("kept.fbz")), kRestored) << msgs->texts().join('|').toStdString();
    ASSERT_TRUE(tdm->fdCon.isOpen());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM CR_T")).asInt(), kKeptRows);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ZLSPINFO WHERE SPCODE = 'KS1'")).asInt(), 1);
    EXPECT_TRUE(scratchLeft().isEmpty()) << scratchLeft().join(' ').toStdString();
    // The backup held the set with the dead transaction's leftovers collected: the restored set
    // passes the engine's check as it stands.
    tdm->fdCon.close();
    EXPECT_EQ(engineErrors(setFile(), false), 0);
}

// A plain copy of the crashed set, and a backup of it as a program that did not check its copy
// wrote it, restore; the same file with the dead transaction marked committed is damaged for good:
// its restore is refused, and as the open set it gets no backup.
TEST_F(CrashedSet, PlainCopiesOfTheCrashedSetRestoreAndRealDamageIsRefused)
{
    const QString plain = dir() + QStringLiteral("crashed.fdb");
    gunzip(kKept, plain);
    const QString older = dir() + QStringLiteral("crashed.fbz");
    shell::CompressBackupFile(plain, older);
    const QString damaged = dir() + QStringLiteral("damaged.fdb");
    gunzip(kKept, damaged);
    commitUnfinishedTransactions(damaged);
    ASSERT_GT(engineErrors(damaged, false), 0);

    connect();
    for (const QString &source : {plain, older}) {
        SCOPED_TRACE(source.toStdString());
        ASSERT_EQ(restore(source), kRestored) << msgs->texts().join('|').toStdString();
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM CR_T")).asInt(), kKeptRows);
        exec(QStringLiteral("DELETE FROM CR_T"));   // the set is told apart from the next backup
    }

    const QString refused = restore(damaged);
    EXPECT_TRUE(refused.startsWith(QStringLiteral("恢复失败。数据库文件已损坏或不完整：校验发现 ")))
        << refused.toStdString();
    EXPECT_TRUE(refused.endsWith(QStringLiteral("请选择另一个备份文件。"))) << refused.toStdString();
    ASSERT_TRUE(tdm->fdCon.isOpen());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM CR_T")).asInt(), 0);

    // The damaged file as the set: entered (nothing reads the table), its backup is refused by
    // name and no backup file is left.
    tdm->fdCon.close();
    ASSERT_TRUE(QFile::remove(setFile()));
    ASSERT_TRUE(QFile::copy(damaged, setFile()));
    ASSERT_EQ(enter(), QString());
    const QString said = backup(QStringLiteral("of-damaged"));
    EXPECT_EQ(msgs->last().kind, MsgKind::Err);
    EXPECT_TRUE(said.startsWith(QStringLiteral("数据备份失败：账套的数据库文件已损坏：校验发现 "))) << said.toStdString();
    EXPECT_TRUE(lztest::EnglishOnlyInDetail(said)) << said.toStdString();
    EXPECT_FALSE(QFile::exists(dir() + QStringLiteral("of-damaged.fbz")));
    EXPECT_FALSE(QFile::exists(dir() + QStringLiteral("of-damaged.FDB")));
    EXPECT_TRUE(scratchLeft().isEmpty()) << scratchLeft().join(' ').toStdString();
    EXPECT_TRUE(tdm->fdCon.isOpen());
}

// A writer in a process of its own (adding, changing and removing rows and reading them, which
// lets the engine collect the old versions) is killed at varied moments; each crashed set is
// entered, backed up and restored through the program's commands. Every backup the program calls
// successful restores, to the rows the crashed set holds; a backup is refused only for damage
// that the engine's own sweep leaves.
TEST_F(CrashedSet, SetsWhoseWriterWasKilledAreBackedUpAndRestored)
{
    connect();
    exec(QStringLiteral("CREATE TABLE KW_T (ID BIGINT NOT NULL, A VARCHAR(40), B INTEGER, S VARCHAR(300))"));
    exec(QStringLiteral("CREATE INDEX KW_A ON KW_T (A)"));
    exec(QStringLiteral("CREATE INDEX KW_B ON KW_T (B)"));
    exec(QStringLiteral("CREATE SEQUENCE KW_G"));
    const QString worker = QStringLiteral(LZ_BUILD_DIR "/tests/lz_backup_worker");
    const QString crashed = work.path() + QStringLiteral("/crashed.FDB");
    auto rowsIn = [](const QString &file) {
        db::Connection c;
        db::ConnectParams p;
        p.database = file;
        c.open(p);
        const qint64 n = c.scalar(QStringLiteral("SELECT COUNT(*) FROM KW_T")).asInt();
        c.close();
        return n;
    };

    // Killed once so many statements have ended (a cycle is two statements adding rows, one
    // changing, one removing and one reading them): while rows are added, and, more often, while
    // the changes and removals are written or the engine collects what they left.
    const int kMoments[] = {7, 1, 12, 7, 11, 17, 7, 4, 12, 8, 7, 12};
    const int kKills = int(std::size(kMoments));
    int leftovers = 0;   // kills after which the engine's validation counted what the writer left
    for (int i = 0; i < kKills; ++i) {
        SCOPED_TRACE(i);
        tdm->fdCon.close();
        QProcess writer;
        writer.start(worker, {QStringLiteral("write"), setFile()});
        ASSERT_TRUE(writer.waitForStarted(30000));
        const int statements = kMoments[i];
        int seen = 0;
        while (seen < statements && writer.state() == QProcess::Running) {
            writer.waitForReadyRead(60000);
            while (writer.canReadLine())
                seen += writer.readLine().trimmed() == "s" ? 1 : 0;
        }
        ::kill(pid_t(writer.processId()), SIGKILL);
        writer.waitForFinished(30000);
        ASSERT_GE(seen, statements) << writer.readAllStandardError().toStdString();

        // A copy of the crashed set as it was left, for what is compared below.
        QFile::remove(crashed);
        ASSERT_TRUE(QFile::copy(setFile(), crashed));
        if (engineErrors(crashed, false) != 0)
            ++leftovers;
        ASSERT_EQ(enter(), QString());
        const QString name = QStringLiteral("kill%1").arg(i);
        const QString said = backup(name);
        if (said != kOk) {
            // Only damage that the engine's own sweep leaves may stop a backup; it ends the loop.
            EXPECT_TRUE(said.startsWith(QStringLiteral("数据备份失败：账套的数据库文件已损坏"))) << said.toStdString();
            EXPECT_NE(engineErrors(crashed, true), 0) << "refused as damaged: " << said.toStdString();
            break;
        }
        ASSERT_EQ(restore(dir() + name + QStringLiteral(".fbz")), kRestored) << msgs->texts().join('|').toStdString();
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM KW_T")).asInt(), rowsIn(crashed));
        EXPECT_TRUE(scratchLeft().isEmpty()) << scratchLeft().join(' ').toStdString();
        QFile::remove(dir() + name + QStringLiteral(".fbz"));
    }
    std::cout << leftovers << " of " << kKills << " crashed sets held what validation counts\n";
}

} // namespace
