#include "UpdateCheck.h"

#include "core/AppTerminate.h"
#include "platform/ini/IniFile.h"
#include "platform/sys/ProgramDir.h"

#include <QCryptographicHash>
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

QByteArray fileSha256(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result().toHex();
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
    const QString updater = app + kUpdaterProgram;
    const QString newFile = app + QStringLiteral("UpdataTmp/UpConfig.ini");
    const QString installedFile = app + QStringLiteral("UpConfig.ini");
    const QString offeredFile = app + QStringLiteral("UpdataTmp/UpOffered.sha256");

    launch(updater, {QStringLiteral("down")}, false);
    if (waitMs() > 0)
        QThread::msleep(unsigned(waitMs()));

    if (CompareUpdateDescriptions(newFile, installedFile, edition) != UpdateOffer::Install)
        return;

    // The same description is handed to the updater once: if its install did not take, the
    // program starts normally instead of starting the updater again and again.
    const QByteArray offer = fileSha256(newFile);
    if (offer.isEmpty())
        return;
    {
        QFile f(offeredFile);
        if (f.open(QIODevice::ReadOnly) && f.readAll().trimmed() == offer)
            return;
    }
    QSaveFile mark(offeredFile);
    if (!mark.open(QIODevice::WriteOnly) || mark.write(offer + '\n') < 0 || !mark.commit())
        return;   // without the mark the offer could repeat: rather no update this time

    if (launch(updater, {edition}, true))
        RequestTerminate();
}
