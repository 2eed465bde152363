// The words the material bills' list and editor show where the three kinds differ: material issue
// to production (LR), material return (LT) and production receipt (SC).
#pragma once

#include "core/rules/BillKinds.h"

struct MaterialBillWords
{
    const char *person;     // the bill's person: "领料人" (editor label and list column)
    const char *warehouse;  // the bill's warehouse: "发料仓库" (editor label and list column)
    const char *dept;       // the editor's department label: "领料部门"
    const char *deptMissing, *personMissing;  // the editor's refusals without them
    const char *listCode;         // the list's code column: "单据编码"
    const char *listDept;         // the list's search field of the department: "领用部门"
    const char *listPerson;       // the list's search field of the person: "领用人"
};

// The words of LR, LT or SC; std::invalid_argument for any other kind.
const MaterialBillWords &MaterialWordsOf(bills::BillKindId kind);
