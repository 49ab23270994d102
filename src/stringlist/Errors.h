#pragma once
// The failures that the exception report shows: each carries a message (code page 932 text)
// and the kind name the report prints in its parentheses.

#include <exception>
#include <string>
#include <string_view>

namespace sorano {

// Base of every failure the handlers catch and report. Message() is code page 932 text.
class Error : public std::exception {
 public:
  Error(std::string kindName, std::string message)
      : KindName_(std::move(kindName)), Message_(std::move(message)) {}
  const std::string& KindName() const { return KindName_; }
  const std::string& Message() const { return Message_; }
  const char* what() const noexcept override { return Message_.c_str(); }

 private:
  std::string KindName_;
  std::string Message_;
};

// A file could not be opened or read. `path` is a native (UTF-8) path; `err` an errno value.
class FileOpenError : public Error {
 public:
  FileOpenError(const std::string& path, int err);
  // The same with a reason of its own (UTF-8) where no errno value says it.
  FileOpenError(const std::string& path, std::string_view reasonUtf8);
};

// A file could not be created or written.
class FileCreateError : public Error {
 public:
  FileCreateError(const std::string& path, int err);
};

// A short Japanese reason (UTF-8, no full stop) for an errno value: the values users meet by
// name, any other by its number.
std::string SystemErrorReason(int err);

// The reason given for a path that is there but is no regular file (a pipe, a device).
inline constexpr std::string_view NotRegularFileReason = "通常のファイルではありません";

// The reason given for a file that changed every time it was read.
inline constexpr std::string_view KeptChangingReason = "読み込むたびに内容が変わっています";

// A string list was asked for an index outside 0..Count-1.
class StringListError : public Error {
 public:
  explicit StringListError(long long index);
};

}  // namespace sorano
