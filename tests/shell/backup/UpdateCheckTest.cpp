// The update check at start-up and the updater program: what counts as new, that an offer
// starts the updater once only, and that the updater installs only a package whose checksum
// matches and whose paths stay inside the program directory.
#include "support/rules/TestEnv.h"
#include "core/AppTerminate.h"
#include "shell/UpdateCheck.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
        app.reset();
    }
    QString installed() const { return app->path() + QStringLiteral("UpConfig.ini"); }
    QString offered() const { return app->path() + QStringLiteral("UpdataTmp/UpConfig.ini"); }

    std::unique_ptr<lztest::TempAppDir> app;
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
    int run(const QString &arg)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LZERP_HOME"), app->path());
        env.insert(QStringLiteral("LZUPDATA_QUIET"), QStringLiteral("1"));
        p.setProcessEnvironment(env);
        p.start(updater(), {arg});
        EXPECT_TRUE(p.waitForFinished(30000));
        lastErr = QString::fromLocal8Bit(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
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
    // Nothing of the attempts is left in the scratch folder.
    EXPECT_TRUE(QDir(app->path() + QStringLiteral("UpdataTmp"))
                    .entryList({QStringLiteral(".stage-*"), QStringLiteral(".pkg-*")}, QDir::Dirs | QDir::Files | QDir::Hidden)
                    .isEmpty());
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

} // namespace
