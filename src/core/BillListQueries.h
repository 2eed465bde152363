// The data module's queries of each bill kind: the list query its list window shows and searches,
// through which its editor's saves appear at once and from which printing takes the head; and the
// query of its line report. Kept here rather than in the kind table so that the rules do not
// depend on the data module.
#pragma once

#include "core/rules/BillKinds.h"

class Tdm;
namespace db {
class Query;
}

struct BillKindQueries
{
    db::Query Tdm::*list = nullptr;        // &Tdm::fdSPRK ...; every kind has one
    db::Query Tdm::*lineReport = nullptr;  // &Tdm::fdSPRKDetail ...; null: the kind has no line report
};
BillKindQueries KindQueries(bills::BillKindId kind);
