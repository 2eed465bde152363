// The stand-alone program entering an account set the way the account-set manager does before
// the set is used, killing itself at a chosen point of the set's upgrade, so a test can see what a
// kill there leaves.
//
//   lz_upgrade_worker <program dir> <set file> [<kill point>]
//
// Kill points: "<N>.<K>" right after the K-th structure statement of the step to version N, before
// that step commits; "<N>.<K>@<us>" that many microseconds later, wherever the upgrade then is
// (the step's commit, where the engine does the work its statements asked for, or after it);
// "copying" once the copy of the set has its first bytes; "copied", "upgraded" and "replaced"
// (see shell/SetUpgradeCopy.h). Prints "ok" or the refusal; exits 0 when the set may be entered.
#include "core/Globals.h"
#include "core/Unit_Process.h"
#include "platform/db/Connection.h"
#include "shell/AccountSets.h"
#include "shell/SetUpgradeCopy.h"
#include "shell/SetVersion.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <map>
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

    const QString point = args.size() == 4 ? args.at(3) : QString();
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
    } else if (point == QLatin1String("copying")) {
        // The copy is made in one call: a watcher kills the process once it has begun.
        const QString dir = QFileInfo(args.at(2)).absolutePath();
        std::thread([dir] {
            for (;;) {
                for (const QFileInfo &fi : QDir(dir).entryInfoList({QStringLiteral(".lzupgrade-*")},
                                                                   QDir::Files | QDir::Hidden))
                    if (fi.size() > 0)
                        die();
            }
        }).detach();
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
    const QString refusal = shell::CheckSetBeforeUse(p);
    std::printf("%s\n", refusal.isEmpty() ? "ok" : qUtf8Printable(refusal));
    return refusal.isEmpty() ? 0 : 1;
}
