// The account-set catalogue and the set files of the stand-alone mode, without any window:
// the name rules, listing the catalogue, creating a set from the template, deleting it and
// changing its password. The account-set manager TfrmSelectDB shows the messages.
//
// Set names are compared without regard to letter case everywhere (a set "Shop" and a file
// "SHOP.FDB" are one set), because the sets once lived on a file system that ignores case.
#pragma once

#include <QDate>
#include <QList>
#include <QString>

namespace db {
class Connection;
struct ConnectParams;
}

namespace shell {

// The password a new set starts with; the manager's password prompts name it.
inline const QString kNewSetPassword = QStringLiteral("847");

// File names inside the data directory.
inline const QString kCatalogueFile = QStringLiteral("MUTILDB.FDB");
inline const QString kTemplateFile = QStringLiteral("lzSale.FDB");
inline const QString kSetFileSuffix = QStringLiteral(".FDB");

// True when `name` may name an account set: 1 to 64 characters, no blanks around it, no path
// separator or other character a file name cannot safely hold ("/\:*?"<>|", control and format
// characters), not starting with "." and without "..". The account-set service applies the
// same rule, so every set made here can also be served.
bool IsValidSetName(const QString &name);

enum class NewSetNameCheck {
    Ok,
    Empty,      // nothing but blanks
    Invalid,    // breaks IsValidSetName
    Reserved,   // "LZSALE.FDB" in any letter case
    Exists      // a file of that name (any letter case) is in the data directory
};

// Checks a new set's name (already trimmed) against the rules and the files of dataDir.
NewSetNameCheck CheckNewSetName(const QString &dataDir, const QString &name);

// The file of the set in dataDir, found without regard to letter case (the exact spelling is
// preferred); empty when there is none or the name is not a valid set name.
QString FindSetFile(const QString &dataDir, const QString &name);

// One row of MUTILDBTABLE.
struct AccountSetRow
{
    int id = 0;
    QString name;
    QString password;
    QDate created;
    QString note;
};

// The SQL of the manager's list. The cloud form takes the tenant's key as the parameter :ukey.
QString CatalogueListSql(bool cloud);

// Every row of the catalogue (for the cloud, the rows of the tenant with that key), in the
// database's order.
QList<AccountSetRow> ListAccountSets(db::Connection &catalogue, bool cloud = false,
                                     const QString &cloudKey = {});

// Copies the template of dataDir to the new set's file (never overwriting) and adds its
// catalogue row (password kNewSetPassword, created today, the trimmed note) in one step: when the row
// cannot be added, the copied file is removed again. The name must have passed
// CheckNewSetName. Returns false (nothing changed) when the template could not be copied;
// throws db::Error when the row could not be added.
bool CreateAccountSet(db::Connection &catalogue, const QString &dataDir, const QString &name,
                      const QString &note, const QDate &today = QDate::currentDate());

// Removes the catalogue row `id` and the set's file together: the row goes only when the file
// could be removed. Returns false (nothing changed) when the file could not be removed. Throws
// db::Error on a database error.
bool DeleteAccountSet(db::Connection &catalogue, const QString &dataDir, int id,
                      const QString &name);

// Sets the stored password of the set `id`.
void SetAccountSetPassword(db::Connection &catalogue, int id, const QString &password);

// The check of a set before it is entered: ends the backup mode a killed copy left a stand-alone
// set in (EndStaleBackupMode, links followed), then brings it to this program's structure version
// (SetVersion.h); a stand-alone set whose structure changes is upgraded on a copy that then
// takes its place (SetUpgradeCopy.h). Returns the operator's message when the set cannot be
// used, empty otherwise. A set that cannot be opened here passes: the data module opens it next
// and reports why.
QString CheckSetBeforeUse(const db::ConnectParams &set);

} // namespace shell
