#pragma once
// A launcher for tests: records what it was asked to start or open, and lets a test play the
// started checker's part at once.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Launcher.h"

namespace sorano::test {

class FakeLauncher : public DesktopLauncher {
 public:
  // A run that is still going for `polls` questions, then ends with `status`.
  class ScriptedRun : public ProgramRun {
   public:
    ScriptedRun(int polls, int status) : Polls_(polls), Status_(status) {}
    std::optional<int> ExitStatus() override {
      if (Polls_ > 0) {
        --Polls_;
        return std::nullopt;
      }
      return Status_;
    }

   private:
    int Polls_;
    int Status_;
  };

  // One request: the program, file or address, with its arguments or working folder.
  struct Request {
    std::string Target;
    std::vector<std::string> Arguments;
    std::string WorkingDir;
    bool WebAddress = false;
  };

  // Records the request; runs Checker (when set) with the arguments, then answers Starts.
  bool StartProgram(const std::string& program,
                    const std::vector<std::string>& arguments) override {
    Started.push_back({program, arguments, {}});
    if (!Starts) return false;
    if (Checker) Checker(arguments);
    return true;
  }

  // Starts as StartProgram does; the run has ended (with 0) once CheckerEnded says so, never
  // when that is empty.
  std::unique_ptr<ProgramRun> StartWatchedProgram(
      const std::string& program, const std::vector<std::string>& arguments) override {
    if (!StartProgram(program, arguments)) return nullptr;
    return std::make_unique<CheckerRun>(CheckerEnded);
  }

  // Records the request and answers Opens.
  bool OpenFile(const std::string& path, const std::string& workingDir) override {
    Opened.push_back({path, {}, workingDir});
    return Opens;
  }

  // Records the request as OpenFile does; when it opens, the opener's run ends with
  // OpenerStatus after OpenerPolls more questions.
  std::unique_ptr<ProgramRun> OpenFileWatched(const std::string& path,
                                              const std::string& workingDir) override {
    if (!OpenFile(path, workingDir)) return nullptr;
    return std::make_unique<ScriptedRun>(OpenerPolls, OpenerStatus);
  }

  // Records the request (no working folder) and answers Opens.
  bool OpenWebAddress(const std::string& address) override {
    Opened.push_back({address, {}, {}, true});
    return Opens;
  }

  std::vector<Request> Started;
  std::vector<Request> Opened;
  bool Starts = true;
  bool Opens = true;
  int OpenerStatus = 0;
  int OpenerPolls = 0;
  std::function<void(const std::vector<std::string>&)> Checker;
  std::function<bool()> CheckerEnded;

 private:
  class CheckerRun final : public ProgramRun {
   public:
    explicit CheckerRun(std::function<bool()> ended) : Ended_(std::move(ended)) {}
    std::optional<int> ExitStatus() override {
      return Ended_ && Ended_() ? std::optional<int>(0) : std::nullopt;
    }

   private:
    std::function<bool()> Ended_;
  };
};

}  // namespace sorano::test
