#pragma once
// The About box: the program's icon and name, the version read once, at construction, from
// help/about.dat, and the edition of the postal data installed at that time.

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
  // Builds the box (hidden), fills Version with line 1 of services.AppDir + "/help/about.dat"
  // and DataBase with the installed postal data's edition ("データベース：令和8年5月26日更新版",
  // from data/KEN_ALL.edition, else the file's date). A failure to read about.dat is reported
  // (no owner, topmost) and then `requestMainClose` asks the main window to close; the labels
  // keep what they had by then.
  TAboutBox(QWidget* owner, const WindowServices& services,
            const std::function<void()>& requestMainClose);
  ~TAboutBox() override;

  // The controls, named as on the form and owned by the box; Version shows line 1 of
  // about.dat, DataBase the postal data's edition.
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
