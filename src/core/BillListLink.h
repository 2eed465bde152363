// What a bill editor learns from the open list of its kind and tells it, without knowing the
// list window: the titles the list shows for the head's and the lines' fields (the operator's own
// captions, which the editor takes over) and the news that the editor stored a new bill. The
// bill-list frame installs the linker when it makes its first list; before that no list is open.
#pragma once

#include <QString>
#include <functional>
#include <optional>

struct BillListLink
{
    // The title of a field's column in the heads' and in the lines' grid; empty without one.
    std::function<QString(const QString &field)> headTitle;
    std::function<QString(const QString &field)> lineTitle;
    // The editor stored a new bill: the list returns to it.
    std::function<void(const QString &billCode)> billSaved;
};

using BillListLinker = std::function<std::optional<BillListLink>(const QString &listClass)>;
void SetBillListLinker(BillListLinker linker);
// The link to the open tab window of the list class; nothing when none is open.
std::optional<BillListLink> OpenBillList(const QString &listClass);
