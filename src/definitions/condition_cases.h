#pragma once

#include "base/status.h"

#include <QDomElement>

#include <cstdint>

// Evaluates one "Case" of a conditional pool field: while the condition value of its CaseTag equals
// its Judge, its "address", "attribute" and "default" fill the entry at entryIndex of the PI pool (page
// code 2) or the current-protection pool (page code 4), group kind 1. Done when its "default" committed
// the entry; any other page code and kind do nothing and give Failed.
Success LoadConditionCases(const QDomElement& caseElement, int pageCode, int groupKind, unsigned entryIndex);
