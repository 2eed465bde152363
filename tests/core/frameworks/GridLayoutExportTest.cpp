// Layout files, column captions, footer sums by caption, and the spreadsheet export of a grid.
#include "support/RecordingHosts.h"
#include "support/rules/TestEnv.h"
#include "core/Globals.h"
#include "core/GridExport.h"
#include "core/GridLayout.h"
#include "core/UnitBaseManager.h"
#include "platform/db/MemTable.h"
#include "platform/ini/IniFile.h"
#include "platform/sheet/XlsxWriter.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <memory>
#include <zlib.h>

using db::Decimal4;
using db::FieldType;

namespace {

// Checks what a grid leaves on disk and what it takes from the caption cache, using one two-row
// dataset whose values are easy to damage. Layouts are saved from one grid and loaded into
// another, and exports are read back by unpacking the workbook with zlib and picking cells out of
// its XML. The fixture points the global application path at a temporary folder before anything is
// saved, and the recording hosts take the messages that would otherwise need an operator.
Decimal4 dec(const char *s) { return Decimal4::fromString(QString::fromLatin1(s)); }

// One entry of a zip file (stored or deflated), found through the central directory.
QByteArray zipEntry(const QString &path, const QString &name)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray z = f.readAll();
    // Zip numbers are little-endian; the uchar casts keep bytes of 0x80 and above from being
    // sign-extended into the result.
    auto u16 = [&](int o) { return quint16(uchar(z[o]) | uchar(z[o + 1]) << 8); };
    auto u32 = [&](int o) { return quint32(u16(o)) | quint32(u16(o + 2)) << 16; };
    // The end record sits at the tail of the archive, so the search runs backwards. It gives the
    // entry count at offset 10 and the directory's start at offset 16.
    const int eocd = z.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (eocd < 0)
        return {};
    int p = int(u32(eocd + 16));
    for (int i = 0; i < u16(eocd + 10); ++i) {
        const int method = u16(p + 10), nameLen = u16(p + 28), extra = u16(p + 30), comment = u16(p + 32);
        const quint32 csize = u32(p + 20), usize = u32(p + 24), local = u32(p + 42);
        if (QString::fromUtf8(z.mid(p + 46, nameLen)) == name) {
            // The local header has 30 fixed bytes, then a name and an extra field whose lengths
            // are read from that header, since its extra field may differ from the directory's.
            // With a 15-byte name, no extra field and the header at 0, the data starts at 45.
            const int data = int(local) + 30 + u16(int(local) + 26) + u16(int(local) + 28);
            const QByteArray comp = z.mid(data, int(csize));
            if (method == 0)
                return comp;
            // The directory gives the unpacked size, so the buffer holds the whole entry and a
            // single inflate call with Z_FINISH is enough.
            QByteArray out(int(usize), '\0');
            z_stream s{};
            // Negative window bits select raw deflate, because zip entries carry no zlib header or
            // checksum.
            inflateInit2(&s, -MAX_WBITS);
            s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(comp.constData()));
            s.avail_in = uInt(comp.size());
            s.next_out = reinterpret_cast<Bytef *>(out.data());
            s.avail_out = uInt(out.size());
            inflate(&s, Z_FINISH);
            inflateEnd(&s);
            return out;
        }
        // A directory record is 46 fixed bytes followed by its name, extra field and comment;
        // leaving out any of them would misplace every later record.
        p += 46 + nameLen + extra + comment;
    }
    return {};
}

// The cells of the first sheet as text by reference ("B2"), shared strings resolved.
QHash<QString, QString> readCells(const QString &path)
{
    QStringList shared;
    const QString sst = QString::fromUtf8(zipEntry(path, "xl/sharedStrings.xml"));
    static const QRegularExpression si("<si>\\s*<t[^>]*>(.*?)</t>\\s*</si>", QRegularExpression::DotMatchesEverythingOption);
    // The order of appending matters: a cell refers to a shared string by its position in this
    // list.
    for (auto it = si.globalMatch(sst); it.hasNext();)
        shared << it.next().captured(1).replace("&amp;", "&").replace("&lt;", "<").replace("&apos;", "'");
    const QString sheet = QString::fromUtf8(zipEntry(path, "xl/worksheets/sheet1.xml"));
    // A cell without a value does not match, so it is missing from the result rather than empty;
    // the export test relies on this for a null field.
    static const QRegularExpression cell("<c r=\"([A-Z]+\\d+)\"([^>]*)>(?:<f>.*?</f>)?<v>(.*?)</v></c>");
    QHash<QString, QString> out;
    for (auto it = cell.globalMatch(sheet); it.hasNext();) {
        const auto m = it.next();
        const bool isShared = m.captured(2).contains("t=\"s\"");
        // The "N:" prefix tells a numeric cell from text, so a code exported as a number would
        // read "N:123" and not "00123".
        out.insert(m.captured(1), isShared ? shared.value(m.captured(3).toInt()) : "N:" + m.captured(3));
    }
    return out;
}

class FrameworkFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetGlobals();
        app = std::make_unique<lztest::TempAppDir>(false);
        // Layout code builds its paths from this global, so it must name the temporary folder
        // before a test saves or loads.
        strAppPath = app->path();
        QDir().mkpath(app->path() + "GridDB");
        std::vector<db::FieldDef> f(5);
        f[0].name = "BILLCODE"; f[0].type = FieldType::Text;
        f[1].name = "DDATE"; f[1].type = FieldType::Date;
        f[2].name = "BILLMONEY"; f[2].type = FieldType::Decimal; f[2].scale = 4;
        f[3].name = "BILLQTY"; f[3].type = FieldType::Decimal; f[3].scale = 4;
        f[4].name = "CUSNAME"; f[4].type = FieldType::Text;
        t.define(f);
        // Leading zeros, 16 significant digits and characters that XML must escape each reveal a
        // different loss in the export; the second row adds a tiny negative and a null.
        t.appendRow({db::Value("00123"), db::Value(QDate(2024, 2, 29)), db::Value(dec("999999999999.9999")),
                     db::Value(dec("2.5")), db::Value("O'Brien & 甲")});
        t.appendRow({db::Value("RK-2"), db::Value(QDate(2024, 3, 1)), db::Value(dec("0.1")),
                     db::Value(dec("-0.0001")), db::Value()});
        t.setDisplayFormat("BILLQTY", "0.");
        grid = std::make_unique<ui::DataGrid>();
        grid->setObjectName("DBGridMain");
        grid->setDataSet(&t);
        grid->setColumns({{"BILLCODE", "单据编码"}, {"DDATE", "业务日期"}, {"BILLMONEY", "单据金额"},
                          {"BILLQTY", "单据数量"}, {"CUSNAME", "单位名称"}});
    }
    void TearDown() override
    {
        // The grid points at t, so it is released while the dataset still exists.
        grid.reset();
        app.reset();
        ResetGlobals();
    }

    std::unique_ptr<lztest::TempAppDir> app;
    lztest::RecordingMsgHost msgs;
    lztest::RecordingProgressHost progress;
    db::MemTable t;
    std::unique_ptr<ui::DataGrid> grid;
};

TEST_F(FrameworkFiles, LayoutRoundTripsAndCutsOverwideColumns)
{
    // No file yet: every column 100 wide.
    grid->setFieldWidth("BILLCODE", 333);
    // The 333 set just before shows that loading without a file resets the width instead of
    // leaving it alone.
    GetDBGridCol("frmSPRK", grid.get());
    EXPECT_EQ(grid->fieldWidth("BILLCODE"), 100);

    grid->moveField("CUSNAME", 0);
    grid->setColumnVisible("DDATE", false);
    // The two widths lie on either side of the limit: 900 is cut on the way through the file, 800
    // survives.
    grid->setFieldWidth("BILLMONEY", 900);
    grid->setFieldWidth("BILLQTY", 800);
    SaveDBGridCol("frmSPRK", grid.get());
    ASSERT_TRUE(QFile::exists(app->path() + "GridDB/frmSPRK.db"));
    EXPECT_TRUE(ini::IniFile(app->path() + "GridDB/frmSPRK.db").sectionExists("DBGridParams"));

    ui::DataGrid other;
    // Saved entries are keyed by grid name and field, as in "DBGridMain.BILLCODE", so the second
    // grid needs the same object name to find them.
    other.setObjectName("DBGridMain");
    other.setDataSet(&t);
    other.setColumns({{"BILLCODE", ""}, {"DDATE", ""}, {"BILLMONEY", ""}, {"BILLQTY", ""}, {"CUSNAME", ""}});
    GetDBGridCol("frmSPRK", &other);
    EXPECT_EQ(other.visibleFields(), (QStringList{"CUSNAME", "BILLCODE", "BILLMONEY", "BILLQTY"}));
    EXPECT_FALSE(other.isColumnVisible("DDATE"));
    // 900 is cut to 100, the default width, at which a column widens to fit what it shows
    // (here the amount 999999999999.9999), never beyond 300.
    const QFontMetrics fm(other.font());
    EXPECT_GE(other.fieldWidth("BILLMONEY"), fm.horizontalAdvance("999999999999.9999"));
    EXPECT_LE(other.fieldWidth("BILLMONEY"), 300);
    EXPECT_EQ(other.fieldWidth("BILLQTY"), 800);

    // A closed dataset writes nothing; a damaged line is skipped.
    ini::IniFile(app->path() + "GridDB/frmSPRK.db").writeString("DBGridParams", "DBGridMain.BILLCODE", "x,y");
    t.close();
    // The damaged value doubles as a marker: a save that wrote this column would have replaced
    // "x,y".
    SaveDBGridCol("frmSPRK", grid.get());
    EXPECT_EQ(ini::IniFile(app->path() + "GridDB/frmSPRK.db").readString("DBGridParams", "DBGridMain.BILLCODE"), "x,y");
}

TEST_F(FrameworkFiles, CaptionsFromTheCacheByTableAndListKey)
{
    db::MemTable cap;
    std::vector<db::FieldDef> f(4);
    f[0].name = "FTABLENAME"; f[1].name = "FFIELDNAME"; f[2].name = "SHOWNAME"; f[3].name = "FLAG";
    for (auto &d : f)
        d.type = FieldType::Text;
    cap.define(f);
    // The lower-case field name and the padded caption must still give the BILLCODE column the
    // trimmed title.
    cap.appendRow({db::Value("RKBILL"), db::Value("billcode"), db::Value(" 入库单号 "), db::Value("SPRK")});
    cap.appendRow({db::Value("RKBILL"), db::Value("BILLCODE"), db::Value("出库单号"), db::Value("SPCK")});
    cap.appendRow({db::Value("RKBILL"), db::Value("CUSNAME"), db::Value("客户"), db::Value("sprk")});
    cap.appendRow({db::Value("RKBILL"), db::Value("CUSNAME"), db::Value("客户'名"), db::Value("SPRK")});

    EXPECT_EQ(GetFieldInfo(cap, grid.get(), "FTABLENAME='RKBILL' and FLAG='SPRK'"), QString());
    EXPECT_EQ(grid->columnTitle("BILLCODE"), "入库单号");
    EXPECT_EQ(grid->columnTitle("CUSNAME"), "客户'名");   // the last row of a field wins
    EXPECT_EQ(grid->columnTitle("DDATE"), "业务日期");
    // Without a grid the caption found is returned; with one, as above, the titles are set and the
    // result is empty.
    EXPECT_EQ(GetFieldInfo(cap, nullptr, "FTABLENAME='RKBILL' AND FLAG='SPCK'"), "出库单号");
    // The doubled quote stands for a single one inside the value, so this is a valid filter for
    // X'Y that matches no row.
    EXPECT_EQ(GetFieldInfo(cap, nullptr, "FTABLENAME='RKBILL' AND FLAG='X''Y'"), QString());
    EXPECT_EQ(GetFieldInfo(cap, nullptr, "FTABLENAME='RKBILL' OR 1=1"), QString());  // not a filter we write

    // The empty name between the commas is skipped, leaving two summed columns.
    DBGridEhSum(grid.get(), "单据金额,,单据数量", ui::FooterValueType::Sum);
    EXPECT_TRUE(grid->footerVisible());
    EXPECT_EQ(grid->sumFields(), (QStringList{"BILLMONEY", "BILLQTY"}));
    // 999999999999.9999 + 0.1 keeps all 17 digits, which shows the sum is made in decimals.
    EXPECT_EQ(grid->footerSum("BILLMONEY"), dec("1000000000000.0999"));
}

TEST_F(FrameworkFiles, ExportWritesExactValuesUnderTheGridsCaptions)
{
    grid->setColumnVisible("DDATE", false);
    grid->setColumnTitle("CUSNAME", "往来单位");
    const QString path = app->path() + "out.xlsx";
    ASSERT_TRUE(DataToExcel(grid.get(), &t, "其它入库", path));
    const auto cells = readCells(path);
    EXPECT_EQ(cells.value("A1"), "单据编码");
    EXPECT_EQ(cells.value("B1"), "单据金额");
    EXPECT_EQ(cells.value("D1"), "往来单位");      // hidden DDATE is not exported
    EXPECT_EQ(cells.value("A2"), "00123");          // codes stay text
    EXPECT_EQ(cells.value("B2"), "N:999999999999.9999");
    EXPECT_EQ(cells.value("C2"), "N:2.5");          // the exact value, not the mask's "3"
    EXPECT_EQ(cells.value("D2"), "O'Brien & 甲");
    EXPECT_EQ(cells.value("B3"), "N:0.1");
    EXPECT_EQ(cells.value("C3"), "N:-0.0001");
    // The second row's CUSNAME is null, so no value is written for it.
    EXPECT_FALSE(cells.contains("D3"));
    // The title 其它入库 names the sheet by its pinyin initials.
    EXPECT_TRUE(QString::fromUtf8(zipEntry(path, "xl/workbook.xml")).contains("name=\"QTRK\""));

    // Too many digits for a spreadsheet number: kept as exact text.
    EXPECT_FALSE(sheet::XlsxWriter::decimalFitsNumber("99999999999999.9999"));
    EXPECT_TRUE(sheet::XlsxWriter::decimalFitsNumber("-12345.6789"));

    t.clear();
    // With no rows both exports return false without a message; telling the operator is left to
    // the caller, as ToExcel does below.
    EXPECT_FALSE(DataToExcel(grid.get(), &t, "x", app->path() + "empty.xlsx"));
    EXPECT_FALSE(GridToXls(grid.get(), app->path() + "empty"));
    EXPECT_EQ(msgs.count(), 0);
}

// The export command of a list window.
class ExportList : public TfrmBaseBaseInfoManager
{
public:
    QString chosen;
    QStringList opened;

protected:
    // Takes the place of the file dialog, so a test decides the name.
    QString ChooseExportFile() override { return chosen; }
    void OpenExportedFile(const QString &p) override { opened << p; }
};

TEST_F(FrameworkFiles, ExportCommandRefusesExistingFilesAndOffersToOpen)
{
    ExportList w;
    // Given without an extension; the command adds ".xlsx" before it writes and before it looks
    // for an existing file.
    w.chosen = app->path() + "list";
    w.ToExcel(grid.get(), &t, "商品");
    EXPECT_TRUE(QFile::exists(app->path() + "list.xlsx"));
    EXPECT_EQ(msgs.last().msg, "文件已经成功导出，是否现在打开该文件？");
    // The path arrives here only after the question is answered yes, which the recording host
    // does.
    EXPECT_EQ(w.opened, (QStringList{app->path() + "list.xlsx"}));

    w.ToExcel(grid.get(), &t, "商品");  // the same name again: nothing is overwritten
    EXPECT_EQ(msgs.last().msg, "该文件名已经存在了，请输入其它的文件名。");
    EXPECT_EQ(w.opened.size(), 1);

    t.clear();
    // list.xlsx still exists, yet the message is about missing data: the empty dataset is noticed
    // before the name is refused.
    w.ToExcel(grid.get(), &t, "商品");
    EXPECT_EQ(msgs.last().msg, "没有数据可导出。");
}

} // namespace
