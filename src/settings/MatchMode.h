#pragma once
// The one persistent setting, how strictly addresses are compared, and its file data/setup.dat:
// one stored line in code page 932 plus CR LF (42, 50 or 38 bytes).

#include <optional>
#include <string>

#include "stringlist/StringList.h"

namespace sorano {

enum class MatchMode { MatchAll, MatchSkipPrefecture, MatchNone };

// The line that stores `mode` (code page 932, no line end).
const std::string& StoredLine(MatchMode mode);

// The settings file's path under `appDir`.
std::string SetupPath(const std::string& appDir);

// Reads the setting through `lines`. A missing file, or a first line equal to none of the three
// stored lines, is (re)written with the MatchAll line and gives MatchAll. Throws FileOpenError
// (unreadable), FileCreateError (cannot be written; the data folder is never created) or
// StringListError (a file without any line; then nothing is written).
MatchMode LoadMatchMode(const std::string& appDir, StringList& lines);

// The setting stored under `appDir` as LoadMatchMode would give it, read without writing
// anything: MatchAll for a missing file or a first line equal to none of the stored lines;
// nullopt when the file cannot be read or holds no line.
std::optional<MatchMode> PeekMatchMode(const std::string& appDir);

// Replaces the file's whole content by the stored line of `mode`, in the encoding `lines` last
// loaded (code page 932 when none). Throws FileCreateError.
void SaveMatchMode(const std::string& appDir, StringList& lines, MatchMode mode);

}  // namespace sorano
