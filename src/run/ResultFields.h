#pragma once
// The two ways a field is put into CSV form: for a result line, which is later read back with
// the comma-text rules, and for the export file, which spreadsheet programs read. For example
//   QuoteResultField("a\tb")            == "\"a\tb\""
//   FormatExportLine("\"a b\",\"c,d\",,,,,,x,y") == "a b,\"c,d\",,,,,,x,y"

#include <string>
#include <string_view>
#include <vector>

namespace sorano {

// `field` unchanged when it holds no blank (0x01-0x20), quote or comma; else wrapped in quotes
// with its own quotes doubled, so that the comma-text split reads it back whole. Code page 932.
std::string QuoteResultField(std::string_view field);

// Appends QuoteResultField(field) to `out`.
void AppendResultField(std::string& out, std::string_view field);

// The line's comma-text items joined by ","; an item holding a comma or a quote is wrapped in
// quotes with its quotes doubled, any other (one with spaces too) is written as it is. A result
// line gives its nine fields.
std::string FormatExportLine(std::string_view line);

// The same, for items already split; appends to `out`.
void AppendExportLine(std::string& out, const std::vector<std::string_view>& items);

// Appends one item of an export line: wrapped in quotes with its quotes doubled when it holds a
// comma or a quote, else as it is.
void AppendExportItem(std::string& out, std::string_view item);

}  // namespace sorano
