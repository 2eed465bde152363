// A program that takes one stand-alone backup of a set, the way the program does it through its
// open attachment, so a test can kill it at any point of the backup.
//
//   lz_backup_worker <program dir> <set file> <scratch file> <backup file>
//
// Prints "ok" or the reason of the failure; exits 0 on success.
//
//   lz_backup_worker write <set file>
//
// A writer for a test to kill at any moment: in the table KW_T (ID, A, B, S; A and B indexed),
// forever, it adds rows in a transaction of two statements, changes and removes some of the
// newest ones, each in a transaction of its own, and reads the table, which lets the engine
// collect the old versions. Its page cache is small, so the engine writes pages to the file while
// a transaction or a collection is under way. It prints "s" after each statement.
#include "core/Globals.h"
#include "platform/db/Connection.h"
#include "shell/Backup.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <firebird/Interface.h>

namespace {

int writeForever(const QString &set)
{
    using namespace Firebird;
    IMaster *master = db::Connection::master();
    ThrowStatusWrapper st(master->getStatus());
    IProvider *prov = master->getDispatcher();
    try {
        IXpbBuilder *dpb = db::Connection::util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
        dpb->insertString(&st, isc_dpb_config, "Providers=Engine12\nGCPolicy=cooperative");
        dpb->insertInt(&st, isc_dpb_num_buffers, 50);
        const QByteArray path = QFile::encodeName(set);
        IAttachment *att = prov->attachDatabase(&st, path.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
        // Rows added, changed (both indexed columns) and removed, then the table read, which
        // lets the engine collect what the changes and removals left.
        const char *cycle[][2] = {
            {"EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 400) DO BEGIN "
             "INSERT INTO KW_T (ID, A, B, S) VALUES (GEN_ID(KW_G, 1), UUID_TO_CHAR(GEN_UUID()), "
             "RAND() * 1000000, RPAD('', 300, UUID_TO_CHAR(GEN_UUID()))); I = I + 1; END END", ""},
            {"EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 400) DO BEGIN "
             "INSERT INTO KW_T (ID, A, B, S) VALUES (GEN_ID(KW_G, 1), UUID_TO_CHAR(GEN_UUID()), "
             "RAND() * 1000000, RPAD('', 300, UUID_TO_CHAR(GEN_UUID()))); I = I + 1; END END", "commit"},
            {"UPDATE KW_T SET A = UUID_TO_CHAR(GEN_UUID()), B = B + 1 "
             "WHERE ID > GEN_ID(KW_G, 0) - 2400 AND MOD(ID, 3) = 0", "commit"},
            {"DELETE FROM KW_T WHERE ID > GEN_ID(KW_G, 0) - 2400 AND MOD(ID, 3) = 1", "commit"},
            {"EXECUTE BLOCK AS DECLARE N INTEGER; BEGIN SELECT COUNT(*) FROM KW_T INTO N; END", "commit"},
        };
        ITransaction *tra = nullptr;
        for (;;) {
            for (const auto &step : cycle) {
                if (!tra)
                    tra = att->startTransaction(&st, 0, nullptr);
                att->execute(&st, tra, 0, step[0], 3, nullptr, nullptr, nullptr, nullptr);
                if (*step[1]) {
                    tra->commit(&st);
                    tra = nullptr;
                }
                std::printf("s\n");
                std::fflush(stdout);
            }
        }
    } catch (const FbException &e) {
        char text[1024] = {};
        db::Connection::util()->formatStatus(text, sizeof text - 1, e.getStatus());
        std::fprintf(stderr, "%s\n", text);
        return 1;
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("write"))
        return writeForever(args.at(2));
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: lz_backup_worker <program dir> <set file> <scratch> <backup>\n"
                             "       lz_backup_worker write <set file>\n");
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
