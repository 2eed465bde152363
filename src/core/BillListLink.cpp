/*
 * Keeps one process-wide linker, empty until installed, and answers nothing rather than calling it
 * while empty.
 */
#include "BillListLink.h"

#include <utility>

namespace {

BillListLinker &linker()
{
    static BillListLinker l;
    return l;
}

} // namespace

void SetBillListLinker(BillListLinker l)
{
    linker() = std::move(l);
}

std::optional<BillListLink> OpenBillList(const QString &listClass)
{
    return linker() ? linker()(listClass) : std::nullopt;
}
