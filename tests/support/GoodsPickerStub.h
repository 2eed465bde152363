// The goods picker of the bill editors as the editor tests answer it, without its window.
#pragma once

#include <QStringList>

namespace lztest {

// Every call is noted in `picks` as "kind|warehouse"; the goods chosen are the rows of the
// picker's list (opened over all goods unless the editor opened it) whose codes are in `wanted`.
// Both lists are read at each call, so a test may change `wanted` between picks.
void StubGoodsPicker(QStringList &picks, const QStringList &wanted);

} // namespace lztest
