#pragma once
// The export file on disk: a free name in the chosen folder, created exclusively so that no file
// is ever overwritten, also when another program takes the same name at the same moment.

#include <string>
#include <string_view>

namespace sorano {

// The n-th name tried (code page 932): "Soranoエクスポートファイル.csv" for n = 1,
// "Soranoエクスポートファイル(n).csv" from n = 2 on.
std::string ExportFileName(int n);

// Creates the first of the names 1, 2, 3, ... that is free in `folder` (a native path) and
// writes `text` into it. Returns the created file's name (code page 932, without the folder).
// A name that exists, as anything, is passed over. Throws FileCreateError when a file cannot be
// created or written for any other reason; a file that could not be written whole is removed.
std::string WriteExportFile(const std::string& folder, std::string_view text);

}  // namespace sorano
