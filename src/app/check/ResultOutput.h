#pragma once
// Where sorano-check puts its result: standard output, or a new file that appears whole or not
// at all and never replaces one that exists.

#include <string>
#include <string_view>

namespace sorano {

// How a write ended.
enum class OutputStatus { Written, Exists, Failed };

// True when anything (a dangling link included) exists at `path`.
bool OutputExists(const std::string& path);

// True when the folder `path` would be created in exists.
bool OutputFolderExists(const std::string& path);

// Writes `bytes` to standard output. Failed when it cannot be written whole.
OutputStatus WriteStandardOutput(std::string_view bytes);

// Writes `bytes` to a temporary file in the folder of `path` and then gives it the name `path`
// without replacing anything: Exists when something is there by then. On every outcome but
// Written no file of ours stays behind. `interrupted` is asked before the file is named; when it
// says yes the temporary file is removed and Failed returned. For Failed, `reason` holds the
// system's message (UTF-8).
OutputStatus WriteNewFile(const std::string& path, std::string_view bytes, bool (*interrupted)(),
                          std::string& reason);

}  // namespace sorano
