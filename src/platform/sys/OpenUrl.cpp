/*
 * Turns the text into a file or web URL and passes it to QDesktopServices.
 */
#include "platform/sys/OpenUrl.h"

#include <QFileInfo>
#include <QUrl>
#include <QtGui/QDesktopServices>

namespace sys {

bool openUrlOrFile(const QString &target)
{
    const QString t = target.trimmed();
    if (t.isEmpty())
        return false;
    // Files are tested first, since fromUserInput() would take "report.pdf" for a host name.
    const QUrl url = QFileInfo::exists(t) ? QUrl::fromLocalFile(QFileInfo(t).absoluteFilePath())
                                          : QUrl::fromUserInput(t);
    if (!url.isValid())
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace sys
