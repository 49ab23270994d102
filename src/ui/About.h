#pragma once
// The About box: the program's icon and name, and the version and postal data edition read
// once, at construction, from help/about.dat.

#include <QDialog>
#include <functional>

#include "stringlist/StringList.h"
#include "ui/WindowServices.h"

class QFrame;
class QLabel;
class QPushButton;

namespace sorano {

class TAboutBox : public QDialog {
  Q_OBJECT

 public:
  // Builds the box (hidden) and fills Version and DataBase with lines 1 and 2 of
  // services.AppDir + "/help/about.dat". A failure is reported (no owner, topmost) and then
  // `requestMainClose` asks the main window to close; the labels keep what they had by then.
  TAboutBox(QWidget* owner, const WindowServices& services,
            const std::function<void()>& requestMainClose);
  ~TAboutBox() override;

  // The controls, named as on the form and owned by the box; Version and DataBase show the
  // two lines of about.dat.
  QFrame* Panel1 = nullptr;
  QLabel* ProgramIcon = nullptr;
  QLabel* ProductName1 = nullptr;
  QLabel* ProductName2 = nullptr;
  QLabel* Version = nullptr;
  QLabel* DataBase = nullptr;
  QLabel* Copyright = nullptr;
  QPushButton* OKButton = nullptr;

 public slots:
  // Closes the box.
  void OKButtonClick();

 private:
  StringList AboutLines_;
};

}  // namespace sorano
