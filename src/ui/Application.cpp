#include "ui/Application.h"

#include <QApplication>
#include <QLineEdit>
#include <filesystem>

#include "platform/FileSystem.h"
#include "platform/Installation.h"
#include "postaldata/PostalDataStore.h"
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

// No start meets half an update; an installation's own folders exist before anything is
// written there (the setting's folder is never made by the setting itself).
void PrepareUserFolders(const InstallationLayout& layout) {
  if (layout.AppDir.empty()) return;
  if (layout.Installed) {
    MakeFolders(layout.DataDir);
    const std::size_t slash = layout.WorkDir.rfind('/');
    if (slash != std::string::npos) MakeFolders(layout.WorkDir.substr(0, slash));
  }
  if (IsDirectory(layout.DataDir)) PostalDataStore(layout.DataDir).Recover();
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
  PrepareUserFolders(environment.Layout);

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
                                environment.HandOverPause, &terminate,
                                environment.Layout};
  try {
    QCoreApplication::setApplicationName(
        QString::fromLatin1(ApplicationTitle.data(), ApplicationTitle.size()));
    QGuiApplication::setWindowIcon(ProgramIcon());
    // Only the main window's close confirmation or a command ends the program.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    ApplicationWindows windows(services);
    if (!terminate.Requested()) {
      if (!environment.OpenFile.empty()) {
        windows.MainForm().Edit1->setText(QString::fromStdString(environment.OpenFile));
      }
      windows.MainForm().show();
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
  QtMessageBox messages;
  SoranoApplication application(argc, argv, messages);
  FileInstanceLock lock(FileInstanceLock::DefaultPath("Sorano"));
  PosixDesktopLauncher launcher;
  AppEnvironment environment;
  environment.Layout = FindInstallation(ExecutableDir());
  environment.AppDir = environment.Layout.AppDir;
  environment.Messages = &messages;
  environment.Lock = &lock;
  environment.Launcher = &launcher;
  environment.HandOverDir = DefaultHandOverDir();
  // Qt has taken its own options out of the arguments by now.
  const QStringList args = QCoreApplication::arguments();
  if (args.size() >= 2 && !args[1].startsWith('-')) {
    std::error_code ec;
    environment.OpenFile = std::filesystem::absolute(args[1].toStdString(), ec).string();
  }
  return RunApplication(environment);
}

}  // namespace sorano
