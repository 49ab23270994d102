#pragma once
// Runs one of the built programs as a user would, and catches what it says.

#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace sorano::test {

// How a program ended and what it wrote.
struct Outcome {
  int Exit = -1;    // -1 when it did not start or did not end normally
  std::string Out;  // standard output, bytes
  std::string Err;  // standard error, bytes (UTF-8 for the programs' messages)
};

// How long a program may run before it counts as hanging: long enough for any run of the tests
// on a busy machine under the sanitizers, so that only a program that hangs ever meets it.
inline constexpr int GuardSeconds = 240;

// Runs `program` with `args` (no shell), standard output and error caught in files of `dir`.
// A program still running after GuardSeconds is killed (Exit -1), so that one that hangs fails
// its test instead of hanging it.
Outcome RunProgram(const TempDir& dir, const std::vector<std::string>& args,
                   const std::string& program);

// Starts `program` as RunProgram does, standard output and error going to the files "stdout"
// and "stderr" of `dir`, without waiting; its process id, or -1.
int StartCaughtProgram(const TempDir& dir, const std::vector<std::string>& args,
                       const std::string& program);

// Waits for the process `pid` for GuardSeconds at most, then kills it. Its exit code,
// 1000 + the signal that ended it, or -1 when it had to be killed.
int WaitGuarded(int pid);

}  // namespace sorano::test
