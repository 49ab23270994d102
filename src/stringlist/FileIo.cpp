#include "stringlist/FileIo.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "stringlist/Errors.h"

namespace sorano {
namespace {

struct Fd {
  int Value;
  ~Fd() {
    if (Value >= 0) ::close(Value);
  }
};

}  // namespace

std::string ReadWholeFile(const std::string& path) {
  Fd fd{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (fd.Value < 0) throw FileOpenError(path, errno);
  struct stat st {};
  if (::fstat(fd.Value, &st) != 0) throw FileOpenError(path, errno);
  if (S_ISDIR(st.st_mode)) throw FileOpenError(path, EISDIR);
  std::string data;
  data.resize(st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0);
  std::size_t used = 0;
  for (;;) {
    if (used == data.size()) data.resize(data.size() + 4096);
    const ssize_t got = ::read(fd.Value, data.data() + used, data.size() - used);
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

MappedFile::MappedFile(const std::string& path) {
  Fd fd{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (fd.Value < 0) throw FileOpenError(path, errno);
  struct stat st {};
  if (::fstat(fd.Value, &st) != 0) throw FileOpenError(path, errno);
  if (S_ISDIR(st.st_mode)) throw FileOpenError(path, EISDIR);
  if (S_ISREG(st.st_mode) && st.st_size > 0) {
    void* data =
        ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd.Value, 0);
    if (data != MAP_FAILED) {
      Data_ = static_cast<char*>(data);
      Size_ = static_cast<std::size_t>(st.st_size);
      Mapped_ = true;
      return;
    }
  }
  Copy_ = ReadWholeFile(path);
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
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t put = ::write(fd.Value, data.data() + done, data.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      throw FileCreateError(path, errno);
    }
    done += static_cast<std::size_t>(put);
  }
  if (::close(fd.Value) != 0) {
    fd.Value = -1;
    throw FileCreateError(path, errno);
  }
  fd.Value = -1;
}

}  // namespace sorano
