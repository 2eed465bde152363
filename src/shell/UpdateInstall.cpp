#include "UpdateInstall.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

namespace updater {

namespace {

const QString kJournalName = QStringLiteral("UpInstall.journal");
const QString kLockName = QStringLiteral("UpInstall.lock");
const QString kDescName = QStringLiteral("UpConfig.ini");
const QByteArray kJournalMagic = "LZINSTALL1";

[[noreturn]] void fail(const QString &m) { throw UpdateError(m); }

QString slash(const QString &dir) { return dir.endsWith('/') ? dir : dir + '/'; }

QString journalPath(const QString &appDir) { return UpdateTmpDir(appDir) + kJournalName; }

QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

bool renameFile(const QString &from, const QString &to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Exists as a file, a directory or a link (dangling links included).
bool present(const QString &path)
{
    const QFileInfo fi(path);
    return fi.exists() || fi.isSymLink();
}

// Tests stop an install at one of these points as a kill would (LZUPDATA_KILL_AT=<point>):
// 0 once the journal is begun, 1 once it lists the files, 1+n once n files are in place.
void killPoint(int point)
{
    static const int at = [] {
        bool ok = false;
        const int v = qEnvironmentVariableIntValue("LZUPDATA_KILL_AT", &ok);
        return ok ? v : -1;
    }();
    if (point == at)
        ::raise(SIGKILL);
}

struct Journal
{
    struct File
    {
        QByteArray sha256;
        QString stagedName;
        bool existed = false;  // a file of that name was there when the install planned
        QString path;
    };
    QByteArray descSha;
    QString stageName;  // in UpdataTmp/; empty while the install is only begun
    QStringList dirs;   // folders the install creates, parents first
    std::vector<File> files;
};

void writeJournal(const QString &appDir, const Journal &j)
{
    QByteArray text = kJournalMagic + "\ndesc " + j.descSha + '\n';
    if (!j.stageName.isEmpty()) {
        text += "stage " + j.stageName.toUtf8() + '\n';
        for (const QString &d : j.dirs)
            text += "dir " + d.toUtf8() + '\n';
        for (const Journal::File &f : j.files)
            text += "file " + f.sha256 + ' ' + f.stagedName.toUtf8() + ' ' + (f.existed ? '1' : '0') + ' '
                    + f.path.toUtf8() + '\n';
    }
    text += "end\n";
    // QSaveFile writes a whole new journal and syncs it before it takes the old one's name.
    QSaveFile out(journalPath(appDir));
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit())
        fail(QStringLiteral("无法写入更新记录 %1：%2").arg(journalPath(appDir), out.errorString()));
}

bool isSha(const QByteArray &s)
{
    if (s.size() != 64)
        return false;
    for (const char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

bool isPlainName(const QString &n)
{
    return !n.isEmpty() && !n.contains('/') && !n.contains(' ') && n != QLatin1String(".")
           && n != QLatin1String("..");
}

bool mayTouch(const QString &path)
{
    return path == kDescName || IsAllowedPackagePath(path);
}

// Reads a journal; false with a reason when it is not one this program wrote.
bool readJournal(const QString &appDir, Journal &j, QString &why)
{
    QFile in(journalPath(appDir));
    if (!in.open(QIODevice::ReadOnly)) {
        why = in.errorString();
        return false;
    }
    const QList<QByteArray> lines = in.readAll().split('\n');
    if (lines.size() < 3 || lines.first() != kJournalMagic) {
        why = QStringLiteral("格式不正确");
        return false;
    }
    bool ended = false;
    for (int i = 1; i < lines.size() && !ended; ++i) {
        const QByteArray &line = lines.at(i);
        const int sp = line.indexOf(' ');
        const QByteArray tag = sp < 0 ? line : line.left(sp);
        const QByteArray rest = sp < 0 ? QByteArray() : line.mid(sp + 1);
        if (tag == "end") {
            ended = true;
        } else if (tag == "desc" && isSha(rest)) {
            j.descSha = rest;
        } else if (tag == "stage" && isPlainName(QString::fromUtf8(rest))
                   && rest.startsWith(".stage-")) {
            j.stageName = QString::fromUtf8(rest);
        } else if (tag == "dir" && IsAllowedPackagePath(QString::fromUtf8(rest))) {
            j.dirs << QString::fromUtf8(rest);
        } else if (tag == "file") {
            const QList<QByteArray> parts = rest.split(' ');
            Journal::File f;
            if (parts.size() < 4) {
                why = QStringLiteral("第%1行不正确").arg(i + 1);
                return false;
            }
            f.sha256 = parts.at(0);
            f.stagedName = QString::fromUtf8(parts.at(1));
            f.existed = parts.at(2) == "1";
            f.path = QString::fromUtf8(rest.mid(parts.at(0).size() + parts.at(1).size() + parts.at(2).size() + 3));
            if (!isSha(f.sha256) || !isPlainName(f.stagedName) || (parts.at(2) != "0" && parts.at(2) != "1")
                || !mayTouch(f.path)) {
                why = QStringLiteral("第%1行不正确").arg(i + 1);
                return false;
            }
            j.files.push_back(f);
        } else {
            why = QStringLiteral("第%1行不正确").arg(i + 1);
            return false;
        }
    }
    if (!ended || j.descSha.isEmpty() || (j.stageName.isEmpty() && !j.files.empty())) {
        why = QStringLiteral("内容不完整");
        return false;
    }
    return true;
}

// Refuses a target that is, or lies below, a symbolic link inside the program directory: an
// update must not write through a link to a place outside it.
void checkTarget(const QString &appDir, const QString &relPath)
{
    QString path = slash(appDir);
    const QStringList parts = relPath.split('/');
    for (const QString &part : parts) {
        path += part;
        const QFileInfo fi(path);
        if (fi.isSymLink())
            fail(QStringLiteral("无法安装 %1：%2 是符号链接，更新程序不通过链接写入。").arg(relPath, path));
        if (!fi.exists())
            return;
        path += '/';
    }
}

// Keeps `target` as `kept`: a hard link, else a copy that gets the name only once it is whole.
void keep(const QString &target, const QString &kept, const QString &relPath)
{
    if (::link(QFile::encodeName(target).constData(), QFile::encodeName(kept).constData()) == 0)
        return;
    const QString part = kept + QStringLiteral(".part");
    QFile::remove(part);
    if (!QFile::copy(target, part) || !renameFile(part, kept)) {
        QFile::remove(part);
        fail(QStringLiteral("无法保留原文件 %1：%2").arg(relPath, errnoText()));
    }
}

// Puts one staged file in place, keeping the file it replaces in the staging directory first
// (unless an earlier attempt already kept it). A rename replaces a running program file safely:
// the running copy keeps its old file.
void putFile(const QString &appDir, const QString &stage, const Journal::File &f)
{
    const QString target = slash(appDir) + f.path;
    const QString staged = stage + f.stagedName;
    const QString kept = stage + QStringLiteral("old-") + f.stagedName;
    checkTarget(appDir, f.path);
    const QString dir = QFileInfo(target).absolutePath();
    if (!QFileInfo(dir).isDir() && !QDir().mkpath(dir))
        fail(QStringLiteral("无法建立目录 %1。").arg(dir));
    if (present(target)) {
        if (QFileInfo(target).isDir() && !QFileInfo(target).isSymLink())
            fail(QStringLiteral("无法安装 %1：程序目录中同名的是一个目录。").arg(f.path));
        if (!present(kept))
            keep(target, kept, f.path);
    }
    if (!renameFile(staged, target))
        fail(QStringLiteral("无法安装 %1：%2").arg(f.path, errnoText()));
}

// Undoes the journal's files, newest first, and removes the folders it created when they are
// empty again. Returns the files that could not be put back; `restored` counts those that were.
// Running it again on what it left is safe: kept files that went back are gone, new files that
// were removed are gone.
QStringList rollBack(const QString &appDir, const Journal &j, int &restored)
{
    const QString stage = UpdateTmpDir(appDir) + j.stageName + '/';
    QStringList left;
    for (auto it = j.files.rbegin(); it != j.files.rend(); ++it) {
        const QString target = slash(appDir) + it->path;
        const QString kept = stage + QStringLiteral("old-") + it->stagedName;
        if (present(kept)) {
            if (renameFile(kept, target))
                ++restored;
            else
                left << it->path;
        } else if (!present(stage + it->stagedName)) {
            // Put in place: a new file goes. A replaced one without its kept copy has either gone
            // back already (an earlier roll-back) or cannot go back while it is the new one.
            if (it->existed) {
                if (FileSha256(target) == it->sha256)
                    left << it->path;
            } else if (present(target)) {
                if (QFile::remove(target))
                    ++restored;
                else
                    left << it->path;
            }
        }
    }
    for (auto it = j.dirs.rbegin(); it != j.dirs.rend(); ++it)
        QDir().rmdir(slash(appDir) + *it);
    return left;
}

// True when every file still staged and every file in place is the journal's new one.
bool wholeAndNew(const QString &appDir, const Journal &j)
{
    const QString stage = UpdateTmpDir(appDir) + j.stageName + '/';
    for (const Journal::File &f : j.files) {
        const QString staged = stage + f.stagedName;
        const QString at = present(staged) ? staged : slash(appDir) + f.path;
        if (QFileInfo(at).isSymLink() || FileSha256(at) != f.sha256)
            return false;
    }
    return true;
}

void removeStage(const QString &appDir, const QString &stageName)
{
    if (!stageName.isEmpty())
        QDir(UpdateTmpDir(appDir) + stageName).removeRecursively();
}

// The install is whole: the offered description it installed is no longer new, the journal and
// the staging directory go.
void commit(const QString &appDir, const Journal &j)
{
    const QString newDesc = UpdateTmpDir(appDir) + kDescName;
    if (FileSha256(newDesc) == j.descSha)
        QFile::remove(newDesc);
    QFile::remove(journalPath(appDir));
    removeStage(appDir, j.stageName);
}

// Packages being fetched and staging directories that no install owns any more.
void removeLeftovers(const QString &appDir)
{
    QDir tmp(UpdateTmpDir(appDir));
    const QFileInfoList found =
        tmp.entryInfoList({QStringLiteral(".stage-*"), QStringLiteral(".pkg-*")},
                          QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
    for (const QFileInfo &fi : found) {
        if (fi.isDir() && !fi.isSymLink())
            QDir(fi.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(fi.absoluteFilePath());
    }
}

} // namespace

QString UpdateTmpDir(const QString &appDir) { return slash(appDir) + QStringLiteral("UpdataTmp/"); }

QByteArray FileSha256(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (!h.addData(&f))
        return {};
    return h.result().toHex();
}

bool IsAllowedPackagePath(const QString &path)
{
    if (path.isEmpty() || path.startsWith('/') || path.contains('\\') || path.contains(QChar(0))
        || path.contains('\n'))
        return false;
    const QStringList parts = path.split('/');
    for (const QString &p : parts)
        if (p.isEmpty() || p == QLatin1String(".") || p == QLatin1String(".."))
            return false;
    const QString first = parts.first();
    for (const char *reserved : {"data", "UpdataTmp", "Backup", "GridDB"})
        if (first.compare(QLatin1String(reserved), Qt::CaseInsensitive) == 0)
            return false;
    if (parts.size() == 1)
        for (const char *reserved : {"UpConfig.ini", "SysSet.ini"})
            if (first.compare(QLatin1String(reserved), Qt::CaseInsensitive) == 0)
                return false;
    return true;
}

// ---- InstallLock -----------------------------------------------------------------------------

InstallLock::InstallLock(const QString &appDir)
{
    const QString dir = UpdateTmpDir(appDir);
    if (!QDir().mkpath(dir))
        return;
    const QByteArray path = QFile::encodeName(dir + kLockName);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    m_fd = fd;
}

InstallLock::~InstallLock()
{
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
    }
}

// ---- JournaledInstall ------------------------------------------------------------------------

JournaledInstall::JournaledInstall(const QString &appDir, const QByteArray &descSha)
    : m_app(slash(appDir)), m_descSha(descSha)
{
    if (!isSha(descSha))
        fail(QStringLiteral("无法读取更新说明。"));
    Journal j;
    j.descSha = descSha;
    writeJournal(m_app, j);
    killPoint(0);
}

JournaledInstall::~JournaledInstall()
{
    if (!m_handedOver)
        QFile::remove(journalPath(m_app));
}

void JournaledInstall::replace(const QString &stageDir, const std::vector<StagedFile> &files)
{
    const QFileInfo stageInfo(stageDir);
    Journal j;
    j.descSha = m_descSha;
    j.stageName = stageInfo.fileName();
    const QString stage = UpdateTmpDir(m_app) + j.stageName + '/';
    try {
        if (QFileInfo(stageInfo.absolutePath()).canonicalFilePath() != QFileInfo(UpdateTmpDir(m_app)).canonicalFilePath()
            || !j.stageName.startsWith(QLatin1String(".stage-")) || !isPlainName(j.stageName))
            fail(QStringLiteral("无法展开更新包。"));
        for (const StagedFile &s : files) {
            if (!mayTouch(s.path) || !isPlainName(s.stagedName) || !isSha(s.sha256))
                fail(QStringLiteral("更新包中有不允许的文件：%1").arg(s.path));
            // Every target is checked before the first file is replaced.
            checkTarget(m_app, s.path);
            Journal::File f;
            f.sha256 = s.sha256;
            f.stagedName = s.stagedName;
            f.path = s.path;
            f.existed = present(m_app + s.path);
            j.files.push_back(f);
            // The folders that do not exist yet, parents first.
            const QStringList parts = s.path.split('/');
            QString rel;
            for (int i = 0; i + 1 < parts.size(); ++i) {
                rel += (i ? QStringLiteral("/") : QString()) + parts.at(i);
                if (!present(m_app + rel) && !j.dirs.contains(rel))
                    j.dirs << rel;
            }
        }
        writeJournal(m_app, j);
    } catch (...) {
        removeStage(m_app, j.stageName);
        throw;
    }
    m_handedOver = true;
    killPoint(1);

    try {
        int n = 0;
        for (const Journal::File &f : j.files) {
            putFile(m_app, stage, f);
            killPoint(1 + ++n);
        }
    } catch (const std::exception &e) {
        const auto *own = dynamic_cast<const UpdateError *>(&e);
        const QString why = own ? own->message() : QString::fromUtf8(e.what());
        int restored = 0;
        const QStringList left = rollBack(m_app, j, restored);
        if (!left.isEmpty())
            // The journal and the kept files stay: the next start tries again.
            fail(why + QStringLiteral("\n未能还原的原文件保存在 %1：%2").arg(stage, left.join(QStringLiteral("、"))));
        QFile::remove(journalPath(m_app));
        removeStage(m_app, j.stageName);
        fail(why + QStringLiteral("\n已还原所有文件，未安装任何更新。"));
    }
    commit(m_app, j);
}

// ---- Recovery --------------------------------------------------------------------------------

RecoveryResult RecoverInterruptedInstall(const QString &appDir)
{
    RecoveryResult r;
    if (QFileInfo::exists(journalPath(appDir))) {
        Journal j;
        QString why;
        if (!readJournal(appDir, j, why)) {
            r.outcome = Recovery::Failed;
            r.message = QStringLiteral("更新记录 %1 无法读取（%2），无法判断上次更新替换了哪些文件。")
                            .arg(journalPath(appDir), why);
            return r;
        }
        r.descSha = j.descSha;
        r.outcome = Recovery::RolledBack;
        if (!j.stageName.isEmpty()) {
            bool finished = false;
            if (wholeAndNew(appDir, j)) {
                try {
                    const QString stage = UpdateTmpDir(appDir) + j.stageName + '/';
                    for (const Journal::File &f : j.files)
                        if (present(stage + f.stagedName))
                            putFile(appDir, stage, f);
                    finished = true;
                } catch (const UpdateError &) {
                    // What could not be finished is rolled back below.
                }
            }
            if (finished) {
                commit(appDir, j);
                r.outcome = Recovery::Finished;
            } else {
                const QStringList left = rollBack(appDir, j, r.restored);
                if (!left.isEmpty()) {
                    r.outcome = Recovery::Failed;
                    r.message = QStringLiteral("上次更新被中断，以下文件未能还原：%1；原文件保存在 %2。")
                                    .arg(left.join(QStringLiteral("、")), UpdateTmpDir(appDir) + j.stageName);
                    return r;
                }
            }
        }
        QFile::remove(journalPath(appDir));
    }
    removeLeftovers(appDir);
    return r;
}

QString OfferedMarkFile(const QString &appDir) { return UpdateTmpDir(appDir) + QStringLiteral("UpOffered.sha256"); }

namespace {

// An install is interrupted from outside (a kill, a power cut), and one that was is usually
// finished at the next start; the bound keeps an update that never installs whole from being
// offered for ever.
constexpr int kMaxInterruptedOffers = 3;

void offerAgain(const QString &appDir, const QByteArray &descSha)
{
    const QString countFile = UpdateTmpDir(appDir) + QStringLiteral("UpInterrupted.txt");
    int count = 0;
    {
        QFile f(countFile);
        if (f.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> parts = f.readAll().trimmed().split(' ');
            if (parts.size() == 2 && parts.at(0) == descSha)
                count = parts.at(1).toInt();
        }
    }
    if (count >= kMaxInterruptedOffers)
        return;
    QSaveFile f(countFile);
    if (!f.open(QIODevice::WriteOnly) || f.write(descSha + ' ' + QByteArray::number(count + 1) + '\n') < 0
        || !f.commit())
        return;   // without the count the offers could repeat: rather not offer again
    QFile::remove(OfferedMarkFile(appDir));
}

} // namespace

RecoveryResult PutRightInterruptedInstall(const QString &appDir, bool &busy)
{
    busy = false;
    // No scratch folder, no install: the lock is not taken, which would create the folder.
    if (!QFileInfo(UpdateTmpDir(appDir)).isDir())
        return {};
    const InstallLock lock(appDir);
    if (!lock.held()) {
        busy = true;
        return {};
    }
    const RecoveryResult r = RecoverInterruptedInstall(appDir);
    if (r.outcome == Recovery::RolledBack)
        offerAgain(appDir, r.descSha);
    return r;
}

} // namespace updater
