#pragma once
// Whole-file reads and writes with the program's error types. Paths are native (UTF-8) paths.

#include <string>
#include <string_view>

namespace sorano {

// Returns the whole content of the file. Throws FileOpenError when it cannot be opened or read
// (a directory included).
std::string ReadWholeFile(const std::string& path);

// How WriteWholeFile treats an existing file.
enum class WriteMode { Replace, CreateNew };

// Writes `data` as the file's whole content. Replace truncates an existing file; CreateNew
// fails with EEXIST when anything exists at the path, also a link. Throws FileCreateError.
void WriteWholeFile(const std::string& path, std::string_view data,
                    WriteMode mode = WriteMode::Replace);

}  // namespace sorano
