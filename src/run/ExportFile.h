#pragma once
// The export file on disk: a free name in the chosen folder, written as a hidden file that is
// then given that name without replacing anything, so that no file is ever overwritten (also when
// another program takes the same name at the same moment) and none appears cut short.

#include <string>
#include <string_view>

namespace sorano {

// The n-th name tried (code page 932): "Soranoエクスポートファイル.csv" for n = 1,
// "Soranoエクスポートファイル(n).csv" from n = 2 on; `extension` instead of ".csv" when given.
std::string ExportFileName(int n, std::string_view extension = ".csv");

// Writes `text` as a new file under the first of the names 1, 2, 3, ... (with `extension`) that
// is free in `folder` (a native path), as WriteNewFile writes. Returns the created file's name
// (code page 932, without the folder). A name that exists, as anything, is passed over. Throws
// FileCreateError when the file cannot be created or written for any other reason; then nothing
// of it stays.
std::string WriteExportFile(const std::string& folder, std::string_view text,
                            std::string_view extension = ".csv");

}  // namespace sorano
