/*
 * Makes workbook files on disk for the tests and measures how much memory this process has used.
 * An .xls comes from a Python child process that runs the given script; an .xlsx is a list of
 * named parts, usually assembled by package(), that libzip packs. Small parts are copied into
 * buffers the archive owns, while one large part can be produced chunk by chunk through a
 * callback. libzip reads its sources and compresses them when the archive is closed, so a write
 * succeeds or fails at that last step. The memory helpers work on Linux's /proc and belong
 * together: reset, take a starting value, do the work, read again.
 */
#include "SheetFiles.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <zip.h>

#include <cstring>

namespace sheettest {

bool writeXls(const QString &path, const QString &script)
{
    QProcess p;
    // The two-argument arg() fills both markers in one pass, so a percent sign in the script, as
    // in 'S%d' % i, is left alone.
    const QString program = QStringLiteral("import xlwt, datetime\npath = %1\n%2\n")
                                .arg(QStringLiteral("'''") + path + QStringLiteral("'''"), script);
    // The program goes to Python as one argument without a shell, so its newlines and quotes need
    // no escaping.
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), program});
    // waitForFinished() is also false when Python could not be started, so the exit code is looked
    // at only after a finished run.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "python3/xlwt failed: " << p.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

namespace {

// The state of one part made on the fly. The libzip source owns it and deletes it on
// ZIP_SOURCE_FREE.
struct Generated
{
    qint64 size;
    qint64 pos = 0;
    // Gets the offset already reached and returns the bytes from there on. It must return at least
    // one byte, or the read loop would not advance; bytes beyond the part's size are cut off.
    std::function<QByteArray(qint64)> chunk;
    // What the last chunk still holds after a read whose buffer was smaller than the chunk.
    QByteArray pending;
};

// libzip's callback for a generated part: ud is the Generated, and cmd says what is wanted. A read
// returns the number of bytes delivered, and 0 once pos has reached size, which ends the part.
zip_int64_t generatedSource(void *ud, void *data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    auto *g = static_cast<Generated *>(ud);
    switch (cmd) {
    // Opening starts again at offset 0 and drops leftover bytes, so a second pass delivers the
    // same part.
    case ZIP_SOURCE_OPEN:
        g->pos = 0;
        g->pending.clear();
        return 0;
    case ZIP_SOURCE_READ: {
        zip_uint64_t done = 0;
        auto *out = static_cast<char *>(data);
        while (done < len && g->pos < g->size) {
            if (g->pending.isEmpty())
                g->pending = g->chunk(g->pos);
            // Limited by the room left in the buffer, the rest of the chunk and the rest of the
            // part. With size 10, chunks of 4 and a large buffer, the copies are 4, 4 and 2 bytes.
            const qint64 n = std::min<qint64>({qint64(len - done), qint64(g->pending.size()), g->size - g->pos});
            std::memcpy(out + done, g->pending.constData(), size_t(n));
            g->pending.remove(0, int(n));
            done += zip_uint64_t(n);
            g->pos += n;
        }
        return zip_int64_t(done);
    }
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: {
        auto *st = static_cast<zip_stat_t *>(data);
        zip_stat_init(st);
        // The size is known beforehand; without its flag in valid libzip would ignore it.
        st->size = zip_uint64_t(g->size);
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR: return 2 * sizeof(int);
    case ZIP_SOURCE_FREE: delete g; return 0;
    // Seeking is not in the list, so libzip takes the part as a stream read from the front.
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default: return -1;
    }
}

bool addBuffer(zip_t *z, const QString &name, const QByteArray &bytes)
{
    // libzip keeps the pointer until zip_close: give it its own copy.
    void *copy = std::malloc(size_t(std::max<qsizetype>(bytes.size(), 1)));
    std::memcpy(copy, bytes.constData(), size_t(bytes.size()));
    // The last argument hands the copy to libzip, which frees it together with the source.
    zip_source_t *src = zip_source_buffer(z, copy, zip_uint64_t(bytes.size()), 1);
    if (!src)
        return false;
    const QByteArray n = name.toUtf8();
    // The archive takes over the source only when this succeeds; after a failure it is still ours
    // to free.
    const zip_int64_t i = zip_file_add(z, n.constData(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (i < 0) {
        zip_source_free(src);
        return false;
    }
    zip_set_file_compression(z, zip_uint64_t(i), ZIP_CM_DEFLATE, 1);
    return true;
}

} // namespace

bool writeZipWithGenerated(const QString &path, const std::vector<std::pair<QString, QByteArray>> &parts,
                           const QString &bigName, qint64 size, std::function<QByteArray(qint64)> chunk)
{
    QFile::remove(path);
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        return false;
    for (const auto &p : parts)
        if (!addBuffer(z, p.first, p.second)) {
            zip_discard(z);
            return false;
        }
    // An empty name means no generated part, which is how writeZip() uses this function.
    if (!bigName.isEmpty()) {
        auto *g = new Generated{size, 0, std::move(chunk), {}};
        zip_source_t *src = zip_source_function(z, &generatedSource, g);
        const QByteArray n = bigName.toUtf8();
        const zip_int64_t i = zip_file_add(z, n.constData(), src, ZIP_FL_OVERWRITE);
        if (i < 0) {
            // Freeing the source sends ZIP_SOURCE_FREE to the callback, and that deletes g.
            zip_source_free(src);
            zip_discard(z);
            return false;
        }
        zip_set_file_compression(z, zip_uint64_t(i), ZIP_CM_DEFLATE, 1);
    }
    // The chunk function runs inside this call, so whatever it captured by reference has to live
    // until here.
    return zip_close(z) == 0;
}

bool writeZip(const QString &path, const std::vector<std::pair<QString, QByteArray>> &parts)
{
    return writeZipWithGenerated(path, parts, QString(), 0, {});
}

std::vector<std::pair<QString, QByteArray>> package(const QByteArray &sheetData, const QByteArray &sharedItems,
                                                    const QByteArray &numFmts, const QByteArray &cellXfs,
                                                    const QByteArray &workbookPr)
{
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    const QByteArray rns = "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    const QByteArray relType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    std::vector<std::pair<QString, QByteArray>> parts;
    parts.emplace_back("[Content_Types].xml",
                       "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>");
    parts.emplace_back("_rels/.rels",
                       "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                       "<Relationship Id=\"rId1\" Type=\"" + relType + "officeDocument\" Target=\"xl/workbook.xml\"/>"
                       "</Relationships>");
    parts.emplace_back("xl/workbook.xml",
                       "<?xml version=\"1.0\"?><workbook " + ns + " " + rns + ">" + workbookPr +
                           "<sheets><sheet name=\"数据\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    // The styles target is an absolute path and the other two are relative to xl/, so a reader has
    // to resolve both forms.
    parts.emplace_back("xl/_rels/workbook.xml.rels",
                       "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                       "<Relationship Id=\"rId1\" Type=\"" + relType + "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                       "<Relationship Id=\"rId2\" Type=\"" + relType + "sharedStrings\" Target=\"sharedStrings.xml\"/>"
                       "<Relationship Id=\"rId3\" Type=\"" + relType + "styles\" Target=\"/xl/styles.xml\"/>"
                       "</Relationships>");
    parts.emplace_back("xl/sharedStrings.xml", "<?xml version=\"1.0\"?><sst " + ns + ">" + sharedItems + "</sst>");
    parts.emplace_back("xl/styles.xml", "<?xml version=\"1.0\"?><styleSheet " + ns + "><numFmts>" + numFmts +
                                            "</numFmts><cellXfs>" + cellXfs + "</cellXfs></styleSheet>");
    // Null and empty differ here: a null body leaves the worksheet part out although the workbook
    // still refers to it, while an empty one that is not null gives a sheet without rows.
    if (!sheetData.isNull())
        parts.emplace_back("xl/worksheets/sheet1.xml", "<?xml version=\"1.0\"?><worksheet " + ns +
                                                           "><sheetData>" + sheetData + "</sheetData></worksheet>");
    return parts;
}

long peakMemoryKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // The line looks like "VmHWM:   12345 kB"; cutting the label and splitting at the space leaves
    // 12345.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

void resetPeakMemory()
{
    // Writing 5 here makes Linux set the peak back to the present resident size. If the file can't
    // be opened, the old peak stays.
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

} // namespace sheettest
