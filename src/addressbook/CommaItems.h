#pragma once
// Writing one item in comma-text form, fast: the normaliser's rewritten lines and the result
// lines both quote an item exactly when the comma-text split would otherwise cut or change it.
// For example
//   AppendCommaTextItem(out, "a b")   appends "\"a b\""
//   AppendCommaTextItem(out, "a\"b")  appends "\"a\"\"b\""
//   AppendCommaTextItem(out, "abc")   appends "abc"

#include <string>
#include <string_view>

namespace sorano {

// True when `item` holds a quote, a comma or a blank (0x01-0x20).
bool NeedsCommaTextQuotes(std::string_view item);

// True when `item` holds a quote or a comma: what an export file's item is quoted for.
bool NeedsExportQuotes(std::string_view item);

// Appends `item` wrapped in quotes, its own quotes doubled.
void AppendQuotedItem(std::string& out, std::string_view item);

// Appends `item` quoted when NeedsCommaTextQuotes, else as it is.
void AppendCommaTextItem(std::string& out, std::string_view item);

}  // namespace sorano
