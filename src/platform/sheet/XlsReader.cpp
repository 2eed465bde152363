// .xls: BIFF records in an OLE compound file, read by freexl.
//
// freexl loads every sheet at open and allocates each one's whole declared range (rows x
// columns from its DIMENSION record) whatever the cells really are, so a file of a few kilobytes
// can ask for gigabytes. Before freexl sees a file, a small scan of our own walks the compound
// file to the workbook stream and adds up the ranges its sheets declare.
#include "platform/sheet/Readers_p.h"

#include <QFile>
#include <freexl.h>

#include <cstring>

namespace sheet {

namespace {

constexpr qint64 kMaxXlsFileBytes = 512ll * 1024 * 1024;

quint16 u16(const QByteArray &b, qint64 at)
{
    return quint16(uchar(b[int(at)]) | (uchar(b[int(at + 1)]) << 8));
}

quint32 u32(const QByteArray &b, qint64 at)
{
    return quint32(u16(b, at)) | (quint32(u16(b, at + 2)) << 16);
}

// The compound-file walk of the scan; every offset is checked against the file.
class CompoundFile
{
public:
    explicit CompoundFile(const QByteArray &data) : m_d(data)
    {
        need(512);
        const int shift = u16(m_d, 30);
        if (shift != 9 && shift != 12)
            throw damaged(QStringLiteral("扇区大小无效"));
        m_sector = 1 << shift;
        m_miniCutoff = u32(m_d, 56);
        const quint32 fatSectors = u32(m_d, 44);
        if (fatSectors > quint32(m_d.size() / m_sector) + 1)
            throw damaged(QStringLiteral("分配表无效"));
        // Sector numbers of the allocation table: 109 in the header, the rest in a chain.
        std::vector<quint32> fatList;
        for (int i = 0; i < 109 && fatList.size() < fatSectors; ++i)
            fatList.push_back(u32(m_d, 76 + 4 * i));
        quint32 difat = u32(m_d, 68);
        int guard = 0;
        while (fatList.size() < fatSectors && difat < kMaxSector) {
            if (++guard > m_d.size() / m_sector + 1)
                throw damaged(QStringLiteral("分配表链无效"));
            const qint64 at = offset(difat);
            need(at + m_sector);
            for (int i = 0; i < m_sector / 4 - 1 && fatList.size() < fatSectors; ++i)
                fatList.push_back(u32(m_d, at + 4 * i));
            difat = u32(m_d, at + m_sector - 4);
        }
        for (quint32 s : fatList) {
            const qint64 at = offset(s);
            need(at + m_sector);
            for (int i = 0; i < m_sector / 4; ++i)
                m_fat.push_back(u32(m_d, at + 4 * i));
        }
    }

    // The workbook stream ("Workbook", or "Book" of older files); empty when there is none.
    QByteArray workbookStream()
    {
        const QByteArray dir = chain(u32(m_d, 48), -1);
        QByteArray found;
        for (qint64 e = 0; e + 128 <= dir.size(); e += 128) {
            const int nameBytes = std::min<int>(u16(dir, e + 64), 64);
            const QString name = QString::fromUtf16(
                reinterpret_cast<const char16_t *>(dir.constData() + e), std::max(0, nameBytes / 2 - 1));
            const int type = uchar(dir[int(e + 66)]);
            const quint32 start = u32(dir, e + 116);
            const quint32 size = u32(dir, e + 120);
            if (type == 5) {
                m_miniStart = start;
                m_miniSize = size;
            } else if (type == 2 && found.isNull() &&
                       (name.compare(QLatin1String("Workbook"), Qt::CaseInsensitive) == 0 ||
                        name.compare(QLatin1String("Book"), Qt::CaseInsensitive) == 0)) {
                found = size < m_miniCutoff ? miniStream(start, size) : chain(start, size);
            }
        }
        return found;
    }

private:
    static constexpr quint32 kMaxSector = 0xFFFFFFFA;

    qint64 offset(quint32 sector) const { return (qint64(sector) + 1) * m_sector; }
    void need(qint64 end) const
    {
        if (end > m_d.size())
            throw damaged(QStringLiteral("文件不完整"));
    }

    // A sector chain of the allocation table, cut to size (size < 0: the whole chain).
    QByteArray chain(quint32 start, qint64 size) const
    {
        QByteArray out;
        quint32 s = start;
        size_t steps = 0;
        while (s < kMaxSector && (size < 0 || out.size() < size)) {
            if (++steps > m_fat.size() || s >= m_fat.size())
                throw damaged(QStringLiteral("扇区链无效"));
            const qint64 at = offset(s);
            need(at + m_sector);
            out.append(m_d.constData() + at, m_sector);
            s = m_fat[s];
        }
        if (size >= 0) {
            if (out.size() < size)
                throw damaged(QStringLiteral("文件不完整"));
            out.truncate(int(size));
        }
        return out;
    }

    QByteArray miniStream(quint32 start, qint64 size)
    {
        const QByteArray miniFatBytes = chain(u32(m_d, 60), -1);
        const QByteArray container = chain(m_miniStart, m_miniSize);
        QByteArray out;
        quint32 s = start;
        qint64 steps = 0;
        while (s < kMaxSector && out.size() < size) {
            if (++steps > miniFatBytes.size() / 4 || qint64(s) * 4 + 4 > miniFatBytes.size())
                throw damaged(QStringLiteral("扇区链无效"));
            const qint64 at = qint64(s) * 64;
            if (at + 64 > container.size())
                throw damaged(QStringLiteral("文件不完整"));
            out.append(container.constData() + at, 64);
            s = u32(miniFatBytes, qint64(s) * 4);
        }
        if (out.size() < size)
            throw damaged(QStringLiteral("文件不完整"));
        out.truncate(int(size));
        return out;
    }

    const QByteArray &m_d;
    int m_sector = 512;
    quint32 m_miniCutoff = 4096;
    std::vector<quint32> m_fat;
    quint32 m_miniStart = 0xFFFFFFFE;
    quint32 m_miniSize = 0;
};

// The cells freexl would allocate for the file: the declared ranges of all sheets added up.
qint64 declaredCellSlots(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("无法打开文件 %1：%2").arg(path, f.errorString()));
    if (f.size() > kMaxXlsFileBytes)
        throw Error(QStringLiteral("EXCEL文件超过 %1 MB，不能读取。").arg(kMaxXlsFileBytes / (1024 * 1024)));
    const QByteArray data = f.readAll();
    CompoundFile cf(data);
    const QByteArray wb = cf.workbookStream();
    if (wb.isEmpty())
        throw damaged(QStringLiteral("没有工作簿数据"));
    qint64 cellSlots = 0;
    for (qint64 at = 0; at + 4 <= wb.size();) {
        const quint16 id = u16(wb, at);
        const quint16 len = u16(wb, at + 2);
        const qint64 body = at + 4;
        if (body + len > wb.size())
            break;
        if (id == 0x0200 && len >= 14)        // DIMENSION, BIFF8: last row + 1 as 32 bits
            cellSlots += qint64(u32(wb, body + 4)) * u16(wb, body + 10);
        else if (id == 0x0200 && len >= 10)   // DIMENSION of older files: 16-bit rows
            cellSlots += qint64(u16(wb, body + 2)) * u16(wb, body + 6);
        else if (id == 0x00FC && len >= 8)    // SST: one slot per distinct string
            cellSlots += u32(wb, body + 4);
        at = body + len;
    }
    return cellSlots;
}

QString freexlError(int rc)
{
    switch (rc) {
    case FREEXL_FILE_NOT_FOUND: return QStringLiteral("文件不存在或不能读取");
    case FREEXL_INSUFFICIENT_MEMORY: return QStringLiteral("内存不足");
    case FREEXL_BIFF_PASSWORD: return QStringLiteral("文件有密码保护");
    case FREEXL_CRAFTED_FILE: return QStringLiteral("文件结构异常");
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND: return QStringLiteral("没有工作簿数据");
    case FREEXL_INVALID_CHARACTER:
    case FREEXL_UNSUPPORTED_CHARSET: return QStringLiteral("文字编码无法识别");
    default: return QStringLiteral("错误码 %1").arg(rc);
    }
}

class XlsWorkbook : public Workbook
{
public:
    XlsWorkbook(const QString &path, const Limits &limits) : m_limits(limits)
    {
        const qint64 cellSlots = declaredCellSlots(path);
        if (cellSlots > limits.maxXlsCellSlots)
            throw Error(QStringLiteral("EXCEL文件的工作表范围太大（共 %1 个单元格），不能读取。").arg(cellSlots));
        const QByteArray p = QFile::encodeName(path);
        const int rc = freexl_open(p.constData(), &m_h);
        if (rc != FREEXL_OK) {
            close();
            throw damaged(freexlError(rc));
        }
        unsigned int count = 0;
        freexl_get_info(m_h, FREEXL_BIFF_SHEET_COUNT, &count);
        for (unsigned int i = 0; i < count; ++i) {
            const char *name = nullptr;
            if (freexl_get_worksheet_name(m_h, static_cast<unsigned short>(i), &name) == FREEXL_OK)
                m_names << QString::fromUtf8(name ? name : "");
            else
                m_names << QStringLiteral("Sheet%1").arg(i + 1);
        }
        if (m_names.isEmpty()) {
            close();
            throw damaged(QStringLiteral("工作簿中没有工作表"));
        }
    }
    ~XlsWorkbook() override { close(); }

    QStringList sheetNames() const override { return m_names; }

    Sheet readSheet(int index) override
    {
        if (index < 0 || index >= m_names.size())
            throw Error(QStringLiteral("工作簿中没有第 %1 个工作表。").arg(index + 1));
        int rc = freexl_select_active_worksheet(m_h, static_cast<unsigned short>(index));
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (rc == FREEXL_OK)
            rc = freexl_worksheet_dimensions(m_h, &rows, &columns);
        if (rc != FREEXL_OK)
            throw damaged(freexlError(rc));
        Sheet sheet;
        sheet.name = m_names[index];
        SheetBuilder builder(sheet, m_limits);
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue v;
                rc = freexl_get_cell_value(m_h, r, c, &v);
                if (rc != FREEXL_OK)
                    throw damaged(freexlError(rc));
                builder.put(int(r), int(c), toCell(v));
            }
        }
        builder.finish();
        return sheet;
    }

private:
    static Cell toCell(const FreeXL_CellValue &v)
    {
        switch (v.type) {
        case FREEXL_CELL_INT: return Cell::fromNumber(v.value.int_value);
        case FREEXL_CELL_DOUBLE: return Cell::fromNumber(v.value.double_value);
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT: return Cell::fromText(QString::fromUtf8(v.value.text_value));
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME: return dateCell(v.type, QString::fromLatin1(v.value.text_value));
        default: return {};
        }
    }

    // freexl gives dates as "YYYY-MM-DD", "YYYY-MM-DD hh:mm:ss" or "hh:mm:ss".
    static Cell dateCell(int type, const QString &text)
    {
        // In UTC, so no clock change lies between the epoch and the date.
        static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
        QDateTime dt;
        if (type == FREEXL_CELL_TIME)
            dt = QDateTime(epoch.date(), QTime::fromString(text, QStringLiteral("hh:mm:ss")), Qt::UTC);
        else if (type == FREEXL_CELL_DATE)
            dt = QDateTime(QDate::fromString(text, QStringLiteral("yyyy-MM-dd")), QTime(0, 0), Qt::UTC);
        else
            dt = QDateTime(QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd")),
                           QTime::fromString(text.mid(11), QStringLiteral("hh:mm:ss")), Qt::UTC);
        if (!dt.isValid())
            return Cell::fromText(text);
        return Cell::fromDate(double(epoch.secsTo(dt)) / 86400.0);
    }

    void close()
    {
        if (m_h)
            freexl_close(m_h);
        m_h = nullptr;
    }

    const void *m_h = nullptr;
    Limits m_limits;
    QStringList m_names;
};

} // namespace

std::unique_ptr<Workbook> openXls(const QString &path, const Limits &limits)
{
    return std::make_unique<XlsWorkbook>(path, limits);
}

} // namespace sheet
