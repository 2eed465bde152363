// Stand-alone backups and restores of the open account set, the refusals of damaged or foreign
// backups, the names of the menu backup and the exit dialog.
#include "support/DmFixture.h"
#include "core/CommonStream.h"
#include "core/SysSet.h"
#include "shell/Backup.h"
#include "shell/Unit_Close.h"
#include "support/OperatorText.h"

#include <QBuffer>
#include <QLabel>
#include <QProgressBar>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QApplication>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <sys/resource.h>

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray inflate(const QString &fbz)
{
    QByteArray b = readAll(fbz);
    EXPECT_TRUE(DecompressMemStream(&b)) << fbz.toStdString();
    return b;
}

class BackupTest : public DmTest
{
protected:
    void SetUp() override
    {
        DmTest::SetUp();
        strAppPath = app->path();
        strUserCode = QStringLiteral("admin");
        ASSERT_TRUE(out.isValid());
    }

    // A table of marker rows in the open set.
    void addRows(int from, int to)
    {
        if (scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME='BK_T'")).asInt() == 0)
            exec(QStringLiteral("CREATE TABLE BK_T (ID INTEGER NOT NULL, S VARCHAR(200))"));
        for (int i = from; i < to; ++i)
            exec(QStringLiteral("INSERT INTO BK_T (ID, S) VALUES (:i, :s)"),
                 {{QStringLiteral("i"), db::Value(i)},
                  {QStringLiteral("s"), db::Value(QStringLiteral("行%1").arg(i))}});
    }
    int64_t rows() { return scalar(QStringLiteral("SELECT COUNT(*) FROM BK_T")).asInt(); }

    QString dir() const { return out.path() + QLatin1Char('/'); }
    QStringList scratchLeft() const
    {
        return QDir(app->dataDir()).entryList({QStringLiteral(".lz*")}, QDir::Files | QDir::Hidden);
    }

    // A good backup of the set as it stands, taken by the menu command.
    QString menuBackup(const QString &name)
    {
        shell::BackupCurrentSet([&] { return dir() + name; });
        EXPECT_EQ(msgs->last().msg, QStringLiteral("已成功备份当前账套。"));
        // Seconds of copying and checking under a progress window, gone before the message.
        EXPECT_TRUE(progress->texts().contains(QStringLiteral("正在备份账套数据，请稍后...")));
        EXPECT_EQ(progress->open(), 0);
        return dir() + name + QStringLiteral(".fbz");
    }

    QTemporaryDir out;
};

TEST_F(BackupTest, ExitBackupOfTheOpenSetRestoresToTheSameRows)
{
    connect();
    addRows(0, 50);
    AutoDir = out.path();
    const QDateTime now(QDate(2024, 5, 6), QTime(13, 45, 7));
    shell::LocalBackupOnExit(now);

    const QString fbz = dir() + QStringLiteral("2024-05-06 13_45_07.fbz");
    ASSERT_EQ(msgs->last().msg, QStringLiteral("数据已成功备份至：") + fbz);
    EXPECT_TRUE(progress->texts().contains(QStringLiteral("正在备份账套数据，请稍后...")));
    EXPECT_EQ(progress->open(), 0);
    const QFile::Permissions perms = QFile::permissions(fbz);
    EXPECT_TRUE(perms & QFile::ReadOwner);
    EXPECT_FALSE(perms & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));
    EXPECT_FALSE(QFile::exists(dir() + QStringLiteral("2024-05-06 13_45_07.FDB")));
    // The set left backup mode and stayed connected.
    ASSERT_TRUE(tdm->fdCon.isOpen());
    EXPECT_EQ(scalar(QStringLiteral("SELECT MON$BACKUP_STATE FROM MON$DATABASE")).asInt(), 0);
    EXPECT_FALSE(QFile::exists(app->dataDir() + QStringLiteral("TEST.FDB.delta")));

    addRows(50, 80);   // written after the backup: gone after the restore
    shell::RestoreCurrentSet([&] { return QStringLiteral("  ") + fbz + QStringLiteral(" "); });
    ASSERT_EQ(msgs->last().msg, QStringLiteral("数据恢复成功，请重新启动本软件。"));
    ASSERT_TRUE(tdm->fdCon.isOpen());
    EXPECT_EQ(rows(), 50);
    EXPECT_EQ(scalar(QStringLiteral("SELECT S FROM BK_T WHERE ID = 49")).asString(), QStringLiteral("行49"));
    EXPECT_TRUE(scratchLeft().isEmpty()) << scratchLeft().join(' ').toStdString();
}

TEST_F(BackupTest, MenuBackupInflatesToTheDatabaseFileByteForByte)
{
    connect();
    addRows(0, 10);
    const QString fbz = menuBackup(QStringLiteral("whole"));
    EXPECT_TRUE(tdm->fdCon.isOpen());   // reopened after the copy
    EXPECT_FALSE(QFile::exists(dir() + QStringLiteral("whole.FDB")));

    // Without a data module nothing is attached: the copy is the file exactly.
    tdm->fdCon.close();
    dm = nullptr;
    const QString fbz2 = menuBackup(QStringLiteral("again"));
    const QByteArray set = readAll(app->dataDir() + QStringLiteral("TEST.FDB"));
    const QByteArray inflated = inflate(fbz2);
    ASSERT_EQ(inflated.size(), set.size());
    EXPECT_TRUE(inflated == set);
    // The stored length is the file's length, little-endian.
    const QByteArray head = readAll(fbz2).left(4);
    EXPECT_EQ(quint32(quint8(head[0]) | quint8(head[1]) << 8 | quint8(head[2]) << 16 | quint32(quint8(head[3])) << 24),
              quint32(set.size()));
}

TEST_F(BackupTest, MenuBackupNames)
{
    struct Case { const char *chosen; const char *fbz; };
    const Case cases[] = {
        {"plain", "plain.fbz"},
        {"lower.fdb", "lower.fbz"},
        {"mixed.FdB", "mixed.fbz"},
        {"typed.fbz", "typed.fbz"},
        {"帐套 备份", "帐套 备份.fbz"},
    };
    dm = nullptr;
    for (const Case &c : cases) {
        msgs->clear();
        shell::BackupCurrentSet([&] { return dir() + QString::fromUtf8(c.chosen); });
        EXPECT_EQ(msgs->last().msg, QStringLiteral("已成功备份当前账套。")) << c.chosen;
        EXPECT_TRUE(QFile::exists(dir() + QString::fromUtf8(c.fbz))) << c.chosen;
    }
    // Only the .fbz files remain.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), int(std::size(cases)));
}

TEST_F(BackupTest, MenuBackupRefusals)
{
    connect();
    // The copy never overwrites: an existing scratch name stops the backup and stays as it was.
    writeAll(dir() + QStringLiteral("taken.FDB"), "mine");
    shell::BackupCurrentSet([&] { return dir() + QStringLiteral("taken"); });
    EXPECT_EQ(msgs->last().kind, MsgKind::Err);
    EXPECT_EQ(msgs->last().msg, QStringLiteral("数据备份失败，可能指定目录下已存在相同文件名的数据文件。"));
    EXPECT_EQ(readAll(dir() + QStringLiteral("taken.FDB")), QByteArray("mine"));
    EXPECT_FALSE(QFile::exists(dir() + QStringLiteral("taken.fbz")));
    EXPECT_TRUE(tdm->fdCon.isOpen());
    // Nor is it taken for a scratch file at the next start.
    EXPECT_TRUE(shell::RemoveLeftoverScratchFiles(app->path()).isEmpty());
    EXPECT_EQ(readAll(dir() + QStringLiteral("taken.FDB")), QByteArray("mine"));

    // Cancelled dialog: nothing happens.
    msgs->clear();
    shell::BackupCurrentSet([] { return QString(); });
    EXPECT_EQ(msgs->count(), 0);
    EXPECT_TRUE(tdm->fdCon.isOpen());

    // The set's file is gone.
    strDBName = QStringLiteral("NOSUCH");
    bool asked = false;
    shell::BackupCurrentSet([&] { asked = true; return dir() + QStringLiteral("x"); });
    EXPECT_FALSE(asked);
    EXPECT_EQ(msgs->last().msg, QStringLiteral("源数据文件已经不存在，备份数据失败"));
}

TEST_F(BackupTest, DamagedOrForeignBackupsAreRefusedAndTheSetIsUntouched)
{
    connect();
    addRows(0, 20);
    const QByteArray good = readAll(menuBackup(QStringLiteral("good")));
    ASSERT_GT(good.size(), 1000);

    QByteArray corrupt = good;
    for (int i = good.size() / 2; i < good.size() / 2 + 64; ++i)
        corrupt[i] = char(corrupt[i] ^ 0x5A);
    QByteArray randomStream(100000, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(randomStream.data()), randomStream.size() / 4);
    QByteArray notADb = randomStream;
    ASSERT_TRUE(CompressMemStream(&notADb));
    QByteArray catalogue = readAll(app->dataDir() + QStringLiteral("MUTILDB.FDB"));
    ASSERT_TRUE(CompressMemStream(&catalogue));   // a database, but no account set

    const struct { const char *name; QByteArray bytes; } cases[] = {
        {"truncated.fbz", good.left(good.size() / 2)},
        {"short.fbz", good.left(3)},
        {"corrupt.fbz", corrupt},
        {"trailing.fbz", good + QByteArray("x")},
        {"notstream.fbz", QByteArray("this is not a compressed stream at all")},
        {"random.fbz", notADb},
        {"catalogue.fbz", catalogue},
        {"garbage.fdb", randomStream},
    };
    for (const auto &c : cases) {
        msgs->clear();
        const QString path = dir() + QString::fromUtf8(c.name);
        writeAll(path, c.bytes);
        shell::RestoreCurrentSet([&] { return path; });
        ASSERT_EQ(msgs->count(), 1) << c.name;
        EXPECT_EQ(msgs->last().kind, MsgKind::Err) << c.name;
        // The message says why after the step's own text, in Chinese, and what to do.
        EXPECT_TRUE(msgs->last().msg.startsWith(QStringLiteral("恢复失败。"))) << c.name;
        EXPECT_GT(msgs->last().msg.size(), 5) << c.name;
        EXPECT_TRUE(lztest::EnglishOnlyInDetail(msgs->last().msg)) << msgs->last().msg.toStdString();
        ASSERT_TRUE(tdm->fdCon.isOpen()) << c.name;
        EXPECT_EQ(rows(), 20) << c.name;
        EXPECT_TRUE(scratchLeft().isEmpty()) << c.name;
    }

    msgs->clear();
    shell::RestoreCurrentSet([&] { return dir() + QStringLiteral("missing.fbz"); });
    EXPECT_EQ(msgs->last().msg, QStringLiteral("源文件不存在。"));
}

// A backup whose stream inflates to something that is no database is refused from its first
// bytes, before it is written out at length: no file of the process may grow past 8 MB here, which
// writing out 64 MB of it would meet as a full disk. A database header whose pages cannot fill the
// recorded length is refused as early.
TEST_F(BackupTest, ABackupOfSomethingElseIsRefusedFromItsFirstBytes)
{
    connect();
    addRows(0, 5);
    QByteArray db = inflate(menuBackup(QStringLiteral("good")));
    const int pageSize = quint8(db[16]) | quint8(db[17]) << 8;
    QByteArray zeros(64 << 20, '\0');
    ASSERT_TRUE(CompressMemStream(&zeros));
    QByteArray ragged = db.left(pageSize) + QByteArray(32 << 20, 'x') + QByteArray("x");
    ASSERT_TRUE(CompressMemStream(&ragged));
    writeAll(dir() + QStringLiteral("zeros.fbz"), zeros);
    writeAll(dir() + QStringLiteral("ragged.fbz"), ragged);

    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto signalBefore = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit small{rlim_t(8) << 20, before.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    QStringList said;
    for (const char *name : {"zeros.fbz", "ragged.fbz"}) {
        msgs->clear();
        shell::RestoreCurrentSet([&] { return dir() + QLatin1String(name); });
        said << msgs->texts().join(QLatin1Char('|'));
    }
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, signalBefore);
    EXPECT_EQ(said.value(0), QStringLiteral("恢复失败。备份文件中不是数据库文件。请选择另一个备份文件。"));
    EXPECT_EQ(said.value(1), QStringLiteral("恢复失败。数据库文件不完整：长度 %1 字节不是页大小 %2 字节的整数倍。请选择另一个备份文件。")
                                 .arg(pageSize + (32 << 20) + 1)
                                 .arg(pageSize));
    ASSERT_TRUE(tdm->fdCon.isOpen());
    EXPECT_EQ(rows(), 5);
    EXPECT_TRUE(scratchLeft().isEmpty());
}

// Paints of the progress window's text, in order, each text once.
class PaintedTexts : public QObject
{
public:
    QStringList texts;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            const QString text = static_cast<QLabel *>(watched)->text();
            if (texts.isEmpty() || texts.last() != text)
                texts << text;
        }
        return false;
    }
};

// The progress windows of the backup and of the restore's check stay drawn while files are
// copied, checked and compressed, off the window's thread: each says which step runs, and
// meanwhile it is the one window that takes the operator's input.
TEST_F(BackupTest, TheProgressWindowsAreDrawnAndSayWhichStepRuns)
{
    connect();
    addRows(0, 20);
    struct Case
    {
        const char *name;
        QString stepsBegin;
        std::vector<const char *> steps;   // the first of the restore's is over too soon to be drawn
        std::function<void()> run;
        QString done;
    };
    const QString fbz = dir() + QStringLiteral("drawn");
    const std::vector<Case> cases = {
        {"backup", QStringLiteral("正在备份账套数据："), {"复制账套文件", "压缩备份文件", "校验副本", "核对每个表的行数"},
         [&] { shell::BackupCurrentSet([&] { return fbz; }); }, QStringLiteral("已成功备份当前账套。")},
        {"restore", QStringLiteral("正在检查备份文件："), {"校验数据库文件", "检查账套的结构"},
         [&] { shell::RestoreCurrentSet([&] { return fbz + QStringLiteral(".fbz"); }); },
         QStringLiteral("数据恢复成功，请重新启动本软件。")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setProgressHost(nullptr);   // the real window
        PaintedTexts painted;
        int seen = 0, modal = 0;
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (w->objectName() != QLatin1String("frmProcess") || !w->isVisible())
                    continue;
                auto *label = w->findChild<QLabel *>(QStringLiteral("Label1"));
                if (label && !label->property("watched").toBool()) {
                    label->installEventFilter(&painted);
                    label->setProperty("watched", true);
                }
                if (label && label->text().startsWith(c.stepsBegin)) {   // a step runs
                    ++seen;
                    modal += QApplication::activeModalWidget() == w;
                }
            }
        });
        watch.start();
        c.run();
        watch.stop();
        setProgressHost(progress.get());
        ASSERT_EQ(msgs->last().msg, c.done);
        for (const char *step : c.steps) {
            const QString text = c.stepsBegin + QString::fromUtf8(step) + QStringLiteral("，请稍后...");
            EXPECT_TRUE(painted.texts.contains(text)) << step << ": " << painted.texts.join('|').toStdString();
        }
        EXPECT_GT(seen, 0);
        EXPECT_EQ(modal, seen);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    EXPECT_EQ(rows(), 20);
    EXPECT_TRUE(scratchLeft().isEmpty());
}

TEST_F(BackupTest, RestoreOfAnFdbAndRefusalWhileAttachedElsewhere)
{
    connect();
    addRows(0, 5);
    // A copy of another set with rows of its own.
    const QString other = app->makeAccountSet(QStringLiteral("OTHER"));
    {
        db::Connection c;
        db::ConnectParams p;
        p.database = other;
        c.open(p);
        c.execute(QStringLiteral("CREATE TABLE BK_T (ID INTEGER NOT NULL, S VARCHAR(200))"));
        c.execute(QStringLiteral("INSERT INTO BK_T (ID, S) VALUES (1, 'other')"));
        c.close();
    }
    const QString source = dir() + QStringLiteral("other.FDB");
    ASSERT_TRUE(QFile::copy(other, source));

    // A second attachment to the set: nothing is replaced.
    {
        db::Connection second;
        db::ConnectParams p;
        p.database = app->dataDir() + QStringLiteral("TEST.FDB");
        second.open(p);
        shell::RestoreCurrentSet([&] { return source; });
        EXPECT_EQ(msgs->last().msg, QStringLiteral("数据恢复失败，可能数据文件已经被占用，请稍后再试。"));
        EXPECT_EQ(rows(), 5);
        second.close();
    }
    EXPECT_TRUE(scratchLeft().isEmpty());

    shell::RestoreCurrentSet([&] { return source; });
    ASSERT_EQ(msgs->last().msg, QStringLiteral("数据恢复成功，请重新启动本软件。"));
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT S FROM BK_T")).asString(), QStringLiteral("other"));
    EXPECT_TRUE(scratchLeft().isEmpty());
}

// A set reached through a link in the data directory is restored where it lies: the link stays,
// the file it names takes the backup's data, and the set is entered from it again.
TEST_F(BackupTest, ARestoreOfASetReachedThroughALinkReplacesTheFileItNames)
{
    const QString set = app->dataDir() + QStringLiteral("TEST.FDB");
    QTemporaryDir elsewhere;
    const QString target = QDir(elsewhere.path()).filePath(QStringLiteral("TEST.FDB"));
    ASSERT_TRUE(QFile::rename(set, target));
    ASSERT_TRUE(QFile::link(target, set));
    connect();
    addRows(0, 10);
    const QString fbz = menuBackup(QStringLiteral("linked"));
    addRows(10, 15);

    shell::RestoreCurrentSet([&] { return fbz; });
    ASSERT_EQ(msgs->last().msg, QStringLiteral("数据恢复成功，请重新启动本软件。"));
    EXPECT_TRUE(QFileInfo(set).isSymLink());
    EXPECT_EQ(QFileInfo(set).symLinkTarget(), target);
    ASSERT_TRUE(tdm->fdCon.isOpen());
    EXPECT_EQ(rows(), 10);
    EXPECT_EQ(scalar(QStringLiteral("SELECT MON$BACKUP_STATE FROM MON$DATABASE")).asInt(), 0);
    tdm->fdCon.close();
    {
        db::Connection c;
        db::ConnectParams p;
        p.database = target;
        c.open(p);
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM BK_T")).asInt(), 10);
        c.close();
    }
    // Nothing is left beside the set or in the data directory.
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("TEST.FDB")});
    EXPECT_TRUE(scratchLeft().isEmpty());
    EXPECT_FALSE(QFile::exists(app->path() + QStringLiteral(".lzscratch")));
}

// A disk that fills part way through a write cuts the write short without an error of its own: the
// failure still carries the system's reason, never "Unknown error". Here no file of the process
// may grow past 1 MB, which the copy of the set meets as it would a full disk.
TEST_F(BackupTest, ACopyCutShortByTheDiskSaysWhyInTheSystemsWords)
{
    const QString set = app->dataDir() + QStringLiteral("TEST.FDB");
    ASSERT_GT(QFileInfo(set).size(), 2 << 20);
    const QString copy = dir() + QStringLiteral("copy.FDB");
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto signalBefore = std::signal(SIGXFSZ, SIG_IGN);   // a write past the limit fails instead
    const rlimit small{rlim_t(1) << 20, before.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    QString reason, detail;
    try {
        shell::SnapshotDatabase(nullptr, set, copy);
    } catch (const shell::BackupError &e) {
        reason = e.reason();
        detail = e.detail();
    }
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, signalBefore);
    EXPECT_TRUE(reason.startsWith(QStringLiteral("向目录"))) << reason.toStdString();
    EXPECT_TRUE(detail.endsWith(QString::fromLocal8Bit(std::strerror(EFBIG)))) << detail.toStdString();
    EXPECT_FALSE(detail.contains(QStringLiteral("Unknown error"))) << detail.toStdString();
    EXPECT_FALSE(QFile::exists(copy));
}

TEST_F(BackupTest, TruncatedSetsAreRefusedAndAValidBackupStillRestores)
{
    connect();
    addRows(0, 20);
    const QString fbz = menuBackup(QStringLiteral("whole"));
    const QByteArray db = inflate(fbz);
    ASSERT_GT(db.size(), 1 << 20);
    const int pageSize = quint8(db[16]) | quint8(db[17]) << 8;

    // Cut at whole pages and in the middle of one. (Free pages at the very end of a file are no
    // loss: a file without them is whole, and Firebird's validation says so.)
    struct Cut { const char *what; qint64 size; };
    const qint64 pages = db.size() / pageSize;
    const Cut cuts[] = {
        {"50 %", pages / 2 * pageSize},
        {"75 %", pages * 3 / 4 * pageSize},
        {"90 %", pages * 9 / 10 * pageSize},
        {"99 %, inside a page", (db.size() * 99 / 100) | 1},
    };
    for (const Cut &cut : cuts) {
        const QByteArray part = db.left(int(cut.size));
        QByteArray packed = part;
        ASSERT_TRUE(CompressMemStream(&packed));
        for (const auto &[suffix, bytes] : {std::pair{".fbz", packed}, std::pair{".fdb", part}}) {
            SCOPED_TRACE(std::string(cut.what) + suffix);
            msgs->clear();
            const QString path = dir() + QStringLiteral("cut") + QLatin1String(suffix);
            QFile::remove(path);
            writeAll(path, bytes);
            shell::RestoreCurrentSet([&] { return path; });
            ASSERT_EQ(msgs->count(), 1) << msgs->texts().join('|').toStdString();   // nothing was asked
            EXPECT_EQ(msgs->last().kind, MsgKind::Err);
            EXPECT_TRUE(msgs->last().msg.startsWith(QStringLiteral("恢复失败。数据库文件"))) << msgs->last().msg.toStdString();
            ASSERT_TRUE(tdm->fdCon.isOpen());
            EXPECT_EQ(rows(), 20);
            EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ZLUSERINFO")).asInt(), 1);
            EXPECT_TRUE(scratchLeft().isEmpty());
        }
    }

    // The whole backup restores.
    addRows(20, 30);
    msgs->clear();
    shell::RestoreCurrentSet([&] { return fbz; });
    EXPECT_EQ(msgs->last().msg, QStringLiteral("数据恢复成功，请重新启动本软件。"));
    EXPECT_EQ(rows(), 20);
}

TEST_F(BackupTest, RestoreAsksNamingTheSetAndTheBackupsDate)
{
    connect();
    addRows(0, 7);
    const QString fbz = menuBackup(QStringLiteral("dated"));
    const QDateTime stamp(QDate(2023, 11, 5), QTime(8, 30, 15));
    {
        QFile f(fbz);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    addRows(7, 9);

    // "否": nothing changes.
    msgs->clear();
    msgs->queueAnswer(false);
    shell::RestoreCurrentSet([&] { return fbz; });
    ASSERT_EQ(msgs->count(), 1);
    EXPECT_EQ(msgs->last().kind, MsgKind::Ask);
    EXPECT_EQ(msgs->last().title, QStringLiteral("系统询问"));
    EXPECT_TRUE(msgs->last().msg.contains(QStringLiteral("“TEST”"))) << msgs->last().msg.toStdString();
    EXPECT_TRUE(msgs->last().msg.contains(QStringLiteral("2023-11-05 08:30:15"))) << msgs->last().msg.toStdString();
    ASSERT_TRUE(tdm->fdCon.isOpen());
    EXPECT_EQ(rows(), 9);
    EXPECT_TRUE(scratchLeft().isEmpty());

    // "是": the backup replaces the set.
    msgs->clear();
    msgs->queueAnswer(true);
    shell::RestoreCurrentSet([&] { return fbz; });
    EXPECT_EQ(msgs->texts().size(), 2);
    EXPECT_EQ(msgs->last().msg, QStringLiteral("数据恢复成功，请重新启动本软件。"));
    EXPECT_EQ(rows(), 7);
}

TEST_F(BackupTest, ASetLeftInBackupModeIsPutRightAtStart)
{
    // A copy of the program killed in the middle of a backup leaves the set in backup mode,
    // with writes going to the delta file.
    const QString set = app->dataDir() + QStringLiteral("TEST.FDB");
    const QString delta = set + QStringLiteral(".delta");
    {
        db::Connection c;
        db::ConnectParams p;
        p.database = set;
        c.open(p);
        c.execute(QStringLiteral("ALTER DATABASE BEGIN BACKUP"));
        c.execute(QStringLiteral("CREATE TABLE BK_T (ID INTEGER NOT NULL, S VARCHAR(200))"));
        c.execute(QStringLiteral("INSERT INTO BK_T (ID, S) VALUES (1, 'written in backup mode')"));
        c.close();
    }
    ASSERT_TRUE(QFileInfo::exists(delta));
    EXPECT_TRUE(shell::EndStaleBackupModes(app->dataDir()).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(delta));
    connect();
    EXPECT_EQ(scalar(QStringLiteral("SELECT MON$BACKUP_STATE FROM MON$DATABASE")).asInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT S FROM BK_T")).asString(), QStringLiteral("written in backup mode"));
    // Sets in normal mode are left alone, and so are files that are no database.
    tdm->fdCon.close();
    writeAll(app->dataDir() + QStringLiteral("notes.fdb"), "not a database");
    const QByteArray before = readAll(set);
    EXPECT_TRUE(shell::EndStaleBackupModes(app->dataDir()).isEmpty());
    EXPECT_TRUE(readAll(set) == before);
}

// A copy killed inside BEGIN BACKUP leaves a delta file whose first page the engine had only
// begun: the header says stalled and the engine reports it so, yet END BACKUP answers that the
// set is not in backup mode; or the header was not yet written and only the delta file is there.
TEST_F(BackupTest, ASetLeftHalfWayIntoBackupModeIsPutRightAtStart)
{
    const QString set = app->dataDir() + QStringLiteral("TEST.FDB");
    const QString delta = set + QStringLiteral(".delta");
    const QByteArray pristine = readAll(set);
    for (const bool headerWritten : {true, false}) {
        SCOPED_TRACE(headerWritten ? "header stalled" : "header normal");
        writeAll(set, pristine);
        if (headerWritten) {
            db::Connection c;
            db::ConnectParams p;
            p.database = set;
            c.open(p);
            c.execute(QStringLiteral("ALTER DATABASE BEGIN BACKUP"));
            c.close();
        }
        // The delta file as the killed copy left it: its first page begun, nothing else.
        QByteArray begun(3 * 16384, '\0');
        begun[0] = 1;
        begun[4] = 2;
        writeAll(delta, begun);
        EXPECT_TRUE(shell::EndStaleBackupModes(app->dataDir()).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(delta));
        connect();
        EXPECT_EQ(scalar(QStringLiteral("SELECT MON$BACKUP_STATE FROM MON$DATABASE")).asInt(), 0);
        EXPECT_GT(scalar(QStringLiteral("SELECT COUNT(*) FROM ZLFUNMODULE")).asInt(), 0);
        tdm->fdCon.close();
        EXPECT_NO_THROW(shell::ValidateDatabaseFile(set));
    }
}

TEST_F(BackupTest, ReplacementThatDoesNotOpenPutsTheOldFileBack)
{
    const QString set = app->dataDir() + QStringLiteral("TEST.FDB");
    const QByteArray before = readAll(set);
    const QString replacement = app->dataDir() + QStringLiteral(".lzrestore-x.FDB");
    writeAll(replacement, "new content");
    int opens = 0;
    try {
        shell::ReplaceDatabaseFile(replacement, set, [&] {
            if (++opens == 1)
                throw std::runtime_error("cannot open");
        });
        ADD_FAILURE() << "replaced";
    } catch (const shell::BackupError &e) {
        EXPECT_TRUE(e.reason().startsWith(QStringLiteral("恢复的账套无法打开，原账套已经放回。"))) << e.message().toStdString();
        EXPECT_EQ(e.detail(), QStringLiteral("cannot open"));
    }
    EXPECT_EQ(opens, 2);   // the old file is opened again
    EXPECT_TRUE(readAll(set) == before);
    EXPECT_FALSE(QFile::exists(replacement));
    EXPECT_TRUE(scratchLeft().isEmpty());
}

TEST_F(BackupTest, AnOldFileThatCannotTakeItsNameBackIsKeptAndNamed)
{
    const QString set = app->dataDir() + QStringLiteral("TEST.FDB");
    const QByteArray before = readAll(set);
    const QString replacement = app->dataDir() + QStringLiteral(".lzrestore-y.FDB");
    writeAll(replacement, "new content");
    try {
        shell::ReplaceDatabaseFile(replacement, set, [&] {
            // Something now stands at the set's name that a rename cannot replace.
            if (QFileInfo(set).isFile()) {
                QFile::remove(set);
                QDir().mkpath(set + QStringLiteral("/blocked"));
            }
            throw std::runtime_error("cannot open");
        });
        ADD_FAILURE() << "replaced";
    } catch (const shell::BackupError &e) {
        EXPECT_TRUE(e.reason().startsWith(QStringLiteral("新的账套无法打开，原账套也无法放回。"))) << e.message().toStdString();
        EXPECT_TRUE(e.reason().contains(QStringLiteral("TEST.FDB.old-"))) << e.message().toStdString();
    }
    // The old set survives under its kept name, which the message gives and no clean-up removes.
    shell::RemoveLeftoverScratchFiles(app->path());
    const QStringList kept = QDir(app->dataDir()).entryList({QStringLiteral("TEST.FDB.old-*")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(readAll(app->dataDir() + kept.first()) == before);
    EXPECT_TRUE(scratchLeft().isEmpty());
    QDir(set).removeRecursively();
}

TEST_F(BackupTest, ExitBackupFailuresStillEndTheProgram)
{
    connect();
    // The backup directory is missing.
    AutoDir = dir() + QStringLiteral("gone");
    {
        TfrmClose dlg;
        dlg.btnBakExitClick();
        EXPECT_TRUE(dlg.FisClose);
    }
    EXPECT_EQ(msgs->last().msg, QStringLiteral("指定的备份目录不存在，请在系统管理-系统设置窗口重新设置备份目录。"));
    EXPECT_EQ(msgs->last().title, QStringLiteral("友情提示"));

    // The scratch name is taken: the copy fails, backup mode ends, the file stays.
    AutoDir = out.path();
    const QDateTime now(QDate(2024, 1, 2), QTime(3, 4, 5));
    writeAll(dir() + QStringLiteral("2024-01-02 03_04_05.FDB"), "keep");
    shell::LocalBackupOnExit(now);
    EXPECT_EQ(msgs->last().kind, MsgKind::Warn);
    EXPECT_EQ(msgs->last().msg, QStringLiteral("本次备份不成功，请在系统管理页面手工备份数据。"));
    EXPECT_EQ(readAll(dir() + QStringLiteral("2024-01-02 03_04_05.FDB")), QByteArray("keep"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT MON$BACKUP_STATE FROM MON$DATABASE")).asInt(), 0);

    // Empty AutoDir: the program's Backup folder.
    EXPECT_EQ(shell::ExitBackupFile(QStringLiteral("  "), QStringLiteral("/p/"), now),
              QStringLiteral("/p/Backup/2024-01-02 03_04_05.fbz"));
    EXPECT_EQ(shell::CloudBackupFile(QStringLiteral("/b"), QStringLiteral("门店"), now),
              QStringLiteral("/b/DBK_门店_Dbak20240102030405.fbz"));
}

// Every failure reads as a Chinese sentence saying what failed and what to do; what the system or
// the engine says (English as it comes) follows only as the detail.
TEST_F(BackupTest, FailuresSayInChineseWhatFailedAndWhatToDo)
{
    connect();
    addRows(0, 5);
    const QByteArray good = readAll(menuBackup(QStringLiteral("good")));
    QByteArray corrupt = good;
    for (int i = good.size() / 2; i < good.size() / 2 + 64; ++i)
        corrupt[i] = char(corrupt[i] ^ 0x5A);
    writeAll(dir() + QStringLiteral("corrupt.fbz"), corrupt);
    writeAll(dir() + QStringLiteral("afile"), "not a directory");
    // A set file that the engine cannot read: the header of a database, nothing behind it.
    QByteArray headerOnly = good;
    ASSERT_TRUE(DecompressMemStream(&headerOnly));
    const int pageSize = quint8(headerOnly[16]) | quint8(headerOnly[17]) << 8;
    headerOnly = headerOnly.left(pageSize) + QByteArray(pageSize * 3, '\0');
    writeAll(dir() + QStringLiteral("empty-pages.fdb"), headerOnly);

    struct Case
    {
        const char *what;
        std::function<void()> run;
        MsgKind kind;
        QString starts;      // the step's own text and the sentence saying why
        bool engineDetail;   // the system's or the engine's own text follows as the detail
    };
    const Case cases[] = {
        {"menu backup into a directory nothing can be created in",
         [&] { shell::BackupCurrentSet([&] { return dir() + QStringLiteral("afile/copy"); }); }, MsgKind::Err,
         QStringLiteral("数据备份失败：无法在目录“%1”中建立文件，请确认该目录存在并且可以写入，或另选一个目录。")
             .arg(dir() + QStringLiteral("afile")),
         true},
        {"exit backup into a directory nothing can be created in",
         [&] {
             AutoDir = QStringLiteral("/proc");
             shell::LocalBackupOnExit(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
         },
         MsgKind::Warn,
         QStringLiteral("本次备份不成功，请在系统管理页面手工备份数据。\n无法在目录“/proc”中建立文件"), true},
        {"restore of a corrupt backup", [&] { shell::RestoreCurrentSet([&] { return dir() + QStringLiteral("corrupt.fbz"); }); },
         MsgKind::Err, QStringLiteral("恢复失败。备份文件已损坏或不完整，无法解压。请选择另一个备份文件。"), false},
        {"restore of a set whose pages cannot be read",
         [&] { shell::RestoreCurrentSet([&] { return dir() + QStringLiteral("empty-pages.fdb"); }); }, MsgKind::Err,
         QStringLiteral("恢复失败。数据库文件已损坏或不完整"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        msgs->clear();
        c.run();
        ASSERT_EQ(msgs->count(), 1) << msgs->texts().join('|').toStdString();
        const QString msg = msgs->last().msg;
        EXPECT_EQ(msgs->last().kind, c.kind);
        EXPECT_TRUE(msg.startsWith(c.starts)) << msg.toStdString();
        EXPECT_TRUE(lztest::EnglishOnlyInDetail(msg)) << msg.toStdString();
        if (c.engineDetail) {
            EXPECT_TRUE(msg.contains(QStringLiteral("\n详细信息："))) << msg.toStdString();
            EXPECT_TRUE(msg.section(QStringLiteral("详细信息："), 1).contains(QRegularExpression(QStringLiteral("[A-Za-z]{3,}"))))
                << msg.toStdString();
        }
        // The set is as it was, open and out of backup mode.
        ASSERT_TRUE(tdm->fdCon.isOpen());
        EXPECT_EQ(rows(), 5);
        EXPECT_EQ(scalar(QStringLiteral("SELECT MON$BACKUP_STATE FROM MON$DATABASE")).asInt(), 0);
        EXPECT_TRUE(scratchLeft().isEmpty());
    }
}

TEST_F(BackupTest, ExitDialogChoicesAndServerBackupsNeedAdmin)
{
    {
        TfrmClose dlg;
        EXPECT_TRUE(dlg.FisClose);
        dlg.btnCloseClick();
        EXPECT_FALSE(dlg.FisClose);
    }
    {
        TfrmClose dlg;
        dlg.btnExitClick();
        EXPECT_TRUE(dlg.FisClose);
    }
    {
        TfrmClose dlg;
        dlg.reject();   // closed any other way
        EXPECT_TRUE(dlg.FisClose);
        EXPECT_TRUE(dlg.lblBak->isHidden());
        EXPECT_TRUE(dlg.pbBak->isHidden());
    }
    strUserCode = QStringLiteral("Admin");   // compared exactly
    for (int mode : {kDBTypeNet, kDBTypeCloud}) {
        DBType = mode;
        msgs->clear();
        TfrmClose dlg;
        dlg.btnBakExitClick();
        EXPECT_TRUE(dlg.FisClose);
        ASSERT_EQ(msgs->count(), 1) << mode;
        EXPECT_EQ(msgs->last().msg, QStringLiteral("请使用admin管理员帐号备份。")) << mode;
    }
    DBType = kDBTypeNet;
    msgs->clear();
    shell::BackupCurrentSet([] { return QStringLiteral("/never/asked"); });
    EXPECT_EQ(msgs->last().msg, QStringLiteral("请使用admin管理员帐号备份。"));
    shell::RestoreCurrentSet([] { return QStringLiteral("/never/asked"); });
    EXPECT_EQ(msgs->last().msg, QStringLiteral("提示：网络版请在服务器端的帐套管理程序中恢复帐套信息。"));
    EXPECT_EQ(msgs->last().kind, MsgKind::Warn);
}

} // namespace
