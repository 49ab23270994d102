#pragma once
// The options dialog: shows the stored MatchMode as one of three radio buttons and writes the
// user's confirmed choice to data/setup.dat.

#include <QDialog>
#include <functional>
#include <string>

#include "stringlist/StringList.h"
#include "ui/WindowServices.h"

class QGroupBox;
class QPushButton;
class QRadioButton;

namespace sorano {

class TOptionForm : public QDialog {
  Q_OBJECT

 public:
  // Builds the dialog (hidden) without reading the settings file. `requestMainClose` asks the
  // main window to close (with its confirmation) after a reported failure.
  TOptionForm(QWidget* owner, const WindowServices& services,
              std::function<void()> requestMainClose);
  ~TOptionForm() override;

  QGroupBox* GroupBox1 = nullptr;
  QRadioButton* RadioButton1 = nullptr;
  QRadioButton* RadioButton2 = nullptr;
  QRadioButton* RadioButton3 = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  // True once the dialog has filled itself in on showing; gates the enabling of Button1.
  bool ShowCompleted = false;

 public slots:
  // Enables "確定" when the user (not FormShow) checks a radio button.
  void RadioButton1Click();
  // Writes the checked value and closes; a failed write is reported and asks the main window
  // to close, leaving the dialog open.
  void Button1Click();

 protected:
  // Reads the setting afresh and checks its radio button; "確定" starts disabled.
  void showEvent(QShowEvent* event) override;
  // Neither Enter nor Esc belongs to a button here.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void FormShow();

  std::string AppDir_;
  StringList SetupLines_;
  const WindowServices& Services_;
  std::function<void()> RequestMainClose_;
};

}  // namespace sorano
