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

struct CheckOptions {
  std::string BookPath;
  ColumnMap Columns;
  bool FirstLineHoldsNames = false;
  // Empty: the stored setting of the installation, read as the diagnosis reads it.
  std::optional<MatchMode> Match;
  ExportFilter Filter = ExportFilter::All;
  // Folder holding KEN_ALL.CSV; empty: the installation's data/.
  std::string DataDir;
  // Empty: standard output.
  std::string OutputPath;
  OutputEncoding Encoding = OutputEncoding::Cp932;
  bool Quiet = false;
  bool Help = false;
  bool Version = false;
};

// Reads the arguments (argv[1..argc-1]) into `options`. Returns an empty text on success, else a
// one-line sentence (UTF-8) saying what is wrong. With --help or --version nothing else is
// required.
std::string ParseCheckOptions(int argc, const char* const* argv, CheckOptions& options);

// The text --help prints (UTF-8).
std::string CheckUsage();

}  // namespace sorano
