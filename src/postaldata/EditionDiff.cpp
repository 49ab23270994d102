/*
 * Compares two KEN_ALL texts by postal code. Each text becomes a sorted list holding one (code,
 * joined address) entry per code. DiffEditions walks both lists together as a merge: codes only in
 * the old list are retired, codes only in the new list are added, and codes in both with different
 * addresses are changed. Changes stays in code order, so Find can binary-search it; FindAffected
 * uses Find to match normalised address-book codes.
 */
#include "postaldata/EditionDiff.h"

#include <algorithm>

#include "postal/TextNormalisation.h"
#include "stringlist/CommaText.h"
#include "stringlist/Cp932.h"

namespace sorano {
namespace {

// Every code of a text with its address, in increasing order of code.
std::vector<std::pair<std::string, std::string>> AddressesByCode(std::string_view text) {
  static const std::string separator = FromUtf8("／");
  std::vector<std::pair<std::string, std::string>> records;
  records.reserve(text.size() / 96);
  std::vector<std::string_view> fields;
  std::string scratch;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = pos;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    const std::string_view line = text.substr(pos, end - pos);
    pos = end;
    while (pos < text.size() && (text[pos] == '\r' || text[pos] == '\n')) ++pos;
    SplitCommaTextViews(line, fields, scratch, 9);
    if (fields.size() < 9) continue;
    std::string address(fields[6]);
    address.append(fields[7]).append(fields[8]);
    // Field 2 is the code; fields 6, 7 and 8 make the address.
    records.emplace_back(std::string(fields[2]), std::move(address));
  }
  // Stable sorting keeps each code's records in file order, which the joined address relies on.
  std::stable_sort(records.begin(), records.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // One entry per code, its records' addresses joined in file order.
  std::vector<std::pair<std::string, std::string>> joined;
  for (auto& r : records) {
    if (!joined.empty() && joined.back().first == r.first) {
      joined.back().second += separator;
      joined.back().second += r.second;
    } else {
      joined.push_back(std::move(r));
    }
  }
  return joined;
}

// Every field is quoted and inner quotes are doubled: a"b becomes "a""b".
void AppendCsvField(std::string& out, std::string_view field) {
  out += '"';
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace

const CodeChange* EditionDiff::Find(std::string_view code) const {
  // lower_bound needs Changes in code order, which DiffEditions produces.
  const auto at =
      std::lower_bound(Changes.begin(), Changes.end(), code,
                       [](const CodeChange& c, std::string_view k) { return c.Code < k; });
  return at != Changes.end() && at->Code == code ? &*at : nullptr;
}

EditionDiff DiffEditions(std::string_view oldText, std::string_view newText) {
  const auto before = AddressesByCode(oldText);
  const auto after = AddressesByCode(newText);
  EditionDiff diff;
  std::size_t i = 0, j = 0;
  while (i < before.size() || j < after.size()) {
    // Once one list is used up, every remaining entry of the other list falls into its own branch.
    if (j == after.size() || (i < before.size() && before[i].first < after[j].first)) {
      diff.Changes.push_back({ChangeKind::Retired, before[i].first, before[i].second, {}});
      ++diff.Retired;
      ++i;
    } else if (i == before.size() || after[j].first < before[i].first) {
      diff.Changes.push_back({ChangeKind::Added, after[j].first, {}, after[j].second});
      ++diff.Added;
      ++j;
    } else {
      // Whole joined strings are compared, so a change in the order or number of a code's records
      // also counts as changed.
      if (before[i].second != after[j].second) {
        diff.Changes.push_back(
            {ChangeKind::Changed, before[i].first, before[i].second, after[j].second});
        ++diff.Changed;
      }
      ++i;
      ++j;
    }
  }
  return diff;
}

const std::string& ChangeKindText(ChangeKind kind) {
  static const std::string added = FromUtf8("追加"), retired = FromUtf8("廃止"),
                           changed = FromUtf8("変更");
  // Any kind other than Added or Retired reads as 変更.
  return kind == ChangeKind::Added ? added : kind == ChangeKind::Retired ? retired : changed;
}

std::string DiffCsv(const EditionDiff& diff) {
  std::string out = FromUtf8("区分,郵便番号,旧住所,新住所\r\n");
  for (const CodeChange& c : diff.Changes) {
    out += ChangeKindText(c.Kind);
    out += ',';
    out += c.Code;
    out += ',';
    AppendCsvField(out, c.OldAddress);
    out += ',';
    AppendCsvField(out, c.NewAddress);
    out += "\r\n";
  }
  return out;
}

std::vector<AffectedRecord> FindAffected(const EditionDiff& diff,
                                         const std::vector<std::string>& postalFields) {
  std::vector<AffectedRecord> found;
  for (std::size_t row = 0; row < postalFields.size(); ++row) {
    const std::string code = NormalisePostalCode(postalFields[row]);
    // Only results of exactly seven digits are looked up: "〒１２３－４５６７" gives "1234567".
    if (code.size() != 7) continue;
    if (const CodeChange* change = diff.Find(code)) {
      // The pointer refers into diff.Changes and is valid only while that diff lives unchanged.
      found.push_back({static_cast<int>(row), change});
    }
  }
  return found;
}

std::string AffectedCsv(const std::vector<AffectedRecord>& records, int firstLine) {
  std::string out = FromUtf8("行,郵便番号,区分,旧住所,新住所\r\n");
  for (const AffectedRecord& r : records) {
    // Row counts from 0, so firstLine sets the printed number of the first record.
    out += std::to_string(r.Row + firstLine);
    out += ',';
    out += r.Change->Code;
    out += ',';
    out += ChangeKindText(r.Change->Kind);
    out += ',';
    AppendCsvField(out, r.Change->OldAddress);
    out += ',';
    AppendCsvField(out, r.Change->NewAddress);
    out += "\r\n";
  }
  return out;
}

}  // namespace sorano
