#pragma once
// The single-instance guard: a lock named for the program, private to the user, held for the
// life of the process so that a second start can tell that the first still runs.

#include <string>
#include <string_view>

namespace sorano {

// What taking the lock found.
enum class LockOutcome { Acquired, AlreadyHeld, Failed };

class InstanceLock {
 public:
  virtual ~InstanceLock() = default;
  // Takes the lock for this process. AlreadyHeld when another holder has it; Failed when the
  // lock itself cannot be made. Once Acquired, the lock stays taken until the object goes.
  virtual LockOutcome Acquire() = 0;
};

// The lock as an advisory file lock (flock) on a file in a folder private to the user. The
// folder is made with mode 0700 when missing and must be a folder owned by this user, the file
// a regular file owned by this user; neither is reached through a link. The descriptor is not
// inherited by programs the process starts, so a document viewer never keeps the lock alive.
class FileInstanceLock final : public InstanceLock {
 public:
  // The lock file of the lock `name` for this user on this machine:
  // <home>/.sorano/<name>-<host name>.lock, with the home folder from the user database (never
  // $HOME), so that every session of the user (desktop, ssh, su, cron) meets the same lock where
  // no other user can make anything first; the host name, since a home may be shared by several
  // machines. When that home is not a folder of this user's that others cannot write into:
  // $XDG_RUNTIME_DIR/sorano/... when that is a private folder of this user's; else empty (the
  // lock then fails).
  static std::string DefaultPath(std::string_view name);

  // A lock on the file `path`, whose folder is the private folder; nothing is made or taken
  // before Acquire(). An empty path never acquires.
  explicit FileInstanceLock(std::string path);
  ~FileInstanceLock() override;
  FileInstanceLock(const FileInstanceLock&) = delete;
  FileInstanceLock& operator=(const FileInstanceLock&) = delete;

  LockOutcome Acquire() override;

 private:
  std::string Path_;
  int Fd_ = -1;
};

}  // namespace sorano
