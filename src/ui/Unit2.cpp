#include "ui/Unit2.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "ui/WindowStyle.h"

namespace sorano {

TProgressForm::TProgressForm(QWidget* owner, const WindowServices& services)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint) {
  setObjectName("ProgressForm");
  setWindowTitle(QStringLiteral("処理中..."));
  setFont(JapaneseFont(12));
  setFixedSize(416, 108);

  GroupBox1 = Place(new QGroupBox(QStringLiteral("進捗状況"), this), "GroupBox1", {8, 8, 400, 56});
  Label1 = Place(new QLabel(QStringLiteral("0%"), GroupBox1), "Label1", {360, 10, 32, 12});
  Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  ProgressBar1 = Place(new QProgressBar(GroupBox1), "ProgressBar1", {8, 24, 384, 16});
  ProgressBar1->setTextVisible(false);
  Button1 =
      Place(new QPushButton(QStringLiteral("キャンセル"), this), "Button1", {328, 80, 80, 20});
  Button1->setAutoDefault(false);
  CentreOnScreen(this);

  TerminateRequest* terminate = services.Terminate;
  CheckProgram_ = std::make_unique<CheckProgram>(
      services.AppDir,
      CheckProgramHost{services.Messages, [] { QCoreApplication::processEvents(); },
                       [terminate] { terminate->Request(); }});
}

TProgressForm::~TProgressForm() = default;

}  // namespace sorano
