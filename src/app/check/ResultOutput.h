#pragma once
// Where sorano-check puts its result: standard output, or a new file that appears whole or not
// at all and never replaces one that exists.

#include <string>
#include <vector>

namespace sorano {

// How a write ended.
enum class OutputStatus { Written, Exists, Failed };

// True when anything (a dangling link included) exists at `path`.
bool OutputExists(const std::string& path);

// True when the folder `path` would be created in exists.
bool OutputFolderExists(const std::string& path);

// Writes the pieces, one after the other, to standard output. Failed when they cannot be
// written whole.
OutputStatus WriteStandardOutput(const std::vector<std::string>& pieces);

// Writes the pieces, one after the other, as the new file `path` as WriteNewFile does (the window's
// export writes the same way): Exists when something is there by then. On every outcome but Written
// no file of ours stays behind. `interrupted` is asked while writing and before the file is named;
// when it says yes the write stops and Failed is returned. For Failed, `reason` holds the system's
// reason in Japanese (UTF-8, no full stop).
OutputStatus WriteOutputFile(const std::string& path, const std::vector<std::string>& pieces,
                             bool (*interrupted)(), std::string& reason);

}  // namespace sorano
