// The print kinds: every template of the account set belongs to one, and every print request
// names one. Stored as its ordinal in REPORTS.TYPE, so the order below is fixed. Bills, reports
// and label printing name their kind here by its enumerator, never by its number.
#pragma once

#include <stdexcept>

enum TBillType {
    btSXCH, btSXSK, btNotGetMoney, btDaySale, btMonthSale, btYearSale, btEmpSum, btKhSum,
    btBillLRSum, btSpLRSum, btBarCodeBySn, btSXTH, btCKJH, btCKTH, btLRCH, btLRTH, btSCRK,
    btSPRK, btSPCK, btKCPD, btCKDB, btViewStock, btInOutDetail, btInOutDetailByUnit,
    btInOutDetailByDept, btNotPayMoney, btSXCHD, btCKJHD, btJHFK, btBOM, btSPZZ, btSPCX
};
constexpr int BillTypeCount = btSPCX + 1;

// "Prints nothing": the print kind of a bill kind or report without templates.
constexpr int kNoPrintKind = -1;

// The print kind of a stored ordinal; throws std::out_of_range for a number that names none.
inline TBillType PrintKindOf(int ordinal)
{
    if (ordinal < 0 || ordinal >= BillTypeCount)
        throw std::out_of_range("no print kind has this number");
    return static_cast<TBillType>(ordinal);
}
