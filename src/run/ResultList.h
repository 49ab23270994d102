#pragma once
// The result list of a check run: line 0 is ",,,,,,,," (nine empty fields, standing for the
// result grid's header row), then one result line per diagnosed record, in book order. A result
// line holds nine fields: name, name 2, postal code, address 1 to 4 (each through
// QuoteResultField, empty when the role has no column), the converted address and the verdict.

#include "addressbook/PackedLines.h"

namespace sorano {

using ResultList = PackedLines;

// The first line of every result list.
inline constexpr const char* ResultHeaderLine = ",,,,,,,,";

// A result list holding only its first line.
ResultList NewResultList();

}  // namespace sorano
