#include "stringlist/FileIo.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>

#include "stringlist/Concurrent.h"
#include "stringlist/Errors.h"

namespace sorano {
namespace {

struct Fd {
  int Value;
  ~Fd() {
    if (Value >= 0) ::close(Value);
  }
};

// Reads `fd` to its end, expecting about `expected` bytes; `path` names it in errors.
std::string ReadAll(int fd, const std::string& path, std::size_t expected) {
  std::string data;
  // One byte more than expected, so that the read which finds the end needs no larger buffer:
  // growing it would copy the whole file once more.
  data.resize(expected + 1);
  std::size_t used = 0;
  for (;;) {
    if (used == data.size()) data.resize(data.size() + 4096);
    const ssize_t got = ::read(fd, data.data() + used, data.size() - used);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw FileOpenError(path, errno);
    }
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
  }
  data.resize(used);
  return data;
}

// Reads up to `size` bytes at `offset` of `fd` into `data`; returns how many there were before
// the end, or sets `err`.
std::size_t ReadAt(int fd, char* data, std::size_t size, off_t offset, int& err) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::pread(fd, data + done, size - done, offset + static_cast<off_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return done;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

// From this size on a regular file is read in two halves at once.
constexpr std::size_t TwoPartReadBytes = 1 << 20;

// Pieces of a large write, between which a stop request is asked.
constexpr std::size_t WritePiece = 1 << 20;

// Creates a new hidden file beside `path` for writing; its descriptor, or -1 with errno set.
int CreateHiddenFile(const std::string& path, std::string& name) {
  static constexpr char letters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 random{std::random_device{}()};
  for (int tries = 0; tries < 100; ++tries) {
    name = FolderOf(path) + "/.sorano-";
    for (int k = 0; k < 6; ++k) name.push_back(letters[random() % (sizeof letters - 1)]);
    // The mode less the umask, as for any new file; no descriptor leaks into started programs.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Names `temp` as `path` without replacing anything; 0 or an errno value.
int NameWithoutReplacing(const std::string& temp, const std::string& path) {
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // File systems without the flag still refuse a link to an existing name.
  if (::link(temp.c_str(), path.c_str()) != 0) return errno;
  ::unlink(temp.c_str());
  return 0;
}

}  // namespace

int WriteAllTo(int fd, std::string_view data, const std::function<bool()>& interrupted) {
  std::size_t done = 0;
  while (done < data.size()) {
    if (interrupted && interrupted()) return EINTR;
    const std::size_t piece = std::min(data.size() - done, WritePiece);
    const ssize_t put = ::write(fd, data.data() + done, piece);
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(put);
  }
  return 0;
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string ReadWholeFile(const std::string& path) {
  Fd fd{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (fd.Value < 0) throw FileOpenError(path, errno);
  struct stat st {};
  if (::fstat(fd.Value, &st) != 0) throw FileOpenError(path, errno);
  if (S_ISDIR(st.st_mode)) throw FileOpenError(path, EISDIR);
  return ReadAll(fd.Value, path, st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0);
}

WholeFile::WholeFile(const std::string& path) {
  Fd fd{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (fd.Value < 0) throw FileOpenError(path, errno);
  struct stat st {};
  if (::fstat(fd.Value, &st) != 0) throw FileOpenError(path, errno);
  if (S_ISDIR(st.st_mode)) throw FileOpenError(path, EISDIR);
  const std::size_t size = st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
  if (S_ISREG(st.st_mode) && size >= TwoPartReadBytes) {
    // Not filled first: each half is written where it is read, by the thread that reads it.
    Data_ = std::make_unique_for_overwrite<char[]>(size);
    const std::size_t half = size / 2;
    int firstErr = 0, secondErr = 0;
    std::size_t first = 0, second = 0;
    RunTogether(
        [&] {
          second = ReadAt(fd.Value, Data_.get() + half, size - half, static_cast<off_t>(half),
                          secondErr);
        },
        [&] { first = ReadAt(fd.Value, Data_.get(), half, 0, firstErr); });
    if (firstErr != 0 || secondErr != 0)
      throw FileOpenError(path, firstErr != 0 ? firstErr : secondErr);
    char more = 0;
    int moreErr = 0;
    if (first == half && second == size - half &&
        ReadAt(fd.Value, &more, 1, static_cast<off_t>(size), moreErr) == 0 && moreErr == 0) {
      Text_ = std::string_view(Data_.get(), size);
      return;
    }
    // Shorter or longer than it said, changed while it was read: read again, to its end.
    Data_.reset();
    if (::lseek(fd.Value, 0, SEEK_SET) != 0) throw FileOpenError(path, errno);
  }
  Copy_ = ReadAll(fd.Value, path, size);
  Text_ = Copy_;
}

MappedFile::MappedFile(const std::string& path) {
  // Without O_NONBLOCK the open of a pipe would wait for a writer, for ever.
  Fd fd{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  if (fd.Value < 0) throw FileOpenError(path, errno);
  struct stat st {};
  if (::fstat(fd.Value, &st) != 0) throw FileOpenError(path, errno);
  if (S_ISDIR(st.st_mode)) throw FileOpenError(path, EISDIR);
  if (!S_ISREG(st.st_mode)) throw FileOpenError(path, NotRegularFileReason);
  if (st.st_size > 0) {
    void* data =
        ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd.Value, 0);
    if (data != MAP_FAILED) {
      Data_ = static_cast<char*>(data);
      Size_ = static_cast<std::size_t>(st.st_size);
      Mapped_ = true;
      return;
    }
  }
  // Empty, or a file system that cannot map: read it through the descriptor already open.
  Copy_ = ReadAll(fd.Value, path, static_cast<std::size_t>(st.st_size));
  Data_ = Copy_.data();
  Size_ = Copy_.size();
}

MappedFile::~MappedFile() {
  if (Mapped_) ::munmap(Data_, Size_);
}

void WriteWholeFile(const std::string& path, std::string_view data, WriteMode mode) {
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC |
                    (mode == WriteMode::CreateNew ? (O_EXCL | O_NOFOLLOW) : O_TRUNC);
  Fd fd{::open(path.c_str(), flags, 0666)};
  if (fd.Value < 0) throw FileCreateError(path, errno);
  if (const int err = WriteAllTo(fd.Value, data)) throw FileCreateError(path, err);
  if (::close(fd.Value) != 0) {
    fd.Value = -1;
    throw FileCreateError(path, errno);
  }
  fd.Value = -1;
}

}  // namespace sorano

namespace sorano {

NewFileStatus WriteNewFile(const std::string& path, std::string_view data, int& err,
                           const std::function<bool()>& interrupted) {
  return WriteNewFile(path, std::vector<std::string_view>{data}, err, interrupted);
}

NewFileStatus WriteNewFile(const std::string& path, const std::vector<std::string_view>& pieces,
                           int& err, const std::function<bool()>& interrupted) {
  std::string temp;
  const int fd = CreateHiddenFile(path, temp);
  if (fd < 0) {
    err = errno;
    return NewFileStatus::Failed;
  }
  err = 0;
  for (std::size_t k = 0; k < pieces.size() && err == 0; ++k) {
    err = WriteAllTo(fd, pieces[k], interrupted);
  }
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && interrupted && interrupted()) err = EINTR;
  if (err == 0) err = NameWithoutReplacing(temp, path);
  if (err == 0) return NewFileStatus::Written;
  ::unlink(temp.c_str());
  return err == EEXIST ? NewFileStatus::Exists : NewFileStatus::Failed;
}

}  // namespace sorano
