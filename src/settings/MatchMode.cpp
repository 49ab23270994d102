/*
 * Maps each match mode to its stored line, and reads and writes that line in the settings file
 * under the application folder. LoadMatchMode rewrites the file whenever it is missing or its
 * first line matches no mode. PeekMatchMode only reads and never writes.
 */
#include "settings/MatchMode.h"

#include <sys/stat.h>

#include "stringlist/Cp932.h"
#include "stringlist/Errors.h"

namespace sorano {

const std::string& StoredLine(MatchMode mode) {
  // Each line is converted once, on the first call, and is returned by reference, so callers may
  // keep that reference for the rest of the run.
  static const std::string all = FromUtf8("住所照合チェック処理：すべての照合を行う");
  static const std::string skip = FromUtf8("住所照合チェック処理：都道府県名の照合を省略する");
  static const std::string none = FromUtf8("住所照合チェック処理：照合を行わない");
  switch (mode) {
    case MatchMode::MatchSkipPrefecture: return skip;
    case MatchMode::MatchNone: return none;
    // MatchAll leaves the switch, as would any value outside the three, and so gets the line for
    // matching everything.
    case MatchMode::MatchAll: break;
  }
  return all;
}

std::string SetupPath(const std::string& appDir) { return appDir + "/data/setup.dat"; }

MatchMode LoadMatchMode(const std::string& appDir, StringList& lines) {
  const std::string path = SetupPath(appDir);
  struct stat st {};
  // Any stat failure counts as a missing file, not only a file that does not exist; the MatchAll
  // line is then written and read back below.
  if (::stat(path.c_str(), &st) != 0) {
    SaveMatchMode(appDir, lines, MatchMode::MatchAll);
  } else {
    lines.LoadFromFile(path);
  }
  const std::string& first = lines.Strings(0);
  for (MatchMode mode :
       {MatchMode::MatchAll, MatchMode::MatchSkipPrefecture, MatchMode::MatchNone}) {
    if (first == StoredLine(mode)) return mode;
  }
  SaveMatchMode(appDir, lines, MatchMode::MatchAll);
  return MatchMode::MatchAll;
}

std::optional<MatchMode> PeekMatchMode(const std::string& appDir) {
  const std::string path = SetupPath(appDir);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return MatchMode::MatchAll;
  StringList lines;
  try {
    lines.LoadFromFile(path);
  } catch (const Error&) {
    return std::nullopt;
  }
  if (lines.Count() == 0) return std::nullopt;
  // Only the two lines that are not the default are tested, so the MatchAll line and any unknown
  // line both give MatchAll, as LoadMatchMode's rewrite would.
  for (MatchMode mode : {MatchMode::MatchSkipPrefecture, MatchMode::MatchNone}) {
    if (lines.Strings(0) == StoredLine(mode)) return mode;
  }
  return MatchMode::MatchAll;
}

void SaveMatchMode(const std::string& appDir, StringList& lines, MatchMode mode) {
  lines.SetText(StoredLine(mode));
  lines.SaveToFile(SetupPath(appDir));
}

}  // namespace sorano
