/*
 * Keeps a grid's column order, widths and visibility in an ini file per window, and applies stored
 * captions and footer types to its columns. Saving and restoring share the path, the section and
 * the key scheme of grid name, dot, field name, so a change to one side must be made on the other.
 * Captions come from dataset rows chosen by a small filter parser and a row matcher. Footers are
 * found by the caption a column currently has, so captions must be applied before footers are
 * requested by them.
 */
#include "GridLayout.h"

#include "Globals.h"
#include "platform/db/DataSet.h"
#include "platform/ini/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

const QString kSection = QStringLiteral("DBGridParams");

// Unnamed grids fall back to one fixed name, as the name forms the start of each layout key.
QString gridName(const ui::DataGrid *g)
{
    return g->objectName().isEmpty() ? QStringLiteral("DBGrid") : g->objectName();
}

struct Term
{
    QString name;
    QString value;
    bool always = false;  // "1=1"
};

// Parses NAME='text' [AND NAME='text' ...]; false when the text does not have that shape.
bool parseFilter(const QString &s, QList<Term> &terms)
{
    int i = 0;
    const int n = s.size();
    auto skip = [&] {
        while (i < n && s[i].isSpace())
            ++i;
    };
    auto word = [&] {
        const int b = i;
        while (i < n && (s[i].isLetterOrNumber() || s[i] == QLatin1Char('_') || s[i] == QLatin1Char('$')))
            ++i;
        return s.mid(b, i - b);
    };
    skip();
    if (i >= n)
        return true;  // no filter: every row
    for (;;) {
        skip();
        Term t;
        t.name = word();
        if (t.name.isEmpty())
            return false;
        skip();
        if (i >= n || s[i] != QLatin1Char('='))
            return false;
        ++i;
        skip();
        // Quoted text may hold spaces and any other character; a missing closing quote rejects the
        // whole filter.
        if (i < n && s[i] == QLatin1Char('\'')) {
            ++i;
            QString v;
            for (;;) {
                if (i >= n)
                    return false;
                if (s[i] == QLatin1Char('\'')) {
                    // A doubled quote stands for one: 'A''B' gives A'B.
                    if (i + 1 < n && s[i + 1] == QLatin1Char('\'')) {
                        v += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                v += s[i++];
            }
            t.value = v;
        } else {
            t.value = word();
            if (t.value.isEmpty())
                return false;
            // Both sides must be the same word and start with a digit: 1=1 is constant, while
            // FLAG=FLAG stays a comparison of the column with the text FLAG.
            t.always = t.value == t.name && !t.name.isEmpty() && t.name[0].isDigit();
        }
        terms << t;
        skip();
        if (i >= n)
            return true;
        const QString w = word();
        if (w.compare(QLatin1String("and"), Qt::CaseInsensitive) != 0)
            return false;
    }
}

// An empty term list matches every row, and a term naming an unknown column matches none.
bool rowMatches(const db::DataSet &ds, int row, const QList<Term> &terms)
{
    for (const Term &t : terms) {
        if (t.always)
            continue;
        const int f = ds.fieldIndex(t.name);
        if (f < 0)
            return false;
        if (ds.value(row, f).asString().trimmed().compare(t.value.trimmed(), Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

} // namespace

QString GridLayoutFile(const QString &formName)
{
    // No separator is inserted, so strAppPath has to end with one.
    return strAppPath + QStringLiteral("GridDB/") + formName + QStringLiteral(".db");
}

void SaveDBGridCol(const QString &AFileName, ui::DataGrid *AGrid)
{
    if (!AGrid || !AGrid->dataSet() || !AGrid->dataSet()->isOpen())
        return;
    const QString path = GridLayoutFile(AFileName);
    if (!QFileInfo(path).absoluteDir().exists())
        throw std::runtime_error("no directory for " + path.toStdString());
    ini::IniFile f(path);
    const QString g = gridName(AGrid);
    const QStringList fields = AGrid->fields();
    f.batch([&] {
        // Entries of columns the grid no longer has would otherwise stay behind.
        f.eraseSection(kSection);
        // This key has no dot after the grid name, so the restore's prefix test passes over it.
        f.writeString(kSection, g, QStringLiteral("Columns=%1").arg(fields.size()));
        // The third field, 120 wide and shown, is stored as "2,120,1".
        for (int i = 0; i < fields.size(); ++i)
            f.writeString(kSection, g + QLatin1Char('.') + fields[i].toUpper(),
                          QStringLiteral("%1,%2,%3")
                              .arg(i)
                              .arg(AGrid->fieldWidth(fields[i]))
                              .arg(AGrid->isColumnVisible(fields[i]) ? 1 : 0));
    });
}

void GetDBGridCol(const QString &AFileName, ui::DataGrid *AGrid)
{
    if (!AGrid)
        return;
    const QStringList fields = AGrid->fields();
    // Done before the early return, so columns without a usable entry also end at 100.
    for (const QString &fld : fields)
        AGrid->setFieldWidth(fld, 100);
    const QString path = GridLayoutFile(AFileName);
    if (!AGrid->dataSet() || !AGrid->dataSet()->isOpen() || !QFile::exists(path))
        return;

    ini::IniFile f(path);
    const QString prefix = gridName(AGrid) + QLatin1Char('.');
    struct Col { QString field; int pos; int width; bool visible; };
    QList<Col> cols;
    for (const QString &k : f.keys(kSection)) {
        if (!k.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        const QString field = k.mid(prefix.size());
        if (!AGrid->hasColumn(field))
            continue;
        const QStringList parts = f.readString(kSection, k).split(QLatin1Char(','));
        if (parts.size() < 3)
            continue;
        bool ok1 = false, ok2 = false, ok3 = false;
        const int pos = parts[0].trimmed().toInt(&ok1);
        const int width = parts[1].trimmed().toInt(&ok2);
        const int vis = parts[2].trimmed().toInt(&ok3);
        if (!ok1 || !ok2 || !ok3)
            continue;
        cols << Col{field, pos, width, vis != 0};
    }
    // Entries with equal positions keep the order in which the keys were read.
    std::stable_sort(cols.begin(), cols.end(), [](const Col &a, const Col &b) { return a.pos < b.pos; });
    for (int i = 0; i < cols.size(); ++i) {
        const Col &c = cols[i];
        // The rank is used instead of the stored position, which closes gaps left by skipped
        // columns: stored 0, 2, 5 become 0, 1, 2.
        AGrid->moveField(c.field, std::min(i, int(fields.size()) - 1));
        AGrid->setColumnVisible(c.field, c.visible);
        // Zero or negative widths keep the 100 set above; 800 is kept, 801 becomes 100.
        if (c.width > 0)
            AGrid->setFieldWidth(c.field, c.width > 800 ? 100 : c.width);
    }
}

QString GetFieldInfo(const db::DataSet &captions, ui::DataGrid *dbGrid, const QString &FilterStr)
{
    QString result;
    try {
        QList<Term> terms;
        if (!captions.isOpen() || !parseFilter(FilterStr, terms))
            return result;
        const int fField = captions.fieldIndex(QStringLiteral("FFIELDNAME"));
        const int fShow = captions.fieldIndex(QStringLiteral("SHOWNAME"));
        if (fField < 0 || fShow < 0)
            return result;
        const int n = captions.recordCount();
        for (int r = 0; r < n; ++r) {
            if (!rowMatches(captions, r, terms))
                continue;
            const QString show = captions.value(r, fShow).asString();
            if (!dbGrid)
                return show;
            const QString field = captions.value(r, fField).asString().trimmed();
            // An open dataset limits titles to existing columns; without one, the title is set
            // unchecked.
            if (!field.isEmpty() && (dbGrid->hasColumn(field) || !dbGrid->dataSet() ||
                                     !dbGrid->dataSet()->isOpen()))
                dbGrid->setColumnTitle(field, show.trimmed());
        }
    } catch (const std::exception &) {
    }
    return result;
}

void DBGridEhSum(ui::DataGrid *gdGrid, const QString &AstrFieldNameList, ui::FooterValueType FvtType)
{
    if (!gdGrid)
        return;
    try {
        QStringList wanted;
        // Entries are not trimmed, so a space after a comma counts as part of the caption.
        for (const QString &p : AstrFieldNameList.split(QLatin1Char(','), Qt::SkipEmptyParts))
            wanted << p.toLower();
        if (!gdGrid->footerVisible())
            gdGrid->setFooterVisible(true);
        // Columns sharing a listed caption all get the type.
        for (const QString &f : gdGrid->fields())
            if (wanted.contains(gdGrid->columnTitle(f).toLower()))
                gdGrid->setFooterType(f, FvtType);
    } catch (const std::exception &) {
    }
}
