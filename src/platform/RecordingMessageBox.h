#pragma once
// A message box for tests: records every box and answers from a script.

#include <deque>
#include <string>
#include <vector>

#include "platform/MessageBox.h"

namespace sorano {

class RecordingMessageBox : public MessageBoxService {
 public:
  // One box as it was asked for; texts are code page 932.
  struct Shown {
    std::string Text;
    std::string Caption;
    unsigned Style;
    WindowHandle Owner;
  };

  // Answers the next box with the front of Answers, or with Ok (OK-only boxes), Cancel
  // (YesNoCancel) or DefaultYesNo.
  MessageAnswer Show(const std::string& text, const std::string& caption, unsigned style,
                     WindowHandle owner) override;

  std::vector<Shown> Boxes;
  std::deque<MessageAnswer> Answers;
  MessageAnswer DefaultYesNo = MessageAnswer::No;
};

}  // namespace sorano
