#pragma once
// The message-box interface shown with Qt: the caption and text as given, the icon and buttons
// the style asks for, modal to its owner window (or to the application when there is none).

#include "platform/MessageBox.h"

namespace sorano {

class QtMessageBox final : public MessageBoxService {
 public:
  // Shows a QMessageBox (objectName "MessageBox"): Yes/No buttons for MessageStyle::YesNo, else
  // OK; the error, question or information icon; kept above other windows for
  // MessageStyle::Topmost. Returns the button pressed; closing the box counts as No or OK.
  MessageAnswer Show(const std::string& text, const std::string& caption, unsigned style,
                     WindowHandle owner) override;
  // Shows the same box with an OK button (objectName "Notice") without waiting for it; it goes
  // when it is closed.
  void ShowNotice(const std::string& text, const std::string& caption, unsigned style,
                  WindowHandle owner) override;
};

}  // namespace sorano
