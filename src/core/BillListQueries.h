// The data module's list query of each bill kind: the query its list window shows and searches,
// through which its editor's saves appear at once and from which printing takes the head. Kept
// here rather than in the kind table so that the rules do not depend on the data module.
#pragma once

#include "core/rules/BillKinds.h"

class Tdm;
namespace db {
class Query;
}

// The member of Tdm (&Tdm::fdSPRK ...); every kind has one.
db::Query Tdm::*BillListQuery(bills::BillKindId kind);
