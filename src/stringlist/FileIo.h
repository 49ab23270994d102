#pragma once
// Whole-file reads and writes with the program's error types. Paths are native (UTF-8) paths.

#include <sys/types.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sorano {

// Which files a whole-file read takes.
enum class FileKinds {
  // Any file that can be read to its end: a pipe or a device too, whose open may wait for a
  // writer (an address book may come from one).
  Any,
  // Regular files only: anything else is refused at once, without waiting for it to open.
  RegularOnly,
};

// Returns the whole content of the regular file at `path`, read as WholeFile reads one. Throws
// FileOpenError when it cannot be opened or read, for anything that is no regular file (a folder,
// a pipe, a device: refused at once), and for a file that keeps changing while it is read.
std::string ReadWholeFile(const std::string& path);

// A file's whole content read into memory, as one version of the file. A regular file is read
// again when its size, modification or change time show that it changed while it was read, and
// also when it changed only just before (too recently for those times to tell a later change):
// it is then taken once two reads in a row agree. A file that keeps changing is refused. A large
// regular file is read in two halves at once, by the calling thread and one more. Nothing else
// is checked on a pipe or device, which is read to its end.
class WholeFile {
 public:
  // Reads the file at `path`. Throws FileOpenError when it cannot be opened or read (a folder
  // included), for a file of another kind than `kinds` takes, and for one that keeps changing.
  // `midRead`, when given, is called in the middle of every read of a regular file's content,
  // after its first half: a test changes the file there as another process might.
  explicit WholeFile(const std::string& path, FileKinds kinds = FileKinds::Any,
                     const std::function<void()>& midRead = {});
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;
  std::string_view Text() const { return Text_; }

 private:
  // Memory of its own (see FileIo.cpp), freed with std::free.
  std::unique_ptr<char[], void (*)(void*)> Data_{nullptr, std::free};
  std::string Copy_;  // a pipe or a device
  std::string_view Text_;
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

// Reads up to `size` bytes at `offset` of `fd` into `data`, again after an interrupted read;
// returns how many there were before the end, or how many were read before a failure, whose
// errno value it puts in `err` (else leaves `err` as it is).
std::size_t ReadAt(int fd, char* data, std::size_t size, off_t offset, int& err);

// The ContentHash of the content of the regular file at `path`, whose size is put in `size`,
// taken of one version of the file as WholeFile reads one but through a small buffer, piece by
// piece: no memory of the file's size is filled. A file that changes during the read, or changed
// just before it, is read again as WholeFile reads it. Throws as ReadWholeFile.
std::uint64_t HashWholeFile(const std::string& path, std::size_t& size);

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

// A new file written piece by piece as WriteNewFile writes one: into a hidden file beside its
// path, given its name at the end without replacing anything. The hidden file is removed unless
// it was named.
class NewFile {
 public:
  // Creates the hidden file beside `path`; Error() says whether it could be.
  explicit NewFile(std::string path);
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  ~NewFile();

  // 0 while every step so far worked, else the errno value of the first that failed.
  int Error() const { return Err_; }

  // Appends `data` as WriteAllTo writes it; returns Error() afterwards. Does nothing once a step
  // failed.
  int Append(std::string_view data, const std::function<bool()>& interrupted = {});

  // Closes the file and names it as WriteNewFile does; `err` as there. Only once.
  NewFileStatus Finish(int& err, const std::function<bool()>& interrupted = {});

 private:
  std::string Path_;
  std::string Temp_;
  int Fd_ = -1;
  int Err_ = 0;
  bool Named_ = false;
};

// WriteNewFile of the pieces written one after the other, as if joined.
NewFileStatus WriteNewFile(const std::string& path, const std::vector<std::string_view>& pieces,
                           int& err, const std::function<bool()>& interrupted = {});

}  // namespace sorano
