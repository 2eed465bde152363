/*
 * Packs bytes into a length-prefixed zlib stream and unpacks them again, and converts text to and
 * from Base64. The two streaming functions do the work through fixed-size buffers: bytes go from
 * readSome through zlib to writeAll, and a failure leaves by way of fail as an exception. The
 * in-memory forms wrap the same functions in QBuffers, turn exceptions into false and swap the
 * result in only at the end. The Base64 pair is independent of the streams. Nothing is shared
 * between calls except constant message texts.
 */
#include "CommonStream.h"

#include <QBuffer>
#include <QIODevice>
#include <QtEndian>
#include <zlib.h>

#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

namespace {

constexpr qint64 kChunk = 1 << 20;  // 1 MB buffers: large backups never sit in memory whole
// The length field is a signed 32-bit number, so 2147483647 bytes is the most it can record.
constexpr qint64 kMaxContent = std::numeric_limits<qint32>::max();

[[noreturn]] void fail(const QString &message)
{
    // toStdString yields UTF-8, so whoever catches this must decode what() as UTF-8.
    throw std::runtime_error(message.toStdString());
}

// A device may take fewer bytes than offered, so the rest is offered again. A write of 0 counts as
// failure, because otherwise the loop would never end; a len of 0 writes nothing.
void writeAll(QIODevice &target, const char *data, qint64 len)
{
    while (len > 0) {
        const qint64 w = target.write(data, len);
        if (w <= 0)
            fail(QStringLiteral("写入数据失败：%1").arg(target.errorString()));
        data += w;
        len -= w;
    }
}

// Reads up to `len` bytes; short only at the end of the data.
qint64 readSome(QIODevice &source, char *data, qint64 len)
{
    qint64 got = 0;
    while (got < len) {
        const qint64 r = source.read(data + got, len - got);
        if (r < 0)
            fail(QStringLiteral("读取数据失败：%1").arg(source.errorString()));
        // Reading 0 bytes is not yet the end on a device whose data arrives over time, so up to 30
        // seconds are allowed for more before the result is cut short.
        if (r == 0 && !source.waitForReadyRead(30000))
            break;
        got += r;
    }
    return got;
}

// Frees zlib's state also when fail throws midway. open is set only after a successful init, so a
// state that was never set up is not ended.
struct DeflateGuard
{
    z_stream z{};
    bool open = false;
    ~DeflateGuard() { if (open) deflateEnd(&z); }
};

struct InflateGuard
{
    z_stream z{};
    bool open = false;
    ~InflateGuard() { if (open) inflateEnd(&z); }
};

const QString &truncatedText()
{
    static const QString s = QStringLiteral("压缩数据不完整，文件可能已被截断。");
    return s;
}

const QString &lengthText()
{
    static const QString s = QStringLiteral("压缩数据的长度标记与内容不符，文件已损坏。");
    return s;
}

} // namespace

qint64 CompressStream(QIODevice &source, QIODevice &target, const StreamProgress &progress)
{
    // The header holds the length, so it must be known before the first byte is written.
    if (source.isSequential())
        fail(QStringLiteral("数据来源的长度未知，无法压缩。"));
    const qint64 total = source.size();
    if (total <= 0)
        fail(QStringLiteral("没有需要压缩的数据。"));
    if (total > kMaxContent)
        fail(QStringLiteral("数据超过 2 GB，无法压缩。"));
    if (!source.seek(0))
        fail(QStringLiteral("读取数据失败：%1").arg(source.errorString()));

    DeflateGuard g;
    if (deflateInit2(&g.z, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        fail(QStringLiteral("无法初始化压缩。"));
    g.open = true;

    const quint32 len = quint32(total);
    // Lowest byte first whatever the machine's byte order: a length of 1000 (0x3E8) is stored as
    // E8 03 00 00.
    const char header[4] = {char(len & 0xFF), char((len >> 8) & 0xFF), char((len >> 16) & 0xFF),
                            char((len >> 24) & 0xFF)};
    writeAll(target, header, 4);
    qint64 written = 4;

    std::vector<char> in(kChunk), out(kChunk);
    qint64 done = 0;
    int ret = Z_OK;
    while (ret != Z_STREAM_END) {
        int flush = Z_FINISH;
        if (done < total) {
            const qint64 got = readSome(source, in.data(), std::min(kChunk, total - done));
            // The header already promises total bytes, so a source that ends sooner cannot be
            // completed and must not pass as a finished stream.
            if (got <= 0)
                fail(QStringLiteral("读取数据失败：数据在压缩过程中变短了。"));
            done += got;
            g.z.next_in = reinterpret_cast<Bytef *>(in.data());
            g.z.avail_in = uInt(got);
            // Z_FINISH may be given only with the last input. 2.5 MB goes in as 1 MB and 1 MB with
            // Z_NO_FLUSH, then 0.5 MB with Z_FINISH.
            flush = done == total ? Z_FINISH : Z_NO_FLUSH;
        }
        // A completely filled output buffer may mean that deflate holds more. Only when it leaves
        // room has it taken all input, and only then may the next round overwrite the input
        // buffer.
        do {
            g.z.next_out = reinterpret_cast<Bytef *>(out.data());
            g.z.avail_out = uInt(kChunk);
            ret = deflate(&g.z, flush);
            if (ret == Z_STREAM_ERROR)
                fail(QStringLiteral("压缩数据失败。"));
            const qint64 have = kChunk - g.z.avail_out;
            writeAll(target, out.data(), have);
            written += have;
        } while (g.z.avail_out == 0);
        if (progress)
            progress(done, total);
    }
    return written;
}

qint64 DecompressStream(QIODevice &source, QIODevice &target, const StreamProgress &progress)
{
    char header[4];
    if (readSome(source, header, 4) < 4)
        fail(truncatedText());
    // The uchar casts matter where char is signed: E8 would otherwise widen to FFFFFFE8 and spoil
    // the higher bytes.
    const qint32 expected = qint32(quint32(uchar(header[0])) | quint32(uchar(header[1])) << 8
                                   | quint32(uchar(header[2])) << 16 | quint32(uchar(header[3])) << 24);
    if (expected < 0)
        fail(lengthText());

    InflateGuard g;
    if (inflateInit2(&g.z, 15) != Z_OK)
        fail(QStringLiteral("无法初始化解压缩。"));
    g.open = true;

    std::vector<char> in(kChunk), out(kChunk);
    qint64 done = 0;
    int ret = Z_OK;
    while (ret != Z_STREAM_END) {
        // Input is fetched only once the previous block is used up. Running out before zlib
        // reports its end means the stream was cut off.
        if (g.z.avail_in == 0) {
            const qint64 got = readSome(source, in.data(), kChunk);
            if (got == 0)
                fail(truncatedText());
            g.z.next_in = reinterpret_cast<Bytef *>(in.data());
            g.z.avail_in = uInt(got);
        }
        do {
            g.z.next_out = reinterpret_cast<Bytef *>(out.data());
            g.z.avail_out = uInt(kChunk);
            ret = inflate(&g.z, Z_NO_FLUSH);
            // Z_BUF_ERROR is deliberately not listed: it occurs when the last call exactly filled
            // the output and used all input, and then simply leads to the next read.
            if (ret == Z_NEED_DICT || ret == Z_DATA_ERROR || ret == Z_STREAM_ERROR)
                fail(QStringLiteral("压缩数据已损坏。"));
            if (ret == Z_MEM_ERROR)
                fail(QStringLiteral("解压缩时内存不足。"));
            const qint64 have = kChunk - g.z.avail_out;
            done += have;
            // Tested before writing, so the target never receives more bytes than the header
            // announced.
            if (done > expected)
                fail(lengthText());
            writeAll(target, out.data(), have);
        } while (g.z.avail_out == 0 && ret != Z_STREAM_END);
        if (progress)
            progress(done, expected);
    }
    if (done != expected)
        fail(lengthText());
    // Bytes after the end of the zlib stream mean the file is not what was written.
    char extra;
    // Surplus bytes can sit in the block already read or still in the source, so both are looked
    // at.
    if (g.z.avail_in > 0 || readSome(source, &extra, 1) > 0)
        fail(QStringLiteral("压缩数据之后有多余的内容，文件已损坏。"));
    return done;
}

bool CompressMemStream(QByteArray *stream)
{
    if (!stream || stream->isEmpty() || stream->size() > kMaxContent)
        return false;
    try {
        QBuffer source;
        source.setData(*stream);
        source.open(QIODevice::ReadOnly);
        QByteArray packed;
        // Room for the 4 length bytes plus zlib's worst-case size, which spares the array repeated
        // growth.
        packed.reserve(qsizetype(4 + compressBound(uLong(stream->size()))));
        QBuffer target(&packed);
        target.open(QIODevice::WriteOnly);
        CompressStream(source, target);
        target.close();
        source.close();
        *stream = std::move(packed);
        return true;
    } catch (const std::exception &) {
        // Running out of memory also ends here, since std::bad_alloc derives from std::exception.
        return false;
    }
}

bool DecompressMemStream(QByteArray *stream)
{
    if (!stream || stream->isEmpty())
        return false;
    try {
        QBuffer source;
        source.setData(*stream);
        source.open(QIODevice::ReadOnly);
        QByteArray plain;
        if (stream->size() >= 4) {
            // Reserve what the header announces, but never more than deflate can expand the
            // data to (about 1032:1): a damaged header must not allocate gigabytes.
            qint32 expected;
            std::memcpy(&expected, stream->constData(), 4);
            expected = qFromLittleEndian(expected);
            // For a 1004-byte stream the limit is 1000 * 1040 + 1024 = 1041024 bytes, even if the
            // header claims 2147483647. This only sizes the reservation; DecompressStream still
            // checks the real length.
            const qint64 bound = (qint64(stream->size()) - 4) * 1040 + 1024;
            if (expected > 0)
                plain.reserve(qsizetype(std::min<qint64>(expected, bound)));
        }
        QBuffer target(&plain);
        target.open(QIODevice::WriteOnly);
        DecompressStream(source, target);
        target.close();
        *stream = std::move(plain);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

QString StrToBase64(const QString &text)
{
    const QByteArray b64 = text.toUtf8().toBase64();
    QByteArray lines;
    lines.reserve(b64.size() + b64.size() / 76 * 2);
    for (qsizetype i = 0; i < b64.size(); i += 76) {
        // The break goes before each line but the first, so none trails: 152 characters become 76
        // + 2 + 76.
        if (i > 0)
            lines += "\r\n";
        lines += b64.mid(i, 76);
    }
    return QString::fromLatin1(lines);
}

QString Base64ToStr(const QString &base64)
{
    auto sextet = [](char16_t c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    // Each character adds 6 bits to acc, and a byte is taken off the top once 8 are pending.
    // "QUI=" gives 16, 20, 8: after two characters 1044 >> 4 is 65 (A), after the third 66824 >> 2
    // ends in 66 (B), and the 2 bits left over are dropped. Older bits shifted out of acc have
    // already been emitted.
    QByteArray bytes;
    bytes.reserve(base64.size() * 3 / 4);
    quint32 acc = 0;
    int bits = 0;
    for (QChar qc : base64) {
        const int v = sextet(qc.unicode());
        if (v < 0)
            continue;
        acc = (acc << 6) | quint32(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes += char((acc >> bits) & 0xFF);
        }
    }
    return QString::fromUtf8(bytes);
}
