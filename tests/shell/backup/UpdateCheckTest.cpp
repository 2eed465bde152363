// The update check at start-up and the updater program: what counts as new, that an offer
// starts the updater once only, that the updater installs only a package whose checksum
// matches and whose paths stay inside the program directory, and that an install killed at any
// point is whole at the next start, new or old, and offered again while it is not.
#include "support/RecordingHosts.h"
#include "support/rules/TestEnv.h"
#include "core/AppTerminate.h"
#include "shell/UpdateCheck.h"
#include "shell/UpdateInstall.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>

namespace {

const QString kEdition = QStringLiteral("erpwtq");

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray desc(int ifupdata2, const QByteArray &lines, const QByteArray &extraInfo = {})
{
    return "[info]\nifupdata2=" + QByteArray::number(ifupdata2) + "\n" + extraInfo + "[erpwtq]\n" + lines;
}

class UpdateCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearTerminateRequest();
        app = std::make_unique<lztest::TempAppDir>(false);
        msgs = std::make_unique<lztest::RecordingMsgHost>();
        shell::SetUpdateWaitMs(0);
        shell::SetUpdaterLauncher([this](const QString &program, const QStringList &args, bool visible) {
            starts << QStringLiteral("%1 %2 %3").arg(QFileInfo(program).fileName(), args.join(' '),
                                                     visible ? QStringLiteral("visible") : QStringLiteral("hidden"));
            return true;
        });
    }
    void TearDown() override
    {
        shell::SetUpdaterLauncher({});
        shell::SetUpdateWaitMs(200);
        ClearTerminateRequest();
        msgs.reset();
        app.reset();
    }
    QString installed() const { return app->path() + QStringLiteral("UpConfig.ini"); }
    QString offered() const { return app->path() + QStringLiteral("UpdataTmp/UpConfig.ini"); }

    std::unique_ptr<lztest::TempAppDir> app;
    std::unique_ptr<lztest::RecordingMsgHost> msgs;
    QStringList starts;
};

TEST_F(UpdateCheckTest, WhatCountsAsNew)
{
    using shell::UpdateOffer;
    struct Case { const char *what; QByteArray fresh; QByteArray inst; bool hasInstalled; UpdateOffer expected; };
    const Case cases[] = {
        {"ifupdata2 0", desc(0, "lzerp=2\n"), desc(0, "lzerp=1\n"), true, UpdateOffer::None},
        {"ifupdata2 missing", "[erpwtq]\nlzerp=2\n", desc(0, "lzerp=1\n"), true, UpdateOffer::None},
        {"no installed file", desc(1, "lzerp=2\n"), {}, false, UpdateOffer::Install},
        {"sections equal", desc(1, "lzerp=1\nlib=3\n"), desc(0, "lib=3\nlzerp=1\n"), true, UpdateOffer::None},
        {"case only", desc(1, "LZERP=V1\n"), desc(0, "lzerp=v1\n"), true, UpdateOffer::None},
        {"installed has more", desc(1, "lzerp=1\n"), desc(0, "lzerp=1\nold=9\n"), true, UpdateOffer::None},
        {"new section empty", desc(1, ""), desc(0, "lzerp=1\n"), true, UpdateOffer::None},
        {"a new line", desc(1, "lzerp=1\nlib=4\n"), desc(0, "lzerp=1\nlib=3\n"), true, UpdateOffer::Install},
    };
    for (const Case &c : cases) {
        QFile::remove(installed());
        writeFile(offered(), c.fresh);
        if (c.hasInstalled)
            writeFile(installed(), c.inst);
        EXPECT_EQ(shell::CompareUpdateDescriptions(offered(), installed(), kEdition), c.expected) << c.what;
    }
    QFile::remove(offered());
    EXPECT_EQ(shell::CompareUpdateDescriptions(offered(), installed(), kEdition), UpdateOffer::None);
}

TEST_F(UpdateCheckTest, AnOfferStartsTheUpdaterOnceOnly)
{
    // Nothing downloaded: only the hidden "down" run.
    CheckUpdate(kEdition);
    EXPECT_EQ(starts, QStringList{QStringLiteral("lzUpdataApp down hidden")});
    EXPECT_FALSE(TerminateRequested());

    writeFile(installed(), desc(0, "lzerp=1\n"));
    writeFile(offered(), desc(1, "lzerp=2\n"));
    starts.clear();
    CheckUpdate(kEdition);
    EXPECT_EQ(starts, (QStringList{QStringLiteral("lzUpdataApp down hidden"),
                                   QStringLiteral("lzUpdataApp erpwtq visible")}));
    EXPECT_TRUE(TerminateRequested());

    // The install did not take (the description is unchanged): the program starts normally.
    ClearTerminateRequest();
    starts.clear();
    CheckUpdate(kEdition);
    EXPECT_EQ(starts, QStringList{QStringLiteral("lzUpdataApp down hidden")});
    EXPECT_FALSE(TerminateRequested());

    // A different offer is handed over again.
    writeFile(offered(), desc(1, "lzerp=3\n"));
    starts.clear();
    CheckUpdate(kEdition);
    EXPECT_EQ(starts.size(), 2);
    EXPECT_TRUE(TerminateRequested());
}

// The real updater program against a local update source.
class UpdaterProgramTest : public UpdateCheckTest
{
protected:
    void SetUp() override
    {
        UpdateCheckTest::SetUp();
        ASSERT_TRUE(source.isValid());
        ASSERT_TRUE(QFileInfo(updater()).isExecutable()) << "build the target lzUpdataApp";
        writeFile(installed(), "[info]\nsource=" + source.path().toUtf8() + "\nifupdata2=0\n[erpwtq]\nlzerp=1\n");
    }
    static QString updater() { return lztest::builtAppDir() + QStringLiteral("lzUpdataApp"); }

    static QByteArray package(const QList<QPair<QByteArray, QByteArray>> &files)
    {
        QByteArray p = "LZPKG1\n";
        for (const auto &f : files)
            p += "F 755 " + QByteArray::number(f.second.size()) + " " + f.first + "\n" + f.second;
        return p + "END\n";
    }
    // Publishes a package and a description whose checksum is `sha` (the package's own when empty).
    void publish(const QByteArray &pkg, QByteArray sha = {})
    {
        writeFile(source.path() + QStringLiteral("/p.lzpkg"), pkg);
        if (sha.isEmpty())
            sha = QCryptographicHash::hash(pkg, QCryptographicHash::Sha256).toHex();
        writeFile(source.path() + QStringLiteral("/UpConfig.ini"),
                  desc(1, "lzerp=2\n", "package=p.lzpkg\nsha256=" + sha + "\n"));
    }
    // Runs the updater; with killAt >= 0 it kills itself at that point of an install
    // (shell/UpdateInstall.cpp). Returns its exit code, -1 when it did not end by itself.
    int run(const QString &arg, int killAt = -1)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LZERP_HOME"), app->path());
        env.insert(QStringLiteral("LZUPDATA_QUIET"), QStringLiteral("1"));
        if (killAt >= 0)
            env.insert(QStringLiteral("LZUPDATA_KILL_AT"), QString::number(killAt));
        p.setProcessEnvironment(env);
        p.start(updater(), {arg});
        EXPECT_TRUE(p.waitForFinished(30000));
        lastErr = QString::fromLocal8Bit(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    QString tmp() const { return app->path() + QStringLiteral("UpdataTmp/"); }
    QString journal() const { return tmp() + QStringLiteral("UpInstall.journal"); }
    // What an install leaves in the scratch folder besides the descriptions and the marks.
    QStringList leftovers() const
    {
        return QDir(tmp()).entryList({QStringLiteral(".stage-*"), QStringLiteral(".pkg-*"), QStringLiteral("UpInstall.journal")},
                                     QDir::Dirs | QDir::Files | QDir::Hidden);
    }

    QTemporaryDir source;
    QString lastErr;
};

TEST_F(UpdaterProgramTest, MatchingPackageInstalls)
{
    publish(package({{"lzerp", "new program"}, {"Reports/a.fr3", "template"}}));
    ASSERT_EQ(run(QStringLiteral("down")), 0) << lastErr.toStdString();
    EXPECT_EQ(shell::CompareUpdateDescriptions(offered(), installed(), kEdition), shell::UpdateOffer::Install);

    ASSERT_EQ(run(kEdition), 0) << lastErr.toStdString();
    EXPECT_EQ(readFile(app->path() + QStringLiteral("lzerp")), QByteArray("new program"));
    EXPECT_TRUE(QFileInfo(app->path() + QStringLiteral("lzerp")).isExecutable());
    EXPECT_EQ(readFile(app->path() + QStringLiteral("Reports/a.fr3")), QByteArray("template"));
    // The new description is installed, keeping the source: the next check finds nothing new.
    EXPECT_EQ(shell::UpdateSectionLines(installed(), kEdition), QStringList{QStringLiteral("lzerp=2")});
    EXPECT_TRUE(readFile(installed()).contains(source.path().toUtf8()));
    EXPECT_EQ(shell::CompareUpdateDescriptions(offered(), installed(), kEdition), shell::UpdateOffer::None);
}

TEST_F(UpdaterProgramTest, MismatchingOrUnsafePackagesInstallNothing)
{
    const QByteArray before = readFile(installed());
    const QByteArray good = package({{"lzerp", "new program"}});
    const struct { const char *what; QByteArray pkg; QByteArray sha; } cases[] = {
        {"wrong checksum", good, QByteArray(64, 'a')},
        {"leaves the directory", package({{"lzerp", "x"}, {"../evil", "x"}}), {}},
        {"absolute path", package({{"/tmp/evil", "x"}}), {}},
        {"account sets", package({{"data/TEST.FDB", "x"}}), {}},
        {"truncated", good.left(good.size() - 10), {}},
    };
    for (const auto &c : cases) {
        publish(c.pkg, c.sha);
        ASSERT_EQ(run(QStringLiteral("down")), 0) << c.what;
        EXPECT_NE(run(kEdition), 0) << c.what;
        EXPECT_FALSE(QFile::exists(app->path() + QStringLiteral("lzerp"))) << c.what;
        EXPECT_EQ(readFile(installed()), before) << c.what;
        EXPECT_EQ(leftovers(), QStringList()) << c.what;
    }
    EXPECT_FALSE(QFile::exists(QFileInfo(app->path() + QStringLiteral("../evil")).absoluteFilePath()));
}

TEST_F(UpdaterProgramTest, AFailureOnALaterFilePutsEveryFileBack)
{
    writeFile(app->path() + QStringLiteral("lzerp"), "old program");
    writeFile(app->path() + QStringLiteral("Reports/keep.fr3"), "old template");
    const QByteArray installedBefore = readFile(installed());
    // The second file of each package cannot be written: a directory of that name is in the way.
    QDir().mkpath(app->path() + QStringLiteral("Excel"));
    const struct { const char *what; QByteArray pkg; } cases[] = {
        {"replaced, then blocked", package({{"lzerp", "new program"}, {"Excel", "x"}})},
        {"new file and folder, then blocked",
         package({{"Reports/keep.fr3", "new template"}, {"New/Sub/added.txt", "added"}, {"Excel", "x"}})},
    };
    for (const auto &c : cases) {
        publish(c.pkg);
        ASSERT_EQ(run(QStringLiteral("down")), 0) << c.what;
        EXPECT_NE(run(kEdition), 0) << c.what;
        EXPECT_TRUE(lastErr.contains(QStringLiteral("已还原"))) << c.what << ": " << lastErr.toStdString();
        EXPECT_EQ(readFile(app->path() + QStringLiteral("lzerp")), QByteArray("old program")) << c.what;
        EXPECT_EQ(readFile(app->path() + QStringLiteral("Reports/keep.fr3")), QByteArray("old template")) << c.what;
        EXPECT_FALSE(QFileInfo::exists(app->path() + QStringLiteral("New"))) << c.what;
        EXPECT_TRUE(QFileInfo(app->path() + QStringLiteral("Excel")).isDir()) << c.what;
        EXPECT_EQ(readFile(installed()), installedBefore) << c.what;
    }
    // Nothing of the attempts is left in the scratch folder, no journal either: a failure of
    // the install itself is not an interruption to put right or offer again.
    EXPECT_EQ(leftovers(), QStringList());
}

TEST_F(UpdaterProgramTest, NeverWritesThroughASymbolicLink)
{
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    writeFile(outside.path() + QStringLiteral("/a.fr3"), "outside");
    writeFile(app->path() + QStringLiteral("lzerp"), "old program");
    // A folder of the program directory that leads elsewhere, and a program file that does.
    ASSERT_TRUE(QFile::link(outside.path(), app->path() + QStringLiteral("Reports")));
    ASSERT_TRUE(QFile::link(outside.path() + QStringLiteral("/a.fr3"), app->path() + QStringLiteral("lzlink")));
    const QByteArray installedBefore = readFile(installed());
    for (const QByteArray &target : {QByteArray("Reports/a.fr3"), QByteArray("Reports/new.fr3"), QByteArray("lzlink")}) {
        publish(package({{"lzerp", "new program"}, {target, "written through"}}));
        ASSERT_EQ(run(QStringLiteral("down")), 0) << target.constData();
        EXPECT_NE(run(kEdition), 0) << target.constData();
        EXPECT_TRUE(lastErr.contains(QStringLiteral("符号链接"))) << lastErr.toStdString();
        EXPECT_EQ(readFile(app->path() + QStringLiteral("lzerp")), QByteArray("old program")) << target.constData();
        EXPECT_EQ(readFile(outside.path() + QStringLiteral("/a.fr3")), QByteArray("outside")) << target.constData();
        EXPECT_FALSE(QFileInfo::exists(outside.path() + QStringLiteral("/new.fr3"))) << target.constData();
        EXPECT_TRUE(QFileInfo(app->path() + QStringLiteral("lzlink")).isSymLink());
        EXPECT_EQ(readFile(installed()), installedBefore);
    }
}

// An install of two replaced files and a new one in new folders, killed at each point: begun
// (0), files listed (1), after each file in place (2 to 4), after the description (5).
class InterruptedInstallTest : public UpdaterProgramTest
{
protected:
    enum class Version { Old, New, Mixed };

    void SetUp() override
    {
        UpdaterProgramTest::SetUp();
        installedBefore = readFile(installed());
        pkg = package({{"lzerp", "new program"}, {"Reports/keep.fr3", "new template"}, {"New/Sub/added.txt", "added"}});
        lay();
    }
    // The old version, the update published and its description fetched; nothing else.
    void lay()
    {
        QDir(tmp()).removeRecursively();
        QDir(app->path() + QStringLiteral("New")).removeRecursively();
        writeFile(app->path() + QStringLiteral("lzerp"), "old program");
        writeFile(app->path() + QStringLiteral("Reports/keep.fr3"), "old template");
        writeFile(installed(), installedBefore);
        publish(pkg);
        ASSERT_EQ(run(QStringLiteral("down")), 0) << lastErr.toStdString();
        starts.clear();
        msgs->clear();
        ClearTerminateRequest();
    }
    // Installs killed at `point`: the journal shows the interruption.
    void interruptAt(int point)
    {
        ASSERT_EQ(run(kEdition, point), -1) << "point " << point << ": " << lastErr.toStdString();
        ASSERT_TRUE(QFileInfo::exists(journal())) << "point " << point;
    }
    Version version() const
    {
        const QByteArray p = readFile(app->path() + QStringLiteral("lzerp"));
        const QByteArray t = readFile(app->path() + QStringLiteral("Reports/keep.fr3"));
        const bool added = QFileInfo::exists(app->path() + QStringLiteral("New/Sub/added.txt"));
        const QByteArray desc = readFile(installed());
        if (p == "old program" && t == "old template" && !added && !QFileInfo::exists(app->path() + QStringLiteral("New"))
            && desc == installedBefore)
            return Version::Old;
        if (p == "new program" && t == "new template" && added
            && readFile(app->path() + QStringLiteral("New/Sub/added.txt")) == "added"
            && shell::UpdateSectionLines(installed(), kEdition) == QStringList{QStringLiteral("lzerp=2")}
            && desc.contains(source.path().toUtf8()))
            return Version::New;
        return Version::Mixed;
    }
    QStringList offeredStart() const
    {
        return {QStringLiteral("lzUpdataApp down hidden"), QStringLiteral("lzUpdataApp erpwtq visible")};
    }

    QByteArray installedBefore;
    QByteArray pkg;
};

TEST_F(InterruptedInstallTest, TheNextStartOfTheProgramMakesItWhole)
{
    for (int point = 0; point <= 5; ++point) {
        SCOPED_TRACE(point);
        ASSERT_NO_FATAL_FAILURE(lay());
        ASSERT_NO_FATAL_FAILURE(interruptAt(point));
        if (point >= 2 && point <= 4) {
            EXPECT_EQ(version(), Version::Mixed);
        }

        CheckUpdate(kEdition);
        EXPECT_TRUE(TerminateRequested());
        EXPECT_EQ(leftovers(), QStringList());
        if (point == 0) {
            // Nothing was replaced yet: the update is simply offered again.
            EXPECT_EQ(version(), Version::Old);
            EXPECT_EQ(starts, offeredStart());
            EXPECT_EQ(msgs->count(), 0) << msgs->texts().join('\n').toStdString();
        } else {
            // Every file was staged whole: the install is finished, and the program ends so that
            // the new one starts.
            EXPECT_EQ(version(), Version::New);
            EXPECT_EQ(starts, QStringList());
            ASSERT_EQ(msgs->count(), 1);
            EXPECT_EQ(msgs->last().msg, QStringLiteral("上次被中断的软件更新已完成安装，请重新启动本软件。"));
            // The start after that finds nothing to do.
            ClearTerminateRequest();
            starts.clear();
            CheckUpdate(kEdition);
            EXPECT_FALSE(TerminateRequested());
            EXPECT_EQ(starts, QStringList{QStringLiteral("lzUpdataApp down hidden")});
        }
    }
}

TEST_F(InterruptedInstallTest, WhatCannotBeFinishedIsRolledBackAndOfferedAgain)
{
    // A staged file damaged (a power cut before it reached the disk), or a file in place changed
    // since: the kept files go back.
    const struct { int point; const char *what; std::function<void()> damage; } cases[] = {
        {2, "a staged file damaged", [this] {
             const QStringList stages = QDir(tmp()).entryList({QStringLiteral(".stage-*")}, QDir::Dirs | QDir::Hidden);
             ASSERT_EQ(stages.size(), 1);
             writeFile(tmp() + stages.first() + QStringLiteral("/1"), "new templ");
         }},
        {5, "a file in place changed", [this] { writeFile(app->path() + QStringLiteral("lzerp"), "patched"); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(lay());
        ASSERT_NO_FATAL_FAILURE(interruptAt(c.point));
        ASSERT_NO_FATAL_FAILURE(c.damage());

        CheckUpdate(kEdition);
        EXPECT_EQ(version(), Version::Old);
        EXPECT_EQ(leftovers(), QStringList());
        // The updater takes over at once; the program ends without a word of its own.
        EXPECT_EQ(starts, offeredStart());
        EXPECT_TRUE(TerminateRequested());
        EXPECT_EQ(msgs->count(), 0) << msgs->texts().join('\n').toStdString();

        // Started again, the updater installs the update whole.
        ASSERT_EQ(run(kEdition), 0) << lastErr.toStdString();
        EXPECT_EQ(version(), Version::New);
        EXPECT_EQ(leftovers(), QStringList());
    }
}

TEST_F(InterruptedInstallTest, KeptFilesLostAreReportedNotGuessed)
{
    ASSERT_NO_FATAL_FAILURE(interruptAt(3));
    const QStringList stages = QDir(tmp()).entryList({QStringLiteral(".stage-*")}, QDir::Dirs | QDir::Hidden);
    ASSERT_EQ(stages.size(), 1);
    ASSERT_TRUE(QDir(tmp() + stages.first()).removeRecursively());

    // The replaced files cannot go back and the rest cannot be finished: the operator is told
    // which, nothing is offered, and the journal stays for the next attempt.
    CheckUpdate(kEdition);
    ASSERT_EQ(msgs->count(), 1);
    EXPECT_EQ(msgs->last().kind, MsgKind::Err);
    EXPECT_TRUE(msgs->last().msg.contains(QStringLiteral("lzerp"))) << msgs->last().msg.toStdString();
    EXPECT_TRUE(msgs->last().msg.contains(QStringLiteral("Reports/keep.fr3"))) << msgs->last().msg.toStdString();
    EXPECT_EQ(starts, QStringList());
    EXPECT_FALSE(TerminateRequested());
    EXPECT_TRUE(QFileInfo::exists(journal()));
    // The updater will not install over it either.
    EXPECT_NE(run(kEdition), 0);
    EXPECT_TRUE(lastErr.contains(QStringLiteral("未能还原"))) << lastErr.toStdString();
}

TEST_F(InterruptedInstallTest, TheUpdaterFinishesAnInterruptedInstallItself)
{
    for (const int point : {0, 3}) {
        SCOPED_TRACE(point);
        ASSERT_NO_FATAL_FAILURE(lay());
        ASSERT_NO_FATAL_FAILURE(interruptAt(point));
        ASSERT_EQ(run(kEdition), 0) << lastErr.toStdString();
        EXPECT_EQ(version(), Version::New);
        EXPECT_EQ(leftovers(), QStringList());
    }
}

// The hidden "down" run puts an interrupted install right as the program's start does: finished
// when it can be, else rolled back and offered again; an install still running is left alone.
TEST_F(InterruptedInstallTest, TheDownRunMakesItWholeAsTheStartDoes)
{
    const struct { int point; bool damaged; Version after; const char *says; } cases[] = {
        {3, false, Version::New, "已完成安装"},
        {2, true, Version::Old, "已撤销，原来的文件已还原"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.point);
        ASSERT_NO_FATAL_FAILURE(lay());
        // The program handed this description to the updater before it was interrupted.
        writeFile(tmp() + QStringLiteral("UpOffered.sha256"), updater::FileSha256(offered()) + '\n');
        ASSERT_NO_FATAL_FAILURE(interruptAt(c.point));
        if (c.damaged) {
            const QStringList stages = QDir(tmp()).entryList({QStringLiteral(".stage-*")}, QDir::Dirs | QDir::Hidden);
            ASSERT_EQ(stages.size(), 1);
            writeFile(tmp() + stages.first() + QStringLiteral("/1"), "new templ");
        }
        {
            const updater::InstallLock running(app->path());
            ASSERT_TRUE(running.held());
            EXPECT_NE(run(QStringLiteral("down")), 0);
            EXPECT_TRUE(lastErr.contains(QStringLiteral("另一个更新程序正在安装更新"))) << lastErr.toStdString();
            EXPECT_EQ(version(), Version::Mixed);
        }
        ASSERT_EQ(run(QStringLiteral("down")), 0) << lastErr.toStdString();
        EXPECT_TRUE(lastErr.contains(QString::fromUtf8(c.says))) << lastErr.toStdString();
        EXPECT_EQ(version(), c.after);
        EXPECT_EQ(leftovers(), QStringList());
        EXPECT_TRUE(QFileInfo::exists(offered()));

        // The start that follows finds nothing to put right; a rolled-back update is offered again.
        CheckUpdate(kEdition);
        EXPECT_EQ(msgs->count(), 0) << msgs->texts().join('\n').toStdString();
        EXPECT_EQ(starts, c.after == Version::Old ? offeredStart() : QStringList{QStringLiteral("lzUpdataApp down hidden")});
    }
}

TEST_F(InterruptedInstallTest, AnInstallInterruptedAgainAndAgainIsOfferedThreeTimesMore)
{
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_NO_FATAL_FAILURE(interruptAt(0));
        starts.clear();
        ClearTerminateRequest();
        CheckUpdate(kEdition);
        EXPECT_EQ(version(), Version::Old);
        EXPECT_EQ(starts, offeredStart());
        EXPECT_TRUE(TerminateRequested());
    }
    // The fourth time files had to be put back: the program says so and ends, as it may be the
    // new one, but the updater is not started again.
    ASSERT_NO_FATAL_FAILURE(interruptAt(2));
    const QStringList stages = QDir(tmp()).entryList({QStringLiteral(".stage-*")}, QDir::Dirs | QDir::Hidden);
    ASSERT_EQ(stages.size(), 1);
    writeFile(tmp() + stages.first() + QStringLiteral("/1"), "new templ");
    starts.clear();
    ClearTerminateRequest();
    CheckUpdate(kEdition);
    EXPECT_EQ(version(), Version::Old);
    EXPECT_EQ(starts, QStringList{QStringLiteral("lzUpdataApp down hidden")});
    EXPECT_TRUE(TerminateRequested());
    ASSERT_EQ(msgs->count(), 1);
    EXPECT_EQ(msgs->last().msg, QStringLiteral("上次被中断的软件更新已撤销，原来的文件已还原，请重新启动本软件。"));
    // And the start after that is an ordinary one: the check never starts the updater at every start.
    starts.clear();
    ClearTerminateRequest();
    CheckUpdate(kEdition);
    EXPECT_EQ(starts, QStringList{QStringLiteral("lzUpdataApp down hidden")});
    EXPECT_FALSE(TerminateRequested());
}

TEST_F(InterruptedInstallTest, AnInstallStillRunningIsLeftAlone)
{
    ASSERT_NO_FATAL_FAILURE(interruptAt(3));
    {
        // An updater holding the lock: its journal is not an interrupted install's.
        const updater::InstallLock running(app->path());
        ASSERT_TRUE(running.held());
        CheckUpdate(kEdition);
        EXPECT_EQ(version(), Version::Mixed);
        EXPECT_TRUE(QFileInfo::exists(journal()));
        EXPECT_EQ(starts, QStringList());
        EXPECT_FALSE(TerminateRequested());
        EXPECT_NE(run(kEdition), 0);
        EXPECT_TRUE(lastErr.contains(QStringLiteral("另一个更新程序正在安装更新"))) << lastErr.toStdString();
    }
    CheckUpdate(kEdition);
    EXPECT_EQ(version(), Version::New);
}

} // namespace
