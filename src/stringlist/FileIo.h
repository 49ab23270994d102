#pragma once
// Whole-file reads and writes with the program's error types. Paths are native (UTF-8) paths.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sorano {

// Returns the whole content of the file. Throws FileOpenError when it cannot be opened or read
// (a directory included).
std::string ReadWholeFile(const std::string& path);

// A file's whole content read into memory, as ReadWholeFile reads it; a large regular file is
// read in two halves at once, by the calling thread and one more. Throws FileOpenError like
// ReadWholeFile.
class WholeFile {
 public:
  explicit WholeFile(const std::string& path);
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;
  std::string_view Text() const { return Text_; }

 private:
  std::unique_ptr<char[]> Data_;
  std::string Copy_;  // a small file, one that is no regular file, or one that changed meanwhile
  std::string_view Text_;
};

// A file's whole content mapped read-only into memory, for reading a large file without copying
// it. Throws FileOpenError like ReadWholeFile, and also for anything that is no regular file (a
// pipe, a device), which is refused without waiting for it to open. The file should not change
// while it is mapped.
class MappedFile {
 public:
  explicit MappedFile(const std::string& path);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  std::string_view Text() const { return {Data_, Size_}; }

 private:
  char* Data_ = nullptr;
  std::size_t Size_ = 0;
  bool Mapped_ = false;
  std::string Copy_;  // where mapping is not possible
};

// How WriteWholeFile treats an existing file.
enum class WriteMode { Replace, CreateNew };

// Writes `data` as the file's whole content. Replace truncates an existing file; CreateNew
// fails with EEXIST when anything exists at the path, also a link. Throws FileCreateError.
void WriteWholeFile(const std::string& path, std::string_view data,
                    WriteMode mode = WriteMode::Replace);

// Writes all of `data` to the open descriptor `fd`, in pieces between which `interrupted` (when
// given) is asked; returns 0, or the errno value of the failure (EINTR when it said yes).
int WriteAllTo(int fd, std::string_view data, const std::function<bool()>& interrupted = {});

// The folder part of `path`: "." when it has none, "/" for a file in the root.
std::string FolderOf(const std::string& path);

// How WriteNewFile ended.
enum class NewFileStatus { Written, Exists, Failed };

// Writes `data` to a new hidden file ".sorano-" + six random characters in the folder of `path`
// and then gives it the name `path` without replacing anything (an atomic rename that refuses an
// existing name, else a hard link), so that the file appears whole or not at all. Written: the
// file is there with the permissions of any new file. Exists: something stood at `path` by
// then. Failed: `err` holds the errno value (EINTR when `interrupted` said yes). On every
// outcome but Written the hidden file is removed. `interrupted`, when given, is asked between
// pieces of the write and before the naming, so that a stop request ends a large write early.
NewFileStatus WriteNewFile(const std::string& path, std::string_view data, int& err,
                           const std::function<bool()>& interrupted = {});

// WriteNewFile of the pieces written one after the other, as if joined.
NewFileStatus WriteNewFile(const std::string& path, const std::vector<std::string_view>& pieces,
                           int& err, const std::function<bool()>& interrupted = {});

}  // namespace sorano
