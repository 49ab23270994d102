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

// Runs `program` with `args` (no shell), standard output and error caught in files of `dir`.
Outcome RunProgram(const TempDir& dir, const std::vector<std::string>& args,
                   const std::string& program);

}  // namespace sorano::test
