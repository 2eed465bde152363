// lzUpdataApp: "down" puts right an interrupted install and fetches the latest update description
// quietly; the edition identifier ("erpwtq") installs the offered update and reports the outcome.
#include "Updater.h"

#include "platform/sys/ProgramDir.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <cstdio>
#include <memory>

namespace {

// Set LZUPDATA_QUIET to report on standard error only (scripts and tests).
bool quiet() { return qEnvironmentVariableIsSet("LZUPDATA_QUIET"); }

void report(bool ok, const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    if (quiet())
        return;
    if (ok)
        QMessageBox::information(nullptr, QStringLiteral("软件更新"), text);
    else
        QMessageBox::critical(nullptr, QStringLiteral("软件更新"), text);
}

} // namespace

int main(int argc, char **argv)
{
    const QString arg = argc == 2 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (arg.isEmpty() || arg.startsWith('-')) {
        std::fprintf(stderr, "usage: lzUpdataApp down | <edition>\n");
        return 2;
    }
    if (arg == QLatin1String("down")) {
        QCoreApplication app(argc, argv);
        // An interrupted install is put right first, as the program's start does; while another
        // updater installs, its description is not replaced under it.
        bool busy = false;
        const updater::RecoveryResult r = updater::PutRightInterruptedInstall(sys::programDir(), busy);
        const char *said = nullptr;
        if (busy)
            said = "另一个更新程序正在安装更新，请稍后再试。";
        else if (r.outcome == updater::Recovery::Finished)
            said = "上次被中断的软件更新已完成安装。";
        else if (r.outcome == updater::Recovery::RolledBack)
            said = r.restored ? "上次被中断的软件更新已撤销，原来的文件已还原。" : "上次被中断的软件更新已撤销。";
        if (said)
            std::fprintf(stderr, "%s\n", said);
        if (busy)
            return 1;
        if (r.outcome == updater::Recovery::Failed) {
            std::fprintf(stderr, "上次被中断的软件更新既未能完成也未能撤销：%s\n", r.message.toLocal8Bit().constData());
            return 1;
        }
        try {
            updater::DownloadDescription(sys::programDir());
        } catch (const updater::UpdateError &e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
        return 0;
    }

    std::unique_ptr<QCoreApplication> app;
    if (quiet())
        app = std::make_unique<QCoreApplication>(argc, argv);
    else
        app = std::make_unique<QApplication>(argc, argv);
    try {
        updater::InstallUpdate(sys::programDir(), arg);
    } catch (const updater::UpdateError &e) {
        report(false, e.message());
        return 1;
    }
    report(true, QStringLiteral("更新完成，请重新启动本软件。"));
    return 0;
}
