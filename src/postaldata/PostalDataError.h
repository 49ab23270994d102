#pragma once
// The failure of a postal-data operation (a file refused, an install that could not be done),
// with a message in code page 932 that says what and, where it applies, which line and why.

#include <string>

#include "stringlist/Errors.h"

namespace sorano {

class PostalDataError : public Error {
 public:
  // `message` is code page 932 text.
  explicit PostalDataError(std::string message) : Error("EPostalDataError", std::move(message)) {}
};

// Throws PostalDataError with the UTF-8 source text `utf8` converted to code page 932.
[[noreturn]] void RefusePostalData(const std::string& utf8);

}  // namespace sorano
