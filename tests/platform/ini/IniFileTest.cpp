/*
 * Drives IniFile against real files in a temporary directory and checks both sides of it: what its
 * reads return and which bytes its writes leave on disk. A test usually seeds the file with put(),
 * builds an IniFile on the same path, calls it, then compares bytes() or reads back through a
 * second IniFile, so that a value held in memory cannot pass for a stored one. The seeding has to
 * come before the object is built. Expected contents are spelled out byte for byte, because order,
 * comments, blank lines, line endings and encoding are part of what is checked.
 */
#include "platform/ini/IniFile.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <sys/stat.h>

using ini::IniFile;

// Readable failure messages for Qt strings.
static void PrintTo(const QStringList &l, std::ostream *os) { *os << '[' << l.join(", ").toStdString() << ']'; }

namespace {

// GoogleTest builds a new fixture object for each test, so the tests share no directory and may
// run in any order.
class IniFileTest : public ::testing::Test
{
protected:
    // Declared before path, whose initializer calls dir.filePath(); members are initialized in
    // declaration order. Its destructor removes the directory with whatever the test left in it.
    QTemporaryDir dir;
    // Just a name at this point: the file does not exist until put() or an IniFile write creates
    // it.
    QString path = dir.filePath(QStringLiteral("SysSet.ini"));

    // Replaces the whole file with exactly these bytes. It is opened without QIODevice::Text, so
    // CR LF pairs, byte order marks and NULs arrive as given, and the QFile closes on return, so
    // an IniFile built afterwards sees the full content.
    void put(const QByteArray &bytes) const
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // A file that cannot be opened gives the same empty array as an empty file, so the tests
    // compare with non-empty text or use exists() where the difference matters.
    QByteArray bytes() const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Permission bits alone: the mask drops the file type, so a regular file with rw for its owner
    // gives 0600. The zeroed struct makes a missing file give 0.
    mode_t mode() const
    {
        struct stat st{};
        ::stat(QFile::encodeName(path).constData(), &st);
        return st.st_mode & 0777;
    }
    // Hidden entries are listed too, so a leftover temporary file with a leading dot would also
    // show up.
    QStringList dirEntries() const
    {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

} // namespace

TEST_F(IniFileTest, NamesMatchWithoutRegardToCaseForReadAndWrite)
{
    // Mixed-case names on purpose: the writes below must find these lines rather than add their
    // own spelling next to them.
    put("[SysSet]\nFontSize=10\nDefaultCK=总仓\n");
    IniFile f(path);
    for (const char *sec : {"SysSet", "sysset", "SYSSET", "Sysset"})
        for (const char *key : {"FontSize", "fontsize", "FONTSIZE"}) {
            // The default 0 differs from the stored 10, so a failed lookup cannot pass.
            EXPECT_EQ(f.readInteger(QLatin1String(sec), QLatin1String(key), 0), 10) << sec << "/" << key;
            EXPECT_TRUE(f.valueExists(QLatin1String(sec), QLatin1String(key)));
        }

    // Writers spell section and key differently; there is still one section and one key.
    f.writeInteger(QStringLiteral("sysset"), QStringLiteral("FONTSIZE"), 12);
    // The key is asked for as DefaultCk while the file has DefaultCK. The value changes and the
    // file's own spelling of section and key stays.
    f.writeString(QStringLiteral("Sysset"), QStringLiteral("DefaultCk"), QStringLiteral("分仓"));
    EXPECT_EQ(QString::fromUtf8(bytes()), QStringLiteral("[SysSet]\nFontSize=12\nDefaultCK=分仓\n"));
}

TEST_F(IniFileTest, ParsesLinesAsTheWindowsRoutinesDo)
{
    // One line per parsing rule. A key before the first section belongs to none, blanks around a
    // section name, key or value are trimmed, and a line without a key or an equals sign is
    // skipped. For a repeated key or section the first one counts.
    put("top=ignored\n"
        "; comment=not a key\n"
        "[ A ]\n"
        "  Key  =  a = b  \n"
        "Empty=\n"
        "=novalue\n"
        "junk line without equals\n"
        "AutoDir=C:\\Backup\\\n"
        "Next=1\n"
        "Dup=first\n"
        "Dup=second\n"
        "[A]\n"
        "Later=hidden by the first section\n"
        "[B]\n"
        "x=\"quoted\"\n");
    const IniFile f(path);
    // The line is split at its first equals sign, so the second one stays in the value.
    EXPECT_EQ(f.readString("A", "Key"), "a = b");
    EXPECT_EQ(f.readString("A", "Empty", "def"), "");  // present and empty is not absent
    EXPECT_EQ(f.readString("A", "AutoDir"), "C:\\Backup\\");
    EXPECT_EQ(f.readString("A", "Next"), "1");  // the trailing backslash did not swallow it
    EXPECT_EQ(f.readString("A", "Dup"), "first");
    EXPECT_EQ(f.readString("A", "Later", "absent"), "absent");
    // Quotes are part of the value and are not stripped.
    EXPECT_EQ(f.readString("B", "x"), "\"quoted\"");
    EXPECT_FALSE(f.valueExists("", "top"));
    EXPECT_FALSE(f.valueExists("A", "; comment"));
    EXPECT_EQ(f.sections(), (QStringList{"A", "B"}));
    // Dup is listed once although it stands there twice, and Later is missing because the second
    // [A] does not count for lookups.
    EXPECT_EQ(f.keys("a"), (QStringList{"Key", "Empty", "AutoDir", "Next", "Dup"}));
    EXPECT_TRUE(f.keys("missing").isEmpty());
}

TEST_F(IniFileTest, ReadIntegerTakesWholeDecimalNumbersOnly)
{
    // The -1 stands for "not a number, default returned", so no accepted case has that value.
    // Blanks around the number are fine, as in " -5 ", but not inside it, as in "- 3". A number
    // one past INT_MAX gives the default instead of being clamped or wrapped, and full-width
    // digits are not digits here.
    const std::pair<const char *, int> cases[] = {
        {"12", 12},          {" -5 ", -5},        {"+7", 7},         {"0", 0},
        {"-2147483648", INT_MIN}, {"2147483647", INT_MAX},
        {"abc", -1},         {"12abc", -1},       {"", -1},          {"0x10", -1},
        {"1.5", -1},         {"2147483648", -1},  {"99999999999999999999", -1},
        {"+", -1},           {"- 3", -1},         {"１２", -1},
    };
    QByteArray text = "[S]\n";
    // Case i becomes key k<i>, so the sixteen cases are k0 to k15 in one section.
    for (size_t i = 0; i < std::size(cases); ++i)
        text += "k" + QByteArray::number(qulonglong(i)) + "=" + cases[i].first + "\n";
    put(text);
    const IniFile f(path);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(f.readInteger("S", "k" + QString::number(i), -1), cases[i].second) << cases[i].first;
    // A missing key and a missing section give the caller's default just as an unreadable value
    // does.
    EXPECT_EQ(f.readInteger("S", "absent", 8), 8);
    EXPECT_EQ(f.readInteger("absent", "k0", 8), 8);
}

TEST_F(IniFileTest, WritesKeepOrderCommentsAndBlankLines)
{
    put("; settings of the program\n"
        "\n"
        "[FloatSet]\n"
        "PriceSet = 0.00\n"
        "; keep me\n"
        "CountSet=0.\n"
        "\n"
        "; about SysSet\n"
        "[SysSet]\n"
        "FontSize=8\n"
        "odd line\n"
        "HelpTip=0\n");
    IniFile f(path);
    // The rewritten line loses the blanks around its equals sign, while lines that are not written
    // keep their bytes.
    f.writeString("floatset", "PriceSet", "0.000");
    // A new key goes after the last key of its section and before the blank line, so "; about
    // SysSet" stays attached to the section below it.
    f.writeString("FloatSet", "MoneySet", "0.00");
    f.writeInteger("SysSet", "iPage", 1);
    // A section the file lacks is added at the end with a blank line before it.
    f.writeString("Servercfg", "ServerIP", "10.0.0.2");
    EXPECT_EQ(bytes(),
              "; settings of the program\n"
              "\n"
              "[FloatSet]\n"
              "PriceSet=0.000\n"
              "; keep me\n"
              "CountSet=0.\n"
              "MoneySet=0.00\n"
              "\n"
              "; about SysSet\n"
              "[SysSet]\n"
              "FontSize=8\n"
              "odd line\n"
              "HelpTip=0\n"
              "iPage=1\n"
              "\n"
              "[Servercfg]\n"
              "ServerIP=10.0.0.2\n");
    // A value ending in a backslash is stored and read back as it is.
    f.writeString("SysSet", "AutoDir", "D:\\Backup\\");
    // A fresh object has to take the value from disk, which shows that the write got there.
    const IniFile again(path);
    EXPECT_EQ(again.readString("SysSet", "AutoDir"), "D:\\Backup\\");
    // HelpTip holds 0, so the default is 9 to tell a stored zero from a missing key.
    EXPECT_EQ(again.readInteger("SysSet", "HelpTip", 9), 0);
}

TEST_F(IniFileTest, KeepsWindowsLineEndings)
{
    put("[A]\r\nx=1\r\n");
    IniFile f(path);
    EXPECT_EQ(f.readString("A", "x"), "1");
    // The added line takes the CR LF the file already uses; a bare LF would leave it with mixed
    // endings.
    f.writeString("A", "y", "2");
    EXPECT_EQ(bytes(), "[A]\r\nx=1\r\ny=2\r\n");
}

TEST_F(IniFileTest, EraseSectionAndDeleteKey)
{
    put("[A]\nx=1\ny=2\nx=3\n[B]\nz=1\n[a]\nw=1\n");
    IniFile f(path);
    // Both x lines of the first [A] must go. Removing just x=1 would bring the hidden x=3 to
    // light, and the key would seem to survive its deletion.
    f.deleteKey("A", "X");
    EXPECT_EQ(f.keys("A"), QStringList{"y"});
    // Takes out both [A] and [a]. If the later one stayed, sectionExists() would still find it and
    // w=1 would become readable.
    f.eraseSection("a");
    EXPECT_FALSE(f.sectionExists("A"));
    EXPECT_EQ(bytes(), "[B]\nz=1\n");
    const QByteArray before = bytes();
    // Deleting what is not there is no error and leaves the bytes as they were.
    f.deleteKey("missing", "x");
    f.eraseSection("missing");
    EXPECT_EQ(bytes(), before);
}

TEST_F(IniFileTest, NewFileIsOwnerOnlyAndWriteLeavesNoTemporaryFile)
{
    IniFile f(path);
    EXPECT_FALSE(f.exists());
    f.writeString("A", "x", "1");
    EXPECT_TRUE(f.exists());
    // The file is created by the write itself, with no access for group or others.
    EXPECT_EQ(mode(), mode_t(0600));
    EXPECT_EQ(dirEntries(), QStringList{"SysSet.ini"});
    EXPECT_EQ(bytes(), "[A]\nx=1\n");

    // An existing file keeps the mode its owner gave it.
    ::chmod(QFile::encodeName(path).constData(), 0640);
    f.writeString("A", "x", "2");
    // A write that puts a new file in place of the old one has to carry the mode over, or this
    // would fall back to 0600.
    EXPECT_EQ(mode(), mode_t(0640));
    EXPECT_EQ(dirEntries(), QStringList{"SysSet.ini"});
}

TEST_F(IniFileTest, WritingThroughASymbolicLinkReplacesItsTarget)
{
    const QString real = dir.filePath("real.ini");
    QFile::remove(path);
    // The link is made before its target exists, so the write has to create real.ini through a
    // dangling link.
    ASSERT_TRUE(QFile::link(real, path));
    IniFile f(path);
    f.writeString("A", "x", "1");
    // Renaming a new file onto the link's own path would turn the link into a regular file and
    // leave real.ini out of date.
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    EXPECT_EQ(IniFile(real).readString("A", "x"), "1");
}

TEST_F(IniFileTest, WriteFailuresThrowWithPathAndLeaveTheFileAlone)
{
    // Directory missing.
    const QString lost = dir.filePath("no/such/dir/SysSet.ini");
    // Building the object on an unreachable path does not throw; the error comes with the first
    // write.
    IniFile missing(lost);
    try {
        missing.writeString("A", "x", "1");
        FAIL() << "expected an exception";
    } catch (const std::runtime_error &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(lost)) << e.what();
    }

    // Names and values that cannot live on one INI line.
    put("[A]\nx=1\n");
    IniFile f(path);
    // Each would read back as something else: a line break splits the line, "k=v" would be key k,
    // ";k" a comment and "[k" the start of a section line. Empty names and a section name with a
    // closing bracket are refused too.
    const std::tuple<const char *, const char *, const char *> bad[] = {
        {"A", "x", "two\nlines"}, {"A", "x", "cr\r"},  {"A", "", "v"},   {"A", "k=v", "v"},
        {"A", ";k", "v"},         {"A", "[k", "v"},    {"", "x", "v"},   {"A]", "x", "v"},
        {"A\nB", "x", "v"},
    };
    for (const auto &[sec, key, val] : bad)
        EXPECT_THROW(f.writeString(sec, key, val), std::runtime_error) << sec << "/" << key << "/" << val;
    // One comparison after the whole loop is enough, since a single refused write that touched the
    // file would show here.
    EXPECT_EQ(bytes(), "[A]\nx=1\n");
    EXPECT_EQ(dirEntries(), QStringList{"SysSet.ini"});
}

TEST_F(IniFileTest, AFileThatCannotBeReadIsNeverOverwritten)
{
    // The path exists but cannot be opened as a file, which has to be told apart from a file that
    // is simply absent.
    ASSERT_TRUE(QDir(dir.path()).mkdir("SysSet.ini"));  // a directory where the file should be
    IniFile f(path);
    EXPECT_EQ(f.readString("A", "x", "d"), "d");
    // Reads fall back to the default, but a write must not take "unreadable" for "empty" and save
    // a file holding just the new key.
    EXPECT_THROW(f.writeString("A", "x", "1"), std::runtime_error);
    EXPECT_TRUE(QFileInfo(path).isDir());
}

TEST_F(IniFileTest, BatchWritesOnceAndNothingWhenItThrows)
{
    put("[A]\nx=1\n");
    IniFile f(path);
    // The exception passes through batch() to the caller, and both pending writes are dropped, the
    // new section included.
    EXPECT_THROW(f.batch([&] {
        f.writeString("A", "x", "2");
        f.writeString("B", "y", "3");
        throw std::runtime_error("stop");
    }),
                 std::runtime_error);
    EXPECT_EQ(bytes(), "[A]\nx=1\n");
    EXPECT_EQ(f.readString("A", "x"), "1");  // memory matches the disk again
    EXPECT_FALSE(f.sectionExists("B"));

    f.batch([&] {
        f.writeString("A", "x", "2");
        EXPECT_EQ(bytes(), "[A]\nx=1\n");  // nothing on disk before the batch ends
        f.writeString("B", "y", "3");
    });
    EXPECT_EQ(bytes(), "[A]\nx=2\n\n[B]\ny=3\n");
}

TEST_F(IniFileTest, TwoObjectsOnOnePathKeepEachOthersKeys)
{
    put("[A]\nx=1\n");
    IniFile a(path);
    IniFile b(path);
    a.writeString("A", "y", "2");
    // b was built before a wrote y, so its write has to take in what is on disk now; saving its
    // old picture of the file would lose y.
    b.writeString("A", "z", "3");
    const IniFile c(path);
    EXPECT_EQ(c.keys("A"), (QStringList{"x", "y", "z"}));
    EXPECT_EQ(b.readString("A", "y"), "2");
    // After reload() a also sees the key that b wrote.
    a.reload();
    EXPECT_EQ(a.readString("A", "z"), "3");
}

TEST_F(IniFileTest, ReadsGbkUtf8WithBomAndUtf16AndWritesUtf8WithoutBom)
{
    const QString text = QStringLiteral("[SysSet]\nDefaultEmp=张三\nDefaultCK=一号仓库\n[打印]\n打印机=默认\n");
    QStringEncoder gbk("GBK");
    // Qt may be built without a GBK codec, so a missing one is reported here and not as wrong text
    // further down.
    ASSERT_TRUE(gbk.isValid());
    QStringEncoder utf16(QStringEncoder::Utf16LE);
    // The same text in four encodings. The UTF-16 encoder adds no byte order mark by default, so
    // FF FE is put in front by hand.
    const QByteArray variants[] = {
        gbk.encode(text),
        "\xEF\xBB\xBF" + text.toUtf8(),
        text.toUtf8(),
        "\xFF\xFE" + QByteArray(utf16.encode(text)),
    };
    for (const QByteArray &v : variants) {
        put(v);
        IniFile f(path);
        EXPECT_EQ(f.readString("sysset", "DefaultEmp"), QStringLiteral("张三")) << v.toHex().constData();
        EXPECT_EQ(f.readString("SysSet", "DefaultCK"), QStringLiteral("一号仓库"));
        EXPECT_EQ(f.readString(QStringLiteral("打印"), QStringLiteral("打印机")), QStringLiteral("默认"));

        // A write turns the whole file into UTF-8 without a byte order mark.
        f.writeInteger("SysSet", "FontSize", 9);
        const QByteArray out = bytes();
        EXPECT_FALSE(out.startsWith("\xEF\xBB\xBF"));
        // FontSize lands at the end of [SysSet], directly before the next header, as the file has
        // no blank line there. The Chinese names and values must survive the change of encoding.
        EXPECT_EQ(QString::fromUtf8(out),
                  QStringLiteral("[SysSet]\nDefaultEmp=张三\nDefaultCK=一号仓库\nFontSize=9\n[打印]\n打印机=默认\n"));
    }
}

TEST_F(IniFileTest, GarbageBinaryEmptyAndHugeFilesReadWithoutACrash)
{
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 rng(7300);
    QByteArray random(64 * 1024, '\0');
    for (char &c : random)
        c = char(rng() & 0xFF);
    const QByteArray hugeLine = QByteArray(8 * 1024 * 1024, 'x');

    // The NUL case passes its length, 22, because a QByteArray made from a plain C string would
    // end at the first NUL. The truncated case stops after two bytes of a three-byte UTF-8
    // character.
    const std::pair<const char *, QByteArray> cases[] = {
        {"empty", QByteArray()},
        {"random bytes", random},
        {"random bytes then a section", random + "\n[S]\nk=v\n"},
        {"NUL bytes", QByteArray("[S]\0\nk=v\0tail\n\0\0\0[\0]=\n", 22) + QByteArray(1000, '\0') + "\n[S]\nk=w\n"},
        {"only brackets", "[[[]]]\n[\n]\n===\n[]\n=\n"},
        {"huge line", "[S]\n" + hugeLine + "\nk=v\n"},
        {"huge value", "[S]\nk=" + hugeLine + "\n"},
        {"lone CR and no final newline", "[S]\rk=v\r\n[T]\nk=v"},
        {"truncated UTF-8", "[S]\nk=\xE5\xBC"},
    };
    for (const auto &[name, content] : cases) {
        // Puts the case's name into the message of whichever check fails.
        SCOPED_TRACE(name);
        put(content);
        IniFile f(path);
        (void)f.sections();
        (void)f.keys("S");
        (void)f.readString("S", "k");
        (void)f.readInteger("S", "k", 0);
        // The file stays writable and keeps what could be read.
        f.writeString("New", "key", "1");
        // The reads above just have to return. Here the new key must be found on disk, whatever
        // the rest of the file looked like.
        EXPECT_EQ(IniFile(path).readString("new", "KEY"), "1");
    }

    // The 8 MiB line has no equals sign and is skipped; the key after it must still be found.
    put("[S]\n" + hugeLine + "\nk=v\n");
    EXPECT_EQ(IniFile(path).readString("S", "k"), "v");
    put("[T]\nk=v");
    EXPECT_EQ(IniFile(path).readString("T", "k"), "v");
}
