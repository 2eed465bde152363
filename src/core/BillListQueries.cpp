/*
 * Maps a bill kind to its queries as pointers to members of Tdm, so the mapping itself needs no
 * data module object; the caller applies the pointers to one.
 */
#include "core/BillListQueries.h"

#include "core/UnitDm.h"

#include <stdexcept>

BillKindQueries KindQueries(bills::BillKindId kind)
{
    using I = bills::BillKindId;
    // The switch has no default label, so a compiler can warn about a kind without a case; such a
    // kind reaches the throw below.
    switch (kind) {
    case I::RK: return {&Tdm::fdSPRK, &Tdm::fdSPRKDetail};
    case I::CK: return {&Tdm::fdSPCK, &Tdm::fdSPCKDetail};
    case I::JH: return {&Tdm::fdCKJH, &Tdm::fdCKJHDetail};
    case I::TH: return {&Tdm::fdCKTH, &Tdm::fdCKTHDetail};
    case I::XS: return {&Tdm::fdSXCH1, &Tdm::fdSXCHDetail};
    case I::XT: return {&Tdm::fdSXTH, &Tdm::fdSXTHDetail};
    case I::JD: return {&Tdm::fdCKJHD, &Tdm::fdCKJHDDetail};
    case I::XD: return {&Tdm::fdSXCHD, &Tdm::fdSXCHDDetail};
    case I::LR: return {&Tdm::fdLRCH, &Tdm::fdLRCHDetail};
    case I::LT: return {&Tdm::fdLRTH, &Tdm::fdLRTHDetail};
    case I::SC: return {&Tdm::fdSCRK, &Tdm::fdSCRKDetail};
    case I::DB: return {&Tdm::fdCKDB, &Tdm::fdCKDBDetail};
    case I::PD: return {&Tdm::fdKCPD, &Tdm::fdKCPDDetail};
    case I::ZZ: return {&Tdm::fdSPZZ, &Tdm::fdSPZZDetail};
    case I::CX: return {&Tdm::fdSPCX, &Tdm::fdSPCXDetail};
    case I::BOM: return {&Tdm::fdBOM, &Tdm::fdBOMDetail};
    // From this case on only the list query is given, and lineReport keeps its null default, which
    // callers must test before use.
    case I::SK: return {&Tdm::fdSXSK};
    case I::FK: return {&Tdm::fdJHFK};
    case I::YS: return {&Tdm::fdInitGetMoney};
    case I::YF: return {&Tdm::fdInitPayMoney};
    case I::RS: return {&Tdm::fdYsMoney};
    case I::RF: return {&Tdm::fdYfMoney};
    case I::SZ: return {&Tdm::fdSZMoney};
    }
    throw std::invalid_argument("no list query for the bill kind " + bills::KindOf(kind).code.toStdString() +
                                " (KindQueries)");
}
