#include "ui/Application.h"

#include <QApplication>
#include <QTimer>
#include <csignal>
#include <filesystem>

#include "platform/FileSystem.h"
#include "postal/KenAllCheck.h"
#include "startup/HandOver.h"
#include "stringlist/Cp932.h"
#include "stringlist/Errors.h"
#include "ui/About.h"
#include "ui/QtMessageBox.h"
#include "ui/QtText.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/Unit4.h"
#include "ui/WindowStyle.h"

namespace sorano {
namespace {

// An exception escaping an event handler is shown and the loop goes on.
class SoranoApplication final : public QApplication {
 public:
  SoranoApplication(int& argc, char** argv, MessageBoxService& messages)
      : QApplication(argc, argv), Messages_(messages) {}

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (...) {
      ShowCurrentException(Messages_);
    }
    return false;
  }

 private:
  MessageBoxService& Messages_;
};

// A postal-data file that is not Japan Post's whole is built as it stands, but the user is told
// once, as the loop starts, over the main window: some verdicts may be wrong.
void WarnOfDamagedPostalData(ApplicationWindows& windows, MessageBoxService& messages) {
  const auto& damage = windows.ProgressForm().Engine().DataDamage();
  if (!damage) return;
  const std::string text = Sjis("郵便番号データが壊れている可能性があります。\n\n") +
                           DescribeKenAllDamage(*damage) +
                           Sjis("\n\n正しく診断できない住所があります！");
  TMainForm* main = &windows.MainForm();
  QTimer::singleShot(0, main, [&messages, main, text] {
    messages.Show(text, Sjis("警告"), MessageStyle::IconWarning, Handle(main));
  });
}

}  // namespace

ApplicationWindows::ApplicationWindows(const WindowServices& services)
    : MainForm_(std::make_unique<TMainForm>(services)),
      ProgressForm_(std::make_unique<TProgressForm>(MainForm_.get(), services)),
      ResultForm_(std::make_unique<TResultForm>(MainForm_.get(), services)),
      OptionForm_(std::make_unique<TOptionForm>(MainForm_.get(), services,
                                                [main = MainForm_.get()] { main->close(); })),
      AboutBox_(std::make_unique<TAboutBox>(MainForm_.get(), services,
                                            [main = MainForm_.get()] { main->close(); })) {
  MainForm_->SetDialogs(OptionForm_.get(), AboutBox_.get());
}

ApplicationWindows::~ApplicationWindows() {
  MainForm_->SetDialogs(nullptr, nullptr);
  AboutBox_.reset();
  OptionForm_.reset();
  ResultForm_.reset();
  ProgressForm_.reset();
  MainForm_.reset();
}

void ShowStandardException(MessageBoxService& messages, const std::string& message) {
  messages.Show(message, std::string(ApplicationTitle), MessageStyle::IconError, nullptr);
}

void ShowCurrentException(MessageBoxService& messages) {
  try {
    throw;
  } catch (const Error& e) {
    ShowStandardException(messages, e.Message());
  } catch (const std::exception& e) {
    ShowStandardException(messages, FromUtf8(e.what()));
  } catch (...) {
    // Something that is no exception is shown as one with an empty message.
    ShowStandardException(messages, {});
  }
}

int RunApplication(const AppEnvironment& environment) {
  MessageBoxService& messages = *environment.Messages;
  switch (environment.Lock->Acquire()) {
    case LockOutcome::Acquired:
      break;
    case LockOutcome::Failed:
      messages.Show(Sjis("問題が発生したため、「Sorano」を終了します！"), Sjis("エラー"),
                    MessageStyle::Topmost | MessageStyle::IconError, nullptr);
      return 1;
    case LockOutcome::AlreadyHeld:
      messages.Show(Sjis("「Sorano」は既に起動しているため、重複して起動することはできません！"),
                    Sjis("エラー"), MessageStyle::Topmost | MessageStyle::IconError, nullptr);
      return 1;
  }

  std::error_code ignored;
  std::filesystem::current_path(environment.AppDir, ignored);

  HandOverHost host;
  host.Launcher = environment.Launcher;
  host.ProcessMessages = [] { QCoreApplication::processEvents(); };
  host.Pause = environment.HandOverPause;
  if (StartupHandOver(environment.HandOverDir, CheckerPath(environment.AppDir), host) ==
      HandOverResult::UpdateSignalled) {
    return 0;
  }

  TerminateRequest terminate;
  const WindowServices services{environment.AppDir,        environment.Messages,
                                environment.Launcher,      environment.HandOverDir,
                                environment.HandOverPause, &terminate};
  try {
    QCoreApplication::setApplicationName(
        QString::fromLatin1(ApplicationTitle.data(), ApplicationTitle.size()));
    QGuiApplication::setWindowIcon(ProgramIcon());
    // Only the main window's close confirmation or a command ends the program.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    ApplicationWindows windows(services);
    if (!terminate.Requested()) {
      windows.MainForm().show();
      WarnOfDamagedPostalData(windows, messages);
      terminate.SetLoopRunning(true);
      QCoreApplication::exec();
      terminate.SetLoopRunning(false);
    }
  } catch (...) {
    ShowCurrentException(messages);
  }
  return 0;
}

int RunDesktopProgram(int argc, char** argv) {
  // A file-size limit makes a write fail with its error (the export's temporary file is then
  // removed) instead of ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
  QtMessageBox messages;
  SoranoApplication application(argc, argv, messages);
  FileInstanceLock lock(FileInstanceLock::DefaultPath("Sorano"));
  PosixDesktopLauncher launcher;
  AppEnvironment environment;
  environment.AppDir = ExecutableDir();
  environment.Messages = &messages;
  environment.Lock = &lock;
  environment.Launcher = &launcher;
  environment.HandOverDir = DefaultHandOverDir();
  return RunApplication(environment);
}

}  // namespace sorano
