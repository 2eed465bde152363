// Loading the settings, the company row and the column captions at start-up.
#include "support/DmFixture.h"

#include "core/SysSet.h"

#include <QFile>

namespace {

// A file that cannot be opened reads as an empty string. The positive check on the settings text
// then fails, while a check that some text is absent would pass by itself.
QString readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

} // namespace

TEST_F(DmTest, FirstRunWritesTheSettingsFileAndLoadsEverything)
{
    connect();
    // Emptied first, so that the row inserted next is the only company row InitVar can load.
    exec("DELETE FROM ZLCOMPANY");
    // Name, address, contact and note carry blanks at their ends. The globals are expected without
    // them, so the trimming is checked along with the loading.
    exec("INSERT INTO ZLCOMPANY (COMPANYNAME, COMPANYADDR, COMPANYMAN, COMPANYPHONE, COMPANYFAX,"
         " COMPANYEMAIL, COMPANYYB, COMPANYURL, COMPANYNOTE) VALUES"
         " ('  岚舟贸易 ', 'addr ', ' man', 'phone', 'fax', 'mail', '100000', 'url', ' note ')");
    exec("INSERT INTO SYSFIELDINFO (FTABLENAME, FFIELDNAME, SHOWNAME, FLAG)"
         " VALUES ('ZLSPINFO', 'SPNAME', '品名', '')");
    // Counted after the insert and compared with the loaded captions below, so the test does not
    // depend on how many captions the template brings.
    const int64_t captions = scalar("SELECT COUNT(*) FROM SYSFIELDINFO").asInt();
    // Values from a previous run must not survive into the loaded state.
    CountSet = QStringLiteral("stale");
    // The defaults are written only when there is no settings file, so its absence is a
    // precondition of this case.
    ASSERT_FALSE(QFile::exists(app->path() + "SysSet.ini"));

    tdm->InitVar();

    const QString ini = readFile(app->path() + "SysSet.ini");
    EXPECT_TRUE(ini.contains(QStringLiteral("CountSet=0.")));
    EXPECT_FALSE(ini.contains(QStringLiteral("SameSpName"), Qt::CaseInsensitive));
    EXPECT_EQ(CountSet, QStringLiteral("0."));
    EXPECT_EQ(PriceSet, QStringLiteral("0.00"));
    EXPECT_EQ(DBType, 326);
    EXPECT_EQ(LastLoginUser, QStringLiteral("admin"));
    EXPECT_EQ(ServerIP, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(AutoDir, app->path() + "Backup");
    EXPECT_EQ(iDefaultUI, 1);
    EXPECT_EQ(FontSize, 8);

    EXPECT_EQ(CompanyName, QStringLiteral("岚舟贸易"));
    EXPECT_EQ(CompanyAddr, QStringLiteral("addr"));
    EXPECT_EQ(CompanyMan, QStringLiteral("man"));
    EXPECT_EQ(CompanyPhone, QStringLiteral("phone"));
    EXPECT_EQ(CompanyFax, QStringLiteral("fax"));
    EXPECT_EQ(CompanyEmail, QStringLiteral("mail"));
    EXPECT_EQ(CompanyYB, QStringLiteral("100000"));
    EXPECT_EQ(CompanyURL, QStringLiteral("url"));
    EXPECT_EQ(CompanyNote, QStringLiteral("note"));

    EXPECT_EQ(tdm->fdMemField.recordCount(), captions);
    EXPECT_TRUE(tdm->fdMemField.hasField("FTABLENAME"));
    EXPECT_TRUE(tdm->fdMemField.hasField("SHOWNAME"));
    // The captions stay available in fdMemField after the query that loads the start-up data is
    // closed.
    EXPECT_FALSE(tdm->fdBase.isOpen());

    EXPECT_EQ(progress->texts(),
              (QStringList{"正在连接到账套文件...", "正在载入软件环境信息...", "正在载入全局信息...",
                           "正在载入自定义字段信息..."}));
    EXPECT_EQ(progress->open(), 0);
}

TEST_F(DmTest, AnExistingFileIsNotCompletedAndAnEmptyCompanyTableLeavesEmptyGlobals)
{
    const QByteArray content = "[FloatSet]\r\nPriceSet=0.000\r\n[sysset]\r\nFontSize=abc\r\nManType=1\r\n";
    {
        // The inner block closes the file, and so flushes it, before InitVar reads it.
        QFile f(app->path() + "SysSet.ini");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    connect();
    exec("DELETE FROM ZLCOMPANY");

    tdm->InitVar();

    EXPECT_EQ(PriceSet, QStringLiteral("0.000"));
    EXPECT_EQ(CountSet, QStringLiteral("0.00"));  // absent: the read default
    EXPECT_EQ(FontSize, 8);                       // not a number: the default
    EXPECT_EQ(ManType, 1);
    EXPECT_EQ(iDefaultUI, 1);
    EXPECT_TRUE(CompanyName.isEmpty());
    EXPECT_TRUE(CompanyNote.isEmpty());
    QFile f(app->path() + "SysSet.ini");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Compared byte for byte: the missing CountSet gets a value in memory, but no key is added to
    // the file and FontSize=abc is not corrected there.
    EXPECT_EQ(f.readAll(), content);
}
