#pragma once
// Starting other programs: the update checker directly, and documents or web addresses with the
// desktop's default program. Arguments travel as an argument vector; no shell ever reads them.

#include <memory>
#include <string>
#include <vector>

namespace sorano {

// A program that was started, as far as its end can be told.
class StartedProgram {
 public:
  virtual ~StartedProgram() = default;
  // True once the program has ended (and its exit has been seen); false while it runs or when
  // its end cannot be told.
  virtual bool HasEnded() = 0;
};

class DesktopLauncher {
 public:
  virtual ~DesktopLauncher() = default;

  // Starts `program` as StartProgram does and returns a handle that tells when it has ended;
  // nullptr when it could not be started. This default starts it with StartProgram and never
  // tells an end.
  virtual std::unique_ptr<StartedProgram> StartWatchedProgram(
      const std::string& program, const std::vector<std::string>& arguments);

  // Starts `program` (a path) with `arguments` and does not wait for it. True when the program
  // started; false when it is missing, not executable or could not be run.
  virtual bool StartProgram(const std::string& program,
                            const std::vector<std::string>& arguments) = 0;

  // Hands the file at `path` to the desktop's default program for its type, run in `workingDir`
  // when that is not empty. False when nothing exists at `path`, the path begins with "-", or
  // the opener could not be started.
  virtual bool OpenFile(const std::string& path, const std::string& workingDir) = 0;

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
  std::unique_ptr<StartedProgram> StartWatchedProgram(
      const std::string& program, const std::vector<std::string>& arguments) override;
  bool OpenFile(const std::string& path, const std::string& workingDir) override;
  bool OpenWebAddress(const std::string& address) override;

 private:
  std::string Opener_;
};

// Runs args[0] (looked up in PATH) with the rest as its arguments and waits for it. Returns its
// exit code, or -1 when it could not be started or did not exit normally.
int RunAndWait(const std::vector<std::string>& args);

}  // namespace sorano
