// Replacing the program's files with those of an update, whole or not at all, and putting right
// at the next start an install that was interrupted (killed, a power cut). The updater installs
// with it; the program's start-up check and the updater itself finish or roll back what an
// interrupted install left. Qt Core only: the updater compiles this file in.
//
// An install keeps a journal, UpdataTmp/UpInstall.journal, replaced whole at each change:
//   - begun: the SHA-256 of the description being installed, before the package is fetched;
//   - planned: besides, the staging directory, the folders the install creates and, for every
//     file in the order it is put in place (the description UpConfig.ini last), its SHA-256, its
//     staged name and whether a file of that name was there before.
// Only then is the first file replaced. A file that is replaced is first kept in the staging
// directory (old-<staged name>, a hard link or a whole copy); the new one then takes its place by
// a rename. The journal goes once every file is in place; the description, put in place last,
// is what marks the update installed.
//
// An interrupted install is finished when every file still to be put in place is staged whole
// and every file already in place is the new one (their SHA-256 match the journal), and rolled
// back from the kept files otherwise. Either way the staging directory goes.
#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>
#include <vector>

namespace updater {

class UpdateError : public std::runtime_error
{
public:
    explicit UpdateError(const QString &m) : std::runtime_error(m.toStdString()), m_message(m) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The update scratch folder of a program directory, ending in "/".
QString UpdateTmpDir(const QString &appDir);

// SHA-256 of a file in lower-case hex; empty when it cannot be read.
QByteArray FileSha256(const QString &path);

// True when `path` may be written by a package: relative, inside the program directory, and not
// the account sets (data/), the update scratch folder, backups, grid layouts, nor the settings and
// description files.
bool IsAllowedPackagePath(const QString &path);

// Held while an install replaces files or an interrupted one is put right: an exclusive lock on
// UpdataTmp/UpInstall.lock, which the system drops when its holder ends however it ends. A
// journal whose lock can be taken therefore belongs to no running install. Tries once, never
// waits; creates UpdataTmp/ when needed.
class InstallLock
{
public:
    explicit InstallLock(const QString &appDir);
    ~InstallLock();
    InstallLock(const InstallLock &) = delete;
    InstallLock &operator=(const InstallLock &) = delete;
    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// A file of a package, unpacked into the staging directory.
struct StagedFile
{
    QString path;        // relative to the program directory ("UpConfig.ini" for the description)
    QString stagedName;  // its name in the staging directory: no '/', no blank
    QByteArray sha256;   // of its content, lower-case hex
};

// An install of one description, journalled. Hold the InstallLock first.
class JournaledInstall
{
public:
    // Writes the begun journal for the description file whose SHA-256 is `descSha`. Throws.
    JournaledInstall(const QString &appDir, const QByteArray &descSha);
    // An install that ends before replace() (a package refused, a failed download) leaves no
    // journal: nothing was changed.
    ~JournaledInstall();
    JournaledInstall(const JournaledInstall &) = delete;
    JournaledInstall &operator=(const JournaledInstall &) = delete;

    // Puts the staged files in place in their order, journalled as above, and removes the
    // journal and the staging directory once all are in place. On a failure every file is put
    // back and UpdateError says so; when some could not be put back, the journal and the kept
    // files stay (the next start tries again) and the message names them.
    void replace(const QString &stageDir, const std::vector<StagedFile> &files);

private:
    QString m_app;
    QByteArray m_descSha;
    bool m_handedOver = false;
};

enum class Recovery {
    Nothing,     // no interrupted install
    Finished,    // an interrupted install was completed: every file is the new one
    RolledBack,  // an interrupted install was undone (or had not replaced anything yet)
    Failed       // it could be neither: `message` says what is left and where
};

struct RecoveryResult
{
    Recovery outcome = Recovery::Nothing;
    QByteArray descSha;  // the description the interrupted install was installing
    int restored = 0;    // program files put back or removed by a roll-back
    QString message;
};

// Finishes or rolls back an install the journal shows was interrupted, and removes what an
// interrupted install left in the scratch folder. The caller holds the InstallLock.
RecoveryResult RecoverInterruptedInstall(const QString &appDir);

// The program's mark of the description it last started the updater for (shell/UpdateCheck.h).
QString OfferedMarkFile(const QString &appDir);

// What the program's start and the updater's "down" run do first. Unless an updater holds the
// InstallLock (`busy`: nothing is touched), an interrupted install is finished or rolled back; a
// rolled-back update is offered again (its mark goes), at most three times for the same
// description (counted in UpdataTmp/UpInterrupted.txt), so one that can never install whole does
// not start the updater at every start.
RecoveryResult PutRightInterruptedInstall(const QString &appDir, bool &busy);

} // namespace updater
