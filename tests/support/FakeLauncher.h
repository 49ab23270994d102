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

  // Starts as StartProgram does; the handle tells the program's end by asking CheckerEnded (never
  // ended when that is empty).
  std::unique_ptr<StartedProgram> StartWatchedProgram(
      const std::string& program, const std::vector<std::string>& arguments) override {
    if (!StartProgram(program, arguments)) return nullptr;
    return std::make_unique<Program>(CheckerEnded);
  }

  // Records the request and answers Opens.
  bool OpenFile(const std::string& path, const std::string& workingDir) override {
    Opened.push_back({path, {}, workingDir});
    return Opens;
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
  std::function<void(const std::vector<std::string>&)> Checker;
  std::function<bool()> CheckerEnded;

 private:
  class Program final : public StartedProgram {
   public:
    explicit Program(std::function<bool()> ended) : Ended_(std::move(ended)) {}
    bool HasEnded() override { return Ended_ && Ended_(); }

   private:
    std::function<bool()> Ended_;
  };
};

}  // namespace sorano::test
