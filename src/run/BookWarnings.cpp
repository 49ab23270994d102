/*
 * Samples up to WarningSample lines of a book, splits each into fields, and counts three things:
 * how many hold a seven-digit code in each column, how many postal fields hold six digits, and,
 * when prefectures are compared, how many joined addresses lack one at their start. From these
 * counts it builds at most one warning of each kind, in kind order. BookWarningText turns a
 * warning into a code page 932 message worded for the window or the command line. The AddressBook
 * overload reads the lines WarningLines names and hands them to the text overload, so both judge
 * the same indices.
 */
#include "run/BookWarnings.h"

#include <algorithm>

#include "postal/PostalTexts.h"
#include "postal/TextNormalisation.h"
#include "stringlist/CommaText.h"
#include "stringlist/Cp932.h"

namespace sorano {
namespace {

// The line indices looked at: every record, or WarningSample of them spread evenly.
std::vector<int> SampledLines(int first, int count) {
  std::vector<int> lines;
  // Records after the header; none (or a header-only book) gives no lines.
  const int records = count - first;
  if (records <= 0) return lines;
  const int taken = std::min(records, WarningSample);
  lines.reserve(static_cast<std::size_t>(taken));
  for (int k = 0; k < taken; ++k) {
    const long long offset =
        taken == 1 ? 0 : static_cast<long long>(k) * (records - 1) / (taken - 1);
    lines.push_back(first + static_cast<int>(offset));
  }
  return lines;
}

// The field of `column` (1-based; 0 for none), empty when the record has no such field.
std::string_view FieldOf(const std::vector<std::string>& fields, int column) {
  // Column 0 means the role is not mapped, which yields an empty field just like a column past the
  // record's end.
  if (column <= 0 || static_cast<std::size_t>(column) > fields.size()) return {};
  return fields[static_cast<std::size_t>(column) - 1];
}

// The address fields joined, width folded, without the blanks before them.
std::string JoinedAddress(const std::vector<std::string>& fields, const ColumnMap& columns) {
  std::string joined;
  for (Role role : {Role::Address1, Role::Address2, Role::Address3, Role::Address4}) {
    joined += FieldOf(fields, columns[role]);
  }
  std::string full = ToFullWidth(joined);
  const std::string wideSpace = FromUtf8("　");
  std::size_t start = 0;
  while (start < full.size()) {
    if (static_cast<unsigned char>(full[start]) <= 0x20) {
      ++start;
    } else if (full.compare(start, wideSpace.size(), wideSpace) == 0) {
      start += wideSpace.size();
    } else {
      break;
    }
  }
  return full.substr(start);
}

bool StartsWithPrefecture(std::string_view address) {
  // A plain prefix test against every listed name, which is why the blanks must already be
  // stripped.
  const auto& names = JapanPrefectures();
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& name) { return address.starts_with(name); });
}

// The window's name of a role, as its caption says it without the colon (UTF-8).
const char* RoleName(int role) {
  // Indexed by role number, so the order must follow the Role values; callers pass only
  // 0..RoleCount-1.
  constexpr const char* names[RoleCount] = {"氏名",       "氏名（２）", "郵便番号",  "住所",
                                            "住所（２）", "住所（３）", "住所（４）"};
  return names[role];
}

// The columns looked at for postal codes: the selected ones and at least this many, so that a
// line of millions of fields is not split whole.
constexpr std::size_t ScannedColumns = 32;

std::string Number(int n) { return std::to_string(n); }

// A field as a message quotes it (UTF-8): whole when short, else its first whole characters up
// to 40 bytes and "…".
std::string Quoted(std::string_view field) {
  constexpr std::size_t Longest = 40;
  if (field.size() <= Longest) return ToUtf8(field);
  std::size_t end = 0;
  // CharLength steps over whole code page 932 characters, so the cut never splits one. Example: 25
  // two-byte characters (50 bytes) keep 20 characters, 40 bytes.
  while (end < field.size() && end + CharLength(field, end) <= Longest)
    end += CharLength(field, end);
  return ToUtf8(field.substr(0, end)) + "…";
}

}  // namespace

std::vector<int> WarningLines(int count, bool firstLineHoldsNames) {
  return SampledLines(firstLineHoldsNames ? 1 : 0, count);
}

std::vector<BookWarning> CheckBookBeforeRun(const AddressBook& book, const ColumnMap& columns,
                                            bool firstLineHoldsNames, MatchMode mode) {
  // Only the sampled lines are read; the other overload recomputes the same indices and rejects a
  // list of another length.
  const std::vector<int> lines = WarningLines(book.Count(), firstLineHoldsNames);
  std::vector<std::string> texts;
  texts.reserve(lines.size());
  for (const int line : lines) texts.emplace_back(book.Line(line));
  return CheckBookBeforeRun(book.Count(), texts, columns, firstLineHoldsNames, mode);
}

std::vector<BookWarning> CheckBookBeforeRun(int count, const std::vector<std::string>& texts,
                                            const ColumnMap& columns, bool firstLineHoldsNames,
                                            MatchMode mode) {
  std::vector<BookWarning> warnings;
  const int postalColumn = columns[Role::PostalCode];
  const std::vector<int> lines = WarningLines(count, firstLineHoldsNames);
  // With no sample, no mapped postal column or mismatched texts there is nothing to judge, so the
  // result is empty.
  if (lines.empty() || postalColumn <= 0 || texts.size() != lines.size()) return warnings;

  const bool addressMapped = columns[Role::Address1] != 0 || columns[Role::Address2] != 0 ||
                             columns[Role::Address3] != 0 || columns[Role::Address4] != 0;
  const bool comparesPrefecture = mode == MatchMode::MatchAll && addressMapped;
  // Per column (index 0 unused): how many sampled records hold a seven-digit code there.
  std::vector<int> codesIn(2, 0);
  int sixDigits = 0, withAddress = 0, withoutPrefecture = 0;
  // The records after line 0 whose postal field holds a code, for telling column names apart.
  int laterCodes = 0, later = 0;
  // Splitting stops at the highest mapped column or 32, whichever is larger, so every mapped field
  // is present.
  std::size_t scanned = ScannedColumns;
  for (const int column : columns.Columns)
    scanned = std::max(scanned, static_cast<std::size_t>(column));
  std::vector<std::string> fields;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const int line = lines[k];
    SplitCommaText(texts[k], fields, scanned);
    if (codesIn.size() < fields.size() + 1) codesIn.resize(fields.size() + 1, 0);
    for (std::size_t c = 0; c < fields.size(); ++c) {
      // Every scanned column is counted, not just the postal one, so that a better column can be
      // named.
      if (NormalisePostalCode(fields[c]).size() == 7) ++codesIn[c + 1];
    }
    const std::size_t postalDigits = NormalisePostalCode(FieldOf(fields, postalColumn)).size();
    if (postalDigits == 6) ++sixDigits;
    if (line > 0) {
      ++later;
      if (postalDigits == 7) ++laterCodes;
    }
    if (comparesPrefecture) {
      const std::string address = JoinedAddress(fields, columns);
      if (!address.empty()) {
        ++withAddress;
        if (!StartsWithPrefecture(address)) ++withoutPrefecture;
      }
    }
  }
  const int sampled = static_cast<int>(lines.size());
  // A postal column beyond every split record simply held no codes.
  const int postalCodes =
      static_cast<std::size_t>(postalColumn) < codesIn.size() ? codesIn[postalColumn] : 0;

  // Fewer than one in ten. Example: with 1000 sampled records, 99 codes warn (990 < 1000), while
  // 100 do not.
  if (postalCodes * 10 < sampled) {
    BookWarning w;
    w.Kind = BookWarningKind::NoPostalCodes;
    int best = 0;
    for (int c = 1; c < static_cast<int>(codesIn.size()); ++c) {
      // A strict > keeps the lowest column on a tie; a column is named only if at least half the
      // records hold codes there.
      if (c != postalColumn && codesIn[c] > best) {
        best = codesIn[c];
        w.CodeColumn = c;
      }
    }
    if (best * 2 < sampled) w.CodeColumn = 0;
    w.LostZeros = sixDigits * 2 >= sampled;
    warnings.push_back(w);
  }

  if (!firstLineHoldsNames && lines.front() == 0 && later > 0 && laterCodes * 2 >= later) {
    std::vector<std::string> names;
    SplitCommaText(texts.front(), names, static_cast<std::size_t>(postalColumn));
    const std::string field(FieldOf(names, postalColumn));
    const bool blank = std::all_of(field.begin(), field.end(),
                                   [](char ch) { return static_cast<unsigned char>(ch) <= 0x20; });
    // A blank field is not taken for a column name, but a field without a single digit is.
    if (!blank && NormalisePostalCode(field).empty()) {
      BookWarning w;
      w.Kind = BookWarningKind::HeaderNotMarked;
      w.Field = field;
      warnings.push_back(w);
    }
  }

  // Without postal codes no address is compared at all: the prefecture is no matter then.
  const bool codesFound =
      warnings.empty() || warnings.front().Kind != BookWarningKind::NoPostalCodes;
  // Integer form of "at least 80 %". Example: 5 of 6 gives 500 ≥ 480, a warning with Percent 83
  // (the division truncates).
  if (codesFound && withAddress > 0 && withoutPrefecture * 100 >= withAddress * 80) {
    BookWarning w;
    w.Kind = BookWarningKind::PrefectureMissing;
    w.Percent = withoutPrefecture * 100 / withAddress;
    warnings.push_back(w);
  }
  return warnings;
}

std::string BookWarningText(const BookWarning& warning, const ColumnMap& columns,
                            WarningReader reader) {
  const bool window = reader == WarningReader::Window;
  std::string text;
  switch (warning.Kind) {
    case BookWarningKind::NoPostalCodes: {
      text = "郵便番号の列（" + Number(columns[Role::PostalCode]) +
             " 列目）には 7 桁の郵便番号がほとんどないため、ほぼすべての行が「住所変換エラー！」"
             "になります。";
      if (warning.LostZeros) {
        text +=
            "郵便番号の多くが 6 桁です。表計算ソフトで先頭の 0 が消えていないか確かめてくだ"
            "さい。";
      }
      if (warning.CodeColumn != 0) {
        const int column = warning.CodeColumn;
        int role = -1;
        for (int r = 0; r < RoleCount; ++r) {
          // When several roles share the column, the last one found is the one named.
          if (columns.Columns[r] == column) role = r;
        }
        text += "7 桁の郵便番号は " + Number(column) + " 列目にあるようです";
        if (role >= 0) text += std::string("（今は「") + RoleName(role) + "」の列です）";
        text += window ? "。列の選択を確かめてください。"
                       : "。列の指定を確かめてください（--postal " + Number(column) + "）。";
      } else if (!warning.LostZeros) {
        text += window ? "郵便番号の列の選択を確かめてください。"
                       : "郵便番号の列の指定（--postal）を確かめてください。";
      }
      break;
    }
    case BookWarningKind::HeaderNotMarked:
      text =
          "1 行目の郵便番号の欄「" + Quoted(warning.Field) + "」には数字がなく、列名のようです。";
      text += window ? "1 行目が列名なら「先頭行に列名が入ったCSVファイルを使用する」にチェックを"
                       "入れてください（このままでは 1 行目も 1 件として照合します）。"
                     : "1 行目が列名なら --header を指定してください（指定しないと 1 行目も 1 件"
                       "として照合します）。";
      break;
    case BookWarningKind::PrefectureMissing:
      text = "住所の " + Number(warning.Percent) +
             " % に都道府県名がありません（都道府県ごとの住所録によくあります）。都道府県名も"
             "照合する今の設定では、これらの行はすべて「住所アンマッチ！」になります。";
      if (!window) {
        text += "都道府県名の照合を省略するには --match skip-prefecture を指定してください。";
      }
      break;
  }
  // Written as UTF-8 literals and converted once, so each message reaches the reader in code page
  // 932.
  return FromUtf8(text);
}

}  // namespace sorano
