// The keys an input method's characters stand for. A Chinese input method commits full-width
// digits ("２０２５") and, in its own punctuation mode, full-width separators ("－", "／", "：")
// and "。" for the point; a box that reads keys reads them as the keys they stand for. Plain text
// helpers, used by the boxes and grids that take typing and by the readers of what was typed in
// them (the report designer's numbers, the label window's prices).
#pragma once

#include <QString>

namespace keys {

// Text as the keys it stands for in a number: full-width digits, "．" and "。", "，" and "－"
// become their ASCII keys; every other character stays as it is.
QString AsNumberKeys(const QString &typed);

// Text as the keys it stands for in a date box: the full-width forms of the ASCII keys and the
// ideographic space become those keys, "。" the point; every other character stays as it is.
QString AsDateKeys(const QString &typed);

} // namespace keys
