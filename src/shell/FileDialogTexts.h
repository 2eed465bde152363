// Qt's own file dialog in Chinese where its translation catalogue does not reach: the type of a
// folder ("Folder" is looked up in a context the catalogue lacks), sizes ("4.88 KiB" from the
// locale data) and modification dates (the session's format). Every file dialog the program
// opens, through QFileDialog's static functions too, shows these columns in Chinese.
#pragma once

namespace shell {

// Installs the watcher on the application object (once per application).
void InstallChineseFileDialogs();

} // namespace shell
