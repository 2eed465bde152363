// lzmkdb: builds a database file from SQL scripts at build time (the account-set template and
// the catalogue).
//
//   lzmkdb [--admin-password] [--reports DIR] [--structure-source FILE.cpp] OUTPUT.FDB SCRIPT.sql...
//
// The file is created with 16 KB pages and the default character set UNICODE_FSS, the scripts
// run in the order given, statement by statement. --admin-password stores the hash of the empty
// password for the built-in operator "admin" (seeded by the scripts with no password).
// --reports loads the print templates of DIR into REPORTS: a file "<kind>-<name>.fr3" becomes
// the visible template <name> of print kind <kind> (the ordinal of the kind), list position 1.
// --structure-source writes a C++ source file that defines shell::TemplateColumns(): every
// "TABLE.COLUMN" of the built database, shell::TemplateSequences(), shell::TemplateRightsTree()
// (the rows of ZLFUNMODULE) and shell::TemplateReports() (the ready print templates of REPORTS),
// so the program knows what an account set must hold.
// The database is built under a temporary name beside OUTPUT and renamed at the end, so OUTPUT
// is either the complete new file or what it was before, also when two builds run at once.
// Any error names the script, the line and the statement, prints the database's message,
// removes the half-built file and exits 1.
#include "SqlScript.h"

#include "core/PasswordHash.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <optional>
#include <stdexcept>

namespace {

constexpr int kPageSize = 16384;
const char *const kCharset = "UNICODE_FSS";

void printErr(const QString &s)
{
    std::fputs(s.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
}

// A failure with the place it happened.
struct BuildError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

QString shortText(const QString &sql)
{
    QString s = sql.simplified();
    if (s.size() > 300)
        s = s.left(300) + QStringLiteral(" ...");
    return s;
}

// Schema changes are committed one by one so later statements see them; data statements in a
// row share one transaction, so the seeds cost one commit instead of one per row.
bool isSchemaChange(const QString &sql)
{
    static const QRegularExpression ddl(QStringLiteral("^(CREATE|ALTER|DROP|RECREATE|COMMENT|GRANT|REVOKE)\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
    return ddl.match(sql).hasMatch();
}

void runScript(db::Connection &conn, const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw BuildError(QStringLiteral("%1: cannot read: %2").arg(path, f.errorString()).toStdString());
    const QString text = QString::fromUtf8(f.readAll());

    std::vector<lzmkdb::Statement> statements;
    try {
        statements = lzmkdb::splitScript(text);
    } catch (const std::runtime_error &e) {
        throw BuildError(QStringLiteral("%1: %2").arg(path, QString::fromUtf8(e.what())).toStdString());
    }

    std::optional<db::Transaction> tr;
    for (const auto &st : statements) {
        try {
            if (isSchemaChange(st.text)) {
                if (tr) {
                    tr->commit();
                    tr.reset();
                }
                conn.execute(st.text);
            } else {
                if (!tr)
                    tr.emplace(conn);
                conn.execute(st.text);
            }
        } catch (const db::Error &e) {
            throw BuildError(QStringLiteral("%1:%2: statement failed: %3\n%4")
                                 .arg(path)
                                 .arg(st.line)
                                 .arg(shortText(st.text), e.message())
                                 .toStdString());
        }
    }
    if (tr) {
        try {
            tr->commit();
        } catch (const db::Error &e) {
            throw BuildError(QStringLiteral("%1: commit failed: %2").arg(path, e.message()).toStdString());
        }
    }
}

void setAdminPassword(db::Connection &conn)
{
    const auto changed = conn.execute(
        QStringLiteral("UPDATE ZLUSERINFO SET USERPASSWORD=:pwd WHERE USERCODE=:code"),
        {{QStringLiteral("pwd"), db::Value(HashPassword(QString()))},
         {QStringLiteral("code"), db::Value(QStringLiteral("admin"))}});
    if (changed != 1)
        throw BuildError(QStringLiteral("the scripts must seed exactly one operator \"admin\"; found %1")
                             .arg(changed)
                             .toStdString());
}

void loadReports(db::Connection &conn, const QString &dirPath)
{
    static const QRegularExpression fileName(QStringLiteral("^(\\d+)-(.+)\\.fr3$"));
    const QDir dir(dirPath);
    if (!dir.exists())
        throw BuildError(QStringLiteral("%1: no such folder").arg(dirPath).toStdString());
    db::Transaction tr(conn);
    for (const QFileInfo &fi : dir.entryInfoList(QDir::Files, QDir::Name)) {
        const auto m = fileName.match(fi.fileName());
        if (!m.hasMatch())
            throw BuildError(QStringLiteral("%1: not a template file name \"<kind>-<name>.fr3\"")
                                 .arg(fi.filePath())
                                 .toStdString());
        QFile f(fi.filePath());
        if (!f.open(QIODevice::ReadOnly))
            throw BuildError(QStringLiteral("%1: cannot read: %2").arg(fi.filePath(), f.errorString()).toStdString());
        try {
            conn.execute(QStringLiteral("INSERT INTO REPORTS (REPORTNAME, ISVISIBLE, REPORTOBJ, ORDERNO, TYPE) "
                                        "VALUES (:name, TRUE, :obj, 1, :kind)"),
                         {{QStringLiteral("name"), db::Value(m.captured(2).trimmed())},
                          {QStringLiteral("obj"), db::Value(f.readAll())},
                          {QStringLiteral("kind"), db::Value(m.captured(1).toInt())}});
        } catch (const db::Error &e) {
            throw BuildError(QStringLiteral("%1: %2").arg(fi.filePath(), e.message()).toStdString());
        }
    }
    tr.commit();
}

// A C++ string literal of `s` (UTF-8).
QByteArray cppLiteral(const QString &s)
{
    QByteArray out = "QStringLiteral(\"";
    for (const char c : s.toUtf8()) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\")";
}

// `bytes` as a QByteArray of exactly those bytes: printable ASCII as it is, every other byte as a
// three-digit octal escape (which no following digit can extend), in pieces of at most 96 bytes,
// one per line.
QByteArray cppBytes(const QByteArray &bytes)
{
    QByteArray out = "QByteArray(";
    for (qsizetype at = 0; at < bytes.size(); at += 96) {
        out += "\n            \"";
        for (const char c : bytes.mid(at, 96)) {
            const auto u = static_cast<unsigned char>(c);
            if (u >= 0x20 && u < 0x7f && c != '"' && c != '\\' && c != '?')
                out += c;
            else
                out += '\\' + QByteArray::number(u, 8).rightJustified(3, '0');
        }
        out += '"';
    }
    if (bytes.isEmpty())
        out += "\"\"";
    return out + ", " + QByteArray::number(bytes.size()) + ")";
}

// Appends `function`, which returns a static list of `type`, with one element per row of `q`,
// whose fields `row` writes.
void appendRows(QByteArray &text, const char *type, const char *function, db::Query &&q,
                const std::function<QByteArray(const db::Query &)> &row)
{
    q.open();
    text += QByteArray("const std::vector<") + type + "> &" + function + "()\n{\n"
            + "    static const std::vector<" + type + "> rows = {\n";
    for (q.first(); !q.eof(); q.next())
        text += "        {" + row(q) + "},\n";
    text += "    };\n    return rows;\n}\n\n";
    q.close();
}

// Writes the C++ source that lists the tables and columns, the sequences, the rights tree and the
// ready print templates of the built database.
void writeStructureSource(db::Connection &conn, const QString &path)
{
    db::Query q(conn, QStringLiteral(
                          "SELECT TRIM(rf.RDB$RELATION_NAME) AS T, TRIM(rf.RDB$FIELD_NAME) AS C "
                          "FROM RDB$RELATION_FIELDS rf "
                          "JOIN RDB$RELATIONS r ON r.RDB$RELATION_NAME = rf.RDB$RELATION_NAME "
                          "WHERE COALESCE(r.RDB$SYSTEM_FLAG, 0) = 0 AND r.RDB$VIEW_BLR IS NULL "
                          "ORDER BY 1, 2"));
    q.open();
    QByteArray text =
        "// Generated by lzmkdb from the account-set template: every table and column, every sequence,\n"
        "// the rights tree and the ready print templates it has.\n"
        "#include \"shell/SetVersion.h\"\n\n"
        "namespace shell {\n\n"
        "QStringList TemplateColumns()\n{\n    return {\n";
    for (q.first(); !q.eof(); q.next())
        text += "        " + cppLiteral(q.field(QStringLiteral("T")).asString() + QLatin1Char('.')
                                        + q.field(QStringLiteral("C")).asString())
                + ",\n";
    text += "    };\n}\n\n";
    q.close();

    // Identity columns' generators are the engine's (system flag 6), not listed.
    db::Query seq(conn, QStringLiteral("SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS "
                                       "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"));
    seq.open();
    text += "QStringList TemplateSequences()\n{\n    return {\n";
    for (seq.first(); !seq.eof(); seq.next())
        text += "        " + cppLiteral(seq.field(0).asString()) + ",\n";
    text += "    };\n}\n\n";
    seq.close();

    appendRows(text, "RightsModule", "TemplateRightsTree",
               db::Query(conn, QStringLiteral("SELECT MAINKEY, UPKEY, TRIM(MODULEENNAME) AS E, TRIM(MODULECHNAME) AS C, "
                                              "COALESCE(IFFORM, 0) AS F FROM ZLFUNMODULE ORDER BY MAINKEY")),
               [](const db::Query &q) {
                   return QByteArray::number(q.field(QStringLiteral("MAINKEY")).asInt()) + ", "
                          + QByteArray::number(q.field(QStringLiteral("UPKEY")).asInt()) + ", "
                          + cppLiteral(q.field(QStringLiteral("E")).asString()) + ", "
                          + cppLiteral(q.field(QStringLiteral("C")).asString()) + ", "
                          + QByteArray::number(q.field(QStringLiteral("F")).asInt());
               });
    // The ready print templates, as a set that lacks a kind's gets them.
    appendRows(text, "ReadyTemplate", "TemplateReports",
               db::Query(conn, QStringLiteral("SELECT TYPE, TRIM(REPORTNAME) AS N, COALESCE(ISVISIBLE, FALSE) AS V, "
                                              "COALESCE(ORDERNO, 0) AS O, REPORTOBJ FROM REPORTS "
                                              "ORDER BY TYPE, ORDERNO, REPORTNAME")),
               [](const db::Query &q) {
                   return QByteArray::number(q.field(QStringLiteral("TYPE")).asInt()) + ", "
                          + cppLiteral(q.field(QStringLiteral("N")).asString()) + ", "
                          + (q.field(QStringLiteral("V")).asBool() ? "true" : "false") + ", "
                          + QByteArray::number(q.field(QStringLiteral("O")).asInt()) + ", "
                          + cppBytes(q.field(QStringLiteral("REPORTOBJ")).asBytes());
               });
    text += "} // namespace shell\n";

    // Written beside its name and renamed, as the database is.
    const QString temp = path + QStringLiteral(".building-%1").arg(QCoreApplication::applicationPid());
    QFile f(temp);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size() || !f.flush())
        throw BuildError(QStringLiteral("%1: cannot write: %2").arg(temp, f.errorString()).toStdString());
    f.close();
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(temp);
        throw BuildError(QStringLiteral("cannot rename %1 to %2").arg(temp, path).toStdString());
    }
}

int usage()
{
    printErr(QStringLiteral("usage: lzmkdb [--admin-password] [--reports DIR] [--structure-source FILE.cpp] "
                            "OUTPUT.FDB SCRIPT.sql..."));
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);

    bool adminPassword = false;
    QString reportsDir;
    QString structureSource;
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString opt = args.takeFirst();
        if (opt == QLatin1String("--admin-password"))
            adminPassword = true;
        else if (opt == QLatin1String("--reports") && !args.isEmpty())
            reportsDir = args.takeFirst();
        else if (opt == QLatin1String("--structure-source") && !args.isEmpty())
            structureSource = QFileInfo(args.takeFirst()).absoluteFilePath();
        else
            return usage();
    }
    if (args.size() < 2)
        return usage();

    const QString output = QFileInfo(args.takeFirst()).absoluteFilePath();
    const QStringList scripts = args;
    // Several builds may run at once in one tree: each works on a file of its own, and the
    // last rename wins with a complete file.
    const QString temp = output + QStringLiteral(".building-%1").arg(QCoreApplication::applicationPid());

    QDir().mkpath(QFileInfo(output).absolutePath());
    QFile::remove(temp);

    db::ConnectParams params;
    params.database = temp;
    try {
        db::Connection::createDatabase(params, kPageSize, QString::fromLatin1(kCharset));
        // Sets are copies of it: the engine never sweeps them by itself (see KeepFromAutomaticSweeps).
        db::Connection::setSweepInterval(params, 0);
        {
            db::Connection conn;
            conn.open(params);
            for (const QString &script : scripts)
                runScript(conn, script);
            if (adminPassword)
                setAdminPassword(conn);
            if (!reportsDir.isEmpty())
                loadReports(conn, reportsDir);
            if (!structureSource.isEmpty())
                writeStructureSource(conn, structureSource);
            conn.close();
        }
    } catch (const std::exception &e) {
        printErr(QStringLiteral("lzmkdb: %1: %2").arg(QFileInfo(output).fileName(), QString::fromUtf8(e.what())));
        QFile::remove(temp);
        return 1;
    }

    // rename(2) replaces the old file in one step.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(output).constData()) != 0) {
        printErr(QStringLiteral("lzmkdb: cannot rename %1 to %2").arg(temp, output));
        QFile::remove(temp);
        return 1;
    }
    return 0;
}
