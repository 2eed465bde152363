// The update check at start-up: the separate updater lzUpdataApp fetches the latest update
// description into UpdataTmp/UpConfig.ini ("down"); when it lists program lines the installed
// UpConfig.ini lacks, the updater is started to install them and this program ends.
//
// First, an install that was interrupted (a kill, a power cut) is finished or rolled back
// (shell/UpdateInstall.h); after either the program ends, as it may not be the program the files
// now belong to, unless the updater takes over.
//
// An offer is handed to the updater once: the check remembers the description it started the
// updater for (UpdataTmp/UpOffered.sha256), so an update that did not install (a package whose
// checksum does not match, a cancelled install) does not start the updater again at every start
// until a different description arrives. An install that was interrupted and rolled back is not
// whole: its update is offered again, at most three times.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace shell {

// The updater's file name in the program directory.
inline const QString kUpdaterProgram = QStringLiteral("lzUpdataApp");

// Lines "key=value" of the edition's section of a description file, in file order.
QStringList UpdateSectionLines(const QString &file, const QString &edition);

enum class UpdateOffer {
    None,     // nothing new (or no new description, or ifupdata2 is 0)
    Install   // the updater is to install the new description
};
// Compares the new description with the installed one as the start-up does.
UpdateOffer CompareUpdateDescriptions(const QString &newFile, const QString &installedFile,
                                      const QString &edition);

// Starts a program detached, hidden or visible; tests replace it. False when it did not start.
using UpdaterLauncher = std::function<bool(const QString &program, const QStringList &args, bool visible)>;
// Installs a launcher (empty: the real one); returns the previous one.
UpdaterLauncher SetUpdaterLauncher(UpdaterLauncher launcher);
// The wait after starting the "down" run, 200 ms; tests shorten it.
void SetUpdateWaitMs(int ms);

} // namespace shell

// Runs the check for the edition; may start the updater and request termination.
void CheckUpdate(const QString &edition);
