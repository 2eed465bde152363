// The print kinds: every template of the account set belongs to one, and every print request
// names one. Stored as its ordinal in REPORTS.TYPE, so the order below is fixed. Bills, reports
// and label printing name their kind here by its enumerator, never by its number.
#pragma once

#include <stdexcept>

// The print kinds in their stored order. Each is written once here and gives its enumerator and
// its name ("btCKJH", PrintKindName); a new kind goes at the end.
#define LZ_PRINT_KINDS(X)                                                                          \
    X(btSXCH) X(btSXSK) X(btNotGetMoney) X(btDaySale) X(btMonthSale) X(btYearSale) X(btEmpSum)     \
    X(btKhSum) X(btBillLRSum) X(btSpLRSum) X(btBarCodeBySn) X(btSXTH) X(btCKJH) X(btCKTH) X(btLRCH) \
    X(btLRTH) X(btSCRK) X(btSPRK) X(btSPCK) X(btKCPD) X(btCKDB) X(btViewStock) X(btInOutDetail)    \
    X(btInOutDetailByUnit) X(btInOutDetailByDept) X(btNotPayMoney) X(btSXCHD) X(btCKJHD) X(btJHFK)  \
    X(btBOM) X(btSPZZ) X(btSPCX)

#define LZ_PRINT_KIND_ENUMERATOR(name) name,
enum TBillType { LZ_PRINT_KINDS(LZ_PRINT_KIND_ENUMERATOR) };
#undef LZ_PRINT_KIND_ENUMERATOR

#define LZ_PRINT_KIND_NAME(name) #name,
inline constexpr const char *kPrintKindNames[] = {LZ_PRINT_KINDS(LZ_PRINT_KIND_NAME)};
#undef LZ_PRINT_KIND_NAME

constexpr int BillTypeCount = int(sizeof kPrintKindNames / sizeof kPrintKindNames[0]);

// "Prints nothing": the print kind of a bill kind or report without templates.
constexpr int kNoPrintKind = -1;

// The print kind of a stored ordinal; throws std::out_of_range for a number that names none.
inline TBillType PrintKindOf(int ordinal)
{
    if (ordinal < 0 || ordinal >= BillTypeCount)
        throw std::out_of_range("no print kind has this number");
    return static_cast<TBillType>(ordinal);
}

// The enumerator's name: "btCKJH".
inline const char *PrintKindName(TBillType kind)
{
    return kPrintKindNames[PrintKindOf(int(kind))];
}
