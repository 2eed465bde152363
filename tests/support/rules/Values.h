// Values the tests write the way they read: an exact number from its text.
#pragma once

#include "platform/db/Decimal4.h"

#include <QString>

namespace lztest {

// "12.5" as a Decimal4, exactly.
inline db::Decimal4 D(const char *text)
{
    return db::Decimal4::fromString(QString::fromUtf8(text));
}

} // namespace lztest
