#include "platform/Launcher.h"

#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <thread>

#include "platform/FileSystem.h"

extern char** environ;

namespace sorano {
namespace {

// The opener would read a leading "-" as one of its options.
bool Openable(const std::string& document) { return !document.empty() && document.front() != '-'; }

// Spawns argv[0] (searched in PATH when `search`) in `workingDir`; the child's id, or -1.
pid_t SpawnChild(const std::vector<std::string>& args, const std::string& workingDir, bool search) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  if (!workingDir.empty() &&
      posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str()) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return -1;
  }
  pid_t pid = 0;
  const int rc = search ? posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ)
                        : posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// Spawns as SpawnChild does; the shared flag its waiter raises when the child has ended, or
// nullptr when it did not start.
std::shared_ptr<std::atomic<bool>> Spawn(const std::vector<std::string>& args,
                                         const std::string& workingDir, bool search) {
  const pid_t pid = SpawnChild(args, workingDir, search);
  if (pid < 0) return nullptr;
  auto ended = std::make_shared<std::atomic<bool>>(false);
  // The program never waits for what it starts; a small waiter keeps the child from lingering
  // as a zombie, and notes its end.
  std::thread([pid, ended] {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    *ended = true;
  }).detach();
  return ended;
}

// A child whose end its waiter notes.
class SpawnedProgram final : public StartedProgram {
 public:
  explicit SpawnedProgram(std::shared_ptr<std::atomic<bool>> ended) : Ended_(std::move(ended)) {}
  bool HasEnded() override { return *Ended_; }

 private:
  std::shared_ptr<std::atomic<bool>> Ended_;
};

// A program whose end cannot be told.
class UnwatchedProgram final : public StartedProgram {
 public:
  bool HasEnded() override { return false; }
};

}  // namespace

std::unique_ptr<StartedProgram> DesktopLauncher::StartWatchedProgram(
    const std::string& program, const std::vector<std::string>& arguments) {
  if (!StartProgram(program, arguments)) return nullptr;
  return std::make_unique<UnwatchedProgram>();
}

int RunAndWait(const std::vector<std::string>& args) {
  if (args.empty()) return -1;
  const pid_t pid = SpawnChild(args, {}, true);
  if (pid < 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

PosixDesktopLauncher::PosixDesktopLauncher(std::string opener) : Opener_(std::move(opener)) {}

bool PosixDesktopLauncher::StartProgram(const std::string& program,
                                        const std::vector<std::string>& arguments) {
  if (program.empty()) return false;
  return StartWatchedProgram(program, arguments) != nullptr;
}

std::unique_ptr<StartedProgram> PosixDesktopLauncher::StartWatchedProgram(
    const std::string& program, const std::vector<std::string>& arguments) {
  if (program.empty()) return nullptr;
  std::vector<std::string> args{program};
  args.insert(args.end(), arguments.begin(), arguments.end());
  auto ended = Spawn(args, {}, false);
  if (!ended) return nullptr;
  return std::make_unique<SpawnedProgram>(std::move(ended));
}

bool PosixDesktopLauncher::OpenFile(const std::string& path, const std::string& workingDir) {
  if (!Openable(path) || !PathExists(path)) return false;
  return Spawn({Opener_, path}, workingDir, true) != nullptr;
}

bool PosixDesktopLauncher::OpenWebAddress(const std::string& address) {
  if (!Openable(address)) return false;
  return Spawn({Opener_, address}, {}, true) != nullptr;
}

}  // namespace sorano
