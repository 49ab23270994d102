#pragma once
// The edition of installed postal data: the date Japan Post made the file, recorded beside the
// data when it is installed (data/KEN_ALL.edition), shown as "令和8年5月26日", and how old it is.
// For example
//   EraDateText({2026, 5, 26}) == "令和8年5月26日";  IsEditionOld({2026, 1, 1}, {2026, 4, 2}).

#include <ctime>
#include <optional>
#include <string>

namespace sorano {

// A calendar date (Gregorian); zero fields for none.
struct EditionDate {
  int Year = 0, Month = 0, Day = 0;
  auto operator<=>(const EditionDate&) const = default;
  // True for a date of the Gregorian calendar.
  bool Valid() const;
  // "2026-05-26".
  std::string Iso() const;
  // Days since 1970-01-01.
  long long DayNumber() const;
};

// "2026-05-26" to a date; nullopt when the text is not such a date.
std::optional<EditionDate> ParseEditionDate(std::string_view iso);

// The date of an MS-DOS date stamp (as zip archives store it); nullopt when it is no date.
std::optional<EditionDate> DateFromDos(unsigned dosDate);

// The local date of a moment.
EditionDate LocalDate(std::time_t moment);

// The date in the Japanese era form, code page 932: "令和8年5月26日", "令和元年5月1日",
// "平成31年4月30日"; dates before 1989-01-08 in the Western form "1988年1月7日".
std::string EraDateText(const EditionDate& date);

// The About box's line: "データベース：" + EraDateText + "更新版" (code page 932).
std::string DatabaseLine(const EditionDate& date);

// Days from `edition` to `today` (negative when the edition lies ahead).
long long EditionAgeDays(const EditionDate& edition, const EditionDate& today);

// True when `edition` is more than 90 days older than `today`: the point from which the program
// suggests an update.
bool IsEditionOld(const EditionDate& edition, const EditionDate& today);

// What is recorded beside installed postal data.
struct EditionRecord {
  EditionDate Date;
  // The file the data came from ("ken_all.zip") and the CSV inside it ("KEN_ALL.CSV").
  std::string Source;
  std::string Entry;
  // "cp932" or "utf-8": the source's encoding before it was converted.
  std::string Encoding;
  // The number of records (after town areas split over lines were joined).
  long long Records = 0;
  // The content fingerprint of the installed CSV, as ContentHash gives it in HashDigits form.
  std::string Hash;
};

// The record as the edition file holds it: "key=value" lines (UTF-8, LF).
std::string FormatEditionRecord(const EditionRecord& record);

// Reads an edition file's text; nullopt when it has no valid "edition=" date.
std::optional<EditionRecord> ParseEditionRecord(std::string_view text);

// The edition file beside the postal file `csvPath` ("data/KEN_ALL.CSV" ->
// "data/KEN_ALL.edition").
std::string EditionPathFor(const std::string& csvPath);

// The edition record beside the postal file `csvPath`, when there is one and it speaks of that
// file: a record whose fingerprint differs from the file's content (a file copied over by hand)
// counts as none. The staged record beside it (StagedPathFor), which an install cut off after
// its data file was put in place leaves, serves when its fingerprint is the file's. nullopt too
// when the record or the file cannot be read.
std::optional<EditionRecord> ReadEditionRecord(const std::string& csvPath);

// The edition of the postal file `csvPath`: its edition record's date (ReadEditionRecord), else
// the file's local modification date; nullopt when there is no file.
std::optional<EditionDate> InstalledEdition(const std::string& csvPath);

}  // namespace sorano
