#pragma once
// What the window tests share: an installation folder with the sample postal data and an
// About file, a desktop of the test's own, the fake message box and launcher, and the services
// built on them.

#include <QApplication>
#include <QComboBox>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "platform/RecordingMessageBox.h"
#include "support/FakeLauncher.h"
#include "support/TestSupport.h"
#include "ui/WindowServices.h"

namespace sorano::test {

// How the fake update checker behaves.
enum class Checker {
  RemovesFolder,  // lets the program go on
  SignalsUpdate,  // creates the update signal inside the hand-over folder
  Missing,        // cannot be started
};

// A fresh AppDir with data/KEN_ALL.CSV (the sample), a data/JIGYOSYO.CSV of one made-up office,
// help/about.dat, a hand-over folder path
// beside it, and an empty desktop folder (XDG_DESKTOP_DIR while the fixture lives); the fakes
// answer as the test scripts them, the checker removes the folder.
class UiFixture {
 public:
  UiFixture();

  // Makes Launcher play `checker`; `onStart`, when given, runs first each time it starts.
  void PlayChecker(Checker checker, std::function<void()> onStart = {});

  std::string AppDir;
  std::string HandOverDir;
  std::string Desktop;
  RecordingMessageBox Messages;
  FakeLauncher Launcher;
  TerminateRequest Terminate;
  WindowServices Services;

  // The message-box texts shown so far, as UTF-8.
  QStringList Texts() const;

 private:
  TempDir Root_;
  std::unique_ptr<ScopedVariable> DesktopVariable_;
};

// The user chooses item `index` in the combo box: selected, then raised as activated.
void Choose(QComboBox* box, int index);

// The top-level widget named `objectName`, or nullptr.
QWidget* TopLevel(const QString& objectName);

}  // namespace sorano::test

Q_DECLARE_METATYPE(sorano::MessageAnswer)
Q_DECLARE_METATYPE(sorano::test::Checker)
