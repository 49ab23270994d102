/*
 * Writes the service's messages to standard error, one line each with the program name in front,
 * and can hold them back until the caller prints or drops them. Show builds the line, then under
 * the mutex either prints it or keeps it.
 */
#include "app/check/ConsoleMessageBox.h"

#include <cstdio>

#include "stringlist/Cp932.h"

namespace sorano {

std::string AsSentence(std::string utf8) {
  // Adds the mark only when it is missing, so it is never doubled.
  if (!utf8.empty() && !utf8.ends_with("。")) utf8 += "。";
  return utf8;
}

void PrintError(const std::string& utf8) {
  std::string line;
  line.reserve(utf8.size());
  for (char c : utf8) {
    if (c == '\n' || c == '\r') {
      // Each run of line breaks becomes one space, so "a\r\nb" gives "a b".
      if (!line.empty() && line.back() != ' ') line.push_back(' ');
    } else {
      line.push_back(c);
    }
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  std::fprintf(stderr, "sorano-check: %s\n", line.c_str());
}

MessageAnswer ConsoleMessageBox::Show(const std::string& text, const std::string&, unsigned style,
                                      WindowHandle) {
  const std::string_view message = ExceptionReportMessage(text);
  const bool report = message.size() < text.size();
  std::string line = report && !Lead_.empty() ? Lead_ + AsSentence(ToUtf8(message)) : ToUtf8(text);
  const std::lock_guard<std::mutex> lock(Mutex_);
  if (Held_) {
    Kept_.push_back(std::move(line));
  } else {
    PrintError(line);
  }
  // Nobody is asked, so a yes/no question always gets No.
  return (style & MessageStyle::YesNo) != 0 ? MessageAnswer::No : MessageAnswer::Ok;
}

void ConsoleMessageBox::Release() {
  const std::lock_guard<std::mutex> lock(Mutex_);
  // Kept lines come out in the order Show received them.
  for (const std::string& line : Kept_) PrintError(line);
  Kept_.clear();
  Held_ = false;
}

void ConsoleMessageBox::Discard() {
  const std::lock_guard<std::mutex> lock(Mutex_);
  Kept_.clear();
  Held_ = false;
}

}  // namespace sorano
