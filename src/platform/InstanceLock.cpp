#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/UserFolders.h"

namespace sorano {

std::string FileInstanceLock::DefaultPath(std::string_view name) {
  if (const auto runtime = UserRuntimeFolder()) return *runtime + "/" + std::string(name) + ".lock";
  if (const auto temp = TemporaryFolder()) {
    return *temp + "/" + std::string(name) + "-" + std::to_string(::geteuid()) + ".lock";
  }
  return {};
}

FileInstanceLock::FileInstanceLock(std::string path) : Path_(std::move(path)) {}

FileInstanceLock::~FileInstanceLock() {
  if (Fd_ >= 0) ::close(Fd_);
}

LockOutcome FileInstanceLock::Acquire() {
  if (Fd_ >= 0) return LockOutcome::Acquired;
  if (Path_.empty()) return LockOutcome::Failed;
  const int fd = ::open(Path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return LockOutcome::Failed;
  // In a shared temporary folder another user could have made the file first.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
    ::close(fd);
    return LockOutcome::Failed;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    return err == EWOULDBLOCK ? LockOutcome::AlreadyHeld : LockOutcome::Failed;
  }
  Fd_ = fd;
  return LockOutcome::Acquired;
}

}  // namespace sorano
