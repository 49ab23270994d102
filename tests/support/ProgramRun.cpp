/*
 * Starts built programs with posix_spawn, their standard output and error redirected into files of
 * a TempDir, and waits by polling under a time guard. RunProgram chains StartCaughtProgram and
 * WaitGuarded, then reads both files back.
 */
#include "support/ProgramRun.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace sorano::test {

int StartCaughtProgram(const TempDir& dir, const std::vector<std::string>& args,
                       const std::string& program) {
  const std::string out = dir / "stdout", err = dir / "stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> all = {program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn takes the program path as given, with no PATH search; on failure the pid is forced
  // to -1, and the file actions are destroyed either way.
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int WaitGuarded(int pid) {
  int status = 0;
  // Polling every 10 ms, GuardSeconds * 100 tries make up the guard: 240 seconds give 24000 tries.
  for (int tries = 0; tries < GuardSeconds * 100; ++tries) {
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      // A process ended by signal 11 returns 1011, apart from every exit code.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    }
    ::usleep(10000);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return -1;
}

Outcome RunProgram(const TempDir& dir, const std::vector<std::string>& args,
                   const std::string& program) {
  Outcome outcome;
  if (const int pid = StartCaughtProgram(dir, args, program); pid > 0) {
    const int exit = WaitGuarded(pid);
    // Ends by signal (1000 and above) fold into -1, like the timeout's own -1.
    outcome.Exit = exit >= 1000 ? -1 : exit;
  }
  outcome.Out = ReadBytes(dir / "stdout");
  outcome.Err = ReadBytes(dir / "stderr");
  return outcome;
}

}  // namespace sorano::test
