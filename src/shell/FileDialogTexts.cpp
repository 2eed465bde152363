#include "shell/FileDialogTexts.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHash>
#include <QIdentityProxyModel>
#include <QMimeDatabase>
#include <QPointer>
#include <QStandardPaths>
#include <QXmlStreamReader>

namespace shell {

namespace {

// The columns of QFileSystemModel.
enum Column { NameColumn, SizeColumn, TypeColumn, DateColumn };

// "4.88 KB" as the desktop writes it; small files in bytes.
QString sizeText(qint64 bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 字节").arg(bytes);
    static const char *const units[] = {"KB", "MB", "GB", "TB"};
    double v = double(bytes) / 1024.0;
    int u = 0;
    while (v >= 1024.0 && u < 3) {
        v /= 1024.0;
        ++u;
    }
    return QStringLiteral("%1 %2").arg(v, 0, 'f', 2).arg(QLatin1String(units[u]));
}

// The Chinese description of a MIME type from the shared MIME database's own file of the type
// (QMimeType::comment() follows the process's default locale, which stays "C" for numbers).
QString chineseComment(const QMimeType &type)
{
    static QHash<QString, QString> cache;
    const auto hit = cache.constFind(type.name());
    if (hit != cache.constEnd())
        return *hit;
    QString found;
    QFile f(QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                   QStringLiteral("mime/") + type.name() + QStringLiteral(".xml")));
    if (f.open(QIODevice::ReadOnly)) {
        QXmlStreamReader xml(&f);
        while (!xml.atEnd() && found.isEmpty()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("comment")
                && xml.attributes().value(QLatin1String("xml:lang")) == QLatin1String("zh_CN"))
                found = xml.readElementText();
        }
    }
    if (found.isEmpty())
        found = type.comment().isEmpty() ? type.name() : type.comment();
    cache.insert(type.name(), found);
    return found;
}

class ChineseFileColumns : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *fs = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (role != Qt::DisplayRole || !fs || !index.isValid())
            return QIdentityProxyModel::data(index, role);
        const QModelIndex src = mapToSource(index);
        switch (index.column()) {
        case SizeColumn:
            return fs->isDir(src) ? QString() : sizeText(fs->size(src));
        case TypeColumn: {
            const QFileInfo info = fs->fileInfo(src);
            if (info.isFile()) {
                // Painting asks again and again; the type may need a look into the file.
                QString &type = m_types[info.absoluteFilePath()];
                if (type.isEmpty())
                    type = chineseComment(m_mime.mimeTypeForFile(info));
                return type;
            }
            // Qt's own words for what is not a file.
            const QString type = QIdentityProxyModel::data(index, role).toString();
            if (type == QLatin1String("Folder"))
                return QStringLiteral("文件夹");
            if (type == QLatin1String("Drive"))
                return QStringLiteral("驱动器");
            if (type == QLatin1String("Alias") || type == QLatin1String("Shortcut"))
                return QStringLiteral("快捷方式");
            return type;
        }
        case DateColumn:
            return fs->lastModified(src).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        default:
            return QIdentityProxyModel::data(index, role);
        }
    }

private:
    QMimeDatabase m_mime;
    mutable QHash<QString, QString> m_types;
};

// Gives every file dialog the Chinese columns when it is first shown.
class FileDialogWatcher : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            // A desktop's own dialog draws its own texts; QFileDialog ignores the proxy then.
            if (auto *dlg = qobject_cast<QFileDialog *>(watched)) {
                if (!dynamic_cast<ChineseFileColumns *>(dlg->proxyModel()))
                    dlg->setProxyModel(new ChineseFileColumns(dlg));
            }
        }
        return false;
    }
};

} // namespace

void InstallChineseFileDialogs()
{
    static QPointer<QObject> installed;
    if (installed || !QCoreApplication::instance())
        return;
    auto *w = new FileDialogWatcher(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(w);
    installed = w;
}

} // namespace shell
