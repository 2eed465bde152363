// The system layer: single-instance lock, program directory and file versions.
#include "platform/sys/FileVersion.h"
#include "platform/sys/ProgramDir.h"
#include "platform/sys/SingleInstance.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

using sys::SingleInstance;
using Outcome = sys::SingleInstance::Outcome;


namespace {

// ctest runs cases in parallel processes: each case locks a name of its own.
QString uniqueName() { return QStringLiteral("lzErpTest-") + QUuid::createUuid().toString(QUuid::Id128); }

// flock(1) in another process, without waiting: 0 when it got the lock, 1 when it is taken.
int lockFromOtherProcess(const QString &path)
{
    // Besides the two results named above, QProcess::execute gives -2 when flock cannot be started
    // and -1 when it crashes, so a machine without the tool fails the checks. The lock lasts only
    // while `true` runs.
    return QProcess::execute(QStringLiteral("flock"), {QStringLiteral("-n"), path, QStringLiteral("true")});
}

} // namespace

TEST(SingleInstance, OneHolderAtATimeInThisProcess)
{
    const QString name = uniqueName();
    SingleInstance a(name);
    SingleInstance b(name);
    EXPECT_EQ(a.lockFilePath(), b.lockFilePath());
    EXPECT_EQ(a.tryLock(), Outcome::Acquired);
    EXPECT_EQ(a.tryLock(), Outcome::Acquired); // already held: no second lock on itself
    // The lock belongs to the object, not the process: a second object with the same name is
    // refused like a stranger.
    EXPECT_EQ(b.tryLock(), Outcome::Busy);
    EXPECT_FALSE(b.isLocked());
    a.unlock();
    EXPECT_EQ(b.tryLock(), Outcome::Acquired);
    {
        // The scope destroys c before b is checked, so neither its refused attempt nor its
        // destructor may release b's lock.
        SingleInstance c(name);
        EXPECT_EQ(c.tryLock(), Outcome::Busy);
    }
    EXPECT_TRUE(b.isLocked()); // a failed attempt disturbs nobody
    QFile::remove(a.lockFilePath());
}

TEST(SingleInstance, OtherProcessesAreKeptOutAndADeadHolderBlocksNothing)
{
    const QString name = uniqueName();
    // Held by pointer so that the destructor can run in mid-test; the path is read first because
    // it is needed afterwards.
    auto holder = std::make_unique<SingleInstance>(name);
    const QString path = holder->lockFilePath();
    ASSERT_EQ(holder->tryLock(), Outcome::Acquired);
    EXPECT_EQ(lockFromOtherProcess(path), 1);
    holder.reset(); // the destructor releases
    EXPECT_EQ(lockFromOtherProcess(path), 0);

    // Another process takes the lock and is killed while holding it.
    QProcess other;
    // The word after the script becomes $0 and the path $1. `9>>` creates the file without
    // truncating it. The last `exec` turns the shell into sleep, so the process killed below is
    // the one holding descriptor 9; a sleep child would inherit it and keep the lock.
    other.start(QStringLiteral("sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("exec 9>>\"$1\" && flock -n 9 && echo locked && exec sleep 30"),
                 QStringLiteral("sh"), path});
    // "locked" is printed only after flock succeeded, so from here on the lock is surely held.
    ASSERT_TRUE(other.waitForReadyRead(60000)) << other.readAllStandardError().constData();
    ASSERT_EQ(other.readAllStandardOutput().trimmed(), QByteArray("locked"));
    SingleInstance me(name);
    EXPECT_EQ(me.tryLock(), Outcome::Busy);
    other.kill();
    // The kernel drops the lock when the dead process's descriptors close, so trying before it has
    // ended would be a race.
    ASSERT_TRUE(other.waitForFinished(60000));
    EXPECT_EQ(me.tryLock(), Outcome::Acquired);
    me.unlock();
    QFile::remove(path);
}

TEST(ProgramDir, HomeVariableOrExecutableDirectoryWithTrailingSlash)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // qgetenv returns an empty array for both an unset and an empty variable; this flag lets the
    // end of the test restore the right one.
    const bool had = qEnvironmentVariableIsSet("LZERP_HOME");
    const QByteArray old = qgetenv("LZERP_HOME");

    struct Case { QString home; QString expected; };
    const Case cases[] = {
        {tmp.path(), tmp.path() + "/"},
        {tmp.path() + "/", tmp.path() + "/"},
        {QString(), QCoreApplication::applicationDirPath() + "/"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.home.toStdString());
        if (c.home.isEmpty())
            qunsetenv("LZERP_HOME");
        else
            qputenv("LZERP_HOME", c.home.toUtf8());
        // The cases run in one process, so the variable has to be read anew on each call.
        EXPECT_EQ(sys::programDir(), c.expected);
    }

    if (had)
        qputenv("LZERP_HOME", old);
    else
        qunsetenv("LZERP_HOME");
}

TEST(FileVersion, FoundInOurExecutable)
{
    EXPECT_EQ(sys::currentVersion(), QStringLiteral(LZ_VERSION_STRING));
    EXPECT_EQ(sys::fileVersion(QCoreApplication::applicationFilePath()), sys::currentVersion());
}

TEST(FileVersion, OnlyAWholeMarkerCounts)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // Built at run time: a whole marker written as one literal here would be found in this
    // very test program.
    const QByteArray prefix(LZ_FILE_VERSION_PREFIX);
    // The zero byte is added by hand because QByteArray(version) stops before the terminator.
    auto marker = [&](const char *version) { return prefix + QByteArray(version) + '\0'; };
    const qsizetype block = 4 * 1024 * 1024;

    struct Case { const char *what; QByteArray content; QString expected; };
    // The explicit length 8 keeps the zero inside "9.9\0junk", so the search must go on past a
    // rejected candidate. The boundary case starts its marker at byte 4194294, ten before the 4
    // MiB mark.
    const Case cases[] = {
        {"no marker", QByteArray(1000, 'x'), QString()},
        {"empty file", QByteArray(), QString()},
        {"bare prefix", prefix + '\0' + QByteArray(50, 'y'), QString()},
        {"three parts", marker("1.2.3"), QString()},
        {"letters", marker("1.2.3.a"), QString()},
        {"not ended", prefix + "1.2.3.4", QString()},
        {"after a false start", prefix + QByteArray("9.9\0junk", 8) + marker("2.0.0.15"), QStringLiteral("2.0.0.15")},
        {"across a block boundary", QByteArray(block - 10, '\0') + marker("9.8.7.6"), QStringLiteral("9.8.7.6")},
        {"far into the file", QByteArray(3 * block + 123, 'z') + marker("7.3.0.2"), QStringLiteral("7.3.0.2")},
    };
    int i = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = tmp.filePath(QString::number(i++));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        // Closing flushes the buffered bytes before the file is read by path.
        f.close();
        EXPECT_EQ(sys::fileVersion(path), c.expected);
    }
    // A missing file gives the same empty result as one without a marker.
    EXPECT_EQ(sys::fileVersion(tmp.filePath(QStringLiteral("missing"))), QString());
}
