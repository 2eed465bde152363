// Pictures of windows taken by the tests, for a person to look at (never compared by pixels):
// build/screenshots/<name>.png.
#pragma once

#include <QString>

class QWidget;

namespace lztest {

// Renders the widget as it is now and saves it; returns the file, or an empty text on failure.
QString SaveScreenshot(QWidget *w, const QString &name);

} // namespace lztest
