#include "core/BillListQueries.h"

#include "core/UnitDm.h"

#include <stdexcept>

db::Query Tdm::*BillListQuery(bills::BillKindId kind)
{
    using I = bills::BillKindId;
    switch (kind) {
    case I::RK: return &Tdm::fdSPRK;
    case I::CK: return &Tdm::fdSPCK;
    case I::JH: return &Tdm::fdCKJH;
    case I::TH: return &Tdm::fdCKTH;
    case I::XS: return &Tdm::fdSXCH1;
    case I::XT: return &Tdm::fdSXTH;
    case I::JD: return &Tdm::fdCKJHD;
    case I::XD: return &Tdm::fdSXCHD;
    case I::LR: return &Tdm::fdLRCH;
    case I::LT: return &Tdm::fdLRTH;
    case I::SC: return &Tdm::fdSCRK;
    case I::DB: return &Tdm::fdCKDB;
    case I::PD: return &Tdm::fdKCPD;
    case I::ZZ: return &Tdm::fdSPZZ;
    case I::CX: return &Tdm::fdSPCX;
    case I::BOM: return &Tdm::fdBOM;
    case I::SK: return &Tdm::fdSXSK;
    case I::FK: return &Tdm::fdJHFK;
    case I::YS: return &Tdm::fdInitGetMoney;
    case I::YF: return &Tdm::fdInitPayMoney;
    case I::RS: return &Tdm::fdYsMoney;
    case I::RF: return &Tdm::fdYfMoney;
    case I::SZ: return &Tdm::fdSZMoney;
    }
    throw std::invalid_argument("no list query for this kind of bill");
}
