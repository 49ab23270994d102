/*
 * Builds the code page 932 exception report and shows it through a MessageBoxService. The opening
 * separator lives in one function-local static, so ExceptionReportText writes the very bytes
 * ExceptionReportMessage searches for.
 */
#include "platform/MessageBox.h"

#include "stringlist/Cp932.h"

namespace sorano {
namespace {

const std::string& ReportOpening() {
  // Converted once, on first use.
  static const std::string opening = FromUtf8("\n\n例外（");
  return opening;
}

}  // namespace

std::string ExceptionReportText(const std::string& message, const std::string& kindName,
                                ReportEnding ending) {
  const std::string& opening = ReportOpening();
  static const std::string terminate = FromUtf8("）が発生したため、アプリケーションを終了します！");
  static const std::string abort = FromUtf8("）が発生したため、処理を中止します！");
  return message + opening + kindName + (ending == ReportEnding::Terminate ? terminate : abort);
}

std::string_view ExceptionReportMessage(std::string_view text) {
  // find gives npos when the opening is absent, and substr(0, npos) keeps the whole text;
  // "X\n\n例外（E）…" gives "X".
  return text.substr(0, text.find(ReportOpening()));
}

void ShowExceptionReport(MessageBoxService& box, const std::string& message,
                         const std::string& kindName, WindowHandle owner, ReportEnding ending,
                         unsigned extraStyle) {
  static const std::string caption = FromUtf8("例外 - ") + std::string(ApplicationTitle);
  box.Show(ExceptionReportText(message, kindName, ending), caption,
           MessageStyle::IconError | extraStyle, owner);
}

}  // namespace sorano
