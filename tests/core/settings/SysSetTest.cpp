/*
 * Checks how the settings file is created, read and written, and which value stands in for a key
 * that is absent or unreadable. The fixture tests put raw bytes into a SysSet.ini of their own and
 * compare what the loaders return, or call the program's writers and look at the file on disk.
 * Three sets of starting values are kept apart: what a first run writes, what a reader returns for
 * an absent key, and what the globals hold before a load. Reading must leave the file byte for
 * byte as it was, or absent.
 */
#include "core/SysSet.h"
#include "core/Globals.h"
#include "platform/ini/IniFile.h"
#include "support/QtPrinters.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>


namespace {

// GoogleTest makes a new fixture for each test, so no settings file carries over from one to the
// next. The members are initialised in the order they are declared, and each path is built from
// the one before it.
class SysSetTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // The trailing slash belongs to the value: the expected backup folder is formed as app +
    // "Backup", with no separator added.
    QString app = dir.path() + QLatin1Char('/');
    QString ini = app + QStringLiteral("SysSet.ini");

    // Replaces the whole file, so keys of an earlier case in a loop cannot linger. The file is
    // closed on return, which makes the bytes visible to the loader called next.
    void put(const QByteArray &bytes) const
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // A missing file and an empty one both give an empty array, so a test that cares about the
    // difference asks QFile::exists.
    QByteArray bytes() const
    {
        QFile f(ini);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace

TEST_F(SysSetTest, FirstRunWritesEveryKeyInOrderOwnerOnly)
{
    EXPECT_EQ(sysSetPath(app), ini);
    WriteFirstRunSysSet(app);
    // Comparing the whole text pins the order of sections and keys as well as the values. The one
    // place marker is filled with the folder, slash included, so AutoDir becomes the folder's
    // Backup entry.
    const QString expected = QStringLiteral(
        "[FloatSet]\nPriceSet=0.00\nCountSet=0.\nMoneySet=0.00\n\n"
        "[SysSet]\nSavedPopPrint=0\nSaveAndSh=0\nDefaultEmp=\nDefaultCK=\nFontSize=8\nMultiDB=326\n"
        "SXPrice=1\nJHPrice=1\niPage=0\nPageCount=100\nIfLogin=0\nManType=0\nAutoDir=%1Backup\n"
        "HelpTip=0\nDBType=326\nAutoSpCode=1\nAutoEmpCode=1\nAutoCusCode=1\nLastLoginUser=admin\n"
        "iOutPriceInCos=0\niDefaultUI=1\niInPriceInCos=0\niStockTip=0\niShowZero=0\niShowWarning=0\n"
        "SpState=0\n\n"
        "[Servercfg]\nServerIP=127.0.0.1\nLoginNetName=SYSDBA\nPWD=ODQ3\n")
                                 .arg(app);
    EXPECT_EQ(QString::fromUtf8(bytes()), expected);
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(ini).constData(), &st), 0);
    // The mask drops the file type bits and keeps the permissions: 0600 is read and write for the
    // owner and nothing for group or others. The file holds the PWD entry.
    EXPECT_EQ(st.st_mode & 0777, mode_t(0600));

    const SysSetValues v = LoadSysSet(app);
    EXPECT_EQ(v.CountSet, "0.");  // quantities without decimals on a new installation
    EXPECT_EQ(v.PriceSet, "0.00");
    EXPECT_EQ(v.DBType, 326);
    EXPECT_EQ(v.LastLoginUser, "admin");
    EXPECT_EQ(v.AutoDir, app + "Backup");
    // SameSpName and IME are not in the first-run text either, so these two values come from the
    // reader.
    EXPECT_EQ(v.SameSpName, 0);
    EXPECT_EQ(v.IME, "");
    const ServerCfg c = LoadServerCfg(app);
    EXPECT_EQ(c.PWD, "847");
    EXPECT_EQ(c.ServerPort, "9291");  // not written on first run: the connect-time default
    EXPECT_EQ(c.UKEY, "");

    // An existing file is never rewritten with first-run values.
    put("[SysSet]\nFontSize=12\n");
    WriteFirstRunSysSet(app);
    EXPECT_EQ(bytes(), "[SysSet]\nFontSize=12\n");
}

TEST_F(SysSetTest, WithoutAFileEverySettingHasItsReadDefaultAndNothingIsCreated)
{
    const SysSetValues v = LoadSysSet(app);
    // AutoDir depends on the folder, so it is filled in by hand before the comparison.
    SysSetValues d;
    d.AutoDir = app + "Backup";
    // Differs from the "0." a first run writes: without a file, quantities show two decimals.
    EXPECT_EQ(v.CountSet, "0.00");
    EXPECT_EQ(v.AutoDir, d.AutoDir);
    // Flattens the integer settings into one list, so a single comparison covers them. The literal
    // below follows this order by position: 100 in sixth place is PageCount, and the two 326 are
    // MultiDB and DBType.
    const auto ints = [](const SysSetValues &s) {
        return std::vector<int>{s.SameSpName, s.SameSpKg, s.SXPrice, s.JHPrice, s.iPage, s.PageCount, s.iShowZero,
                                s.iShowWarning, s.iDefaultUI, s.SpState, s.iStockTip, s.iOutPriceInCos,
                                s.iInPriceInCos, s.MultiDB, s.ManType, s.IfLogin, s.HelpTip, s.DBType, s.FontSize,
                                s.AutoSpCode, s.AutoEmpCode, s.AutoCusCode, s.SavedPopPrint, s.SaveAndSh};
    };
    EXPECT_EQ(ints(v), (std::vector<int>{0, 0, 1, 1, 0, 100, 0, 0, 1, 0, 0, 0, 0, 326, 0, 0, 0, 326, 8, 1, 1, 1, 0, 0}));
    EXPECT_EQ(v.LastLoginUser, "admin");
    EXPECT_EQ(v.ServerIP, "127.0.0.1");
    EXPECT_TRUE(v.DefaultCK.isEmpty() && v.DefaultEmp.isEmpty() && v.IME.isEmpty());
    EXPECT_EQ(ReadDBType(app), 326);
    EXPECT_FALSE(QFile::exists(ini));
}

// Before anything loads the settings, every global holds the read default (nothing in this
// program touches them first): code that runs early, and tests that never load the file, see them.
TEST(SysSetGlobals, TheProcessStartsAtTheReadDefaults)
{
    // The globals and the struct state their defaults separately; comparing them makes a default
    // changed in only one place fail here.
    const SysSetValues d;
    EXPECT_EQ((std::vector<QString>{PriceSet, CountSet, MoneySet, LastLoginUser}),
              (std::vector<QString>{d.PriceSet, d.CountSet, d.MoneySet, d.LastLoginUser}));
    // Both lists must name the settings in the same order, or a value is compared with another
    // setting's.
    EXPECT_EQ((std::vector<int>{SameSpName, SameSpKg, SXPrice, JHPrice, iPage, PageCount, iShowZero, iShowWarning,
                                iDefaultUI, SpState, iStockTip, iOutPriceInCos, iInPriceInCos, MultiDB, ManType,
                                IfLogin, HelpTip, DBType, FontSize, AutoSpCode, AutoEmpCode, AutoCusCode,
                                SavedPopPrint, SaveAndSh}),
              (std::vector<int>{d.SameSpName, d.SameSpKg, d.SXPrice, d.JHPrice, d.iPage, d.PageCount, d.iShowZero,
                                d.iShowWarning, d.iDefaultUI, d.SpState, d.iStockTip, d.iOutPriceInCos,
                                d.iInPriceInCos, d.MultiDB, d.ManType, d.IfLogin, d.HelpTip, d.DBType, d.FontSize,
                                d.AutoSpCode, d.AutoEmpCode, d.AutoCusCode, d.SavedPopPrint, d.SaveAndSh}));
    EXPECT_EQ(DBType, kDBTypeLocal);
    EXPECT_TRUE(ServerIP.isEmpty() && AutoDir.isEmpty() && DefaultCK.isEmpty() && DefaultEmp.isEmpty() &&
                IME.isEmpty());
}

TEST_F(SysSetTest, MalformedOrMissingKeysFallBackAndTheFileIsNeverCompleted)
{
    // Section and key names are deliberately in another case than the program writes them. AutoDir
    // ends in a backslash, which must neither be lost nor join the next line to it, and PageCount
    // has blanks around its number.
    const QByteArray content = "[floatset]\nPriceSet=0.000\n"
                               "[SYSSET]\nfontsize=abc\nDBTYPE=929\niPage=1\nPageCount=  150 \nSXPrice=7\n"
                               "AutoDir=/srv/backup\\\nDefaultCk=总仓\nIME=fcitx\n"
                               "[servercfg]\nserverip=192.168.1.5\n";
    put(content);
    const SysSetValues v = LoadSysSet(app);
    EXPECT_EQ(v.PriceSet, "0.000");
    EXPECT_EQ(v.CountSet, "0.00");  // key absent
    EXPECT_EQ(v.FontSize, 8);       // not a number
    EXPECT_EQ(v.DBType, 929);
    EXPECT_EQ(v.iPage, 1);
    EXPECT_EQ(v.PageCount, 150);
    EXPECT_EQ(v.SXPrice, 7);        // taken as read, no range check
    EXPECT_EQ(v.iDefaultUI, 1);     // absent: home page on tab 1
    EXPECT_EQ(v.AutoDir, "/srv/backup\\");
    EXPECT_EQ(v.DefaultCK, QStringLiteral("总仓"));
    EXPECT_EQ(v.IME, "fcitx");
    EXPECT_EQ(v.ServerIP, "192.168.1.5");
    EXPECT_EQ(ReadDBType(app), 929);
    // The result is not needed: the call is here so that the byte comparison below covers this
    // reader too.
    LoadServerCfg(app);
    EXPECT_EQ(bytes(), content);
}

TEST_F(SysSetTest, ReadDBTypeBeforeTheDataModule)
{
    // An absent file section, an absent key and a value that is no number all lead to 326, while
    // any number is returned as it stands.
    const std::pair<const char *, int> cases[] = {
        {"", 326},
        {"[FloatSet]\nDBType=929\n", 326},  // only section SysSet counts
        {"[SysSet]\nFontSize=9\n", 326},
        {"[SysSet]\nDBType=x\n", 326},
        {"[sysset]\ndbtype=912\n", 912},
        {"[SysSet]\nDBType=5\n", 5},        // refused later by the start-up, not here
    };
    for (const auto &[text, expected] : cases) {
        put(text);
        EXPECT_EQ(ReadDBType(app), expected) << text;
    }
}

TEST_F(SysSetTest, ServerDefaultsWithoutTheSection)
{
    // The file exists but lacks the whole section, so each server value comes from the reader's
    // defaults, the password included.
    put("[SysSet]\nDBType=929\n");
    const ServerCfg c = LoadServerCfg(app);
    EXPECT_EQ(c.ServerIP, "127.0.0.1");
    EXPECT_EQ(c.ServerPort, "9291");
    EXPECT_EQ(c.LoginNetName, "SYSDBA");
    EXPECT_EQ(c.PWD, "847");
    EXPECT_EQ(c.UKEY, "");
}

TEST_F(SysSetTest, PasswordRoundTripsThroughItsBase64Form)
{
    // An encoder that wraps long output would break this value over several lines, and an ini
    // entry ends with its line.
    const QString long60 = QString(60, QChar(0x5BC6));  // 180 UTF-8 bytes: 240 Base64 characters
    const QString cases[] = {"secret", "847", "", QStringLiteral("口令 with spaces inside"), long60,
                             "a+b/c=d\\"};
    // No password in the list has blanks at its ends, because saving trims them and the round trip
    // would not give them back.
    for (const QString &pw : cases) {
        SaveServerCfg(app, " 10.1.2.3 ", " 3050 ", " dbuser ", pw);
        const ServerCfg c = LoadServerCfg(app);
        EXPECT_EQ(c.PWD, pw);
        EXPECT_EQ(c.ServerIP, "10.1.2.3");
        EXPECT_EQ(c.ServerPort, "3050");
        EXPECT_EQ(c.LoginNetName, "dbuser");
        // Stored as Base64 text on one line, never the password itself.
        const QString stored = ini::IniFile(ini).readString("Servercfg", "PWD", "absent");
        // Read past the decoder, straight from the file. The fallback "absent" tells a key that
        // was not written from one stored empty, which matters for the empty password.
        EXPECT_EQ(stored, QString::fromLatin1(pw.toUtf8().toBase64()));
        // Every string contains the empty string, so the check would fail for the empty password.
        if (!pw.isEmpty()) {
            EXPECT_FALSE(QString::fromUtf8(bytes()).contains(pw));
        }
    }
    // The dialog stores the trimmed password; an empty one stays empty, not the default.
    SaveServerCfg(app, "h", "1", "u", "  pw  ");
    EXPECT_EQ(LoadServerCfg(app).PWD, "pw");
    SaveServerCfg(app, "h", "1", "u", "");
    EXPECT_EQ(LoadServerCfg(app).PWD, "");
}

// Each Base64 character carries 6 bits and only whole bytes count: "YWI" has 18 bits, giving two
// bytes, "YQ" has 12, giving one, and "Y" has 6, giving none.
TEST_F(SysSetTest, StoredPasswordIsDecodedLeniently)
{
    // Line breaks, blanks and "=" are skipped; a short final group gives the bytes it completes.
    const std::pair<const char *, QString> cases[] = {
        {"ODQ3", "847"},
        {"OD Q3", "847"},
        {"c2VjcmV0", "secret"},
        {"YWI=", "ab"},
        {"YWI", "ab"},
        {"YQ", "a"},
        {"Y", ""},
        {"5Y+j5Luk", QStringLiteral("口令")},
        {"", ""},
    };
    for (const auto &[stored, expected] : cases) {
        put(QByteArray("[Servercfg]\nPWD=") + stored + "\n");
        EXPECT_EQ(LoadServerCfg(app).PWD, expected) << stored;
    }
}

TEST_F(SysSetTest, GbkSettingsFileReadsItsChineseValues)
{
    // Nothing in the file names its encoding. Other tests here store Chinese values as UTF-8, so
    // the loader has to tell the two apart from the bytes.
    QStringEncoder gbk("GBK");
    put(gbk.encode(QStringLiteral("[SysSet]\nDefaultEmp=李四\nDefaultCK=成品仓\nLastLoginUser=管理员\n")));
    const SysSetValues v = LoadSysSet(app);
    EXPECT_EQ(v.DefaultEmp, QStringLiteral("李四"));
    EXPECT_EQ(v.DefaultCK, QStringLiteral("成品仓"));
    EXPECT_EQ(v.LastLoginUser, QStringLiteral("管理员"));
}
