#include "ui/Unit2.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "run/CheckRun.h"
#include "ui/QtText.h"
#include "ui/Unit1.h"
#include "ui/Unit3.h"
#include "ui/WindowEngine.h"
#include "ui/WindowStyle.h"

namespace sorano {
namespace {

// True while `window` is hidden or an icon.
bool OutOfSight(const QWidget* window) { return window->isHidden() || window->isMinimized(); }

// Shows `window` again as a window, not as an icon: a window manager that minimised it together
// with the progress window (its transient, openbox among others) would map it minimised again.
void ShowRestored(QWidget* window) {
  window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  window->show();
}

}  // namespace

TProgressForm::TProgressForm(QWidget* owner, const WindowServices& services)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint),
      Services_(services) {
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
  connect(Button1, &QPushButton::clicked, this, &TProgressForm::Button1Click);
  CentreOnScreen(this);

  TerminateRequest* terminate = services.Terminate;
  CheckProgram_ =
      std::make_unique<CheckProgram>(services.AppDir,
                                     CheckProgramHost{services.Messages, [this] { PumpEvents(); },
                                                      [terminate] { terminate->Request(); }},
                                     WindowEngineOptions(services));
}

TProgressForm::~TProgressForm() = default;

void TProgressForm::SetRunWindows(TMainForm* mainForm, TResultForm* resultForm) {
  MainForm_ = mainForm;
  ResultForm_ = resultForm;
}

void TProgressForm::PumpEvents() {
  const auto now = std::chrono::steady_clock::now();
  if (now - LastPump_ < PumpInterval) return;
  LastPump_ = now;
  ShowProgress();
  QCoreApplication::processEvents();
}

void TProgressForm::ShowProgress() {
  const QString percent = QString::number(Percent_) + QLatin1Char('%');
  if (Label1->text() != percent) Label1->setText(percent);
  if (ProgressBar1->value() != Done_) ProgressBar1->setValue(Done_);
}

void TProgressForm::Button1Click() { RunState = CancelRequested; }

void TProgressForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The run starts from the window's own event loop, once the window is up.
  QTimer::singleShot(0, this, &TProgressForm::FormActivate);
}

void TProgressForm::FormActivate() {
  if (RunState != Idle || MainForm_ == nullptr || !isVisible()) return;
  RunState = Running;
  InRun_ = true;
  Percent_ = 0;
  Done_ = 0;
  LastPump_ = {};

  // The run works on copies: nothing the main window does meanwhile changes what is checked.
  const AddressBook book = MainForm_->AddressBook;
  ColumnMap columns;
  columns.Columns = MainForm_->ColumnMap;
  const bool firstLineHoldsNames = MainForm_->CheckBox1->isChecked();
  const BookOrigin origin = MainForm_->LoadedOrigin;

  CheckRunHooks hooks;
  hooks.Diagnose = [this](const DiagnosisInput& input) {
    return CheckProgram_->DiagnoseAddress(input, Handle(this));
  };
  hooks.Upcoming = [this](std::string_view postal) { CheckProgram_->Upcoming(postal); };
  hooks.StopRequested = [this] { return RunState != Running; };
  hooks.Progress = [this](int, int, int percent) {
    Percent_ = percent;
    ++Done_;
  };
  const std::optional<MatchMode> runMode = RunMatchMode_;
  RunMatchMode_.reset();
  // A run is one unit: without the user's choice for it, the stored setting is read once, as a
  // diagnosis reads it, before the first record, and every record is matched with it; the
  // options dialog cannot change a run under way.
  std::optional<MatchMode> matching = runMode;
  CheckRunResult run;
  if (!matching && book.Count() > (firstLineHoldsNames ? 1 : 0)) {
    matching = CheckProgram_->ReadMatchMode(Handle(this));
    if (!matching) run.Outcome = RunOutcome::DiagnosisException;
  }
  if (run.Outcome == RunOutcome::Completed) {
    CheckProgram_->SetRunMatchMode(matching);
    run = RunCheck(book, columns, firstLineHoldsNames, hooks);
    CheckProgram_->SetRunMatchMode(std::nullopt);
  }
  ShowProgress();
  InRun_ = false;

  switch (run.Outcome) {
    case RunOutcome::Completed:
      if (ResultForm_ != nullptr) {
        // The result window explains the rows with the mode they were matched with.
        ResultForm_->FillFromRun(std::move(run.Results),
                                 {matching, firstLineHoldsNames, origin, columns[Role::PostalCode]});
        if (OutOfSight(MainForm_)) ShowRestored(MainForm_);
        ResultForm_->ShowResults();
      }
      break;
    case RunOutcome::Cancelled:
      break;
    case RunOutcome::RecordError:
      Services_.Messages->Show(Sjis("CSVファイル内の書式に誤りがあるようです！確認してください。"),
                               Sjis("エラー"), MessageStyle::IconError, Handle(this));
      if (OutOfSight(MainForm_)) ShowRestored(MainForm_);
      MainForm_->Reset1Execute();
      break;
    case RunOutcome::DiagnosisException:
      Services_.Messages->Show(Sjis("例外が発生したため、アプリケーションを強制終了します！"),
                               Sjis("エラー"), MessageStyle::IconError, Handle(this));
      RunState = Idle;
      MainForm_->close();
      break;
  }
  // A main window closed on the user's word stays closed while the program ends.
  if (OutOfSight(MainForm_) && !Services_.Terminate->Requested()) ShowRestored(MainForm_);
  QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void TProgressForm::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || MainForm_ == nullptr) return;
  if (isMinimized()) {
    // Decided once the window manager has done what it does with the window's owner: some
    // (openbox) minimise it together with its dialog, and hiding it then makes them bring the
    // dialog back at once. A main window minimised so is out of sight as it is.
    QTimer::singleShot(0, this, [this] {
      if (MainForm_ != nullptr && InRun_ && isMinimized() && !MainForm_->isMinimized()) {
        MainForm_->hide();
      }
    });
  } else if (InRun_ && OutOfSight(MainForm_)) {
    // Qt does not always tell the state a restore comes from: the main window simply follows.
    ShowRestored(MainForm_);
  }
}

void TProgressForm::closeEvent(QCloseEvent* event) {
  if (InRun_) {
    event->ignore();
    return;
  }
  setWindowState(Qt::WindowNoState);
  QDialog::closeEvent(event);
}

void TProgressForm::reject() {
  if (!InRun_) QDialog::reject();
}

}  // namespace sorano
