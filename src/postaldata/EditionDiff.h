#pragma once
// What changed between two editions of KEN_ALL: codes added, codes retired, and codes whose
// address changed, each with its addresses before and after; and which records of an address
// book are touched by such changes.

#include <string>
#include <string_view>
#include <vector>

namespace sorano {

enum class ChangeKind { Added, Retired, Changed };

// One code that differs. An address is prefecture + city + town area of each record with the
// code, records joined by "／" in file order (code page 932); empty on the side without it.
struct CodeChange {
  ChangeKind Kind = ChangeKind::Changed;
  std::string Code;
  std::string OldAddress, NewAddress;
};

// All the codes that differ between two editions, with their counts by kind.
struct EditionDiff {
  // In increasing order of code.
  std::vector<CodeChange> Changes;
  long long Added = 0, Retired = 0, Changed = 0;
  // The change of `code` (seven digits), or nullptr when it did not change.
  const CodeChange* Find(std::string_view code) const;
};

// The difference from `oldText` to `newText`, both KEN_ALL text in code page 932 with town areas
// whole (as installed). Lines with fewer than nine fields are passed over.
EditionDiff DiffEditions(std::string_view oldText, std::string_view newText);

// "追加", "廃止" or "変更" (code page 932).
const std::string& ChangeKindText(ChangeKind kind);

// The difference as CSV (code page 932, CR LF): the header "区分,郵便番号,旧住所,新住所", then one
// line per change.
std::string DiffCsv(const EditionDiff& diff);

// A record of an address book whose postal code changed.
struct AffectedRecord {
  // The record's place: 0 for the first of the list given.
  int Row = 0;
  const CodeChange* Change = nullptr;
};

// The records whose postal-code field (as written in the book: full-width digits, hyphens and
// the postal mark are normalised as a check does) names a code of `diff`.
std::vector<AffectedRecord> FindAffected(const EditionDiff& diff,
                                         const std::vector<std::string>& postalFields);

// The affected records as CSV (code page 932, CR LF): the header
// "行,郵便番号,区分,旧住所,新住所", then one line per record, numbered Row + `firstLine`.
std::string AffectedCsv(const std::vector<AffectedRecord>& records, int firstLine);

}  // namespace sorano
