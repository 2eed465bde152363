// The stand-alone program entering an account set the way the account-set manager does before
// the set is used, killing itself at a chosen point of the set's upgrade, so a test can see what a
// kill there leaves.
//
//   lz_upgrade_worker <program dir> <set file> [<kill point>]
//
// Kill points: "<N>.<K>" right after the K-th structure statement of the step to version N, before
// that step commits (step 0: what the chain clears of a killed step first); "<N>.<K>@<us>" that
// many microseconds later, wherever the upgrade then is (the step's commit, where the engine does
// the work its statements asked for, or after it);
// "copying" once the copy of the set (beside the file a link names) has its first bytes,
// "copying:<bytes>" once it has more than that; "copied", "upgraded" and "replaced" (see
// shell/SetUpgradeCopy.h); "backup-copying" once the copy of a menu backup into the program
// directory has its first bytes, the backup taken through the set's attachment as the program
// takes it.
//
// "room:<bytes>": no kill; the disk of the set holds no more than that beyond the set: no file
// of the program may grow past it, and the room it reports is what that leaves the upgrade's
// copy (plenty before the copy begins).
//
// "inplace:" before any of these (or alone): the chain runs in place on the set, as a server runs
// it, not on a copy.
//
// Prints "ok" or the refusal; exits 0 when the set may be entered.
#include "core/Globals.h"
#include "core/Unit_Process.h"
#include "platform/db/Connection.h"
#include "shell/AccountSets.h"
#include "shell/Backup.h"
#include "shell/SetUpgradeCopy.h"
#include "shell/SetVersion.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <map>
#include <sys/resource.h>
#include <thread>

namespace {

// No window: the journal's rebuild shows its progress to nobody.
class NoProgress : public ProgressHost
{
public:
    int begin(const QString &, bool) override { return 1; }
    void setText(int, const QString &) override {}
    void end(int) override {}
};

[[noreturn]] void die() { ::raise(SIGKILL); std::abort(); }

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3 || args.size() > 4) {
        std::fprintf(stderr, "usage: lz_upgrade_worker <program dir> <set file> [<kill point>]\n");
        return 2;
    }
    strAppPath = args.at(1);
    NoProgress progress;
    setProgressHost(&progress);

    QString point = args.size() == 4 ? args.at(3) : QString();
    // "inplace:" before a point: the chain runs in place on the set, as a server runs it.
    const bool inPlace = point.startsWith(QLatin1String("inplace:"));
    if (inPlace)
        point = point.mid(8);
    if (point.contains(QLatin1Char('.'))) {
        const int step = point.section(QLatin1Char('.'), 0, 0).toInt();
        const int statement = point.section(QLatin1Char('.'), 1, 1).section(QLatin1Char('@'), 0, 0).toInt();
        const long delay = point.contains(QLatin1Char('@')) ? point.section(QLatin1Char('@'), 1, 1).toLong() : -1;
        shell::SetUpgradeStatementHook([step, statement, delay](int to, int done) {
            if (to == step && done == statement) {
                if (delay < 0)
                    die();
                std::thread([delay] {
                    std::this_thread::sleep_for(std::chrono::microseconds(delay));
                    die();
                }).detach();
            }
        });
    } else if (point.startsWith(QLatin1String("copying")) || point == QLatin1String("backup-copying")) {
        // The copy is made in one call: a watcher kills the process once it has begun. The
        // upgrade's copy lies beside the set's file, the file a link names.
        const bool backup = point.startsWith(QLatin1String("backup"));
        const QString dir = backup ? args.at(1) : QFileInfo(QFileInfo(args.at(2)).canonicalFilePath()).absolutePath();
        const QString pattern = backup ? QStringLiteral(".lzcopy-*") : QStringLiteral(".lzupgrade-*");
        const qint64 past = point.section(QLatin1Char(':'), 1, 1).toLongLong();
        std::thread([dir, pattern, past] {
            for (;;) {
                for (const QFileInfo &fi : QDir(dir).entryInfoList({pattern}, QDir::Files | QDir::Hidden))
                    if (fi.size() > past)
                        die();
            }
        }).detach();
        if (backup) {
            db::Connection set;
            db::ConnectParams p;
            p.database = args.at(2);
            set.open(p);
            QString why;
            shell::WriteBackup(&set, args.at(2), args.at(1) + QStringLiteral("/k.FDB"), args.at(1) + QStringLiteral("/k.fbz"), &why);
            std::printf("the backup ended: %s\n", qUtf8Printable(why));
            return 1;
        }
    } else if (point.startsWith(QLatin1String("room:"))) {
        const QString file = QFileInfo(args.at(2)).canonicalFilePath();
        const qint64 limit = QFileInfo(file).size() + point.section(QLatin1Char(':'), 1, 1).toLongLong();
        // A write past the limit fails as it would on a full disk, instead of ending the process.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit rl{rlim_t(limit), rlim_t(limit)};
        ::setrlimit(RLIMIT_FSIZE, &rl);
        shell::SetFreeSpaceProbe([limit](const QString &dir) {
            qint64 copy = -1;
            for (const QFileInfo &fi : QDir(dir).entryInfoList({QStringLiteral(".lzupgrade-*")}, QDir::Files | QDir::Hidden))
                copy = std::max(copy, fi.size());
            return copy < 0 ? qint64(1) << 40 : std::max<qint64>(0, limit - copy);
        });
    } else if (!point.isEmpty()) {
        const std::map<QString, shell::UpgradeCopyPoint> points = {
            {QStringLiteral("copied"), shell::UpgradeCopyPoint::Copied},
            {QStringLiteral("upgraded"), shell::UpgradeCopyPoint::Upgraded},
            {QStringLiteral("replaced"), shell::UpgradeCopyPoint::Replaced}};
        if (!points.count(point)) {
            std::fprintf(stderr, "unknown kill point %s\n", qUtf8Printable(point));
            return 2;
        }
        const shell::UpgradeCopyPoint at = points.at(point);
        shell::SetUpgradeCopyHook([at](shell::UpgradeCopyPoint reached) {
            if (reached == at)
                die();
        });
    }

    db::ConnectParams p;
    p.database = args.at(2);
    QString refusal;
    if (inPlace) {
        try {
            shell::BringSetUpToDate(p);
        } catch (const OperatorError &e) {
            refusal = e.message();
        } catch (const db::Error &e) {
            refusal = e.operatorText();
        }
    } else {
        refusal = shell::CheckSetBeforeUse(p);
    }
    std::printf("%s\n", refusal.isEmpty() ? "ok" : qUtf8Printable(refusal));
    return refusal.isEmpty() ? 0 : 1;
}
