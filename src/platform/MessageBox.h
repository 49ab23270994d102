#pragma once
// The message box the core reports through, and the exception report built on it. The windows
// install a Qt implementation; tests install RecordingMessageBox.

#include <string>
#include <string_view>

namespace sorano {

// The application title: taskbar text and the tail of every exception report's caption.
inline constexpr std::string_view ApplicationTitle = "Sorano";

// An owner window as the core sees it: opaque, nullptr for none.
using WindowHandle = const void*;

// Style bits of a message box (the values the classic desktop API uses).
namespace MessageStyle {
inline constexpr unsigned Ok = 0x0;
inline constexpr unsigned YesNoCancel = 0x3;
inline constexpr unsigned YesNo = 0x4;
// The bits that choose the buttons: Ok, YesNoCancel or YesNo.
inline constexpr unsigned Buttons = 0xF;
inline constexpr unsigned IconError = 0x10;
inline constexpr unsigned IconQuestion = 0x20;
inline constexpr unsigned IconWarning = 0x30;
inline constexpr unsigned IconInformation = 0x40;
// With YesNo: "No" is the button Enter presses (else "Yes").
inline constexpr unsigned DefaultSecond = 0x100;
inline constexpr unsigned Topmost = 0x40000;
}  // namespace MessageStyle

// The button that closed a message box.
enum class MessageAnswer { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

class MessageBoxService {
 public:
  virtual ~MessageBoxService() = default;
  // Shows a modal box and returns the button pressed. `text` and `caption` are code page 932.
  virtual MessageAnswer Show(const std::string& text, const std::string& caption, unsigned style,
                             WindowHandle owner) = 0;
  // Shows an OK box that does not wait: the program goes on while it is open. This default
  // shows it as Show does, for services that cannot do otherwise.
  virtual void ShowNotice(const std::string& text, const std::string& caption, unsigned style,
                          WindowHandle owner) {
    Show(text, caption, style, owner);
  }
};

// How an exception report's text ends.
enum class ReportEnding { Terminate, Abort };

// The report's text: message, "\n\n例外（", kind name, and the ending. Code page 932.
std::string ExceptionReportText(const std::string& message, const std::string& kindName,
                                ReportEnding ending = ReportEnding::Terminate);

// The message an exception report's `text` was made from: the text before "\n\n例外（", or the
// whole text when it holds none. Code page 932.
std::string_view ExceptionReportMessage(std::string_view text);

// Shows the exception report: that text, caption "例外 - " + the application title, the error
// icon plus `extraStyle`, owned by `owner`.
void ShowExceptionReport(MessageBoxService& box, const std::string& message,
                         const std::string& kindName, WindowHandle owner,
                         ReportEnding ending = ReportEnding::Terminate, unsigned extraStyle = 0);

}  // namespace sorano
