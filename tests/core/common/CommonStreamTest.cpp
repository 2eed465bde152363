/*
 * Checks the stream compressor and the Base64 text coder against fixed bytes, round trips and
 * damaged input. A compressed stream is the plain length in four bytes followed by a zlib stream,
 * and the in-memory and device functions share that format, so output of one is read by the other.
 * The in-memory pair rewrites the caller's array and reports failure by returning false, while the
 * device pair throws std::runtime_error. Helpers make repeatable data and overwrite the length
 * field, so a test can damage one part and leave the rest valid.
 */
#include "core/CommonStream.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <zlib.h>

namespace {

QByteArray randomBytes(qsizetype n, quint32 seed)
{
    QRandomGenerator rng(seed);
    QByteArray b(n, Qt::Uninitialized);
    // fillRange counts 32-bit words, not bytes: 200000 bytes are 50000 words.
    rng.fillRange(reinterpret_cast<quint32 *>(b.data()), n / 4);
    return b;
}

QByteArray compressed(const QByteArray &plain)
{
    QByteArray s = plain;
    // EXPECT rather than ASSERT, because a fatal gtest assertion can stand only in a function
    // returning void.
    EXPECT_TRUE(CompressMemStream(&s));
    return s;
}

void setLength(QByteArray &stream, quint32 len)
{
    // Least significant byte first: 300001 is 0x000493E1 and is stored as E1 93 04 00. The stream
    // must already hold these four bytes; the zlib data after them stays as it was.
    for (int i = 0; i < 4; ++i)
        stream[i] = char((len >> (8 * i)) & 0xFF);
}

} // namespace

TEST(CompressStream, FormatOfASmallStream)
{
    QByteArray s("abc");
    ASSERT_TRUE(CompressMemStream(&s));
    EXPECT_EQ(s.left(4), QByteArray::fromHex("03000000"));
    EXPECT_EQ(uchar(s.at(4)), 0x78);
    EXPECT_EQ(uchar(s.at(5)), 0xDA) << "level 9 with a 32 KB window";
    // Exactly what zlib gives at level 9, window 15, memory level 8: nothing else in the stream.
    uLongf len = compressBound(3);
    // compress2 takes the buffer's capacity in len and puts the size it used there, hence the cut
    // to len in the comparison below.
    QByteArray ref(int(len), '\0');
    ASSERT_EQ(compress2(reinterpret_cast<Bytef *>(ref.data()), &len, reinterpret_cast<const Bytef *>("abc"), 3, 9), Z_OK);
    EXPECT_EQ(s.mid(4), ref.left(int(len)));
    ASSERT_TRUE(DecompressMemStream(&s));
    EXPECT_EQ(s, QByteArray("abc"));
}

TEST(CompressStream, RoundTrips)
{
    const QByteArray samples[] = {
        QByteArray(1, '\0'),
        QStringLiteral("岚舟ERP7300 账套").toUtf8(),
        QByteArray(3 * 1024 * 1024, 'x'),  // several output buffers from one input buffer
        randomBytes(5 * 1024 * 1024 + 3, 7),  // incompressible, crosses the 1 MB chunks
    };
    for (const QByteArray &plain : samples) {
        QByteArray s = compressed(plain);
        ASSERT_TRUE(DecompressMemStream(&s)) << plain.size();
        // EXPECT_TRUE on the comparison keeps a failure from printing megabytes of data, as
        // EXPECT_EQ would.
        EXPECT_TRUE(s == plain) << plain.size();
    }
}

TEST(CompressStream, EmptyAndNullAreRefused)
{
    QByteArray empty;
    EXPECT_FALSE(CompressMemStream(&empty));
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(DecompressMemStream(&empty));
    EXPECT_FALSE(CompressMemStream(nullptr));
    EXPECT_FALSE(DecompressMemStream(nullptr));
}

TEST(CompressStream, DamagedStreamsAreRefusedAndLeftAlone)
{
    const QByteArray plain = randomBytes(200000, 3) + QByteArray(100000, 'a');
    const QByteArray good = compressed(plain);

    QByteArray flipped = good;
    // XOR with a nonzero value is sure to change the byte. The random part hardly shrinks and the
    // run of 'a' shrinks to very little, so the middle lies in the random part's data.
    flipped[good.size() / 2] = char(flipped[good.size() / 2] ^ 0x55);
    QByteArray badChecksum = good;
    // A zlib stream ends in its Adler-32 checksum, so this leaves the compressed data itself
    // intact.
    badChecksum[good.size() - 1] = char(badChecksum[good.size() - 1] ^ 1);
    QByteArray longer = good, shorter = good, negative = good, zero = good;
    // The plain text is 300000 bytes, so the two false lengths are 300001 and 299999, each off by
    // just one.
    setLength(longer, quint32(plain.size() + 1));
    setLength(shorter, quint32(plain.size() - 1));
    // Only the top bit is set, which is the lowest value when read as a signed 32-bit number.
    setLength(negative, 0x80000000u);
    setLength(zero, 0);

    const struct { const char *what; QByteArray data; } cases[] = {
        {"three bytes", good.left(3)},
        {"header only", good.left(4)},
        {"truncated", good.left(good.size() / 2)},
        {"last byte missing", good.left(good.size() - 1)},
        {"not zlib", QByteArray::fromHex("03000000") + "abc"},
        {"flipped byte", flipped},
        {"bad checksum", badChecksum},
        {"length too large", longer},
        {"length too small", shorter},
        {"negative length", negative},
        {"zero length", zero},
        {"trailing bytes", good + "x"},
    };
    for (const auto &c : cases) {
        QByteArray s = c.data;
        EXPECT_FALSE(DecompressMemStream(&s)) << c.what;
        // A refusal must leave the caller's bytes as they were, even where the fault shows only at
        // the end of the stream, as with the checksum or a trailing byte.
        EXPECT_EQ(s, c.data) << c.what;
    }
}

TEST(CompressStream, DeviceErrorsCarryAClearMessage)
{
    QByteArray truncated = compressed(QByteArray(5000, 'q'));
    // Takes three of the four checksum bytes: the compressed data is whole, but the stream never
    // reaches its end.
    truncated.chop(3);
    QBuffer src(&truncated), dst;
    src.open(QIODevice::ReadOnly);
    dst.open(QIODevice::WriteOnly);
    try {
        DecompressStream(src, dst);
        FAIL() << "a truncated stream must not decompress";
    } catch (const std::runtime_error &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("压缩数据不完整，文件可能已被截断。"));
    }

    QByteArray nothing;
    QBuffer emptySrc(&nothing);
    emptySrc.open(QIODevice::ReadOnly);
    EXPECT_THROW(CompressStream(emptySrc, dst), std::runtime_error);
}

TEST(CompressStream, FilesStreamWithProgress)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray plain = randomBytes(3 * 1024 * 1024, 11) + QByteArray(2 * 1024 * 1024, '\0');
    QFile db(dir.filePath("SET.FDB")), fbz(dir.filePath("SET.fbz")), back(dir.filePath("BACK.FDB"));
    ASSERT_TRUE(db.open(QIODevice::WriteOnly));
    db.write(plain);
    // Closing flushes the written bytes, and opening again starts the read at position 0.
    db.close();

    ASSERT_TRUE(db.open(QIODevice::ReadOnly));
    ASSERT_TRUE(fbz.open(QIODevice::WriteOnly));
    qint64 last = -1, calls = 0;
    const qint64 written = CompressStream(db, fbz, [&](qint64 done, qint64 total) {
        EXPECT_EQ(total, plain.size());
        // The progress may repeat a value but not go back; starting from -1 lets a first report of
        // 0 pass.
        EXPECT_GE(done, last);
        last = done;
        ++calls;
    });
    db.close();
    fbz.close();
    EXPECT_EQ(last, plain.size());
    // 5 MB of input read in 1 MB chunks gives at least five reports.
    EXPECT_GE(calls, 5);
    // The returned count covers the length field too, as it equals the whole file's size; fbz is
    // closed first so that the size on disk is final.
    EXPECT_EQ(written, QFileInfo(fbz).size());

    // The file is exactly the in-memory format.
    ASSERT_TRUE(fbz.open(QIODevice::ReadOnly));
    QByteArray mem = fbz.readAll();
    // readAll left the position at the end, and DecompressStream below reads from the current one.
    fbz.seek(0);
    ASSERT_TRUE(DecompressMemStream(&mem));
    EXPECT_TRUE(mem == plain);

    ASSERT_TRUE(back.open(QIODevice::WriteOnly));
    EXPECT_EQ(DecompressStream(fbz, back), plain.size());
    back.close();
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_TRUE(back.readAll() == plain);
}

TEST(Base64, LinesOf76WithCrLf)
{
    const QString text = QString(60, QChar(0x5C9A));  // 60 x 岚: 180 UTF-8 bytes
    const QString b64 = StrToBase64(text);
    // 180 bytes give 240 characters, that is three full lines of 76 and a last one of 12, with
    // three breaks between them. Each break shifts the next by two: 76, 154, 232.
    ASSERT_EQ(b64.size(), 240 + 3 * 2);
    EXPECT_EQ(b64.mid(76, 2), QStringLiteral("\r\n"));
    EXPECT_EQ(b64.mid(154, 2), QStringLiteral("\r\n"));
    EXPECT_EQ(b64.mid(232, 2), QStringLiteral("\r\n"));
    EXPECT_FALSE(b64.endsWith('\n'));
    EXPECT_EQ(Base64ToStr(b64), text);
    EXPECT_EQ(Base64ToStr(QString(b64).remove('\r').remove('\n')), text);
    // 57 bytes are 19 groups of three, so 19 * 4 = 76 characters.
    EXPECT_EQ(StrToBase64(QString(57, 'a')).size(), 76) << "exactly one full line, no break";
}

TEST(Base64, KnownValuesAndRoundTrips)
{
    EXPECT_EQ(StrToBase64(QStringLiteral("847")), QStringLiteral("ODQ3"));
    // The text is encoded from its UTF-8 form: this character is three bytes, so it fills one
    // group without padding.
    EXPECT_EQ(StrToBase64(QStringLiteral("中")), QStringLiteral("5Lit"));
    EXPECT_EQ(StrToBase64(QString()), QString());
    for (const QString &s : {QStringLiteral("a"), QStringLiteral("ab"), QStringLiteral("密码 pass\t\"x y\""),
                             QStringLiteral("云 1 2 host.example 秘钥")})
        EXPECT_EQ(Base64ToStr(StrToBase64(s)), s);
}

TEST(Base64, BadInputNeverFails)
{
    // Characters outside the alphabet are skipped wherever they stand, so the four that remain
    // still form one group.
    EXPECT_EQ(Base64ToStr(QStringLiteral(" O D\tQ3 ")), QStringLiteral("847"));
    EXPECT_EQ(Base64ToStr(QStringLiteral("ODQ3!!==**")), QStringLiteral("847"));
    // A final incomplete group gives only the whole bytes it holds.
    EXPECT_EQ(Base64ToStr(QStringLiteral("YWJ")), QStringLiteral("ab"));
    // Two characters carry 12 bits: one whole byte, and four bits that are dropped. A single
    // character has only 6 bits and gives nothing.
    EXPECT_EQ(Base64ToStr(QStringLiteral("YQ")), QStringLiteral("a"));
    EXPECT_EQ(Base64ToStr(QStringLiteral("Y")), QString());
    EXPECT_EQ(Base64ToStr(QStringLiteral("中文")), QString());
    // Bytes that are not UTF-8 come back as replacement characters.
    EXPECT_EQ(Base64ToStr(QStringLiteral("/w==")), QString(QChar::ReplacementCharacter));
}
