#include "app/check/ResultOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace sorano {
namespace {

bool WriteAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(put);
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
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

bool OutputExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool OutputFolderExists(const std::string& path) {
  struct stat st {};
  return ::stat(FolderOf(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

OutputStatus WriteStandardOutput(std::string_view bytes) {
  return WriteAll(STDOUT_FILENO, bytes) ? OutputStatus::Written : OutputStatus::Failed;
}

OutputStatus WriteNewFile(const std::string& path, std::string_view bytes, bool (*interrupted)(),
                          std::string& reason) {
  std::string temp = FolderOf(path) + "/.sorano-check-XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    reason = std::strerror(errno);
    return OutputStatus::Failed;
  }
  // mkostemp makes the file private; the result gets the permissions of any new file.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  bool ok = ::fchmod(fd, 0666 & ~mask) == 0 && WriteAll(fd, bytes);
  int err = ok ? 0 : errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && interrupted != nullptr && interrupted()) {
    ok = false;
    err = EINTR;
  }
  if (ok) err = NameWithoutReplacing(temp, path);
  if (err == 0) return OutputStatus::Written;
  ::unlink(temp.c_str());
  if (err == EEXIST) return OutputStatus::Exists;
  reason = std::strerror(err);
  return OutputStatus::Failed;
}

}  // namespace sorano
