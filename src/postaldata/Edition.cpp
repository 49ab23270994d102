/*
 * Handles the dates of postal data: calendar checks, day counts, era text and the key=value
 * edition record kept beside an installed CSV. ReadEditionRecord tries the record beside the CSV,
 * then its staged twin. A record with a hash is accepted only when that hash matches the CSV's
 * content fingerprint, which is computed at most once per call. InstalledEdition falls back to the
 * file's local modification date when no record qualifies.
 */
#include "postaldata/Edition.h"

#include <charconv>
#include <cstdio>

#include "platform/FileSystem.h"
#include "postal/WorkFiles.h"
#include "stringlist/ContentHash.h"
#include "stringlist/Cp932.h"
#include "stringlist/Errors.h"
#include "stringlist/FileIo.h"

namespace sorano {
namespace {

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Month must already lie in 1..12 for the table index; Valid reaches this call only after its
// month checks pass, since && stops early.
int DaysInMonth(int y, int m) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

std::optional<int> Number(std::string_view s) {
  int v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text must be consumed, so "5a" fails through `end`, and the empty check turns ""
  // away.
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

}  // namespace

bool EditionDate::Valid() const {
  return Year >= 1 && Year <= 9999 && Month >= 1 && Month <= 12 && Day >= 1 &&
         Day <= DaysInMonth(Year, Month);
}

std::string EditionDate::Iso() const {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", Year, Month, Day);
  return text;
}

// Worked for 1970-01-01: y=1969, era=4, yoe=369, doy=306, doe=135080, and 4*146097+135080-719468 =
// 0.
long long EditionDate::DayNumber() const {
  // Days from the civil date, counted in 400-year eras that begin on 1 March.
  const int y = Year - (Month <= 2 ? 1 : 0);
  // Floors the division for negative years, which C++ would otherwise round toward zero.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  // Counts months from March, so (153*m+2)/5 gives the days before month m: March gives 0 and
  // February gives 337, which leaves the leap day at the end of the counted year.
  const long long doy = (153 * (Month + (Month > 2 ? -3 : 9)) + 2) / 5 + Day - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

std::optional<EditionDate> ParseEditionDate(std::string_view iso) {
  if (iso.size() != 10 || iso[4] != '-' || iso[7] != '-') return std::nullopt;
  const auto y = Number(iso.substr(0, 4)), m = Number(iso.substr(5, 2)),
             d = Number(iso.substr(8, 2));
  if (!y || !m || !d) return std::nullopt;
  const EditionDate date{*y, *m, *d};
  if (!date.Valid()) return std::nullopt;
  return date;
}

// The MS-DOS layout keeps the years since 1980 in bits 9-15, the month in bits 5-8 and the day in
// bits 0-4; a zero stamp yields month 0 and so nullopt.
std::optional<EditionDate> DateFromDos(unsigned dosDate) {
  const EditionDate date{1980 + static_cast<int>(dosDate >> 9),
                         static_cast<int>((dosDate >> 5) & 15), static_cast<int>(dosDate & 31)};
  if (!date.Valid()) return std::nullopt;
  return date;
}

EditionDate LocalDate(std::time_t moment) {
  std::tm local{};
  ::localtime_r(&moment, &local);
  // tm_year counts from 1900 and tm_mon from 0.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

std::string EraDateText(const EditionDate& date) {
  const std::string monthDay = std::to_string(date.Month) + "月" + std::to_string(date.Day) + "日";
  auto era = [&](const char* name, int first) {
    // The era's first year gives 1, which is written 元: 2019-05-01 becomes 令和元年5月1日, and 2026
    // gives 令和8年.
    const int year = date.Year - first + 1;
    return FromUtf8(name + (year == 1 ? std::string("元") : std::to_string(year)) + "年" +
                    monthDay);
  };
  if (date >= EditionDate{2019, 5, 1}) return era("令和", 2019);
  if (date >= EditionDate{1989, 1, 8}) return era("平成", 1989);
  return FromUtf8(std::to_string(date.Year) + "年" + monthDay);
}

std::string DatabaseLine(const EditionDate& date) {
  return FromUtf8("データベース：") + EraDateText(date) + FromUtf8("更新版");
}

long long EditionAgeDays(const EditionDate& edition, const EditionDate& today) {
  return today.DayNumber() - edition.DayNumber();
}

bool IsEditionOld(const EditionDate& edition, const EditionDate& today) {
  // From 2026-01-01 to 2026-04-02 is 31+28+31+1 = 91 days, so that edition counts as old; 90 days
  // does not.
  return EditionAgeDays(edition, today) > 90;
}

std::string FormatEditionRecord(const EditionRecord& r) {
  return "edition=" + r.Date.Iso() + "\nsource=" + r.Source + "\nentry=" + r.Entry +
         "\nencoding=" + r.Encoding + "\nrecords=" + std::to_string(r.Records) +
         "\nhash=" + r.Hash + "\n";
}

// Lines split on LF with a trailing CR dropped. Lines without '=' and unknown keys are skipped,
// and a repeated key keeps its last value. A bad edition date rejects the whole record, while
// unreadable records text leaves 0, since from_chars leaves n unchanged on failure.
std::optional<EditionRecord> ParseEditionRecord(std::string_view text) {
  EditionRecord r;
  bool dated = false;
  while (!text.empty()) {
    // find returns npos on the last line when it has no LF; min turns that into the text's end.
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "edition") {
      const auto date = ParseEditionDate(value);
      if (!date) return std::nullopt;
      r.Date = *date;
      dated = true;
    } else if (key == "source") {
      r.Source = value;
    } else if (key == "entry") {
      r.Entry = value;
    } else if (key == "encoding") {
      r.Encoding = value;
    } else if (key == "records") {
      long long n = 0;
      std::from_chars(value.data(), value.data() + value.size(), n);
      r.Records = n;
    } else if (key == "hash") {
      r.Hash = value;
    }
  }
  if (!dated) return std::nullopt;
  return r;
}

std::string EditionPathFor(const std::string& csvPath) {
  return ReplaceExtension(csvPath, ".edition");
}

std::optional<EditionRecord> ReadEditionRecord(const std::string& csvPath) {
  std::optional<std::string> hash;
  // The record beside the file, else the staged one that an install cut off after its data
  // file was put in place leaves: the fingerprint tells which one speaks of the file.
  const std::string edition = EditionPathFor(csvPath);
  for (const std::string& path : {edition, StagedPathFor(edition)}) {
    try {
      auto record = ParseEditionRecord(ReadWholeFile(path));
      if (!record) continue;
      // Without a hash, only the record beside the file is believed; a staged record must prove
      // itself.
      if (record->Hash.empty()) {
        if (path == edition) return record;
        continue;
      }
      if (!hash) {
        // RegularOnly means a CSV path that is not a regular file throws, and that lands in the
        // catch below.
        const WholeFile file(csvPath, FileKinds::RegularOnly);
        hash = HashDigits(ContentHash(file.Text()));
      }
      // On a mismatch the loop goes on to the staged record.
      if (*hash == record->Hash) return record;
    } catch (const Error&) {
      // A record or file that cannot be read speaks of nothing.
    }
  }
  return std::nullopt;
}

std::optional<EditionDate> InstalledEdition(const std::string& csvPath) {
  if (const auto record = ReadEditionRecord(csvPath)) return record->Date;
  // No record that speaks of this file: the file's own date stands in.
  const auto identity = IdentifyFile(csvPath);
  if (!identity) return std::nullopt;
  return LocalDate(static_cast<std::time_t>(identity->ModifiedSeconds));
}

}  // namespace sorano
