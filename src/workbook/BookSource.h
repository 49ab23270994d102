#pragma once
// The address book from either kind of file, told apart by content and not by name: a CSV
// book's text goes to LoadAddressBook as ever; a workbook's chosen sheet becomes the same
// prepared lines, one line per row that holds a value, so that the column listing, the mapping,
// the check and the export never know which kind it was. For example a sheet whose rows are
//   A1 "氏名"  B1 "郵便番号"        and   A2 "山田 太郎"  B2 600042 shown as "060-0042"
// gives the lines  氏名,郵便番号  and  "山田 太郎",060-0042  (code page 932).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "addressbook/AddressBook.h"
#include "workbook/WorkbookError.h"
#include "workbook/WorkbookReader.h"

namespace sorano {

// What a file is by its first bytes.
enum class BookFileKind {
  Text,      // anything else: read as a CSV book
  Zip,       // "PK": an Office Open XML workbook, or another zip
  Compound,  // an OLE compound file: an Excel 97-2003 workbook, or an encrypted workbook
};

// The kind of the file whose first bytes (at least eight where the file has them) are `head`.
BookFileKind DetectBookFileKind(std::string_view head);

// Which sheet of a workbook to read.
struct SheetChoice {
  // The sheet's position from 0, when 0 or more; it wins over Asked.
  int Index = -1;
  // A sheet's name (UTF-8), or its number from 1 when no sheet has that name; empty for the
  // first sheet.
  std::string Asked;
};

// A book loaded from either kind of file.
struct LoadedBook {
  // As LoadAddressBook gives it. A workbook that cannot be read is Unreadable with Reason the
  // sentence of its WorkbookError; its Problem says which.
  BookLoad Load;
  // The file is a workbook (zip or compound file), whether it could be read or not.
  bool IsWorkbook = false;
  // The worksheets' names (code page 932), when the workbook's list of sheets could be read.
  std::vector<std::string> Sheets;
  // The position of the sheet read (or found empty) in Sheets; -1 when none.
  int Sheet = -1;
  // Why a workbook was refused.
  std::optional<WorkbookProblem> Problem;
};

// Loads the book at `path`: a workbook's sheet `choice`, any other file by LoadAddressBook. Never
// throws for the file's sake (memory running out does).
LoadedBook LoadBook(const std::string& path, const SheetChoice& choice = {});

// LoadBook of a workbook whose whole content is `bytes` (a zip or a compound file).
LoadedBook LoadWorkbookBytes(std::string_view bytes, const SheetChoice& choice = {},
                             const WorkbookLimits& limits = {});

// The prepared lines of a sheet's cells: rows without a value are left out; every other row
// becomes one line of as many fields as the sheet's widest row reaches (columns without a value
// inside and at the end stay empty fields), written so that the comma-text split gives back each
// cell's text, its line breaks removed and the pieces joined directly, as in a CSV book's quoted
// field. Throws WorkbookError (TooLarge) when
// the lines would pass `limit` bytes.
AddressBook BookFromSheet(const SheetCells& cells, std::uint64_t limit = std::uint64_t{1} << 30);

// What an OLE compound file holds, as the error it is refused with: Encrypted when it carries an
// encrypted Office Open XML package, OldExcelFormat for an Excel 97-2003 workbook, else
// NotWorkbook.
WorkbookError CompoundFileError(std::string_view bytes);

}  // namespace sorano
