#pragma once
// The command line of sorano-check: what one check of one address book is asked to do.

#include <optional>
#include <string>

#include "addressbook/ColumnMap.h"
#include "run/Export.h"
#include "settings/MatchMode.h"

namespace sorano {

// The encodings the result can be written in.
enum class OutputEncoding { Cp932, Utf8 };

// The kinds of file the result can be written as: the export's CSV text, or an Excel workbook.
enum class OutputFormat { Csv, Xlsx };

// One check as the command line asks for it; ParseCheckOptions fills it. Unless Help or Version
// is set, a filled one has a book, a postal-code column and no column in two roles.
struct CheckOptions {
  // The address book to read (a native path).
  std::string BookPath;
  // A workbook's sheet (--sheet): its name or its number from 1 (UTF-8); empty for the first.
  std::string Sheet;
  // The book's column of each role; 0 for none. The roles need not be chained as in the window.
  ColumnMap Columns;
  // Line 0 holds the column names and is not diagnosed (--header).
  bool FirstLineHoldsNames = false;
  // Empty: the stored setting of the installation, read as the diagnosis reads it.
  std::optional<MatchMode> Match;
  // The export choice whose rows are written.
  ExportFilter Filter = ExportFilter::All;
  // Folder holding KEN_ALL.CSV; empty: the installation's data/.
  std::string DataDir;
  // The new file to write; empty (never given as such): standard output.
  std::string OutputPath;
  // The encoding of the written result.
  OutputEncoding Encoding = OutputEncoding::Cp932;
  // The kind of file written: --format, else a workbook when OutputPath ends in ".xlsx" (in
  // any case), else CSV. A workbook is never written in a chosen encoding.
  OutputFormat Format = OutputFormat::Csv;
  // Every line ends with the explanation and the suggested codes (--explain).
  bool Explain = false;
  // The corrected copy of the book to write instead of the result (--fix; a native path): every
  // sure suggestion taken. Empty: none.
  std::string FixPath;
  // Its change list (--fix-log); empty: ChangeListPath of FixPath.
  std::string FixLogPath;
  // No progress line and no summary on standard error; with --fix, no count either.
  bool Quiet = false;
  // Only the usage text is asked for.
  bool Help = false;
  // Only the version is asked for.
  bool Version = false;
};

// Reads the arguments (argv[1..argc-1]) into `options`. Returns an empty text on success, else a
// one-line sentence (UTF-8) saying what is wrong. With --help nothing else is read; with
// --version the other options are read as usual (--data names whose edition it shows), and no
// book or column is required.
std::string ParseCheckOptions(int argc, const char* const* argv, CheckOptions& options);

// The text --help prints (UTF-8).
std::string CheckUsage();

}  // namespace sorano
