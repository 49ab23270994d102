#pragma once
// Whole-file reads and writes with the program's error types. Paths are native (UTF-8) paths.

#include <string>
#include <string_view>

namespace sorano {

// Returns the whole content of the file. Throws FileOpenError when it cannot be opened or read
// (a directory included).
std::string ReadWholeFile(const std::string& path);

// A file's whole content mapped read-only into memory, for reading a large file without copying
// it. Throws FileOpenError like ReadWholeFile. The file should not change while it is mapped.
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

}  // namespace sorano
