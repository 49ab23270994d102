#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "platform/UserFolders.h"

namespace sorano {

namespace {

// The host's name as a file name can carry it.
std::string HostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
  std::string host(name);
  for (char& c : host) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '-' || c == '_';
    if (!plain) c = '_';
  }
  return host;
}

// True for a folder (links followed) owned by this user whose mode has none of `refused`.
bool IsOwnFolder(const std::string& path, mode_t refused) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & refused) == 0;
}

}  // namespace

std::string FileInstanceLock::DefaultPath(std::string_view name) {
  // Never from $HOME, $TMPDIR or $XDG_RUNTIME_DIR while the home serves: every session of the
  // user on this machine must meet the same lock, or two instances could share one work/ folder.
  const std::string program(name);
  const std::string file = program + "-" + HostName() + ".lock";
  if (const std::string home = DatabaseHomeFolder().value_or(""); IsOwnFolder(home, S_IWOTH)) {
    return home + "/.sorano/" + file;
  }
  if (const auto runtime = UserRuntimeFolder();
      runtime && IsOwnFolder(*runtime, S_IWGRP | S_IWOTH)) {
    return *runtime + "/sorano/" + file;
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
