#pragma once
// What the window tests share: an installation folder with the sample postal data and an
// About file, the fake message box and launcher, and the services built on them.

#include <QApplication>
#include <QWidget>
#include <string>

#include "platform/RecordingMessageBox.h"
#include "support/FakeLauncher.h"
#include "support/TestSupport.h"
#include "ui/WindowServices.h"

namespace sorano::test {

// A fresh AppDir with data/KEN_ALL.CSV (the sample), help/about.dat, and a hand-over folder
// path beside it; the fakes answer as the test scripts them.
class UiFixture {
 public:
  UiFixture();

  std::string AppDir;
  std::string HandOverDir;
  RecordingMessageBox Messages;
  FakeLauncher Launcher;
  TerminateRequest Terminate;
  WindowServices Services;

  // The message-box texts shown so far, as UTF-8.
  QStringList Texts() const;

 private:
  TempDir Root_;
};

// The top-level widget named `objectName`, or nullptr.
QWidget* TopLevel(const QString& objectName);

}  // namespace sorano::test

Q_DECLARE_METATYPE(sorano::MessageAnswer)
