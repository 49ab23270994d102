#pragma once
// Starting other programs: the update checker directly, and documents or web addresses with the
// desktop's default program. Arguments travel as an argument vector; no shell ever reads them.

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sorano {

// A started program that can be asked how it ended, without waiting for it.
class ProgramRun {
 public:
  virtual ~ProgramRun() = default;
  // nullopt while the program runs; then its exit status, or -1 when it did not exit normally.
  virtual std::optional<int> ExitStatus() = 0;
};

// A run that has already ended with `status`.
std::unique_ptr<ProgramRun> FinishedRun(int status);

// A run whose end cannot be told: ExitStatus() is always nullopt.
std::unique_ptr<ProgramRun> UnwatchedRun();

class DesktopLauncher {
 public:
  virtual ~DesktopLauncher() = default;

  // Starts `program` (a path) with `arguments` and does not wait for it. True when the program
  // started; false when it is missing, not executable or could not be run.
  virtual bool StartProgram(const std::string& program,
                            const std::vector<std::string>& arguments) = 0;

  // Starts `program` as StartProgram does and returns its run, so that its end can be learnt
  // later; nullptr where StartProgram returns false. This default starts it with StartProgram
  // and cannot tell its end (UnwatchedRun).
  virtual std::unique_ptr<ProgramRun> StartWatchedProgram(
      const std::string& program, const std::vector<std::string>& arguments);

  // Hands the file at `path` to the desktop's default program for its type, run in `workingDir`
  // when that is not empty. False when nothing exists at `path`, the path begins with "-", or
  // the opener could not be started.
  virtual bool OpenFile(const std::string& path, const std::string& workingDir) = 0;

  // Does what OpenFile does and returns the opener's run, so that its failure can be learnt
  // later; nullptr where OpenFile returns false. This default cannot tell how the opener ends
  // and reports success as soon as OpenFile does.
  virtual std::unique_ptr<ProgramRun> OpenFileWatched(const std::string& path,
                                                      const std::string& workingDir);

  // Hands a web address to the desktop's browser. False when it is empty, begins with "-", or
  // the opener could not be started.
  virtual bool OpenWebAddress(const std::string& address) = 0;
};

// The POSIX launcher: posix_spawn, with the opener program (xdg-open by default) looked up in
// PATH. Every started child is reaped in the background, so none is left as a zombie.
class PosixDesktopLauncher final : public DesktopLauncher {
 public:
  explicit PosixDesktopLauncher(std::string opener = "xdg-open");

  bool StartProgram(const std::string& program, const std::vector<std::string>& arguments) override;
  std::unique_ptr<ProgramRun> StartWatchedProgram(
      const std::string& program, const std::vector<std::string>& arguments) override;
  bool OpenFile(const std::string& path, const std::string& workingDir) override;
  std::unique_ptr<ProgramRun> OpenFileWatched(const std::string& path,
                                              const std::string& workingDir) override;
  bool OpenWebAddress(const std::string& address) override;

 private:
  std::string Opener_;
};

// Runs args[0] (looked up in PATH) with the rest as its arguments and waits for it. Returns its
// exit code, or -1 when it could not be started or did not exit normally.
int RunAndWait(const std::vector<std::string>& args);

}  // namespace sorano
