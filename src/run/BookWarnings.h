#pragma once
// The look at a book before a run for the input mistakes that would otherwise give wrong
// verdicts without a word: a postal column that holds no postal codes (the columns swapped, say),
// column names checked as a record, and addresses without their prefecture under a matching mode
// that compares it. The window and sorano-check both ask it and show what it finds before the
// run; it only warns, and no verdict depends on it. For example, a book whose first line is
// "氏名,郵便番号,住所" checked without the header flag gives one HeaderNotMarked warning.

#include <string>
#include <vector>

#include "addressbook/AddressBook.h"
#include "addressbook/ColumnMap.h"
#include "settings/MatchMode.h"

namespace sorano {

// What a book looks wrong in.
enum class BookWarningKind {
  // The postal column holds a seven-digit code in fewer than one record in ten: nearly every
  // record would be "住所変換エラー！".
  NoPostalCodes,
  // The first line is checked as a record, but its postal field holds no digit while most
  // records' fields hold a code: it looks like the column names.
  HeaderNotMarked,
  // At least 80 % of the records with an address lack the prefecture at its start while the
  // matching mode compares the prefecture: they would all be "住所アンマッチ！". Not looked for
  // when NoPostalCodes is found (no address is compared then).
  PrefectureMissing,
};

// One finding, with what its message names.
struct BookWarning {
  BookWarningKind Kind = BookWarningKind::NoPostalCodes;
  // NoPostalCodes: the column (1-based) holding a seven-digit code in at least half the records,
  // 0 when there is none.
  int CodeColumn = 0;
  // NoPostalCodes: at least half the postal fields hold six digits (a leading zero lost, as
  // spreadsheets drop it).
  bool LostZeros = false;
  // HeaderNotMarked: the first line's postal field (code page 932).
  std::string Field;
  // PrefectureMissing: the share, in whole percent, of the records with an address that lack
  // the prefecture.
  int Percent = 0;
};

// The records looked at: every record of a book up to this many, else this many spread evenly
// over it (the first and the last included).
inline constexpr int WarningSample = 1000;

// The warnings for a run of `book` with `columns`, line 0 holding the column names when
// `firstLineHoldsNames`, under `mode`; at most one of each kind, in the order of the kinds.
// Empty when nothing looks wrong or there is no record. Looks at up to WarningSample records.
// A record lacking a selected column counts as if that field were empty.
std::vector<BookWarning> CheckBookBeforeRun(const AddressBook& book, const ColumnMap& columns,
                                            bool firstLineHoldsNames, MatchMode mode);

// The book line indices CheckBookBeforeRun looks at in a book of `count` lines, in order.
std::vector<int> WarningLines(int count, bool firstLineHoldsNames);

// CheckBookBeforeRun of a book of `count` lines of which only the lines WarningLines names are
// at hand: `lines` holds them, in that order (nothing is found when it holds another number).
std::vector<BookWarning> CheckBookBeforeRun(int count, const std::vector<std::string>& lines,
                                            const ColumnMap& columns, bool firstLineHoldsNames,
                                            MatchMode mode);

// Who reads a warning: the window names its controls, sorano-check its options.
enum class WarningReader { Window, CommandLine };

// The message of `warning` for `reader` (code page 932), one paragraph without a line break;
// `columns` is the map the warning was found with.
std::string BookWarningText(const BookWarning& warning, const ColumnMap& columns,
                            WarningReader reader);

}  // namespace sorano
