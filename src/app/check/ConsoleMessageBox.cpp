#include "app/check/ConsoleMessageBox.h"

#include <cstdio>

#include "stringlist/Cp932.h"

namespace sorano {

void PrintError(const std::string& utf8) {
  std::fprintf(stderr, "sorano-check: %s\n", utf8.c_str());
}

MessageAnswer ConsoleMessageBox::Show(const std::string& text, const std::string&, unsigned style,
                                      WindowHandle) {
  std::string line;
  for (char c : ToUtf8(text)) {
    if (c == '\n') {
      if (!line.empty() && line.back() != ' ') line.push_back(' ');
    } else {
      line.push_back(c);
    }
  }
  if (Held_) {
    Kept_.push_back(std::move(line));
  } else {
    PrintError(line);
  }
  return (style & MessageStyle::YesNo) != 0 ? MessageAnswer::No : MessageAnswer::Ok;
}

void ConsoleMessageBox::Release() {
  for (const std::string& line : Kept_) PrintError(line);
  Discard();
}

void ConsoleMessageBox::Discard() {
  Kept_.clear();
  Held_ = false;
}

}  // namespace sorano
