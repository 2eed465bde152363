// lzUpdataApp: "down" fetches the latest update description quietly; the edition identifier
// ("erpwtq") installs the offered update and reports the outcome.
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
