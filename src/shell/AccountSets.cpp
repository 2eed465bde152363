#include "shell/AccountSets.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "shell/Backup.h"
#include "shell/SetUpgradeCopy.h"
#include "shell/SetVersion.h"

#include <QUuid>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace shell {

bool IsValidSetName(const QString &name)
{
    if (name.isEmpty() || name.size() > 64 || name.trimmed() != name
        || name.startsWith(QLatin1Char('.')) || name.contains(QLatin1String("..")))
        return false;
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    for (const QChar c : name) {
        const ushort u = c.unicode();
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0) || forbidden.contains(c))
            return false;
        switch (c.category()) {
        case QChar::Other_Format:
        case QChar::Other_NotAssigned:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return false;
        default:
            break;
        }
    }
    return true;
}

QString FindSetFile(const QString &dataDir, const QString &name)
{
    if (!IsValidSetName(name))
        return {};
    const QString wanted = name + kSetFileSuffix;
    const QFileInfo exact(QDir(dataDir).filePath(wanted));
    if (exact.isFile())
        return exact.absoluteFilePath();
    const QFileInfoList entries =
        QDir(dataDir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &fi : entries) {
        if (fi.fileName().compare(wanted, Qt::CaseInsensitive) == 0)
            return fi.absoluteFilePath();
    }
    return {};
}

NewSetNameCheck CheckNewSetName(const QString &dataDir, const QString &name)
{
    if (name.trimmed().isEmpty())
        return NewSetNameCheck::Empty;
    if (name.compare(QLatin1String("LZSALE.FDB"), Qt::CaseInsensitive) == 0)
        return NewSetNameCheck::Reserved;
    if (!IsValidSetName(name))
        return NewSetNameCheck::Invalid;
    // The template "lzSale" and the catalogue "MUTILDB" are refused here too: their files exist.
    if (!FindSetFile(dataDir, name).isEmpty())
        return NewSetNameCheck::Exists;
    return NewSetNameCheck::Ok;
}

QString CatalogueListSql(bool cloud)
{
    if (cloud)
        return QStringLiteral(
            "SELECT a.ID, a.DBPWD, a.DBName, a.DBDate , a.DBNote FROM MutilDBTable a, ZlCustom b"
            " where a.UID=b.iID AND b.UKEY=:ukey");
    return QStringLiteral("SELECT ID, DBPWD, DBNAME , DBDATE , DBNOTE  FROM MUTILDBTABLE");
}

QList<AccountSetRow> ListAccountSets(db::Connection &catalogue, bool cloud, const QString &cloudKey)
{
    db::Query q(catalogue, CatalogueListSql(cloud));
    if (cloud)
        q.setParam(QStringLiteral("ukey"), cloudKey);
    q.open();
    QList<AccountSetRow> rows;
    for (q.first(); !q.eof(); q.next()) {
        AccountSetRow r;
        r.id = q.field(QStringLiteral("ID")).asInt32();
        r.name = q.field(QStringLiteral("DBNAME")).asString();
        r.password = q.field(QStringLiteral("DBPWD")).asString();
        r.created = q.field(QStringLiteral("DBDATE")).asDate();
        r.note = q.field(QStringLiteral("DBNOTE")).asString();
        rows << r;
    }
    return rows;
}

bool CreateAccountSet(db::Connection &catalogue, const QString &dataDir, const QString &name,
                      const QString &note, const QDate &today)
{
    const QDir dir(dataDir);
    const QString templ = dir.filePath(kTemplateFile);
    const QString target = dir.filePath(name + kSetFileSuffix);
    if (!QFileInfo(templ).isFile() || QFileInfo::exists(target))
        return false;

    // Copy under a scratch name first and rename without overwriting: a half-written copy never
    // carries the set's name, and a file that appeared meanwhile is never replaced. A copy that a
    // killed program left behind is removed at the next start.
    const QString scratch = dir.filePath(QStringLiteral(".lzcreate-%1.FDB")
                                             .arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    RecordScratchFile(scratch);
    if (!QFile::copy(templ, scratch)) {
        QFile::remove(scratch);
        ForgetScratchFile(scratch);
        return false;
    }
    // The template may be installed read-only; the engine must be able to write the set.
    QFile::setPermissions(scratch, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const bool renamed = QFile::rename(scratch, target);
    if (!renamed)
        QFile::remove(scratch);
    ForgetScratchFile(scratch);
    if (!renamed)
        return false;

    try {
        catalogue.execute(
            QStringLiteral("INSERT INTO MUTILDBTABLE (DBNAME, DBDATE, DBPWD, DBNOTE)"
                           " VALUES (:name, :day, :pwd, :note)"),
            {{QStringLiteral("name"), name},
             {QStringLiteral("day"), today},
             {QStringLiteral("pwd"), kNewSetPassword},
             {QStringLiteral("note"), note.trimmed()}});
    } catch (...) {
        // Without its row the file would only block the name.
        QFile::remove(target);
        throw;
    }
    return true;
}

bool DeleteAccountSet(db::Connection &catalogue, const QString &dataDir, int id,
                      const QString &name)
{
    const QString file = FindSetFile(dataDir, name);
    if (file.isEmpty())
        return false;
    db::Transaction tr(catalogue);
    catalogue.execute(QStringLiteral("DELETE FROM MUTILDBTABLE WHERE ID=:id"),
                      {{QStringLiteral("id"), id}});
    if (!QFile::remove(file))
        return false;  // the transaction rolls back: the row stays with its file
    tr.commit();
    return true;
}

void SetAccountSetPassword(db::Connection &catalogue, int id, const QString &password)
{
    catalogue.execute(QStringLiteral("UPDATE MUTILDBTABLE SET DBPWD=:pwd WHERE ID=:id"),
                      {{QStringLiteral("pwd"), password}, {QStringLiteral("id"), id}});
}

QString CheckSetBeforeUse(const db::ConnectParams &params)
{
    // Only this program has a stand-alone set open (one copy of it runs), so a set found in
    // backup mode was left so by a copy that was killed: that ends first, also for a set reached
    // through a link, which the start's sweep of the data directory leaves alone. A server's
    // files are the server's.
    if (params.server.isEmpty()) {
        try {
            EndStaleBackupMode(params.database);
        } catch (const BackupError &e) {
            return BackupError::compose(e.reason() + QStringLiteral("请确认没有其他程序正在使用该账套后再进入。"), e.detail());
        }
    }
    db::Connection set;
    try {
        set.open(params);
    } catch (const db::Error &) {
        return {};
    }
    QString refusal;
    try {
        // Stand-alone, a change of the set's structure is made on a copy that replaces the set
        // only once whole (SetUpgradeCopy.h); a set up to date is not copied.
        if (params.server.isEmpty() && SetStructureChangeDue(set))
            BringSetUpToDateOnCopy(set);
        else
            BringSetUpToDate(set);
    } catch (const SetVersionError &e) {
        refusal = e.message();
    }
    set.close();
    return refusal;
}

} // namespace shell
