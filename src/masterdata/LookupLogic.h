// Lookup lists (ZLTYPE) without their windows: the small value lists (colours, brands, units,
// settlement methods ...) that records copy as plain text. Adding, changing or deleting a value
// changes no record; values need not be unique.
#pragma once

#include "masterdata/MasterDataCommon.h"

#include <QString>
#include <vector>

namespace masterdata {

inline const QString kLookupNameEmpty = QStringLiteral("名称不能为空。");

// The caption of the window of list number `type` ("商品颜色管理" for 1 ...); empty for a number
// that is no list (4, 5 and anything outside 1..12).
QString LookupCaption(int type);

struct LookupValue
{
    int ID = 0;
    QString TYPENAME;
};

// The values of one list, in the order they were added.
std::vector<LookupValue> LoadLookupList(db::Connection &conn, int type);

// TfrmEditType's check: a name blank after trimming is refused.
CheckResult CheckLookupInput(const QString &name);

// Adds the trimmed name to list `type` and returns its ID. A blank name or a number that is no
// list throws InputError.
int AddLookupValue(db::Connection &conn, int type, const QString &name);
// Replaces the text of value `id` with the trimmed name; a value that no longer exists throws
// InputError(kRecordGone).
void EditLookupValue(db::Connection &conn, int id, const QString &name);
// Deletes value `id`; records that hold its text keep it. False when there was no such value.
bool DeleteLookupValue(db::Connection &conn, int id);

} // namespace masterdata
