// The IV jump and judge tables read from "iv.txt".
//
// The first 20 lines of the file are jump entries (a label each); then come
// judge blocks: "#n", a label, and conditions "left op right". The command
// IVG n continues at the label of the first block numbered n whose
// conditions all hold, else at the label of jump entry n.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lib/list.h"

namespace nesu::TextScript {

inline constexpr int kIVJumpEntries = 20;

// Operator codes of a condition ("==" '=', "<>" '!', "<<" '<', ">>" '>',
// "<=" '[', ">=" ']'); 0 for a pair that is no operator (never holds).
struct IVCONDITION {
    std::u16string left;
    std::u16string right;
    uint8_t op = 0;
};

class IVJUMPTABLEGROUP;
class IVJUDGETABLEGROUP;

class IVJUMPTABLENODE : public CListNode<IVJUMPTABLENODE, IVJUMPTABLEGROUP> {
public:
    std::u16string name;  // the label, upper-cased; empty when the line has none
    std::u16string rest;  // the rest of the line, each byte widened; unused
};

class IVJUDGETABLENODE : public CListNode<IVJUDGETABLENODE, IVJUDGETABLEGROUP> {
public:
    int number = 0;
    std::u16string label;
    int count = 0;  // number of conditions
    std::vector<IVCONDITION> conditions;
};

class IVJUMPTABLEGROUP : public CListGroup<IVJUMPTABLEGROUP, IVJUMPTABLENODE> {};
class IVJUDGETABLEGROUP : public CListGroup<IVJUDGETABLEGROUP, IVJUDGETABLENODE> {};

// Whether a condition holds on the live variables (operands by GetArgValue).
bool EvalCondition(const IVCONDITION& condition);

}  // namespace nesu::TextScript
