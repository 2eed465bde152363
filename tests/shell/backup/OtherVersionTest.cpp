// Backups and sets of another structure version: a restore refuses a newer structure naming
// both versions and an older one that lacks something naming what, restores a set of version 1
// (made before the version was recorded) that then works; the account-set manager does not
// enter a set it cannot use.
#include "support/DmFixture.h"
#include "core/SysSet.h"
#include "platform/db/Connection.h"
#include "shell/AccountSets.h"
#include "shell/Backup.h"
#include "shell/SetVersion.h"
#include "shell/Unit_MultiDB.h"

#include <QFile>
#include <QTableView>
#include <QTemporaryDir>

namespace {

class OtherVersion : public DmTest
{
protected:
    void SetUp() override
    {
        DmTest::SetUp();
        strAppPath = app->path();
        strUserCode = QStringLiteral("admin");
        ASSERT_TRUE(out.isValid());
    }

    // A copy of the template changed by `sql`, at `file`.
    static void makeSet(const QString &file, const QStringList &sql)
    {
        QFile::remove(file);
        ASSERT_TRUE(QFile::copy(lztest::builtAppDir() + QStringLiteral("data/lzSale.FDB"), file));
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        db::Connection c;
        db::ConnectParams p;
        p.database = file;
        c.open(p);
        for (const QString &s : sql)
            c.execute(s);
        c.close();
    }

    // A backup (.fbz) of such a set.
    QString backupOf(const QString &name, const QStringList &sql)
    {
        const QString fdb = out.path() + QLatin1Char('/') + name + QStringLiteral(".FDB");
        makeSet(fdb, sql);
        const QString fbz = out.path() + QLatin1Char('/') + name + QStringLiteral(".fbz");
        shell::CompressBackupFile(fdb, fbz);
        QFile::remove(fdb);
        return fbz;
    }

    QTemporaryDir out;
};

// A set as the program made it before the version was recorded: without the version table and
// what the later versions added (the finance ledgers of version 2).
const QStringList kVersion1 = {QStringLiteral("DROP TABLE ZLDBVERSION"), QStringLiteral("DROP TABLE FINDUE"),
                               QStringLiteral("DROP TABLE FINMOVE"), QStringLiteral("DROP TABLE FINPARTY"),
                               QStringLiteral("DROP INDEX IX_YSYFMONEY_DDATE"), QStringLiteral("DROP INDEX IX_SZBILL_DDATE")};

QStringList newer()
{
    return {QStringLiteral("UPDATE ZLDBVERSION SET VERSIONNO = %1").arg(shell::BuiltSetVersion() + 1),
            QStringLiteral("ALTER TABLE ZLSPINFO ADD SPNEW INTEGER NOT NULL")};
}

} // namespace

TEST_F(OtherVersion, ARestoreRefusesWhatThisProgramCannotUseAndLeavesTheSetAsItWas)
{
    connect();
    exec(QStringLiteral("INSERT INTO ZLEMPLOYEE (EMPCODE, EMPNAME) VALUES ('E1', '张三')"));
    const QString built = QString::number(shell::BuiltSetVersion());
    const QString next = QString::number(shell::BuiltSetVersion() + 1);
    struct Case
    {
        const char *name;
        QStringList change;
        QStringList named;
    };
    const Case cases[] = {
        {"newer", newer(), {QStringLiteral("版本为 ") + next, QStringLiteral("版本 ") + built}},
        {"nocolumn", kVersion1 + QStringList{QStringLiteral("ALTER TABLE ZLSPINFO DROP SPLOW")},
         {QStringLiteral("ZLSPINFO.SPLOW")}},
        {"notable", kVersion1 + QStringList{QStringLiteral("DROP TABLE ZLEMPLOYEE")},
         {QStringLiteral("ZLEMPLOYEE")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString fbz = backupOf(QString::fromLatin1(c.name), c.change);
        msgs->clear();
        shell::RestoreCurrentSet([&] { return fbz; });
        ASSERT_EQ(msgs->count(), 1) << msgs->texts().join('|').toStdString();   // refused before asking
        EXPECT_EQ(msgs->last().kind, MsgKind::Err);
        const QString msg = msgs->last().msg;
        EXPECT_TRUE(msg.startsWith(QStringLiteral("恢复失败。账套的数据结构"))) << msg.toStdString();
        for (const QString &part : c.named)
            EXPECT_TRUE(msg.contains(part)) << msg.toStdString();
        ASSERT_TRUE(tdm->fdCon.isOpen());
        EXPECT_EQ(scalar(QStringLiteral("SELECT EMPNAME FROM ZLEMPLOYEE WHERE EMPCODE = 'E1'")).asString(),
                  QStringLiteral("张三"));
    }
    EXPECT_TRUE(QDir(app->dataDir()).entryList({QStringLiteral(".lz*")}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(OtherVersion, ABackupOfVersion1RestoresAndWorks)
{
    connect();
    const QString fbz = backupOf(QStringLiteral("old"), kVersion1 + QStringList{
        QStringLiteral("INSERT INTO ZLSPINFO (SPCODE, SPNAME, SPLOW) VALUES ('G1', '旧商品', 5)")});
    shell::RestoreCurrentSet([&] { return fbz; });
    ASSERT_EQ(msgs->last().msg, QStringLiteral("数据恢复成功，请重新启动本软件。")) << msgs->texts().join('|').toStdString();
    ASSERT_TRUE(tdm->fdCon.isOpen());
    EXPECT_EQ(scalar(QStringLiteral("SELECT SPNAME FROM ZLSPINFO WHERE SPCODE = 'G1' AND SPLOW = 5")).asString(),
              QStringLiteral("旧商品"));
    exec(QStringLiteral("INSERT INTO ZLEMPLOYEE (EMPCODE, EMPNAME) VALUES ('E2', '李四')"));
    // Brought up to date by the restore.
    EXPECT_EQ(shell::ReadSetVersion(tdm->fdCon), shell::BuiltSetVersion());
}

TEST_F(OtherVersion, TheManagerEntersNoSetItCannotUse)
{
    DBType = kDBTypeLocal;
    TfrmSelectDB frm;
    // Two sets in the catalogue: one of a newer structure, one of version 1.
    ASSERT_TRUE(shell::CreateAccountSet(frm.fdMutilCon, app->dataDir(), QStringLiteral("新版"), {}));
    ASSERT_TRUE(shell::CreateAccountSet(frm.fdMutilCon, app->dataDir(), QStringLiteral("旧版"), {}));
    makeSet(app->dataDir() + QStringLiteral("新版.FDB"), newer());
    makeSet(app->dataDir() + QStringLiteral("旧版.FDB"), kVersion1);
    frm.LoadMultiDB();
    auto enter = [&](const QString &name) {
        for (int r = 0; r < frm.dsMutilDB->rowCount(); ++r) {
            frm.DBGridEh1->selectRow(r);
            if (frm.fdMutilDB.field(QStringLiteral("DBNAME")).asString() == name)
                break;
        }
        msgs->clear();
        frm.btnLoginClick();
    };

    enter(QStringLiteral("新版"));
    EXPECT_FALSE(frm.CanLogin());
    ASSERT_EQ(msgs->count(), 1);
    EXPECT_EQ(msgs->last().kind, MsgKind::Err);
    EXPECT_TRUE(msgs->last().msg.contains(QStringLiteral("版本为 %1").arg(shell::BuiltSetVersion() + 1)))
        << msgs->last().msg.toStdString();

    enter(QStringLiteral("旧版"));
    EXPECT_EQ(msgs->count(), 0) << msgs->texts().join('|').toStdString();
    EXPECT_TRUE(frm.CanLogin());
    EXPECT_EQ(strDBName, QStringLiteral("旧版"));
}
