#pragma once
// The message box of a program without windows: each box becomes one line on standard error.

#include <string>
#include <vector>

#include "platform/MessageBox.h"

namespace sorano {

class ConsoleMessageBox : public MessageBoxService {
 public:
  // Writes "sorano-check: " and `text` (line feeds turned into spaces) as one UTF-8 line to
  // standard error, or keeps the line while held. Answers Ok, or No to a question.
  MessageAnswer Show(const std::string& text, const std::string& caption, unsigned style,
                     WindowHandle owner) override;

  // While held, lines are kept instead of written; Release writes the kept lines and ends the
  // hold, Discard drops them. A held box is used by one thread only.
  void Hold() { Held_ = true; }
  void Release();
  void Discard();

 private:
  bool Held_ = false;
  std::vector<std::string> Kept_;
};

// Writes "sorano-check: " + `utf8` and a line feed to standard error.
void PrintError(const std::string& utf8);

}  // namespace sorano
