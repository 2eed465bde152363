// A program that takes one stand-alone backup of a set, the way the program does it through its
// open attachment, so a test can kill it at any point of the backup.
//
//   lz_backup_worker <program dir> <set file> <scratch file> <backup file>
//
// Prints "ok" or the reason of the failure; exits 0 on success.
#include "core/Globals.h"
#include "platform/db/Connection.h"
#include "shell/Backup.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: lz_backup_worker <program dir> <set file> <scratch> <backup>\n");
        return 2;
    }
    strAppPath = args.at(1);
    db::Connection con;
    try {
        db::ConnectParams p;
        p.database = args.at(2);
        con.open(p);
    } catch (const db::Error &e) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(e.message()));
        return 1;
    }
    QString why;
    const shell::BackupResult r = shell::WriteBackup(&con, args.at(2), args.at(3), args.at(4), &why);
    con.close();
    std::printf("%s\n", r == shell::BackupResult::Ok ? "ok" : qUtf8Printable(why));
    return r == shell::BackupResult::Ok ? 0 : 1;
}
