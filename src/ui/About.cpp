/*
 * Builds the About dialog at fixed pixel positions, then fills it from help/about.dat and the
 * installed postal data. The constructor finishes even when that load fails: the error is reported
 * and the main window is asked to close, while the box still exists for its owner.
 */
#include "ui/About.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "postaldata/Edition.h"
#include "stringlist/Errors.h"
#include "ui/QtText.h"
#include "ui/WindowEngine.h"
#include "ui/WindowStyle.h"

namespace sorano {

TAboutBox::TAboutBox(QWidget* owner, const WindowServices& services,
                     const std::function<void()>& requestMainClose)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName("AboutBox");
  setWindowTitle(QStringLiteral("バージョン情報"));
  setFont(JapaneseFont(12));
  // The size is fixed, and every Place rectangle is an absolute position on the form, so moving a
  // control means changing its numbers.
  setFixedSize(298, 244);

  Panel1 = Place(new QFrame(this), "Panel1", {8, 8, 282, 192});
  // A lowered outer bevel around a raised inner one: Qt draws that pair as a sunken box of
  // one-pixel lines.
  Panel1->setFrameShape(QFrame::Box);
  Panel1->setFrameShadow(QFrame::Sunken);
  Panel1->setLineWidth(1);
  Panel1->setMidLineWidth(0);
  ProgramIcon = Place(new QLabel(Panel1), "ProgramIcon", {16, 16, 64, 64});
  ProgramIcon->setPixmap(ProgramIconPixmap(64));
  ProgramIcon->setScaledContents(true);
  ProductName1 =
      Place(new QLabel(QStringLiteral("住所録チェック"), Panel1), "ProductName1", {89, 24, 97, 12});
  ProductName2 =
      Place(new QLabel(QStringLiteral("Sorano"), Panel1), "ProductName2", {89, 40, 177, 15});
  ProductName2->setFont(JapaneseFont(15));
  Version =
      Place(new QLabel(QStringLiteral("Version 1.0.0"), Panel1), "Version", {89, 60, 177, 12});
  Version->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  DataBase = Place(new QLabel(QStringLiteral("データベース：平成xx年xx月xx日更新版"), Panel1),
                   "DataBase", {8, 104, 266, 12});
  DataBase->setAlignment(Qt::AlignCenter);
  Copyright = Place(new QLabel(QStringLiteral("Copyright © Sorano"), Panel1), "Copyright",
                    {81, 156, 115, 12});
  OKButton = Place(new QPushButton(QStringLiteral("閉じる"), this), "OKButton", {210, 216, 80, 20});
  OKButton->setDefault(true);
  connect(OKButton, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);
  CentreOnScreen(this);

  // An about.dat with no lines makes Strings(0) throw StringListError after the file was read.
  try {
    AboutLines_.LoadFromFile(services.AppDir + "/help/about.dat");
    // Version is set before the edition lookup, so a failure there leaves the new version text in
    // place.
    Version->setText(Qs(AboutLines_.Strings(0)));
    // The edition is that of the postal data installed, which an update changes.
    const auto edition = InstalledEdition(WindowPostalDataDir(services) + "/KEN_ALL.CSV");
    // An absent edition shows a fixed message saying that there is no postal data, rather than a
    // date.
    DataBase->setText(edition ? Qs(DatabaseLine(*edition))
                              : QStringLiteral("データベース：郵便番号データがありません"));
  } catch (const Error& e) {
    ShowExceptionReport(*services.Messages, e.Message(), e.KindName(), nullptr,
                        ReportEnding::Terminate, MessageStyle::Topmost);
    // The close request runs only after the report, so the user sees the message before the main
    // window starts to close.
    requestMainClose();
  }
}

TAboutBox::~TAboutBox() = default;

// accept() hides the dialog and ends any exec() with the Accepted result.
void TAboutBox::OKButtonClick() { accept(); }

}  // namespace sorano
