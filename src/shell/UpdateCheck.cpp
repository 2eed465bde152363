#include "UpdateCheck.h"

#include "UpdateInstall.h"

#include "core/AppTerminate.h"
#include "core/MsgBox.h"
#include "platform/ini/IniFile.h"
#include "platform/sys/ProgramDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QThread>

namespace shell {

namespace {

UpdaterLauncher &launcher()
{
    static UpdaterLauncher l;
    return l;
}

int &waitMs()
{
    static int ms = 200;
    return ms;
}

bool launch(const QString &program, const QStringList &args, bool visible)
{
    if (launcher())
        return launcher()(program, args, visible);
    if (!QFileInfo(program).isExecutable())
        return false;
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    p.setWorkingDirectory(QFileInfo(program).absolutePath());
    if (!visible) {
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
    }
    return p.startDetached();
}

} // namespace

UpdaterLauncher SetUpdaterLauncher(UpdaterLauncher l)
{
    UpdaterLauncher previous = launcher();
    launcher() = std::move(l);
    return previous;
}

void SetUpdateWaitMs(int ms) { waitMs() = ms < 0 ? 0 : ms; }

QStringList UpdateSectionLines(const QString &file, const QString &edition)
{
    ini::IniFile f(file);
    QStringList lines;
    for (const QString &key : f.keys(edition))
        lines << key + QLatin1Char('=') + f.readString(edition, key);
    return lines;
}

UpdateOffer CompareUpdateDescriptions(const QString &newFile, const QString &installedFile,
                                      const QString &edition)
{
    if (!QFileInfo(newFile).isFile())
        return UpdateOffer::None;
    if (ini::IniFile(newFile).readInteger(QStringLiteral("info"), QStringLiteral("ifupdata2"), 0) == 0)
        return UpdateOffer::None;
    if (!QFileInfo(installedFile).isFile())
        return UpdateOffer::Install;
    const QStringList offered = UpdateSectionLines(newFile, edition);
    if (offered.isEmpty())
        return UpdateOffer::None;
    const QStringList installed = UpdateSectionLines(installedFile, edition);
    for (const QString &line : offered)
        if (!installed.contains(line, Qt::CaseInsensitive))
            return UpdateOffer::Install;
    return UpdateOffer::None;
}

} // namespace shell

void CheckUpdate(const QString &edition)
{
    using namespace shell;
    const QString app = sys::programDir();
    const QString program = app + kUpdaterProgram;
    const QString newFile = app + QStringLiteral("UpdataTmp/UpConfig.ini");
    const QString installedFile = app + QStringLiteral("UpConfig.ini");
    const QString offeredFile = updater::OfferedMarkFile(app);

    // An install that was interrupted is finished or rolled back before anything else. While an
    // updater is installing (it holds the lock), nothing is checked and nothing is offered.
    bool busy = false;
    const updater::RecoveryResult r = updater::PutRightInterruptedInstall(app, busy);
    if (busy)
        return;
    int restored = 0;
    switch (r.outcome) {
    case updater::Recovery::Nothing:
        break;
    case updater::Recovery::Finished:
        // This program may be the old one: the new one starts next time.
        TipMsg(QStringLiteral("上次被中断的软件更新已完成安装，请重新启动本软件。"));
        RequestTerminate();
        return;
    case updater::Recovery::RolledBack:
        restored = r.restored;
        break;
    case updater::Recovery::Failed:
        ErrMsg(QStringLiteral("上次被中断的软件更新既未能完成也未能撤销：%1\n请重新安装本软件或联系系统管理员。")
                   .arg(r.message));
        return;
    }
    // A roll-back put files back under this program, which may be the new one: it ends, unless the
    // updater takes over below.
    const auto endAfterRollBack = [restored] {
        if (restored == 0)
            return;
        TipMsg(QStringLiteral("上次被中断的软件更新已撤销，原来的文件已还原，请重新启动本软件。"));
        RequestTerminate();
    };

    launch(program, {QStringLiteral("down")}, false);
    if (waitMs() > 0)
        QThread::msleep(unsigned(waitMs()));

    if (CompareUpdateDescriptions(newFile, installedFile, edition) != UpdateOffer::Install)
        return endAfterRollBack();

    // The same description is handed to the updater once: if its install did not take, the
    // program starts normally instead of starting the updater again and again. An install that
    // was interrupted and rolled back is offered again (offerAgain).
    const QByteArray offer = updater::FileSha256(newFile);
    if (offer.isEmpty())
        return endAfterRollBack();
    {
        QFile f(offeredFile);
        if (f.open(QIODevice::ReadOnly) && f.readAll().trimmed() == offer)
            return endAfterRollBack();
    }
    QSaveFile mark(offeredFile);
    if (!mark.open(QIODevice::WriteOnly) || mark.write(offer + '\n') < 0 || !mark.commit())
        return endAfterRollBack();   // without the mark the offer could repeat: rather no update this time

    if (launch(program, {edition}, true))
        RequestTerminate();
    else
        endAfterRollBack();
}
