#pragma once
// The texts by which the role choices list the columns of a book's first line. Column names are
// shown as they are, sample values with their column number; a long text is cut after at least
// 16 (names) or 12 (samples) bytes, never inside a character. For example
//   ColumnItemText("", 5, ColumnListing::Samples)       == "5列目（※空白）"
//   ColumnItemText("氏名", 1, ColumnListing::Names)      == "氏名"

#include <string>
#include <string_view>
#include <vector>

namespace sorano {

// What the first line holds.
enum class ColumnListing {
  Names,    // column names: the header box is ticked
  Samples,  // the first record's values
};

// The item text of field `field` (code page 932) of column `column` (1-based): for Names "※空白"
// when empty, the field when it has at most 16 characters, else its head of at least 16 bytes
// and "..."; for Samples "%d列目（※空白）", "%d列目（%s）" up to 12 characters, else
// "%d列目（%s...）" with the head of at least 12 bytes. Code page 932.
std::string ColumnItemText(std::string_view field, int column, ColumnListing listing);

// The item texts of all first-line fields, column 1 first.
std::vector<std::string> ColumnItemTexts(const std::vector<std::string>& firstLineFields,
                                         ColumnListing listing);

}  // namespace sorano
