#pragma once
// Rules for the names of the files the engine writes: its work folder's prefecture files and
// the files it keeps beside KEN_ALL.CSV.

#include <string>
#include <string_view>

namespace sorano {

// True when `name` (a prefecture's name, code page 932) can name a file inside the work
// folder: not "." or "..", and no "/", NUL or backslash character that could lead elsewhere.
bool IsSafePrefectureName(std::string_view name);

// `path` with the extension of its last component (from its last ".") replaced by `extension`,
// or `extension` appended when it has none: ("data/KEN_ALL.CSV", ".edition") ->
// "data/KEN_ALL.edition".
std::string ReplaceExtension(const std::string& path, std::string_view extension);

}  // namespace sorano
