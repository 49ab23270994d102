/*
 * Runs the options dialog for the stored MatchMode. The constructor builds the fixed-geometry
 * widgets and their wiring. Each show made by the program reloads the setting into SetupLines_ and
 * checks the matching radio button, and 確定 writes the checked choice back. ShowCompleted keeps 確定
 * disabled until the user changes the choice after a successful load. A load or save Error is
 * reported through Services_.Messages, and then RequestMainClose_ is called instead of accepting.
 */
#include "ui/Unit4.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>

#include "settings/MatchMode.h"
#include "stringlist/Errors.h"
#include "ui/QtText.h"
#include "ui/WindowEngine.h"
#include "ui/WindowStyle.h"

namespace sorano {

TOptionForm::TOptionForm(QWidget* owner, const WindowServices& services,
                         std::function<void()> requestMainClose)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      AppDir_(WindowLayout(services).SetupRoot),
      Services_(services),
      RequestMainClose_(std::move(requestMainClose)) {
  setObjectName("OptionForm");
  setWindowTitle(QStringLiteral("オプション"));
  setFont(JapaneseFont(11));
  setFixedSize(336, 142);

  GroupBox1 = Place(new QGroupBox(QStringLiteral("住所照合チェック処理の設定"), this), "GroupBox1",
                    {8, 8, 320, 88});
  RadioButton1 =
      Place(new QRadioButton(QStringLiteral("すべての照合を行う（都道府県名／市区町村名／町域名）"),
                             GroupBox1),
            "RadioButton1", {8, 24, 304, 17});
  RadioButton2 = Place(new QRadioButton(QStringLiteral("都道府県名の照合を省略する"), GroupBox1),
                       "RadioButton2", {8, 40, 304, 17});
  RadioButton3 = Place(new QRadioButton(QStringLiteral("照合を行わない"), GroupBox1),
                       "RadioButton3", {8, 56, 304, 17});
  // This default is checked before the toggled connections exist, so it fires no click. FormShow
  // replaces it on every show.
  RadioButton1->setChecked(true);
  Button1 = Place(new QPushButton(QStringLiteral("確定"), this), "Button1", {162, 112, 80, 20});
  Button2 =
      Place(new QPushButton(QStringLiteral("キャンセル"), this), "Button2", {248, 112, 80, 20});
  for (QPushButton* button : {Button1, Button2}) {
    button->setAutoDefault(false);
    button->setDefault(false);
  }
  setTabOrder(RadioButton1, RadioButton2);
  setTabOrder(RadioButton2, RadioButton3);
  setTabOrder(RadioButton3, Button1);
  setTabOrder(Button1, Button2);

  // Any radio button becoming checked, by the user or by FormShow, reaches RadioButton1Click. The
  // unchecking half of each toggle is dropped.
  for (QRadioButton* radio : {RadioButton1, RadioButton2, RadioButton3}) {
    connect(radio, &QRadioButton::toggled, this, [this](bool checked) {
      if (checked) RadioButton1Click();
    });
  }
  connect(Button1, &QPushButton::clicked, this, &TOptionForm::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
  // Centring comes after setFixedSize because CentreOnScreen uses the window's current width and
  // height.
  CentreOnScreen(this);
}

TOptionForm::~TOptionForm() = default;

void TOptionForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only shows made by the program reload. A spontaneous show from the window system keeps the
  // user's unsaved choice.
  if (!event->spontaneous()) FormShow();
}

void TOptionForm::FormShow() {
  // Cleared first so that the setChecked below does not enable 確定.
  ShowCompleted = false;
  Button1->setEnabled(false);
  MatchMode mode;
  try {
    mode = LoadMatchMode(AppDir_, SetupLines_);
  } catch (const Error& e) {
    ShowExceptionReport(*Services_.Messages, e.Message(), e.KindName(), Handle(this));
    // ShowCompleted stays false here, so 確定 cannot be enabled during this showing.
    RequestMainClose_();
    return;
  }
  // Any mode other than the first two shows as the third button.
  QRadioButton* radio = mode == MatchMode::MatchAll              ? RadioButton1
                        : mode == MatchMode::MatchSkipPrefecture ? RadioButton2
                                                                 : RadioButton3;
  radio->setChecked(true);
  radio->setFocus();
  ShowCompleted = true;
}

void TOptionForm::RadioButton1Click() {
  if (ShowCompleted) Button1->setEnabled(true);
}

void TOptionForm::Button1Click() {
  const MatchMode mode = RadioButton1->isChecked()   ? MatchMode::MatchAll
                         : RadioButton2->isChecked() ? MatchMode::MatchSkipPrefecture
                                                     : MatchMode::MatchNone;
  try {
    SaveMatchMode(AppDir_, SetupLines_, mode);
  } catch (const Error& e) {
    // The save failure uses the Abort ending. The return skips accept(), so the dialog stays open.
    ShowExceptionReport(*Services_.Messages, e.Message(), e.KindName(), Handle(this),
                        ReportEnding::Abort);
    RequestMainClose_();
    return;
  }
  accept();
}

void TOptionForm::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Skips QDialog::keyPressEvent, which would reject on Esc and press a default button on
      // Enter.
      event->ignore();
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

}  // namespace sorano
