#pragma once
// Why a workbook cannot be read as an address book, with the sentence both front-ends show
// (code page 932): the window in its message box, sorano-check on standard error.

#include <string>

#include "stringlist/Errors.h"

namespace sorano {

// What is wrong with a workbook, in the order a reader meets the cases.
enum class WorkbookProblem {
  OldExcelFormat,  // an Excel 97-2003 workbook (.xls)
  Encrypted,       // protected with a password to open (encrypted), or an encrypted zip entry
  Damaged,         // not readable as a zip or as its XML: damaged or cut short
  NotWorkbook,     // a zip or compound file that holds no spreadsheet workbook of ours
  TooLarge,        // a part declares or reaches a size beyond the reader's limits
  NoSheet,         // the workbook holds no worksheet
  SheetMissing,    // the sheet asked for does not exist
  EmptySheet,      // the chosen sheet holds no cell with a value
};

// A workbook refused as an address book. Message() is a full sentence (code page 932).
class WorkbookError : public Error {
 public:
  // `messageUtf8` is the sentence in UTF-8 source text; it is stored in code page 932.
  WorkbookError(WorkbookProblem problem, const std::string& messageUtf8);
  WorkbookProblem Problem() const { return Problem_; }

 private:
  WorkbookProblem Problem_;
};

}  // namespace sorano
