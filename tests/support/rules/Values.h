// Values the tests write the way they read: an exact number from its text.
#pragma once

#include "platform/db/Decimal4.h"
#include "platform/db/Value.h"

#include <QString>

namespace lztest {

// "12.5" as a Decimal4, exactly.
inline db::Decimal4 D(const char *text)
{
    return db::Decimal4::fromString(QString::fromUtf8(text));
}

// The same as a statement's parameter or a field's value; nullptr: NULL.
inline db::Value DValue(const char *text)
{
    return text ? db::Value(D(text)) : db::Value();
}

} // namespace lztest
