#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/UserFolders.h"

namespace sorano {

std::string FileInstanceLock::DefaultPath(std::string_view name) {
  // Fixed /tmp and the uid, never $XDG_RUNTIME_DIR, $TMPDIR or $HOME: every session of the user
  // on this machine (desktop, ssh, su, cron) must meet the same lock, or two instances could
  // share one work/ folder. /tmp rather than the home folder: it is there for every uid and is
  // never shared with another machine.
  const std::string program(name);
  return "/tmp/" + program + "-lock-" + std::to_string(::geteuid()) + "/" + program + ".lock";
}

FileInstanceLock::FileInstanceLock(std::string path) : Path_(std::move(path)) {}

FileInstanceLock::~FileInstanceLock() {
  if (Fd_ >= 0) ::close(Fd_);
}

LockOutcome FileInstanceLock::Acquire() {
  if (Fd_ >= 0) return LockOutcome::Acquired;
  if (Path_.empty()) return LockOutcome::Failed;
  const std::string folder = std::filesystem::path(Path_).parent_path().string();
  // A second start may make the folder at the same moment; what counts is what stands there.
  if (InspectPrivateFolder(folder) == FolderOwnership::Missing) MakePrivateFolder(folder);
  if (InspectPrivateFolder(folder) != FolderOwnership::OwnFolder) return LockOutcome::Failed;
  const int fd = ::open(Path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return LockOutcome::Failed;
  // The folder is private, but a file another user made there (root, say) is still refused.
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
