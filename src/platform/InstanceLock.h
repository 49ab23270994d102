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

// The lock as an advisory file lock (flock). The file is opened without following a link and
// must be a regular file owned by this user; its descriptor is not inherited by programs the
// process starts, so a document viewer never keeps the lock alive.
class FileInstanceLock final : public InstanceLock {
 public:
  // The lock file of the lock `name` for this user: $XDG_RUNTIME_DIR/<name>.lock when that is
  // set, else <temporary folder>/<name>-<uid>.lock; empty when neither folder is known.
  static std::string DefaultPath(std::string_view name);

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
