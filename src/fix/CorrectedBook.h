#pragma once
// The corrected copy of a checked book: the book's own bytes with nothing changed but the
// postal-code field of the records given a new code, and the list of those changes written
// beside it. Everything else stays as it was: the encoding and its byte-order mark, the line
// breaks, the quoting of every other field, the column-name line, empty lines, records with
// line breaks inside quotes. A quoted postal-code field stays quoted; its new code is written
// in the form the field used (CodeForm.h). For example, with the record 2 given 060-0042,
//   氏名,郵便番号\n山田,100-0001\n"鈴木\n花子",〒600042\n  ->  氏名,郵便番号\n山田,100-0001\n
//   "鈴木\n花子",〒0600042\n
// and the change list
//   行,氏名,旧郵便番号,新郵便番号,理由,決定\r\n3,鈴木花子,〒600042,〒0600042,先頭の…,確実な候補\r\n
// The book is read again when the copy is made and must still hold the bytes the check read.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "addressbook/AddressBook.h"
#include "run/ResultList.h"

namespace sorano {

// Who decided a record's new code.
enum class TakenBy : std::uint8_t {
  SureSuggestion,  // "確実な候補": judged 修正が必要 with one suggestion, taken by that rule
  Chosen,          // "候補から選択": one of the suggestions, chosen by the user
  Typed,           // "入力": typed by the user
};

// The change list's text for `by` (code page 932).
const std::string& TakenByText(TakenBy by);

// One record's new code.
struct BookChange {
  // The record's row in the result list: its line Row + 1.
  int Row = 0;
  // Seven ASCII digits.
  std::string Code;
  TakenBy By = TakenBy::Chosen;
  // Why the record's own code was wrong: its explanation (code page 932).
  std::string Reason;
};

// The book a check read, as far as a corrected copy needs it.
struct BookOrigin {
  // The file (a native path); empty when there is none.
  std::string Path;
  // A workbook's sheet, which is never written.
  bool IsWorkbook = false;
  FoundEncoding Encoding;
  // The bytes the check read.
  BookBytes Bytes;
};

// What a corrected copy is made from: the book, where its postal codes stand, and the check's
// result list.
struct FixSource {
  BookOrigin Origin;
  // The book's postal-code column, from 1.
  int PostalColumn = 0;
  bool FirstLineHoldsNames = false;
  // The check's result list (line 0 ",,,,,,,," then one line per record); must outlive the use.
  const ResultList* Results = nullptr;
};

// Why a corrected copy cannot be made.
enum class FixRefusal {
  Workbook,    // the book is a workbook
  Unreadable,  // the book cannot be read again (gone, no permission, not a regular file)
  Changed,     // the book holds other bytes than the check read
  Encoding,    // a UTF-16 book that cannot be read and written back unchanged
  NotChecked,  // the book's records are not those of the result list
  Unwritable,  // a new code would change how its record reads (text after a quoted code)
};

// The two texts of a corrected copy.
struct CorrectedBook {
  // The book's bytes with the new codes.
  std::string Book;
  // The change list (code page 932, CR LF after every line): "行,氏名,旧郵便番号,新郵便番号,理由,
  // 決定", then one line per change in book order: the line of the book the record starts on
  // (from 1, as a text editor counts), the name (name and name 2 joined by a space), the postal
  // code field as it was and as it is written, the reason and who decided.
  std::string ChangeList;
};

// The corrected copy of the book whose bytes are `original`, read as `source` says (its
// Origin.Bytes are not compared here), with `changes` (one per row at most, rows of records
// that the result list holds). The copy is read again before it is given: every record must
// have its fields as before, the changed postal codes as written. nullopt with `refusal` set
// when it cannot be made.
std::optional<CorrectedBook> MakeCorrectedBook(std::string_view original, const FixSource& source,
                                               const std::vector<BookChange>& changes,
                                               FixRefusal& refusal);

// The postal-code field of result row `row` (code page 932), as the check read it.
std::string ResultPostalField(const ResultList& results, int row);

// The common form of the postal-code fields of `results` (CommonCodeForm), which a field
// without digits is given its new code in.
std::string CommonPostalForm(const ResultList& results);

// How a save ended.
enum class FixSaveStatus {
  Saved,    // both files are there
  Refused,  // the book's copy cannot be made (Refusal says why); nothing written
  Exists,   // something stands at one of the two paths (Path says which); nothing written
  Failed,   // a file could not be written (Path, Error); nothing of either stays
};

struct FixSaveResult {
  FixSaveStatus Status = FixSaveStatus::Saved;
  FixRefusal Refusal = FixRefusal::Unreadable;
  // The file concerned, for Exists and Failed (a native path).
  std::string Path;
  // The errno value of a failed write.
  int Error = 0;
  // The book's read error, for Unreadable (code page 932).
  std::string Reason;
};

// Reads the book again and, when it still holds the bytes the check read (their size and
// fingerprint), writes its corrected copy to `bookPath` and the change list to `listPath`, each
// as a new file (WriteNewFile: never over anything, whole or not at all); when the list cannot
// be written the copy is removed again. The book itself is only read.
FixSaveResult SaveCorrectedBook(const FixSource& source, const std::vector<BookChange>& changes,
                                const std::string& bookPath, const std::string& listPath);

// Who reads a message: the window's sentences end in "！", the command line's in "。".
enum class FixReader { Window, CommandLine };

// What a user reads about a save that did not end Saved (code page 932), naming the file.
std::string FixSaveMessage(const FixSaveResult& result, const FixSource& source, FixReader reader);

// The name proposed for the corrected copy of `bookPath` (native paths): beside it,
// "元の名前_修正済み.csv".
std::string CorrectedBookPath(const std::string& bookPath);

// The change list's path for the corrected copy `fixPath`: beside it, its name without its
// extension and "_変更一覧.csv".
std::string ChangeListPath(const std::string& fixPath);

}  // namespace sorano
