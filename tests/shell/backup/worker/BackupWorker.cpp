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
//
//   lz_backup_worker change <set file> <rows>
//
// A writer for a test to kill while it changes committed rows: in the table CR_T (ID, S, N; N
// indexed) it first adds rows, committed 4,000 at a time, until the table holds <rows> (printing
// "c" after each commit), then adds 1,000 more and commits; then, in one transaction that it never
// commits, it changes every 7th row and removes every 5th, 10,000 rows of the table at a time, and
// adds rows once more, printing "s" after each statement, and "w" when it has nothing left to do
// but wait for its end. Its page cache is small, as above.
#include "core/Globals.h"
#include "platform/db/Connection.h"
#include "shell/Backup.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <cstdio>
#include <functional>
#include <firebird/Interface.h>
#include <vector>

namespace {

// Attaches `set` with a page cache of 50 pages and the engine's own collection in the statements
// that meet old versions.
Firebird::IAttachment *attachSmall(Firebird::IProvider *prov, Firebird::ThrowStatusWrapper &st, const QString &set)
{
    using namespace Firebird;
    IXpbBuilder *dpb = db::Connection::util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
    dpb->insertString(&st, isc_dpb_config, "Providers=Engine12\nGCPolicy=cooperative");
    dpb->insertInt(&st, isc_dpb_num_buffers, 50);
    const QByteArray path = QFile::encodeName(set);
    IAttachment *att = prov->attachDatabase(&st, path.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
    dpb->dispose();
    return att;
}

void say(const char *what)
{
    std::printf("%s\n", what);
    std::fflush(stdout);
}

// Runs the writer `work` on an attachment of `set` (attachSmall) until it is killed; a failure of
// the engine is printed and ends it.
int runWriter(const QString &set,
              const std::function<void(Firebird::IAttachment *, Firebird::ThrowStatusWrapper &)> &work)
{
    using namespace Firebird;
    IMaster *master = db::Connection::master();
    ThrowStatusWrapper st(master->getStatus());
    try {
        work(attachSmall(master->getDispatcher(), st, set), st);
        return 0;
    } catch (const FbException &e) {
        char text[1024] = {};
        db::Connection::util()->formatStatus(text, sizeof text - 1, e.getStatus());
        std::fprintf(stderr, "%s\n", text);
        return 1;
    }
}

int writeForever(const QString &set)
{
    using namespace Firebird;
    return runWriter(set, [](IAttachment *att, ThrowStatusWrapper &st) {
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
                say("s");
            }
        }
    });
}

int changeRows(const QString &set, int rows)
{
    using namespace Firebird;
    return runWriter(set, [rows](IAttachment *att, ThrowStatusWrapper &st) {
        auto run = [&](ITransaction *tra, const QByteArray &sql) {
            att->execute(&st, tra, 0, sql.constData(), 3, nullptr, nullptr, nullptr, nullptr);
        };
        // Rows of 600 characters that the engine's record compression cannot shrink.
        auto add = [](int n) {
            return QByteArray("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < ") + QByteArray::number(n)
                   + ") DO BEGIN INSERT INTO CR_T (S, N) VALUES (RPAD('', 600, UUID_TO_CHAR(GEN_UUID()) || "
                     "'0123456789abcdefghij'), RAND() * 1000000); I = I + 1; END END";
        };
        auto count = [&]() {
            ITransaction *tra = att->startTransaction(&st, 0, nullptr);
            IResultSet *rs = att->openCursor(&st, tra, 0, "SELECT COUNT(*), COALESCE(MAX(ID), 0) FROM CR_T", 3,
                                             nullptr, nullptr, nullptr, nullptr, 0);
            IMessageMetadata *meta = rs->getMetadata(&st);
            std::vector<unsigned char> buf(meta->getMessageLength(&st));
            rs->fetchNext(&st, buf.data());
            const qint64 n = *reinterpret_cast<const qint64 *>(buf.data() + meta->getOffset(&st, 0));
            const qint64 top = *reinterpret_cast<const qint64 *>(buf.data() + meta->getOffset(&st, 1));
            meta->release();
            rs->close(&st);
            tra->commit(&st);
            return std::pair<qint64, qint64>{n, top};
        };
        for (;;) {
            const qint64 n = count().first;
            ITransaction *tra = att->startTransaction(&st, 0, nullptr);
            run(tra, add(n < rows ? 4000 : 1000));
            tra->commit(&st);
            say("c");
            if (n >= rows)
                break;
        }
        const qint64 top = count().second;
        ITransaction *tra = att->startTransaction(&st, 0, nullptr);
        for (qint64 from = 0; from < top; from += 10000)
            for (const char *change : {"UPDATE CR_T SET N = N + 1, S = RPAD('', 600, UUID_TO_CHAR(GEN_UUID())) "
                                       "WHERE ID > %1 AND ID <= %2 AND MOD(ID, 7) = 0",
                                       "DELETE FROM CR_T WHERE ID > %1 AND ID <= %2 AND MOD(ID, 5) = 0"}) {
                run(tra, QString::fromLatin1(change).arg(from).arg(from + 10000).toLatin1());
                say("s");
            }
        run(tra, add(2000));
        say("s");
        say("w");
        for (;;)
            QThread::sleep(1);   // killed here at the latest; the transaction never ends
    });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("write"))
        return writeForever(args.at(2));
    if (args.size() == 4 && args.at(1) == QLatin1String("change"))
        return changeRows(args.at(2), args.at(3).toInt());
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: lz_backup_worker <program dir> <set file> <scratch> <backup>\n"
                             "       lz_backup_worker write <set file>\n"
                             "       lz_backup_worker change <set file> <rows>\n");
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
