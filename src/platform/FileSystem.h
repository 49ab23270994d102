#pragma once
// File-system services the core takes from the operating system.

#include <cstdint>
#include <optional>
#include <string>

namespace sorano {

// What tells one version of a file from another without reading it.
struct FileIdentity {
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  std::int64_t Size = 0;
  std::int64_t ModifiedSeconds = 0;
  std::int64_t ModifiedNanoseconds = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the regular file (or link to one) at `path`; nullopt when there is none.
// `plain`, when given, tells whether `path` itself is a regular file, not a symbolic link.
std::optional<FileIdentity> IdentifyFile(const std::string& path, bool* plain = nullptr);

// Deletes `path` and, for a folder, everything in it, without asking and without following
// links (a link is removed, not its target). Returns false when something could not be removed.
bool DeleteTree(const std::string& path);

// True when a folder (or a link to one) exists at `path`.
bool IsDirectory(const std::string& path);

// True when anything exists at `path`, following links.
bool PathExists(const std::string& path);

// Creates one folder (mode 0777 less the umask); true when it was made or already was a folder.
bool MakeDirectory(const std::string& path);

}  // namespace sorano

namespace sorano {

// The folder of the running executable, without a trailing "/" (the program's AppDir).
std::string ExecutableDir();

}  // namespace sorano
