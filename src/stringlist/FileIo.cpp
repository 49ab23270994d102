#include "stringlist/FileIo.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>

#include "stringlist/Concurrent.h"
#include "stringlist/ContentHash.h"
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

// From this size on a regular file is read in two halves at once.
constexpr std::size_t TwoPartReadBytes = 1 << 20;

// The size of the processor's large pages.
constexpr std::size_t HugePage = std::size_t{1} << 21;

// `size` bytes that need not be filled first, freed with std::free. From a large page's size on
// they are placed in large pages where the system allows them: filling them then costs a few
// page faults instead of one for every 4 KiB, which would make reading a large file slower than
// mapping it.
std::unique_ptr<char[], void (*)(void*)> NewBuffer(std::size_t size) {
  char* data = nullptr;
  if (size >= HugePage) {
    const std::size_t rounded = (size + HugePage - 1) / HugePage * HugePage;
    data = static_cast<char*>(std::aligned_alloc(HugePage, rounded));
    if (data != nullptr) ::madvise(data, rounded, MADV_HUGEPAGE);
  } else {
    data = static_cast<char*>(std::malloc(size > 0 ? size : 1));
  }
  if (data == nullptr) throw std::bad_alloc();
  return {data, std::free};
}

// Reads of a regular file after which one that still changes is refused.
constexpr int MostReads = 5;

// True when two looks at an open file show the same version of it. The change time cannot be
// set back, as the modification time can: any write moves it on.
bool SameVersion(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// True when the file changed so shortly before `started` (the coarse clock, which file times
// are taken from) that a change during the read could bear the same change time: within a tick
// of the clock, or within two seconds where the file system keeps whole seconds.
bool ChangedJustBefore(const struct stat& st, const timespec& started) {
  constexpr long long second = 1'000'000'000;
  const long long margin = st.st_ctim.tv_nsec == 0 ? 2 * second : second / 100;
  const long long changed = st.st_ctim.tv_sec * second + st.st_ctim.tv_nsec;
  return changed > started.tv_sec * second + started.tv_nsec - margin;
}

// Reads the first `size` bytes of the regular file `fd` into `data`, in two halves at once when
// it is large, else one after the other with `midRead` (when given) between them. True when the
// file held exactly that many bytes; `err` is set when a read failed.
bool ReadPass(int fd, char* data, std::size_t size, const std::function<void()>& midRead,
              int& err) {
  const std::size_t half = size / 2;
  std::size_t first = 0, second = 0;
  int firstErr = 0, secondErr = 0;
  if (size >= TwoPartReadBytes && !midRead) {
    RunTogether(
        [&] { second = ReadAt(fd, data + half, size - half, static_cast<off_t>(half), secondErr); },
        [&] { first = ReadAt(fd, data, half, 0, firstErr); });
  } else {
    first = ReadAt(fd, data, half, 0, firstErr);
    if (midRead) midRead();
    second = ReadAt(fd, data + half, size - half, static_cast<off_t>(half), secondErr);
  }
  err = firstErr != 0 ? firstErr : secondErr;
  if (err != 0) return false;
  char more = 0;
  const bool ended = ReadAt(fd, &more, 1, static_cast<off_t>(size), err) == 0;
  return err == 0 && ended && first == half && second == size - half;
}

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
  const WholeFile file(path, FileKinds::RegularOnly);
  return std::string(file.Text());
}

WholeFile::WholeFile(const std::string& path, FileKinds kinds,
                     const std::function<void()>& midRead) {
  const bool regularOnly = kinds == FileKinds::RegularOnly;
  // Without O_NONBLOCK the open of a pipe would wait for a writer, for ever.
  Fd fd{::open(path.c_str(), O_RDONLY | O_CLOEXEC | (regularOnly ? O_NONBLOCK : 0))};
  if (fd.Value < 0) throw FileOpenError(path, errno);
  struct stat st {};
  if (::fstat(fd.Value, &st) != 0) throw FileOpenError(path, errno);
  if (S_ISDIR(st.st_mode)) throw FileOpenError(path, EISDIR);
  if (!S_ISREG(st.st_mode)) {
    if (regularOnly) throw FileOpenError(path, NotRegularFileReason);
    Copy_ = ReadAll(fd.Value, path, st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0);
    Text_ = Copy_;
    return;
  }
  std::unique_ptr<char[], void (*)(void*)> earlier{nullptr, std::free};
  std::size_t earlierSize = 0;
  for (int read = 0; read < MostReads; ++read) {
    timespec started{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &started);
    struct stat before {};
    if (::fstat(fd.Value, &before) != 0) throw FileOpenError(path, errno);
    const std::size_t size = before.st_size > 0 ? static_cast<std::size_t>(before.st_size) : 0;
    // Not filled first: each half is written where it is read, by the thread that reads it.
    auto data = NewBuffer(size);
    int err = 0;
    const bool whole = ReadPass(fd.Value, data.get(), size, midRead, err);
    if (err != 0) throw FileOpenError(path, err);
    struct stat after {};
    if (::fstat(fd.Value, &after) != 0) throw FileOpenError(path, errno);
    if (!SameVersion(before, after)) {
      earlier.reset();
      continue;
    }
    if (!whole) {
      // Unchanged, yet holding other than its size says (as some kernel files do): read to its
      // end, as a pipe is.
      if (::lseek(fd.Value, 0, SEEK_SET) != 0) throw FileOpenError(path, errno);
      Copy_ = ReadAll(fd.Value, path, size);
      Text_ = Copy_;
      return;
    }
    const std::string_view text(data.get(), size);
    if (!ChangedJustBefore(before, started) ||
        (earlier && std::string_view(earlier.get(), earlierSize) == text)) {
      Data_ = std::move(data);
      Text_ = std::string_view(Data_.get(), size);
      return;
    }
    earlier = std::move(data);
    earlierSize = size;
  }
  // A file still being written is not taken half done.
  throw FileOpenError(path, KeptChangingReason);
}

std::uint64_t HashWholeFile(const std::string& path, std::size_t& size) {
  {
    Fd fd{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (fd.Value < 0) throw FileOpenError(path, errno);
    timespec started{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &started);
    struct stat before {};
    if (::fstat(fd.Value, &before) != 0) throw FileOpenError(path, errno);
    if (S_ISDIR(before.st_mode)) throw FileOpenError(path, EISDIR);
    if (!S_ISREG(before.st_mode)) throw FileOpenError(path, NotRegularFileReason);
    if (!ChangedJustBefore(before, started)) {
      // A multiple of 32 bytes, as ContentHasher takes its pieces.
      constexpr std::size_t Piece = std::size_t{1} << 18;
      const std::unique_ptr<char[]> buffer(new char[Piece]);
      ContentHasher hasher;
      std::size_t done = 0;
      for (;;) {
        int err = 0;
        const std::size_t got =
            ReadAt(fd.Value, buffer.get(), Piece, static_cast<off_t>(done), err);
        if (err != 0) throw FileOpenError(path, err);
        hasher.Add(std::string_view(buffer.get(), got));
        done += got;
        // Fewer bytes than asked for: the end.
        if (got < Piece) break;
      }
      struct stat after {};
      if (::fstat(fd.Value, &after) != 0) throw FileOpenError(path, errno);
      if (SameVersion(before, after) && static_cast<off_t>(done) == before.st_size) {
        size = done;
        return hasher.Finish();
      }
    }
  }
  const WholeFile file(path, FileKinds::RegularOnly);
  size = file.Text().size();
  return ContentHash(file.Text());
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

NewFile::NewFile(std::string path) : Path_(std::move(path)) {
  Fd_ = CreateHiddenFile(Path_, Temp_);
  if (Fd_ < 0) Err_ = errno;
}

NewFile::~NewFile() {
  if (Fd_ >= 0) ::close(Fd_);
  if (!Named_ && Fd_ >= 0) ::unlink(Temp_.c_str());
}

int NewFile::Append(std::string_view data, const std::function<bool()>& interrupted) {
  if (Err_ == 0) Err_ = WriteAllTo(Fd_, data, interrupted);
  return Err_;
}

NewFileStatus NewFile::Finish(int& err, const std::function<bool()>& interrupted) {
  if (Fd_ < 0) {
    err = Err_;
    return NewFileStatus::Failed;
  }
  if (::close(Fd_) != 0 && Err_ == 0) Err_ = errno;
  Fd_ = -1;
  if (Err_ == 0 && interrupted && interrupted()) Err_ = EINTR;
  if (Err_ == 0) Err_ = NameWithoutReplacing(Temp_, Path_);
  err = Err_;
  // Named, or removed here: nothing of ours is left for the destructor.
  Named_ = true;
  if (Err_ == 0) return NewFileStatus::Written;
  ::unlink(Temp_.c_str());
  return Err_ == EEXIST ? NewFileStatus::Exists : NewFileStatus::Failed;
}

NewFileStatus WriteNewFile(const std::string& path, const std::vector<std::string_view>& pieces,
                           int& err, const std::function<bool()>& interrupted) {
  NewFile file(path);
  for (std::size_t k = 0; k < pieces.size() && file.Error() == 0; ++k) {
    file.Append(pieces[k], interrupted);
  }
  return file.Finish(err, interrupted);
}

}  // namespace sorano
