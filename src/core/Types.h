// Small types shared by the editors and list windows.
#pragma once

#include "core/rules/EditorMode.h"
#include "platform/db/Value.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <exception>

// Audit or settlement filter of a bill list.
enum TBillState { bsComfir, bsCancel, bsAll, bsOver, bsNotOver };

// One searchable column of a list window: the column used in the condition and its caption.
struct TFieldObj
{
    QString FEnName;
    QString FChName;
    db::TruthWords FWords = {};   // a true/false column's words in its editor, which a search takes too
};

// The field of that column (case ignored) among a list's search fields, or nullptr.
inline const TFieldObj *SearchFieldNamed(const QList<TFieldObj> &fields, const QString &column)
{
    for (const TFieldObj &f : fields)
        if (f.FEnName.compare(column, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

// The search parameters of one bill list.
struct TSearchObj
{
    QString FBeginDate;   // "yyyy-MM-dd"
    QString FEndDate;     // "yyyy-MM-dd"
    QString FFieldName;   // a TFieldObj::FEnName, empty for none
    QString FFieldValue;  // trimmed
    bool FLike = false;   // true: the column contains the value; false: equals it
    TBillState FBs = bsAll;
};

// The silent abort: a check has shown its own message and the action ends without another.
class EAbort : public std::exception
{
public:
    const char *what() const noexcept override { return "Operation aborted"; }
};

[[noreturn]] inline void Abort()
{
    throw EAbort();
}

Q_DECLARE_METATYPE(TFieldObj)
