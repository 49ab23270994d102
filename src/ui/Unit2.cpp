#include "ui/Unit2.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <mutex>
#include <thread>
#include <vector>

#include "postal/PostalTexts.h"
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

// Keeps the reports of the engine on the other thread, where no box can be shown, for this
// window's thread to show once the run has ended.
class HeldReports final : public MessageBoxService {
 public:
  MessageAnswer Show(const std::string& text, const std::string& caption, unsigned style,
                     WindowHandle) override {
    const std::lock_guard lock(Mutex_);
    Reports_.push_back({text, caption, style});
    return MessageAnswer::Ok;
  }

  // Shows the first report kept, if any, owned by `owner`; forgets them all.
  void ShowFirst(MessageBoxService& messages, WindowHandle owner) {
    if (!Reports_.empty()) {
      messages.Show(Reports_.front().Text, Reports_.front().Caption, Reports_.front().Style, owner);
    }
    Reports_.clear();
  }

 private:
  struct Report {
    std::string Text, Caption;
    unsigned Style;
  };
  std::mutex Mutex_;
  std::vector<Report> Reports_;
};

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
  int done = 0;
  for (const DoneCount& count : Done_) done += count.Records.load(std::memory_order_relaxed);
  // As after the record that many records into the book: the figure of a run on one thread.
  const int percent = done > 0 ? RunPercentage(RunFirst_ + done - 1, RunCount_) : 0;
  const QString text = QString::number(percent) + QLatin1Char('%');
  if (Label1->text() != text) Label1->setText(text);
  if (ProgressBar1->value() != done) ProgressBar1->setValue(done);
}

void TProgressForm::Button1Click() {
  RunState = CancelRequested;
  StopRun_.store(true, std::memory_order_relaxed);
}

void TProgressForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The run starts from the window's own event loop, once the window is up.
  QTimer::singleShot(0, this, &TProgressForm::FormActivate);
}

void TProgressForm::FormActivate() {
  if (RunState != Idle || MainForm_ == nullptr || !isVisible()) return;
  RunState = Running;
  InRun_ = true;
  for (DoneCount& count : Done_) count.Records.store(0, std::memory_order_relaxed);
  StopRun_.store(false, std::memory_order_relaxed);
  LastPump_ = {};

  // The run works on copies: nothing the main window does meanwhile changes what is checked.
  const AddressBook book = MainForm_->AddressBook;
  ColumnMap columns;
  columns.Columns = MainForm_->ColumnMap;
  const bool firstLineHoldsNames = MainForm_->CheckBox1->isChecked();
  const BookOrigin origin = MainForm_->LoadedOrigin;

  RunFirst_ = firstLineHoldsNames ? 1 : 0;
  RunCount_ = book.Count();
  const std::optional<MatchMode> runMode = RunMatchMode_;
  RunMatchMode_.reset();
  // A run is one unit: without the user's choice for it, the stored setting is read once, as a
  // diagnosis reads it, before the first record, and every record is matched with it; the
  // options dialog cannot change a run under way.
  std::optional<MatchMode> matching = runMode;
  CheckRunResult run;
  if (!matching && book.Count() > RunFirst_) {
    matching = CheckProgram_->ReadMatchMode(Handle(this));
    if (!matching) run.Outcome = RunOutcome::DiagnosisException;
  }
  // With the matching mode fixed a record needs nothing but the database: a book of two blocks
  // or more is checked on both cores, this thread taking its blocks between its events, an
  // engine of its own on the other thread. Its reports wait for this thread.
  const int blockRecords =
      Services_.CheckBlockRecords > 0 ? Services_.CheckBlockRecords : RunBlockRecords;
  HeldReports held;
  std::unique_ptr<CheckProgram> second;
  if (run.Outcome == RunOutcome::Completed && book.Count() - RunFirst_ >= 2 * blockRecords &&
      std::thread::hardware_concurrency() >= 2) {
    second = CheckProgram_->CloneForThread({&held, {}, {}});
  }
  // One report at most, as a run on one thread shows: the other thread's only when this one
  // showed none.
  bool reported = false;
  std::vector<CheckRunHooks> parts(second ? 2 : 1);
  for (std::size_t k = 0; k < parts.size(); ++k) {
    CheckProgram& engine = k == 0 ? *CheckProgram_ : *second;
    const WindowHandle owner = k == 0 ? Handle(this) : nullptr;
    parts[k].Diagnose = [&engine, owner, k, &reported](const DiagnosisInput& input) {
      std::string diagnosis = engine.DiagnoseAddress(input, owner);
      if (k == 0 && diagnosis == ExceptionResult()) reported = true;
      return diagnosis;
    };
    parts[k].Upcoming = [&engine](std::string_view postal) { engine.Upcoming(postal); };
    std::atomic<int>& done = Done_[k].Records;
    parts[k].Progress = [&done](int, int, int) {
      done.store(done.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    };
  }
  // The cancel reaches the other thread through StopRun_; a RunState changed otherwise is seen
  // by this thread after its record.
  parts[0].StopRequested = [this] {
    if (RunState != Running) StopRun_.store(true, std::memory_order_relaxed);
    return StopRun_.load(std::memory_order_relaxed);
  };
  if (second) {
    parts[1].StopRequested = [this] { return StopRun_.load(std::memory_order_relaxed); };
  }
  if (run.Outcome == RunOutcome::Completed) {
    CheckProgram_->SetRunMatchMode(matching);
    if (second) second->SetRunMatchMode(matching);
    // The events of the run's start are handled before the first record, as on one thread.
    PumpEvents();
    run = RunCheckInParts(book, columns, firstLineHoldsNames, parts, blockRecords);
    CheckProgram_->SetRunMatchMode(std::nullopt);
  }
  second.reset();
  if (!reported) held.ShowFirst(*Services_.Messages, Handle(this));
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
