#pragma once
// The line normaliser: rewrites one address-book line so that the plain comma-text split of the
// rewritten line gives exactly the fields a CSV reader reads from the original line (see
// BookRecords.h for how that reader reads). Spaces inside and around fields survive, empty quoted
// fields stay empty, and a field is never changed by the text it holds. For example
//   山田 太郎,東京都        ->  "山田 太郎",東京都
//    a , b                 ->  " a "," b "
//   a,"",b                 ->  a,"",b  (already read right: unchanged)
//   a<TAB>b c              ->  a,"b c"  (blanks other than the space still separate items)

#include <string>
#include <string_view>
#include <vector>

namespace sorano {

// The fields a CSV reader reads from `line` (CR and LF count as blanks like the tab).
std::vector<std::string> ReadBookFields(std::string_view line);

// Returns `line` rewritten so that SplitCommaText(result) == ReadBookFields(line). The line comes
// back byte for byte when it holds none of these: a space outside quotes (blanks before an
// opening or after a closing quote are padding and do not count), text after a closing quote
// before the next comma, or a quote right after a blank that separates items. Every line without
// a space and a quote is such a line. Any other line is written anew from its fields by the
// comma-text rules, even where its split would have read right: "a"<TAB>b becomes a,b.
std::string NormaliseLine(std::string_view line);

}  // namespace sorano
