// Hands a web address or a file to the desktop's default program.
#pragma once

#include <QString>

namespace sys {

// An existing local path opens as a file; anything else as a URL ("www.x.com" becomes http).
// False when the target is empty or the desktop could not open it.
bool openUrlOrFile(const QString &target);

} // namespace sys
