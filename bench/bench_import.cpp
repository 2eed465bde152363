// The Excel import of a million goods: the sheet read, then checked and stored in one
// transaction, with the time and the peak memory of each step. The workbook is written first
// (with a shared-string table, as the spreadsheet programs write it); its writing is not measured.
//
//     build/bench/bench_import [rows [read]]    (default 999999 rows; "read": the reading alone)
#include "BenchBills.h"
#include "masterdata/ImportLogic.h"
#include "platform/sheet/Workbook.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <xlsxwriter.h>

#include <cstdio>
#include <malloc.h>

namespace {

// Give the field with its colon. "VmRSS:   123456 kB" loses the name and the blanks, and the part
// before the next blank gives 123456. The result is -1 when the file cannot be opened or has no
// such field.
long statusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Writing 5 to clear_refs makes Linux set the peak (VmHWM) back to the present resident size.
// Without it the peak would still be that of writing the workbook.
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// Row 0 takes the headings, so the goods start at row 1 with codes such as G0000001. With the
// default count the sheet has 1,000,000 rows, under the format's limit of 1,048,576.
bool writeSheet(const QString &path, int rows)
{
    lxw_workbook_options opt{};
    opt.constant_memory = LXW_FALSE;   // a shared-string table, as the spreadsheet programs write
    lxw_workbook *wb = workbook_new_opt(QFile::encodeName(path).constData(), &opt);
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Sheet1");
    worksheet_write_string(ws, 0, 0, "商品编码", nullptr);
    worksheet_write_string(ws, 0, 1, "商品名称", nullptr);
    for (int r = 1; r <= rows; ++r) {
        worksheet_write_string(ws, lxw_row_t(r), 0, QStringLiteral("G%1").arg(r, 7, 10, QLatin1Char('0')).toUtf8().constData(), nullptr);
        worksheet_write_string(ws, lxw_row_t(r), 1, QStringLiteral("商品%1").arg(r).toUtf8().constData(), nullptr);
    }
    // The file is put together only on closing, so this result tells whether the workbook was
    // written.
    return workbook_close(wb) == LXW_NO_ERROR;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 999999;
    // Removed with its contents at the end of main. The connection lives inside the try block and
    // is therefore closed before its database file goes.
    QTemporaryDir dir;
    const QString xlsx = dir.filePath(QStringLiteral("goods.xlsx"));
    const QString file = dir.filePath(QStringLiteral("BENCH.FDB"));
    if (!QFile::copy(QStringLiteral(LZ_APP_DIR "/data/lzSale.FDB"), file) || !writeSheet(xlsx, rows)) {
        std::fprintf(stderr, "bench_import: cannot prepare the account set or the workbook\n");
        return 1;
    }
    // The copy inherits the template's permissions, which may be read-only, while the import has
    // to write.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    try {
        db::ConnectParams p;
        p.database = file;
        db::Connection conn;
        conn.open(p);
        std::printf("load average %s\n", qPrintable(benchbills::loadAverage()));
        std::printf("workbook: %d rows, %.1f MB\n", rows, double(QFile(xlsx).size()) / 1e6);

        malloc_trim(0);   // what the writer freed is not counted as the reading's
        // Taken after the trim and before reading, as the base for both peaks: 204800 kB at the
        // start and a peak of 512000 kB print 300 MB.
        const long base = statusKb("VmRSS:");
        resetPeak();
        QElapsedTimer t;
        t.start();
        const sheet::Sheet s = sheet::Workbook::open(xlsx)->readSheet(0);
        std::printf("read: %zu rows in %.1f s, peak %ld MB above the start\n", s.rows.size(),
                    double(t.elapsed()) / 1000, (statusKb("VmHWM:") - base) / 1024);

        if (argc > 2 && QByteArray(argv[2]) == "read")
            return 0;
        masterdata::ImportChoices c;
        // Database field to zero-based sheet column, in the order writeSheet() lays them out.
        c.columns = {{QStringLiteral("SPCODE"), 0}, {QStringLiteral("SPNAME"), 1}};
        c.classText = QStringLiteral("1)商品");
        c.stateText = QStringLiteral("启用");
        t.restart();
        // Set when the checking reports its last row; the rest of the time counts as storing.
        // Checked at 10 s and finished at 25 s prints 10 and 15.
        qint64 checked = 0;
        const int stored = masterdata::ImportSheet(
            conn, masterdata::ImportKind::Goods, s, c,
            [&](int done, int total) {
                if (done % 100000 == 0 || done == total)
                    std::printf("  stored %d of %d at %.1f s\n", done, total, double(t.elapsed()) / 1000);
            },
            [&](int done, int total) {
                if (done == total)
                    checked = t.elapsed();
            });
        // The peak is not reset after the reading, and the sheet stays in memory, so this figure
        // covers both steps.
        std::printf("import: %d rows, checked in %.1f s, stored in %.1f s, peak %ld MB above the start\n", stored,
                    double(checked) / 1000, double(t.elapsed() - checked) / 1000,
                    (statusKb("VmHWM:") - base) / 1024);
        std::printf("load average %s\n", qPrintable(benchbills::loadAverage()));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_import: %s\n", e.what());
        return 1;
    }
    return 0;
}
