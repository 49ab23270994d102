/*
 * Starts other programs through posix_spawn with an argument vector and this process's
 * environment, and keeps track of the children. SpawnChild builds the null-ended argv and the
 * working-folder action. A child nobody waits for goes to ReapLater, a detached thread blocked in
 * waitpid. PosixDesktopLauncher routes StartProgram and OpenFile through their Watched forms, so a
 * ChildRun answers with a non-blocking waitpid, or is reaped in the background when dropped.
 * OpenWebAddress spawns and reaps at once, and RunAndWait blocks on its own child.
 */
#include "platform/Launcher.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

#include "platform/FileSystem.h"

// Passed to every spawn, so children inherit this process's environment unchanged.
extern char** environ;

namespace sorano {
namespace {

// The opener would read a leading "-" as one of its options.
bool Openable(const std::string& document) { return !document.empty() && document.front() != '-'; }

// Spawns argv[0] (searched in PATH when `search`) in `workingDir`; the child's id, or -1.
pid_t SpawnChild(const std::vector<std::string>& args, const std::string& workingDir, bool search) {
  std::vector<char*> argv;
  // The pointers borrow from `args`, which outlives the spawn call; the const_cast only meets
  // posix_spawn's char* const[] parameter.
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  // The chdir happens in the child only, so this process keeps its folder; an empty workingDir
  // leaves the child in this process's current folder.
  if (!workingDir.empty() &&
      posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str()) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return -1;
  }
  pid_t pid = 0;
  // posix_spawnp searches PATH when argv[0] has no slash, posix_spawn takes it as a path; both
  // return an error number rather than setting errno.
  const int rc = search ? posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ)
                        : posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// The program never waits for what it starts; a small waiter keeps the child from lingering
// as a zombie.
void ReapLater(pid_t pid) {
  // The pid is captured by value and the status discarded; EINTR is retried so an interrupted wait
  // does not leave the child unreaped.
  std::thread([pid] {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

// Spawns as SpawnChild does; true when it started.
bool Spawn(const std::vector<std::string>& args, const std::string& workingDir, bool search) {
  const pid_t pid = SpawnChild(args, workingDir, search);
  if (pid < 0) return false;
  ReapLater(pid);
  return true;
}

class Unwatched final : public ProgramRun {
 public:
  std::optional<int> ExitStatus() override { return std::nullopt; }
};

class Finished final : public ProgramRun {
 public:
  explicit Finished(int status) : Status_(status) {}
  std::optional<int> ExitStatus() override { return Status_; }

 private:
  int Status_;
};

// A child of this process, asked with waitpid(WNOHANG); reaped in the background when the run
// is dropped before it ended.
class ChildRun final : public ProgramRun {
 public:
  explicit ChildRun(pid_t pid) : Pid_(pid) {}
  // When Status_ is set the child was already reaped by ExitStatus; otherwise the waiter takes it
  // over so dropping a run leaves no zombie.
  ~ChildRun() override {
    if (!Status_) ReapLater(Pid_);
  }

  std::optional<int> ExitStatus() override {
    if (Status_) return Status_;
    int status = 0;
    pid_t done = 0;
    do {
      done = ::waitpid(Pid_, &status, WNOHANG);
    } while (done < 0 && errno == EINTR);
    // 0 from WNOHANG means still running: nothing is cached and the next call asks again.
    if (done == 0) return std::nullopt;
    // The result is cached, since a reaped pid cannot be asked twice. A normal exit gives its
    // code; a child killed by a signal, or a waitpid error such as ECHILD, gives -1.
    Status_ = done == Pid_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return Status_;
  }

 private:
  pid_t Pid_;
  std::optional<int> Status_;
};

}  // namespace

std::unique_ptr<ProgramRun> FinishedRun(int status) { return std::make_unique<Finished>(status); }

std::unique_ptr<ProgramRun> UnwatchedRun() { return std::make_unique<Unwatched>(); }

std::unique_ptr<ProgramRun> DesktopLauncher::StartWatchedProgram(
    const std::string& program, const std::vector<std::string>& arguments) {
  // A successful start yields a run whose ExitStatus stays nullopt forever.
  return StartProgram(program, arguments) ? UnwatchedRun() : nullptr;
}

std::unique_ptr<ProgramRun> DesktopLauncher::OpenFileWatched(const std::string& path,
                                                             const std::string& workingDir) {
  // The opener's end is unknown here, so success is reported as status 0 at once.
  return OpenFile(path, workingDir) ? FinishedRun(0) : nullptr;
}

int RunAndWait(const std::vector<std::string>& args) {
  if (args.empty()) return -1;
  // Empty args are refused before argv[0] is read; the child runs in this process's folder with
  // PATH search.
  const pid_t pid = SpawnChild(args, {}, true);
  if (pid < 0) return -1;
  int status = 0;
  // Blocks until the child ends; any error other than EINTR gives -1.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

PosixDesktopLauncher::PosixDesktopLauncher(std::string opener) : Opener_(std::move(opener)) {}

bool PosixDesktopLauncher::StartProgram(const std::string& program,
                                        const std::vector<std::string>& arguments) {
  // The run is dropped at once, and its destructor hands the child to ReapLater.
  return StartWatchedProgram(program, arguments) != nullptr;
}

std::unique_ptr<ProgramRun> PosixDesktopLauncher::StartWatchedProgram(
    const std::string& program, const std::vector<std::string>& arguments) {
  if (program.empty()) return nullptr;
  std::vector<std::string> args{program};
  args.insert(args.end(), arguments.begin(), arguments.end());
  // No PATH search: `program` must be a path to an executable.
  const pid_t pid = SpawnChild(args, {}, false);
  if (pid < 0) return nullptr;
  return std::make_unique<ChildRun>(pid);
}

bool PosixDesktopLauncher::OpenFile(const std::string& path, const std::string& workingDir) {
  return OpenFileWatched(path, workingDir) != nullptr;
}

std::unique_ptr<ProgramRun> PosixDesktopLauncher::OpenFileWatched(const std::string& path,
                                                                  const std::string& workingDir) {
  // The path must exist before the opener, found through PATH, is spawned.
  if (!Openable(path) || !PathExists(path)) return nullptr;
  const pid_t pid = SpawnChild({Opener_, path}, workingDir, true);
  if (pid < 0) return nullptr;
  return std::make_unique<ChildRun>(pid);
}

bool PosixDesktopLauncher::OpenWebAddress(const std::string& address) {
  if (!Openable(address)) return false;
  // No run is kept: Spawn reaps the opener in the background.
  return Spawn({Opener_, address}, {}, true);
}

}  // namespace sorano
