/*
 * Checks, stores and deletes master-data records by building SQL from column/value lists. The same
 * list yields both the statement text and its bound parameters, each parameter being named after
 * its column, so the two cannot drift apart. Inserts and updates share addSaveColumns for the
 * operator, time stamp and pinyin code. Refusals before a save travel as CheckResult, while
 * failures during a save or delete are thrown and can be turned into text by SaveFailureText.
 */
#include "masterdata/RecordRules.h"

#include "core/Globals.h"
#include "core/IMCode.h"
#include "platform/db/Error.h"
#include "platform/db/Transaction.h"

#include <QStringList>

namespace masterdata {

namespace {

// The parameter of the old key in an update; no table has a column of this name.
const QString kWhereKey = QStringLiteral("WHEREKEY");

// The columns every save writes besides the record's own: the operator, LASTDATE and the pinyin
// code of the name.
void addSaveColumns(const RecordTable &table, ColumnValues &values, const QString &stamp)
{
    // The name is looked up in the values gathered so far, so they must already hold the name
    // column, spelled in the same case. Without it the pinyin code is made from an empty text,
    // which matters for an update whose own columns leave the name out.
    QString name;
    if (table.nameColumn)
        for (const auto &v : values)
            if (v.first == QLatin1String(table.nameColumn))
                name = v.second.asString();
    values.emplace_back(QStringLiteral("OPERMAN"), strUserName.trimmed());
    values.emplace_back(QStringLiteral("LASTDATE"), stamp);
    if (table.nameColumn)
        values.emplace_back(QStringLiteral("IMCODE"), GetIMCode(name).trimmed());
}

} // namespace

CheckResult FirstBlank(const std::vector<RequiredField> &fields)
{
    for (const RequiredField &f : fields)
        if (f.text.trimmed().isEmpty())
            return CheckResult::refuse(f.message, f.control);
    return {};
}

CheckResult FirstTaken(db::Connection &conn, const std::vector<UniqueField> &fields)
{
    // applies is tested first, so a skipped field costs no query.
    for (const UniqueField &f : fields)
        if (f.applies && KeyExists(conn, f.where, f.value))
            return CheckResult::refuse(f.message, f.control);
    return {};
}

CheckResult CheckRecord(db::Connection &conn, bool addMode, const std::vector<RequiredField> &required,
                        const std::vector<UniqueField> &unique, const QString &stateText,
                        const QString &stopQuestion)
{
    CheckResult r = FirstBlank(required);
    // An edited record's own row already holds its values and would count as taken, so the unique
    // checks are left to adds.
    if (r.ok() && addMode)
        r = FirstTaken(conn, unique);
    if (r.ok() && !stopQuestion.isEmpty() && stateText.trimmed() == QStringLiteral("停用"))
        r.confirm = stopQuestion;
    return r;
}

void SetDefaultName(const QString &iniKey, QString &runtime, const QString &name)
{
    WriteSysSetString(iniKey, name.trimmed());
    runtime = name.trimmed();
}

bool IsDefaultName(const QString &runtime, const QString &name)
{
    // The comparison is case-sensitive, and a blank default matches a blank name.
    return runtime.trimmed() == name.trimmed();
}

ColumnValues NewRowValues(const RecordTable &table, const QString &key, ColumnValues own,
                          const QString &stamp)
{
    ColumnValues values;
    // The 5 are the key, INPUTDATE, OPERMAN, LASTDATE and IMCODE: 8 own values and 2 start values
    // reserve 15.
    values.reserve(own.size() + table.startValues.size() + 5);
    values.emplace_back(QString::fromLatin1(table.key.column), key);
    for (auto &v : own)
        values.push_back(std::move(v));
    values.emplace_back(QStringLiteral("INPUTDATE"), stamp);
    addSaveColumns(table, values, stamp);
    // Start values are appended without a look for duplicates, so they must not repeat a column
    // set above, or the INSERT would name it twice.
    values.insert(values.end(), table.startValues.begin(), table.startValues.end());
    return values;
}

// For columns A and B the lists become "A, B" and ":A, :B", the names in the first passing through
// SqlName.
QString InsertStatement(const RecordTable &table, const ColumnValues &values)
{
    QStringList cols, marks;
    for (const auto &v : values) {
        cols << SqlName(v.first);
        marks << QLatin1Char(':') + v.first;
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(SqlName(table.key.table), cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
}

void InsertRecord(db::Connection &conn, const RecordTable &table, const QString &key,
                  ColumnValues own, const QString &stamp)
{
    const ColumnValues values = NewRowValues(table, key, std::move(own), stamp);
    conn.execute(InsertStatement(table, values), values);
}

void UpdateRecord(db::Connection &conn, const RecordTable &table, const QString &keyValue,
                  ColumnValues own, const QString &stamp)
{
    addSaveColumns(table, own, stamp);
    QStringList sets;
    for (const auto &v : own)
        sets << SqlName(v.first) + QStringLiteral("=:") + v.first;
    // Added after the SET list is built, so it is bound but not written. Its separate name lets
    // own carry a new value for the key column while the WHERE still looks for the old one.
    own.emplace_back(kWhereKey, keyValue.trimmed());
    const int64_t n = conn.execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3=:%4")
                                       .arg(SqlName(table.key.table), sets.join(QStringLiteral(", ")),
                                            SqlName(table.key.column), kWhereKey),
                                   own);
    // The update must hit exactly one row; a count of 0 means the key was not found.
    if (n != 1)
        throw InputError(kRecordGone);
}

QString SaveFailureText(const std::exception &e, const QString &duplicateMessage)
{
    auto *ie = dynamic_cast<const InputError *>(&e);
    // A NotANumber is kept out of this branch so that it gets the general text with the prefix
    // below.
    if (ie && !dynamic_cast<const NotANumber *>(&e))
        return ie->message();
    if (auto *de = dynamic_cast<const db::Error *>(&e); de && de->isDuplicateKey())
        return duplicateMessage;
    return QStringLiteral("错误信息：") + ErrorText(e);
}

int64_t DeleteKeyRows(db::Connection &conn, const KeyColumn &where, const QString &value)
{
    return conn.execute(QStringLiteral("DELETE FROM %1 WHERE %2=:v").arg(SqlName(where.table), SqlName(where.column)),
                        {{QStringLiteral("v"), value.trimmed()}});
}

bool DeleteUnusedRecord(db::Connection &conn, const KeyColumn &key, const QString &value,
                        const std::function<QString()> &refusal, const std::vector<KeyColumn> &alsoDelete)
{
    // Opened before refusal() so that the check and the deletes share one transaction; a refusal
    // leaves before the commit. refusal must hold a callable function.
    db::Transaction tr(conn);
    const QString use = refusal();
    if (!use.isEmpty())
        throw InputError(use);
    // Dependent rows go before the record, so they never point at a record already removed.
    for (const KeyColumn &dep : alsoDelete)
        DeleteKeyRows(conn, dep, value);
    const int64_t n = DeleteKeyRows(conn, key, value);
    tr.commit();
    return n > 0;
}

} // namespace masterdata
