#pragma once
// Rules for the names of the files the engine writes: its work folder's prefecture files and
// the files it keeps beside KEN_ALL.CSV.

#include <string>
#include <string_view>

namespace sorano {

// Writes `text` as the work folder's file `path` anew: whatever stood there is removed first (a
// link itself, never what it points to), and the file is then created, failing if anything
// stands there again. Throws FileCreateError.
void WriteWorkFile(const std::string& path, std::string_view text);

// True when `name` (a prefecture's name, code page 932) can name a file inside the work
// folder: not "." or "..", and no "/", NUL or backslash character that could lead elsewhere.
bool IsSafePrefectureName(std::string_view name);

// `path` with the extension of its last component (from its last ".") replaced by `extension`,
// or `extension` appended when it has none: ("data/KEN_ALL.CSV", ".edition") ->
// "data/KEN_ALL.edition".
std::string ReplaceExtension(const std::string& path, std::string_view extension);

// The name an install gives a file beside the data while the file is not yet in place: the same
// folder, "." + its name + ".new" ("data/KEN_ALL.edition" -> "data/.KEN_ALL.edition.new").
// Once the new data file is in place, its staged companions are its own until they are renamed.
std::string StagedPathFor(const std::string& path);

}  // namespace sorano
