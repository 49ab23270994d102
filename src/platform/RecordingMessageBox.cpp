/*
 * Records each requested box, then answers from the Answers script or from the box's buttons.
 */
#include "platform/RecordingMessageBox.h"

namespace sorano {

MessageAnswer RecordingMessageBox::Show(const std::string& text, const std::string& caption,
                                        unsigned style, WindowHandle owner) {
  Boxes.push_back({text, caption, style, owner});
  if (!Answers.empty()) {
    const MessageAnswer answer = Answers.front();
    Answers.pop_front();
    return answer;
  }
  // With no script left, YesNoCancel answers Cancel, any style with the YesNo bit answers
  // DefaultYesNo, and the rest answer Ok.
  if ((style & MessageStyle::Buttons) == MessageStyle::YesNoCancel) return MessageAnswer::Cancel;
  return (style & MessageStyle::YesNo) ? DefaultYesNo : MessageAnswer::Ok;
}

}  // namespace sorano
