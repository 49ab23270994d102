#pragma once
// The desktop program from start to end: the single-instance guard, the current folder, the
// update hand-over, the five windows created once each, the message loop, and the end with the
// windows destroyed in reverse order.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/InstanceLock.h"
#include "platform/Launcher.h"
#include "platform/MessageBox.h"
#include "ui/WindowServices.h"

class QCoreApplication;

namespace sorano {

class TAboutBox;
class TMainForm;
class TOptionForm;
class TProgressForm;
class TResultForm;

// What the program takes from the system; the real program passes the POSIX and Qt services,
// tests pass fakes.
struct AppEnvironment {
  // The installation folder, made the current folder at start.
  std::string AppDir;
  // Every message box of the start, the end and the windows; required.
  MessageBoxService* Messages = nullptr;
  // The single-instance lock, taken first and held until the process ends; required.
  InstanceLock* Lock = nullptr;
  // Starts the update checker and opens the manual; required.
  DesktopLauncher* Launcher = nullptr;
  // The update hand-over folder; nullopt skips the update check.
  std::optional<std::string> HandOverDir;
  // Rest between two tests of the hand-over folders.
  std::chrono::milliseconds HandOverPause{5};
  // Where the postal data, the setting and the work folder are; an empty AppDir in it means
  // everything in AppDir above, as in the build folder.
  InstallationLayout Layout;
  // An address book handed over on the command line (the desktop's "open with"), an absolute
  // path; empty for none. It becomes the main window's path before the window shows.
  std::string OpenFile;
};

// The five windows, created in the order main window, progress window, result window, options
// dialog, About box, each once, and destroyed in the reverse order. An exception from one
// constructor destroys those already made, in reverse order, and passes on.
class ApplicationWindows {
 public:
  explicit ApplicationWindows(const WindowServices& services);
  ~ApplicationWindows();
  ApplicationWindows(const ApplicationWindows&) = delete;
  ApplicationWindows& operator=(const ApplicationWindows&) = delete;

  // Each window, alive as long as this object.
  TMainForm& MainForm() { return *MainForm_; }
  TProgressForm& ProgressForm() { return *ProgressForm_; }
  TResultForm& ResultForm() { return *ResultForm_; }
  TOptionForm& OptionForm() { return *OptionForm_; }
  TAboutBox& AboutBox() { return *AboutBox_; }

 private:
  std::unique_ptr<TMainForm> MainForm_;
  std::unique_ptr<TProgressForm> ProgressForm_;
  std::unique_ptr<TResultForm> ResultForm_;
  std::unique_ptr<TOptionForm> OptionForm_;
  std::unique_ptr<TAboutBox> AboutBox_;
};

// Runs the program on the existing QApplication and returns its exit code. After the lock, an
// update of the postal data that was cut off is finished or undone, and in an installation the
// user's own folders for the data and the work folder are made. Exit code 1 when the
// instance lock cannot be made or is held by another instance (after a message box), 0 when the
// update checker signals an update (before any window exists), after a normal end, and after an
// exception that escaped start-up or the loop (shown in the standard exception box).
int RunApplication(const AppEnvironment& environment);

// The standard exception box: the message, caption the application title, the error icon.
void ShowStandardException(MessageBoxService& messages, const std::string& message);

// Shows the exception being handled (call only inside a catch block) in the standard box; an
// object that is no exception shows with an empty message.
void ShowCurrentException(MessageBoxService& messages);

// True when the environment names a display or a Qt platform the windows can open on.
bool DisplayConfigured();

// Makes Qt's own texts (dialogs, context menus) Japanese and the default locale Japanese, from
// Qt's installed translations; without them Qt's texts stay as they are.
void InstallJapaneseTexts(QCoreApplication& application);

// The real program: with --help or -h it prints its usage and returns 0; without a display it
// says so on standard error and returns 1; else a
// QApplication that reports exceptions escaping event handlers, the Qt message box, the per-user
// lock "Sorano", the POSIX launcher, this user's hand-over folder, the installation layout
// around the executable, and the first argument as a file to open.
int RunDesktopProgram(int argc, char** argv);

}  // namespace sorano
