// The stand-alone backup of an open account set of over 100 MB (the rows of every table read as
// the file is frozen, backup mode through the open attachment, copy, compression into the .fbz,
// Firebird's validation of the copy and the rows of every table counted in it, removal of the
// copy) against the floor: the same file deflated at the same level in a bare read-deflate-write
// loop. Prints the best and the median of three rounds and the load average; the ratio is of the
// medians. The grown set is cached under build/bench so reruns are fast.
#include "BenchBills.h"
#include "platform/db/Connection.h"
#include "shell/Backup.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <vector>
#include <zlib.h>

namespace {

constexpr qint64 kMinSize = 100LL << 20;

QString benchDir() { return QCoreApplication::applicationDirPath() + QStringLiteral("/"); }

db::ConnectParams embedded(const QString &file)
{
    db::ConnectParams p;
    p.database = file;
    return p;
}

// A copy of the template grown past 100 MB with wide rows of goods-like text: names, codes and
// random parts, so it compresses as a real set's text does rather than as a run of one byte.
QString grownSet()
{
    const QString cached = benchDir() + QStringLiteral("bench_backup_set.FDB");
    if (QFileInfo(cached).size() >= kMinSize)
        return cached;
    const QString building = cached + QStringLiteral(".building");
    QFile::remove(building);
    if (!QFile::copy(QStringLiteral(LZ_APP_DIR "/data/lzSale.FDB"), building)) {
        std::fprintf(stderr, "cannot copy the template database\n");
        std::exit(1);
    }
    QFile::setPermissions(building, QFile::ReadOwner | QFile::WriteOwner);
    db::Connection con;
    con.open(embedded(building));
    con.execute(QStringLiteral("CREATE TABLE BENCH_WIDE (ID INTEGER NOT NULL PRIMARY KEY, "
                               "NAME VARCHAR(100), NOTE VARCHAR(2000))"));
    int next = 0;
    while (QFileInfo(building).size() < kMinSize + (8LL << 20)) {
        con.execute(QStringLiteral(
                        "EXECUTE BLOCK (FIRST_ID INTEGER = :f) AS DECLARE I INTEGER = 0; "
                        "DECLARE N VARCHAR(2000); BEGIN "
                        "WHILE (I < 20000) DO BEGIN "
                        "N = 'Item ' || (FIRST_ID + I) || ' size ' || MOD(FIRST_ID + I, 97) || 'x' || MOD(I, 13) "
                        "|| ' lot ' || UUID_TO_CHAR(GEN_UUID()) || ' warehouse ' || MOD(I, 7) "
                        "|| ' note ' || UUID_TO_CHAR(GEN_UUID()) || ' ' || UUID_TO_CHAR(GEN_UUID()) "
                        "|| ' customer ' || MOD(I * 31, 1000) || ' ' || UUID_TO_CHAR(GEN_UUID()) "
                        "|| ' batch ' || UUID_TO_CHAR(GEN_UUID()) || ' ' || UUID_TO_CHAR(GEN_UUID()) "
                        "|| ' ' || UUID_TO_CHAR(GEN_UUID()) || ' end of line text for the bench'; "
                        "INSERT INTO BENCH_WIDE (ID, NAME, NOTE) VALUES (:FIRST_ID + :I, "
                        "'Goods ' || (:FIRST_ID + :I), :N); "
                        "I = I + 1; END END"),
                    {{QStringLiteral("f"), db::Value(next)}});
        next += 20000;
    }
    con.close();
    QFile::remove(cached);
    QFile::rename(building, cached);
    return cached;
}

// The floor: read the file, deflate it (level 9, window bits 15, memory level 8) and write it.
double bareCompress(const QString &in, const QString &out)
{
    QElapsedTimer t;
    t.start();
    FILE *fi = std::fopen(QFile::encodeName(in).constData(), "rb");
    FILE *fo = std::fopen(QFile::encodeName(out).constData(), "wb");
    if (!fi || !fo)
        std::exit(1);
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
    std::vector<unsigned char> ib(1 << 20), ob(1 << 20);
    int flush = Z_NO_FLUSH;
    do {
        const size_t n = std::fread(ib.data(), 1, ib.size(), fi);
        flush = n < ib.size() ? Z_FINISH : Z_NO_FLUSH;
        z.next_in = ib.data();
        z.avail_in = uInt(n);
        do {
            z.next_out = ob.data();
            z.avail_out = uInt(ob.size());
            deflate(&z, flush);
            std::fwrite(ob.data(), 1, ob.size() - z.avail_out, fo);
        } while (z.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&z);
    std::fclose(fi);
    std::fclose(fo);
    return t.elapsed() / 1000.0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString set = grownSet();
    const QString work = benchDir() + QStringLiteral("bench_backup_work.FDB");
    const QString fbz = benchDir() + QStringLiteral("bench_backup_out.fbz");
    const QString bare = benchDir() + QStringLiteral("bench_backup_bare.z");
    QFile::remove(work);
    QFile::copy(set, work);
    QFile::setPermissions(work, QFile::ReadOwner | QFile::WriteOwner);
    const qint64 size = QFileInfo(work).size();
    std::printf("set %.1f MB\n", size / 1048576.0);

    db::Connection con;
    con.open(embedded(work));
    std::printf("rows %lld\n", static_cast<long long>(
                                   con.scalar(QStringLiteral("SELECT COUNT(*) FROM BENCH_WIDE")).asInt()));

    std::vector<double> ours, floor;
    for (int round = 0; round < 3; ++round) {
        floor.push_back(bareCompress(work, bare));
        QFile::remove(fbz);
        QElapsedTimer t;
        t.start();
        QString why;
        const shell::BackupResult r =
            shell::WriteBackup(&con, work, shell::ScratchFileFor(fbz), fbz, &why);
        ours.push_back(t.elapsed() / 1000.0);
        if (r != shell::BackupResult::Ok) {
            std::fprintf(stderr, "backup failed: %s\n", why.toLocal8Bit().constData());
            return 1;
        }
        std::printf("round %d: backup %.3f s, bare zlib %.3f s\n", round + 1, ours.back(), floor.back());
    }
    con.close();
    const benchbills::Stats b = benchbills::stats(ours), z = benchbills::stats(floor);
    std::printf("backup size %.1f MB, bare size %.1f MB\n", QFileInfo(fbz).size() / 1048576.0,
                QFileInfo(bare).size() / 1048576.0);
    std::printf("load average %s\n", qPrintable(benchbills::loadAverage()));
    std::printf("backup best %.3f s median %.3f s (%.1f MB/s)\n", b.best, b.median, size / 1048576.0 / b.median);
    std::printf("bare zlib level 9 best %.3f s median %.3f s (%.1f MB/s)\n", z.best, z.median,
                size / 1048576.0 / z.median);
    QFile::remove(work);
    QFile::remove(fbz);
    QFile::remove(bare);
    std::printf("ratio %.3f\n", b.median / z.median);
    return 0;
}
