/*
 * The main window, where the user picks a CSV address book, maps its columns to seven roles and
 * starts a check run. The constructor builds the menus and actions first, then the toolbar, path,
 * sheet and mapping controls, and last the blinking instruction label and an application-wide hint
 * filter. Menu actions go through the shared WindowServices for messages, launching and
 * termination. The option and about dialogs come in through SetDialogs, and the progress and
 * result windows through SetRunWindows. Until SetRunWindows gives a progress window, Continue does
 * nothing. Closing and running both check the result window for taken codes no save holds before
 * anything is replaced or ended.
 */
#include "ui/Unit1.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>

#include "run/BookWarnings.h"
#include "settings/MatchMode.h"
#include "startup/HandOver.h"
#include "startup/VariousFilesOpen.h"
#include "ui/About.h"
#include "ui/FileSelect.h"
#include "ui/QtText.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/Unit4.h"
#include "ui/WindowEngine.h"
#include "ui/WindowStyle.h"

namespace sorano {
namespace {

// The client area's fixed width, which the toolbar also spans.
constexpr int ClientWidth = 324;
// The design's 338 pixels and a row for a workbook's sheet under the path.
constexpr int ClientHeight = 364;

// Keeps every hint of the application on screen for HintHidePause. A widget may carry a hint of
// its own in the property "Hint", which wins over the tooltip of its action.
class HintTiming : public QObject {
 public:
  using QObject::QObject;

 protected:
  // Installed on the whole application, so it sees tooltip events of every widget in every window.
  // A valid but empty "Hint" yields an empty text and returns false, so Qt then shows the ordinary
  // tooltip with its own timing. ToolButton1's Hint shows instead of its action's tooltip.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ToolTip || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    const QVariant own = widget->property("Hint");
    const QString hint = own.isValid() ? own.toString() : widget->toolTip();
    if (hint.isEmpty()) return false;
    // Returning true after this consumes the event, so Qt's default tooltip does not replace the
    // one shown with the HintHidePause duration.
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), hint, widget, {},
                       HintHidePause);
    return true;
  }
};

}  // namespace

// The flags list the minimise and close buttons but no maximise button, which suits the fixed size
// set at the end.
TMainForm::TMainForm(const WindowServices& services)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                               Qt::WindowCloseButtonHint),
      AppDir(services.AppDir),
      Services_(services) {
  setObjectName("MainForm");
  setWindowTitle(QStringLiteral("Sorano"));
  setFont(JapaneseFont(12));

  auto* client = new QWidget(this);
  client->setObjectName("Client");
  client->setFixedSize(ClientWidth, ClientHeight);
  setCentralWidget(client);

  // The actions must exist before the toolbar buttons, which take Continue1 and Reset1 as their
  // default actions.
  CreateActions();
  CreateImportControls(client);

  Label1 = Place(
      new QLabel(QStringLiteral("まず最初に、CSV形式の住所録ファイルを用意してください。"), client),
      "Label1", {8, 34, 302, 12});
  Label1->setStyleSheet(QStringLiteral("color: navy;"));

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(500);
  connect(Timer1, &QTimer::timeout, this, &TMainForm::Timer1Timer);
  Timer1->start();

  // Parented to the window, so the filter is destroyed with it.
  qApp->installEventFilter(new HintTiming(this));
  setAcceptDrops(true);

  // The central widget is fixed at 324 by 364, so the window adds the menu bar's height to it;
  // with a 22-pixel menu bar the window is 324 by 386.
  setFixedSize(ClientWidth, ClientHeight + menuBar()->sizeHint().height());
  CentreOnScreen(this);
}

TMainForm::~TMainForm() = default;

void TMainForm::SetDialogs(TOptionForm* optionForm, TAboutBox* aboutBox) {
  OptionForm_ = optionForm;
  AboutBox_ = aboutBox;
}

// Detaches the previous progress window before switching, so it no longer points at this window;
// null arguments simply leave no run windows.
void TMainForm::SetRunWindows(TProgressForm* progressForm, TResultForm* resultForm) {
  if (ProgressForm_ != nullptr) ProgressForm_->SetRunWindows(nullptr, nullptr);
  ProgressForm_ = progressForm;
  ResultForm_ = resultForm;
  if (ProgressForm_ != nullptr) ProgressForm_->SetRunWindows(this, resultForm);
}

void TMainForm::CreateActions() {
  auto action = [this](const QString& text, const char* name) {
    auto* a = new QAction(text, this);
    a->setObjectName(QString::fromLatin1(name));
    return a;
  };
  New1 = action(QStringLiteral("新規作成(&N)..."), "New1");
  Exit1 = action(QStringLiteral("アプリケーションの終了(&X)"), "Exit1");
  // The menu item adds "..." to the action's own caption, which the toolbar shows; Qt's
  // derived icon text would drop the "&" of both actions, so it is given.
  Continue1 = action(QStringLiteral("続行(&C)..."), "Continue1");
  Continue1->setIconText(QStringLiteral("続行(&C)"));
  Continue1->setToolTip(QStringLiteral("続行：処理を進めます。"));
  Continue1->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
  Continue1->setProperty("Category", QStringLiteral("作業"));
  // Continue1 starts disabled; Reset1 is enabled once the path field loses focus (see
  // eventFilter).
  Continue1->setEnabled(false);
  Reset1 = action(QStringLiteral("リセット(&R)"), "Reset1");
  Reset1->setIconText(Reset1->text());
  Reset1->setToolTip(QStringLiteral("リセット：アプリケーションを初期化します。"));
  Reset1->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
  Reset1->setProperty("Category", QStringLiteral("作業"));
  Reset1->setEnabled(false);
  Option = action(QStringLiteral("オプション(&O)..."), "Option");
  Manual1 = action(QStringLiteral("アプリケーション マニュアル(&M)"), "Manual1");
  LatestEdition1 = action(QStringLiteral("最新版の確認と更新(&L)..."), "LatestEdition1");
  PostalUpdate1 = action(QStringLiteral("郵便番号データの更新(&U)..."), "PostalUpdate1");
  PostalRollback1 =
      action(QStringLiteral("郵便番号データを前の版に戻す(&B)..."), "PostalRollback1");
  About1 = action(QStringLiteral("本アプリケーションについて(&A)..."), "About1");

  connect(New1, &QAction::triggered, this, &TMainForm::New1Click);
  connect(Exit1, &QAction::triggered, this, &TMainForm::Exit1Click);
  connect(Continue1, &QAction::triggered, this, &TMainForm::Continue1Execute);
  connect(Reset1, &QAction::triggered, this, &TMainForm::Reset1Execute);
  connect(Option, &QAction::triggered, this, &TMainForm::OptionClick);
  connect(Manual1, &QAction::triggered, this, &TMainForm::Manual1Click);
  connect(LatestEdition1, &QAction::triggered, this, &TMainForm::LatestEdition1Click);
  connect(About1, &QAction::triggered, this, &TMainForm::About1Click);
  connect(PostalUpdate1, &QAction::triggered, this, &TMainForm::PostalUpdate1Click);
  connect(PostalRollback1, &QAction::triggered, this, &TMainForm::PostalRollback1Click);

  File1 = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
  File1->setObjectName("File1");
  File1->addAction(New1);
  File1->addSeparator()->setObjectName("N1");
  File1->addAction(Exit1);
  Work1 = menuBar()->addMenu(QStringLiteral("作業(&W)"));
  Work1->setObjectName("Work1");
  Work1->addAction(Continue1);
  Work1->addAction(Reset1);
  Work1->addSeparator()->setObjectName("N2");
  Work1->addAction(Option);
  Help1 = menuBar()->addMenu(QStringLiteral("ヘルプ(&H)"));
  Help1->setObjectName("Help1");
  Help1->addAction(Manual1);
  Help1->addSeparator()->setObjectName("N3");
  Help1->addAction(LatestEdition1);
  Help1->addAction(PostalUpdate1);
  Help1->addAction(PostalRollback1);
  Help1->addSeparator()->setObjectName("N4");
  Help1->addAction(About1);
}

void TMainForm::CreateImportControls(QWidget* client) {
  ToolBar1 = Place(new QToolBar(client), "ToolBar1", {0, 0, ClientWidth, 26});
  ToolBar1->setMovable(false);
  ToolBar1->setFloatable(false);
  ToolBar1->setIconSize({16, 16});
  ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
  ToolBar1->setContentsMargins(8, 0, 0, 0);
  ToolBar1->setStyleSheet(
      QStringLiteral("QToolBar { border-top: 1px solid palette(mid); border-bottom: 1px solid "
                     "palette(mid); }"));
  auto toolButton = [this](QAction* action, const char* name) {
    auto* button = new QToolButton(ToolBar1);
    button->setObjectName(QString::fromLatin1(name));
    button->setDefaultAction(action);
    button->setAutoRaise(true);
    ToolBar1->addWidget(button);
    return button;
  };
  ToolButton1 = toolButton(Continue1, "ToolButton1");
  ToolButton1->setProperty("Hint", QStringLiteral("続行：作業を進めます。"));
  ToolButton2 = toolButton(Reset1, "ToolButton2");

  Label2 =
      Place(new QLabel(QStringLiteral("CSVファイルのパス："), client), "Label2", {8, 56, 120, 12});
  // Which encoding the loaded book was read in, beside the path.
  Label4 = Place(new QLabel(client), "Label4", {128, 56, 188, 12});
  Label4->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Edit1 = Place(new QLineEdit(client), "Edit1", {8, 72, 276, 20});
  Button1 = Place(new QPushButton(QStringLiteral("..."), client), "Button1", {288, 72, 28, 20});
  Button1->setToolTip(QStringLiteral("「CSVファイルの参照」ダイアログを表示します。"));
  Label5 = Place(new QLabel(QStringLiteral("シート："), client), "Label5", {8, 100, 56, 12});
  ComboBox8 = Place(new QComboBox(client), "ComboBox8", {64, 96, 252, 20});
  ComboBox8->setToolTip(QStringLiteral("Excel ブックのどのシートを住所録として読むかを選びます。"));
  ShowSheets({});
  CheckBox1 =
      Place(new QCheckBox(QStringLiteral("先頭行に列名が入ったCSVファイルを使用する"), client),
            "CheckBox1", {8, 126, 308, 17});
  GroupBox1 = Place(new QGroupBox(QStringLiteral("出力する列の設定"), client), "GroupBox1",
                    {8, 150, 308, 206});

  // One row per role, in role order: name, name 2, postal code, address 1 to 4.
  const QString captions[7] = {QStringLiteral("氏名："),
                               QStringLiteral("氏名（２）："),
                               QStringLiteral("郵便番号（必須）："),
                               QStringLiteral("住所："),
                               QStringLiteral("住所（２）："),
                               QStringLiteral("住所（３）："),
                               QStringLiteral("住所（４）：")};
  // Role r sits at y = 20 + 26r: name at 20, address 4 at 176, within the group box's 206 pixels.
  // Each role gets ComboBoxes[r + 1], so the postal code's box is ComboBoxes[3]. Checkboxes skip
  // the required postal code, which gets only Label3.
  for (int role = 0; role < 7; ++role) {
    const int y = 20 + role * 26;
    // The second role of each chain sits indented under the one it depends on.
    const int indent = (role == 1 || role >= 4) ? 12 : 0;
    const QRect captionRect(8 + indent, y + 2, 120 - indent, 17);
    if (role == 2) {
      Label3 = Place(new QLabel(captions[role], GroupBox1), "Label3", captionRect);
      Label3->setEnabled(false);
    } else {
      // Maps roles to checkbox numbers: 0→2, 1→3, 3→4, 4→5, 5→6 and 6→7, so CheckBoxes[2..7] are
      // filled and none is made for role 2.
      const int k = role < 2 ? role + 2 : role + 1;
      auto* box = new QCheckBox(captions[role], GroupBox1);
      CheckBoxes[k] = Place(box, QString("CheckBox%1").arg(k).toLatin1().constData(), captionRect);
      box->setEnabled(false);
    }
    auto* combo = new QComboBox(GroupBox1);
    ComboBoxes[role + 1] =
        Place(combo, QString("ComboBox%1").arg(role + 1).toLatin1().constData(), {132, y, 168, 20});
    // Each box starts with the single entry "［未選択］" and closed, that is, greyed and disabled.
    ResetComboBox(combo);
    SetComboBoxOpen(combo, false);
  }
  CheckBox1->setEnabled(false);

  OpenDialog1 = new QFileDialog(this);
  OpenDialog1->setObjectName("OpenDialog1");
  OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
  OpenDialog1->setFileMode(QFileDialog::ExistingFile);
  // "*.csv" lists data.CSV too, as the path field accepts it.
  OpenDialog1->setFilter(OpenDialog1->filter() & ~QDir::CaseSensitive);
  OpenDialog1->setLabelText(QFileDialog::Accept, QStringLiteral("選択(&S)"));
  // Wide enough that names, sizes, kinds and dates show whole.
  OpenDialog1->resize(760, 460);
  // If the dialog has no child of that name, the columns keep their widths.
  if (auto* details = OpenDialog1->findChild<QTreeView*>("treeView")) {
    const int widths[] = {300, 90, 120, 140};
    for (int c = 0; c < 4; ++c) details->header()->resizeSection(c, widths[c]);
  }
  // Set up like OpenDialog1, except that its detail columns keep their widths.
  OpenDialog2 = new QFileDialog(this);
  OpenDialog2->setObjectName("OpenDialog2");
  OpenDialog2->setOption(QFileDialog::DontUseNativeDialog);
  OpenDialog2->setFileMode(QFileDialog::ExistingFile);
  OpenDialog2->setFilter(OpenDialog2->filter() & ~QDir::CaseSensitive);
  OpenDialog2->setLabelText(QFileDialog::Accept, QStringLiteral("選択(&S)"));
  OpenDialog2->resize(760, 460);
  UpdateRollbackState();

  connect(Button1, &QPushButton::clicked, this, &TMainForm::Button1Click);
  connect(Edit1, &QLineEdit::textChanged, this, &TMainForm::Edit1Change);
  // activated: the user's choice only, never the list filled by a load.
  connect(ComboBox8, &QComboBox::activated, this, &TMainForm::ComboBox8Change);
  // Routes focus-out events of the path field and its browse button to TMainForm::eventFilter.
  Edit1->installEventFilter(this);
  Button1->installEventFilter(this);
  // Only a user's toggle counts: clicked is not raised when code changes the check state.
  connect(CheckBox1, &QCheckBox::clicked, this, &TMainForm::CheckBox1Click);
  for (int k = 2; k <= 7; ++k) {
    // Unchecking by code runs the handling too, as the chains expect.
    connect(CheckBoxes[k], &QCheckBox::toggled, this, [this, k] { CheckBox2Click(CheckBoxes[k]); });
  }
  for (int k = 1; k <= 7; ++k) {
    // activated: the user's choice only, never an index set by code.
    if (k == 3) {
      // The postal-code box alone has its own handler; the other six share ComboBox1Change.
      connect(ComboBoxes[k], &QComboBox::activated, this, &TMainForm::ComboBox3Change);
    } else {
      connect(ComboBoxes[k], &QComboBox::activated, this,
              [this, k] { ComboBox1Change(ComboBoxes[k]); });
    }
  }
}

// A closed box draws its text in a fixed grey (160, 160, 164) in every palette group, so it looks
// the same whether the window is active or not. An open box takes the active WindowText colour.
void TMainForm::SetComboBoxOpen(QComboBox* comboBox, bool open) {
  QPalette palette = comboBox->palette();
  const QColor colour =
      open ? palette.color(QPalette::Active, QPalette::WindowText) : QColor(160, 160, 164);
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    palette.setColor(group, QPalette::ButtonText, colour);
    palette.setColor(group, QPalette::Text, colour);
  }
  comboBox->setPalette(palette);
  comboBox->setEnabled(open);
}

void TMainForm::ResetComboBox(QComboBox* comboBox) {
  comboBox->clear();
  comboBox->addItem(QStringLiteral("［未選択］"));
  comboBox->setCurrentIndex(0);
}

// The first tick only sets BlinkCount to 1; ticks at counts 1 to 6 toggle the label, and the tick
// at 7 stops the timer. That makes six toggles over about four seconds at 500 ms each, so a label
// that started visible ends visible.
void TMainForm::Timer1Timer() {
  if (BlinkCount == 0) {
    BlinkCount = 1;
  } else if (BlinkCount > 6) {
    Timer1->stop();
  } else {
    Label1->setVisible(Label1->isHidden());
    ++BlinkCount;
  }
}

// The question is asked only when a path has been entered. A refusal keeps everything as it is;
// otherwise the form is reset and the browse dialog opened.
void TMainForm::New1Click() {
  if (!Edit1->text().isEmpty()) {
    const MessageAnswer answer =
        Services_.Messages->Show(Sjis("現在の設定内容を破棄します！よろしいですか？"), Sjis("確認"),
                                 MessageStyle::IconQuestion | MessageStyle::YesNo, Handle(this));
    if (answer != MessageAnswer::Yes) return;
  }
  Reset1Execute();
  Button1Click();
}

// Goes straight to the termination request, so closeEvent's question is not asked.
void TMainForm::Exit1Click() { Services_.Terminate->Request(); }

void TMainForm::OptionClick() {
  // Both dialogs run modally, and each menu item does nothing while its dialog is unset.
  if (OptionForm_ != nullptr) OptionForm_->exec();
}

void TMainForm::About1Click() {
  if (AboutBox_ != nullptr) AboutBox_->exec();
}

void TMainForm::Manual1Click() {
  auto opener = std::make_unique<VariousFilesOpen>(*Services_.Launcher);
  opener->SetFileName(AppDir + "/help/manual.pdf");
  std::unique_ptr<ProgramRun> run = opener->OpenWatched();
  // A null run means the opener could not be started at all; a run that starts but fails is
  // reported later by WatchOpener.
  if (!run) {
    Services_.Messages->Show(Sjis("ファイルのオープンエラーが発生しました！"), Sjis("エラー"),
                             MessageStyle::IconError, Handle(this));
    return;
  }
  WatchOpener(std::move(run));
}

// The poll lambda is copied into the connection and also called directly below. The shared_ptr
// lets every copy share the run, which lives until the timer is deleted and the local copy has
// gone.
void TMainForm::WatchOpener(std::unique_ptr<ProgramRun> run) {
  // The opener may run as long as the viewer it starts; it is asked now and then, so that the
  // window never waits for it.
  auto* timer = new QTimer(this);
  timer->setInterval(100);
  std::shared_ptr<ProgramRun> watched(std::move(run));
  auto poll = [this, timer, watched] {
    const std::optional<int> status = watched->ExitStatus();
    if (!status) return;
    timer->stop();
    // deleteLater removes the timer and its connection after this tick, releasing the connection's
    // copy of the run.
    timer->deleteLater();
    if (*status != 0) {
      Services_.Messages->Show(Sjis("ファイルのオープンエラーが発生しました！"), Sjis("エラー"),
                               MessageStyle::IconError, Handle(this));
    }
  };
  connect(timer, &QTimer::timeout, this, poll);
  timer->start();
  // An opener that has already ended is handled at once, without waiting the first 100 ms.
  poll();
}

// Other warnings are joined into one message box, each after a blank line and a bullet. A missing
// prefecture is kept back for a yes/no question of its own; if several are reported, the last one
// is asked about. The result is MatchSkipPrefecture only on "yes"; nullopt leaves the stored mode,
// or MatchAll when none is stored, to the run.
std::optional<MatchMode> TMainForm::WarnBeforeRun() {
  sorano::ColumnMap columns;
  columns.Columns = ColumnMap;
  const MatchMode stored =
      PeekMatchMode(WindowLayout(Services_).SetupRoot).value_or(MatchMode::MatchAll);
  const std::vector<BookWarning> warnings =
      CheckBookBeforeRun(AddressBook, columns, CheckBox1->isChecked(), stored);
  std::string listed;
  const BookWarning* prefecture = nullptr;
  for (const BookWarning& warning : warnings) {
    if (warning.Kind == BookWarningKind::PrefectureMissing) {
      prefecture = &warning;
      continue;
    }
    listed += Sjis("\n\n・") + BookWarningText(warning, columns, WarningReader::Window);
  }
  if (!listed.empty()) {
    Services_.Messages->Show(Sjis("住所録と列の選択に、次の点が見つかりました。") + listed,
                             Sjis("警告"), MessageStyle::IconWarning, Handle(this));
  }
  if (prefecture == nullptr) return std::nullopt;
  const MessageAnswer answer = Services_.Messages->Show(
      BookWarningText(*prefecture, columns, WarningReader::Window) +
          Sjis("\n\nこの処理に限り、都道府県名の照合を省略しますか？\n"
               "（「はい」で都道府県名の照合を省略します。オプションの設定は変わりません。"
               "「いいえ」で今の設定のまま照合します）"),
      Sjis("確認"), MessageStyle::IconQuestion | MessageStyle::YesNo, Handle(this));
  if (answer == MessageAnswer::Yes) return MatchMode::MatchSkipPrefecture;
  return std::nullopt;
}

// The steps run in order: warnings, confirmation, the result window's unsaved-code check, then the
// progress window. Declining at any step leaves the previous results untouched.
void TMainForm::Continue1Execute() {
  if (ProgressForm_ == nullptr) return;
  const std::optional<MatchMode> runMode = WarnBeforeRun();
  const MessageAnswer answer = Services_.Messages->Show(
      Sjis("これより、CSVファイルに対してのプログラムによるチェック処理を開始します！\n"
           "なお、処理件数によっては時間がかかる場合がありますので、ご了承ください。\n\n"
           "処理を続行しますか？"),
      Sjis("確認"), MessageStyle::IconQuestion | MessageStyle::YesNo, Handle(this));
  if (answer != MessageAnswer::Yes) return;
  // A new run replaces the rows the taken codes belong to: the result window asks about them.
  if (ResultForm_ != nullptr && ResultForm_->HasUnsavedCodes() && !ResultForm_->close()) return;
  ProgressForm_->Label1->setText(QStringLiteral("0%"));
  // The bar counts records; a book with no records gives the range 0 to 0.
  ProgressForm_->ProgressBar1->setRange(0, AddressBook.Count());
  ProgressForm_->ProgressBar1->setValue(0);
  ProgressForm_->RunState = Idle;
  ProgressForm_->SetRunMatchMode(runMode);
  // The run happens inside this modal loop, so the call returns only when the progress window
  // closes.
  ProgressForm_->exec();
}

// Leaving the path field always enables Reset, even with an empty path; leaving the browse button
// disables it when the path is empty. The event is passed on either way.
bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    if (watched == Edit1) Reset1->setEnabled(true);
    if (watched == Button1 && Edit1->text().isEmpty()) Reset1->setEnabled(false);
  }
  return QMainWindow::eventFilter(watched, event);
}

void TMainForm::LatestEdition1Click() {
  // Stays disabled while the hand-over runs, since processEvents could otherwise start it a second
  // time.
  LatestEdition1->setEnabled(false);
  HandOverHost host;
  host.Launcher = Services_.Launcher;
  host.ProcessMessages = [] { QCoreApplication::processEvents(); };
  // Stops the hand-over once termination has been requested, for example from the menu while it
  // waits.
  host.Abandon = [this] { return Services_.Terminate->Requested(); };
  host.Pause = Services_.HandOverPause;
  const HandOverResult result = OnDemandHandOver(Services_.HandOverDir, CheckerPath(AppDir), host);
  // A signalled update ends the application and leaves the item disabled; every other result
  // enables it again.
  if (result == HandOverResult::UpdateSignalled) {
    Services_.Terminate->Request();
    return;
  }
  if (IsHandOverFailure(result)) {
    Services_.Messages->Show(Sjis("問題が発生したため、「最新版の確認と更新」処理を中止します！"),
                             Sjis("エラー"), MessageStyle::IconError, Handle(this));
  }
  LatestEdition1->setEnabled(true);
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  raise();
  activateWindow();
}

// The question comes first; after a "yes", the result window may still refuse to close over
// unsaved codes, and then this window stays open too. Only a "yes" that nothing refuses requests
// termination.
void TMainForm::closeEvent(QCloseEvent* event) {
  const MessageAnswer answer =
      Services_.Messages->Show(Sjis("アプリケーションを終了してよろしいですか？"), Sjis("確認"),
                               MessageStyle::IconQuestion | MessageStyle::YesNo, Handle(this));
  // Taken codes that no save holds are asked about by their window before anything ends.
  if (answer == MessageAnswer::Yes && ResultForm_ != nullptr && ResultForm_->HasUnsavedCodes() &&
      !ResultForm_->close()) {
    event->ignore();
    return;
  }
  if (answer == MessageAnswer::Yes) {
    Services_.Terminate->Request();
    event->accept();
  } else {
    event->ignore();
  }
}

}  // namespace sorano
