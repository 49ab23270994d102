#pragma once
// What the window tests share: an installation folder with the sample postal data and an
// About file, a desktop of the test's own, the fake message box and launcher, and the services
// built on them.

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>
#include <QtTest>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/RecordingMessageBox.h"
#include "support/FakeLauncher.h"
#include "support/TestSupport.h"
#include "ui/WindowServices.h"

namespace sorano {
class TMainForm;
}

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

// The user types the path of the book at `path` (code page 932 bytes written there first from
// `utf8`) into the main window, ticks the column-name line and maps name 1, postal code 2 and
// address 1 column 3; the window is shown.
void LoadAndMapBook(TMainForm& main, const std::string& path, const std::string& utf8);

// The top-level widget named `objectName`, or nullptr.
QWidget* TopLevel(const QString& objectName);

// Answers the modal dialogs of a test as they come, each by its objectName. Whenever a dialog
// with a step is the active modal widget, its step runs, and runs again at the next turn of the
// event loop for as long as that dialog stays open: a step that the dialog did not take (a
// busy machine delayed it, the focus moved) is never lost. A step therefore ends by closing its
// dialog directly (accept, reject or a button's click, not a queued call); once its dialog has
// closed, the step is done and a later dialog of the same name is left alone.
class DialogScript : public QObject {
 public:
  explicit DialogScript(std::map<QString, std::function<void(QDialog&)>> steps);
  // The names of the dialogs met, in the order their steps first ran.
  QStringList Met;

 private:
  void Tick();

  std::map<QString, std::function<void(QDialog&)>> Steps_;
  QPointer<QDialog> Current_;
  QString CurrentName_;
  bool Running_ = false;
  QTimer Timer_;
};

// A step that chooses `path` in a file dialog and accepts it. The name is written into the
// dialog's name field itself: QFileDialog::selectFile leaves a field that has the focus empty.
std::function<void(QDialog&)> PickFile(const std::string& path);

}  // namespace sorano::test

// The main function of a window test program: as QTEST_MAIN, with a home of the program's own
// (test::PrivateHome) and Qt's standard paths in test mode, so that no test reads or writes the
// user's own folders.
#define SORANO_UI_TEST_MAIN(TestObject)                                 \
  QTEST_MAIN_WRAPPER(TestObject, sorano::test::PrivateHome privateHome; \
                     QStandardPaths::setTestModeEnabled(true); QTEST_MAIN_SETUP())

Q_DECLARE_METATYPE(sorano::MessageAnswer)
Q_DECLARE_METATYPE(sorano::test::Checker)
