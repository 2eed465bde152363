// The structure version of the account sets: the template and the program's chain of upgrade
// steps agree, sets of version 1 (made before the version was recorded) are used as they are,
// upgrades are made all or not at all and an interrupted one is finished by the next, and sets of
// a newer or a damaged structure are refused naming what is wrong.
#include "support/RecordingHosts.h"
#include "support/rules/TestEnv.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "shell/SetVersion.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>

namespace {

using shell::SetUpgradeStep;

class SetVersion : public ::testing::Test
{
protected:
    // A copy of the template, changed by `sql` (each statement committed on its own), open.
    db::Connection &set(const QStringList &sql = {})
    {
        const QString file = env.makeAccountSet(QStringLiteral("V%1").arg(++m_sets));
        db::ConnectParams p;
        p.database = file;
        m_conn = std::make_unique<db::Connection>();
        m_conn->open(p);
        for (const QString &s : sql)
            m_conn->execute(s);
        return *m_conn;
    }
    int64_t count(const QString &sql) { return m_conn->scalar(sql).asInt(); }
    bool hasTable(const QString &table)
    {
        return m_conn->scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :t"),
                              {{QStringLiteral("t"), db::Value(table)}}).asInt() > 0;
    }
    // VERSIONNO and PENDINGNO (0 for none).
    std::pair<int, int> versionRow()
    {
        db::Query q(*m_conn, QStringLiteral("SELECT VERSIONNO, COALESCE(PENDINGNO, 0) AS P FROM ZLDBVERSION"));
        q.open();
        q.first();
        EXPECT_EQ(q.recordCount(), 1);
        return {q.field(QStringLiteral("VERSIONNO")).asInt32(), q.field(QStringLiteral("P")).asInt32()};
    }
    static std::string refusal(db::Connection &c, const std::vector<SetUpgradeStep> &steps, int built)
    {
        try {
            shell::BringSetUpToDate(c, steps, built);
        } catch (const shell::SetVersionError &e) {
            return e.message().toStdString();
        }
        return "(not refused)";
    }

    lztest::TempAppDir env;
    std::unique_ptr<db::Connection> m_conn;
    int m_sets = 0;
};

// A set as the program made it before the version was recorded.
const QStringList kVersion1 = {QStringLiteral("DROP TABLE ZLDBVERSION")};
// A set that records version 1, for the test chain below.
const QStringList kAtVersion1 = {QStringLiteral("UPDATE ZLDBVERSION SET VERSIONNO = 1")};

// The chain of a program one version ahead, for the upgrade itself: a new table filled from an
// existing one, and a required column with a default.
const std::vector<SetUpgradeStep> kToVersion2 = {
    {2,
     {QStringLiteral("CREATE TABLE LZ_NEWT (CODE VARCHAR(200) NOT NULL, CONSTRAINT PK_LZ_NEWT PRIMARY KEY (CODE))"),
      QStringLiteral("CREATE INDEX IX_LZ_NEWT ON LZ_NEWT (CODE)"),
      QStringLiteral("ALTER TABLE ZLSPINFO ADD LZ_NEWC INTEGER DEFAULT 0 NOT NULL")},
     {QStringLiteral("INSERT INTO LZ_NEWT (CODE) SELECT USERCODE FROM ZLUSERINFO")}},
};

} // namespace

TEST_F(SetVersion, TheTemplateTheChainAndTheProgramAgree)
{
    db::Connection &t = set();
    EXPECT_EQ(versionRow(), std::make_pair(shell::BuiltSetVersion(), 0));
    EXPECT_EQ(shell::ReadSetVersion(t), shell::BuiltSetVersion());
    const auto &steps = shell::SetUpgradeSteps();
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(steps[i].to, int(i) + 2);
    // The program's list of the template's columns is the template's.
    QSet<QString> actual;
    db::Query q(t, QStringLiteral("SELECT TRIM(rf.RDB$RELATION_NAME) || '.' || TRIM(rf.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS rf "
                                  "JOIN RDB$RELATIONS r ON r.RDB$RELATION_NAME = rf.RDB$RELATION_NAME "
                                  "WHERE COALESCE(r.RDB$SYSTEM_FLAG, 0) = 0 AND r.RDB$VIEW_BLR IS NULL"));
    q.open();
    for (int r = 0; r < q.recordCount(); ++r)
        actual.insert(q.value(r, 0).asString());
    const QStringList listed = shell::TemplateColumns();
    EXPECT_EQ(QSet<QString>(listed.begin(), listed.end()), actual);
    EXPECT_TRUE(shell::StructureFaults(t).isEmpty()) << shell::StructureFaults(t).toStdString();
    EXPECT_EQ(shell::BringSetUpToDate(t), shell::BuiltSetVersion());
}

TEST_F(SetVersion, ASetOfVersion1IsUsedAsItIsAndUpgradedThroughTheChain)
{
    // Without the version table a set is version 1, the structure of its time; nothing is written
    // to it while no upgrade is due.
    db::Connection &v1 = set(kVersion1);
    EXPECT_EQ(shell::ReadSetVersion(v1), 1);
    if (shell::BuiltSetVersion() == 1) {
        EXPECT_EQ(shell::BringSetUpToDate(v1), 1);
        EXPECT_FALSE(hasTable(QStringLiteral("ZLDBVERSION")));
    }

    // A program one version ahead upgrades it: version row, structure and data.
    EXPECT_EQ(shell::BringSetUpToDate(v1, kToVersion2, 2), 1);
    EXPECT_EQ(versionRow(), std::make_pair(2, 0));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM LZ_NEWT WHERE CODE = 'admin'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ZLSPINFO WHERE LZ_NEWC IS NULL")), 0);
    // Done once: the next open finds it up to date.
    EXPECT_EQ(shell::BringSetUpToDate(v1, kToVersion2, 2), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM LZ_NEWT")), 1);

    // A version table without its row (a first upgrade stopped right after making it) is
    // version 1 as well.
    db::Connection &half = set({QStringLiteral("DELETE FROM ZLDBVERSION")});
    EXPECT_EQ(shell::ReadSetVersion(half), 1);
    EXPECT_EQ(shell::BringSetUpToDate(half, kToVersion2, 2), 1);
    EXPECT_EQ(versionRow(), std::make_pair(2, 0));
}

TEST_F(SetVersion, ASetMadeBeforeTheJournalGetsItBuiltFromItsBillsWhenOpened)
{
    // A set of version 2 (finance ledgers, no journal, no journal triggers); a receipt and a
    // transfer stored then.
    db::Connection &old = set();
    QStringList drops;
    for (const auto &[table, kind] : {std::pair<const char *, const char *>{"RDB$TRIGGERS", "TRIGGER"},
                                      {"RDB$FUNCTIONS", "FUNCTION"}}) {
        db::Query q(old, QStringLiteral("SELECT TRIM(RDB$%1_NAME) FROM %2 WHERE RDB$%1_NAME STARTING WITH 'MJ' "
                                        "AND RDB$SYSTEM_FLAG IS DISTINCT FROM 1")
                             .arg(QString::fromLatin1(kind), QString::fromLatin1(table)));
        q.open();
        for (int r = 0; r < q.recordCount(); ++r)
            drops << QStringLiteral("DROP %1 %2").arg(QString::fromLatin1(kind), q.value(r, 0).asString());
    }
    {
        db::Query q(old, QStringLiteral("SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME "
                                        "STARTING WITH 'MJ' ORDER BY CASE SUBSTRING(RDB$PROCEDURE_NAME FROM 3 FOR 1) "
                                        "WHEN 'V' THEN 2 WHEN 'K' THEN 3 ELSE 1 END"));
        q.open();
        for (int r = 0; r < q.recordCount(); ++r)
            drops << QStringLiteral("DROP PROCEDURE ") + q.value(r, 0).asString();
    }
    for (const char *t : {"MOVEJOURNAL", "MOVEKEYSP", "MOVEKEYCK", "MOVEKEYCUS", "MOVEKEYMAN", "MOVEJOURNALDEF"})
        drops << QStringLiteral("DROP TABLE ") + QString::fromLatin1(t);
    for (const QString &d : drops)
        old.execute(d);
    old.execute("UPDATE ZLDBVERSION SET VERSIONNO = 2");
    old.execute("INSERT INTO RKBILL (BILLCODE, BILLTYPE, DDATE, CKNAME, BILLMAN, ISSH) "
                "VALUES ('RK.1', 'RK', DATE '2025-03-01', '甲仓', '张三', TRUE)");
    old.execute("INSERT INTO RKBILL_2 (BILLCODE, SH, SPCODE, SPQTY, SPMONEY) VALUES ('RK.1', 1, 'G1', 2.5, 10)");
    old.execute("INSERT INTO DBBILL (BILLCODE, DDATE, OUTCK, INCK, ISSH) VALUES ('DB.1', DATE '2025-03-02', '甲仓', '乙仓', FALSE)");
    old.execute("INSERT INTO DBBILL_2 (BILLCODE, SH, SPCODE, SPQTY) VALUES ('DB.1', 1, 'G1', 1)");
    EXPECT_FALSE(hasTable(QStringLiteral("MOVEJOURNAL")));

    lztest::RecordingProgressHost progress;
    EXPECT_EQ(shell::BringSetUpToDate(old), 2);
    EXPECT_EQ(versionRow(), std::make_pair(shell::BuiltSetVersion(), 0));
    EXPECT_TRUE(shell::StructureFaults(old).isEmpty());
    // Built under a progress window, one row per posting: the receipt's, the transfer's two.
    EXPECT_EQ(progress.begun(), 1);
    EXPECT_EQ(progress.open(), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVEJOURNAL WHERE BILLCODE = 'RK.1' AND ISSH AND POSTSIGN = 1 AND QTY = 2.5"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVEJOURNAL WHERE BILLCODE = 'DB.1' AND NOT ISSH"), 2);
    // From now on the triggers keep it.
    old.execute("UPDATE RKBILL_2 SET SPQTY = 4 WHERE BILLCODE = 'RK.1'");
    EXPECT_EQ(count("SELECT QTY FROM MOVEJOURNAL WHERE BILLCODE = 'RK.1'"), 4);
    // Opened again: nothing to do.
    EXPECT_EQ(shell::BringSetUpToDate(old), shell::BuiltSetVersion());
    EXPECT_EQ(progress.begun(), 1);
}

TEST_F(SetVersion, AFailedStepChangesNothingOrIsFinishedByTheNextUpgrade)
{
    // The structure statements of a step are made all or not at all.
    std::vector<SetUpgradeStep> badStructure = kToVersion2;
    badStructure[0].structure << QStringLiteral("ALTER TABLE ZLSPINFO ADD LZ_BAD NOSUCHTYPE");
    db::Connection &a = set(kAtVersion1);
    const std::string failed = refusal(a, badStructure, 2);
    EXPECT_NE(failed.find("从版本 1 升级到版本 2 失败：数据库操作失败"), std::string::npos) << failed;
    EXPECT_EQ(versionRow(), std::make_pair(1, 0));
    EXPECT_FALSE(hasTable(QStringLiteral("LZ_NEWT")));

    // Its data statements fail: the structure is made and recorded as pending, the version stays.
    std::vector<SetUpgradeStep> badData = kToVersion2;
    badData[0].data = {QStringLiteral("INSERT INTO LZ_NEWT (CODE) SELECT NOSUCHCOLUMN FROM ZLUSERINFO")};
    db::Connection &b = set(kAtVersion1);
    EXPECT_NE(refusal(b, badData, 2).find("从版本 1 升级到版本 2 失败"), std::string::npos);
    EXPECT_EQ(versionRow(), std::make_pair(1, 2));
    EXPECT_TRUE(hasTable(QStringLiteral("LZ_NEWT")));
    EXPECT_EQ(shell::ReadSetVersion(b), 1);
    // The next upgrade runs only what is left.
    EXPECT_EQ(shell::BringSetUpToDate(b, kToVersion2, 2), 1);
    EXPECT_EQ(versionRow(), std::make_pair(2, 0));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM LZ_NEWT")), 1);
}

TEST_F(SetVersion, ASetThatLostItsVersionRowIsRefusedUntouched)
{
    // A set of this version whose version row was deleted, or its whole version table: it reads
    // as version 1, but holds what later versions made, so no upgrade step may run on it.
    struct Case
    {
        const char *what;
        QStringList change;
        const char *named;
        bool table;   // the version table is still there
    };
    const Case cases[] = {
        {"row deleted", {QStringLiteral("DELETE FROM ZLDBVERSION")}, "表 ZLDBVERSION 中没有版本记录", true},
        {"table dropped", kVersion1, "缺少表 ZLDBVERSION", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        db::Connection &s = set(c.change);
        const int tables = int(count(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS")));
        const std::string why = refusal(s, shell::SetUpgradeSteps(), shell::BuiltSetVersion());
        EXPECT_EQ(why.rfind("账套的数据结构版本记录已丢失：", 0), 0u) << why;
        for (const char *part : {c.named, "版本 1 以后才有的表", "FINDUE、FINMOVE、FINPARTY", "账套未作任何修改"})
            EXPECT_NE(why.find(part), std::string::npos) << why;
        // Chinese throughout: none of the engine's English.
        EXPECT_EQ(why.find("unsuccessful"), std::string::npos) << why;
        EXPECT_EQ(why.find("violation"), std::string::npos) << why;
        // Untouched: no version row or table made, nothing created.
        EXPECT_EQ(hasTable(QStringLiteral("ZLDBVERSION")), c.table);
        if (c.table)
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ZLDBVERSION")), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS")), tables);
        // The program's own entry refuses it the same way.
        EXPECT_THROW(shell::BringSetUpToDate(s), shell::SetVersionError);
        EXPECT_EQ(hasTable(QStringLiteral("ZLDBVERSION")), c.table);
    }
}

TEST_F(SetVersion, SetsThisProgramCannotUseAreRefusedNamingWhy)
{
    const int built = shell::BuiltSetVersion();
    const QString next = QString::number(built + 1);
    struct Case
    {
        const char *what;
        QStringList change;
        std::vector<std::string> named;   // parts of the message
    };
    const Case cases[] = {
        {"a newer version",
         {QStringLiteral("UPDATE ZLDBVERSION SET VERSIONNO = ") + next,
          QStringLiteral("ALTER TABLE ZLSPINFO ADD SPNEW INTEGER NOT NULL")},
         {"版本为 " + next.toStdString(), "版本 " + std::to_string(built)}},
        {"in the middle of an upgrade to a newer version",
         {QStringLiteral("UPDATE ZLDBVERSION SET PENDINGNO = ") + next},
         {"版本为 " + next.toStdString()}},
        {"a newer template that did not record its version",
         kVersion1 + QStringList{QStringLiteral("ALTER TABLE ZLSPINFO ADD SPNEW INTEGER NOT NULL")},
         {"必填列 ZLSPINFO.SPNEW"}},
        {"an older template without a column",
         kVersion1 + QStringList{QStringLiteral("ALTER TABLE ZLSPINFO DROP SPLOW")},
         {"缺少列 ZLSPINFO.SPLOW"}},
        {"an older template without a table",
         kVersion1 + QStringList{QStringLiteral("DROP TABLE ZLEMPLOYEE")},
         {"缺少表 ZLEMPLOYEE"}},
        {"a version row that makes no sense",
         {QStringLiteral("UPDATE ZLDBVERSION SET VERSIONNO = 0")},
         {"版本记录无效"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        db::Connection &s = set(c.change);
        const std::string why = refusal(s, shell::SetUpgradeSteps(), built);
        for (const std::string &part : c.named)
            EXPECT_NE(why.find(part), std::string::npos) << why;
    }
    // Required columns the program fills itself are no fault: a default, an identity, a value
    // computed by the database.
    db::Connection &fine = set({QStringLiteral("ALTER TABLE ZLSPINFO ADD X1 INTEGER DEFAULT 0 NOT NULL"),
                                QStringLiteral("ALTER TABLE ZLSPINFO ADD X2 INTEGER GENERATED BY DEFAULT AS IDENTITY NOT NULL"),
                                QStringLiteral("ALTER TABLE ZLSPINFO ADD X3 COMPUTED BY (1)"),
                                QStringLiteral("CREATE TABLE OTHER_T (A INTEGER NOT NULL)")});
    EXPECT_EQ(refusal(fine, shell::SetUpgradeSteps(), built), "(not refused)");
}
