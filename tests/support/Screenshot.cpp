/*
 * Grabs a widget into a PNG below the build directory, making the folder first; a null widget or a
 * failed step returns an empty string.
 */
#include "Screenshot.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace lztest {

QString SaveScreenshot(QWidget *w, const QString &name)
{
    const QString dir = QStringLiteral(LZ_BUILD_DIR "/screenshots");
    if (!w || !QDir().mkpath(dir))
        return {};
    const QString file = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    return w->grab().save(file) ? file : QString();
}

} // namespace lztest
