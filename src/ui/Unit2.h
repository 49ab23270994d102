#pragma once
// The progress window of a check run. It owns the postal engine for the whole run of the
// program: creating the window builds the postal database, destroying it removes the work
// folder again.

#include <QDialog>
#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

#include "postal/CheckProgram.h"
#include "ui/WindowServices.h"

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace sorano {

class TMainForm;
class TResultForm;

// Where a check run stands: Idle lets the window's next activation start a run, Running while
// a run goes on (and after it, until the next start), CancelRequested once the user has asked
// the run to stop.
enum RunStateValue : int { Idle = 0, Running = 1, CancelRequested = -1 };

class TProgressForm : public QDialog {
  Q_OBJECT

 public:
  // Builds the window (hidden) and the CheckProgram on services.AppDir; a failed build has
  // already been reported and has asked the application to terminate.
  TProgressForm(QWidget* owner, const WindowServices& services);
  // Deletes the CheckProgram, which removes AppDir/work.
  ~TProgressForm() override;

  // The postal engine; never null while the window exists.
  CheckProgram& Engine() { return *CheckProgram_; }

  // The main window whose book and mapping a run checks, and the result window a completed run
  // fills. Both must outlive this window or be set back to nullptr.
  void SetRunWindows(TMainForm* mainForm, TResultForm* resultForm);

  // The matching mode of the next run: `mode` for that run only (the user's answer at
  // Continue), nullopt for the stored setting. Every run ends by setting it back to nullopt.
  void SetRunMatchMode(std::optional<MatchMode> mode) { RunMatchMode_ = mode; }

  // Starts the run when RunState is Idle: checks every record of the main window's book, then
  // hands a completed run to the result window; any ending closes this window. Raised once
  // the window is shown; does nothing otherwise.
  void FormActivate();
  // Cancel: the run stops after the record being diagnosed, without results.
  void Button1Click();
  // Lets pending events be handled, at most every PumpInterval; the engine calls it once per
  // record it diagnoses on this window's thread (the other core's records are not waited for).
  // The percentage and the bar are painted then.
  void PumpEvents();

  // The longest time the window goes without handling its events during a run.
  static constexpr std::chrono::milliseconds PumpInterval{15};

  // The controls, named as on the form and owned by the window: the group box "進捗状況"
  // holding the percentage label ("0%" after construction) and the progress bar, and the cancel
  // button "キャンセル".
  QGroupBox* GroupBox1 = nullptr;
  QLabel* Label1 = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QPushButton* Button1 = nullptr;
  // A RunStateValue, Idle after construction.
  int RunState = Idle;

 protected:
  // Starts the run once the window is up (FormActivate).
  void showEvent(QShowEvent* event) override;
  // Minimising takes the main window out of sight (hidden, or minimised with this window by the
  // window manager), restoring during a run shows it again as a window.
  void changeEvent(QEvent* event) override;
  // During a run a close is put off: the run goes on to its end, which closes the window.
  // Closing puts the window state back to normal.
  void closeEvent(QCloseEvent* event) override;
  // Esc closes nothing while a run goes on.
  void reject() override;

 private:
  // Shows the percentage and the bar as far as the run has come.
  void ShowProgress();

  std::unique_ptr<CheckProgram> CheckProgram_;
  TMainForm* MainForm_ = nullptr;
  TResultForm* ResultForm_ = nullptr;
  const WindowServices& Services_;
  bool InRun_ = false;
  // The records each thread of the run has checked, each written by its thread alone (apart, so
  // that the two do not share a cache line).
  struct alignas(64) DoneCount {
    std::atomic<int> Records{0};
  };
  std::array<DoneCount, 2> Done_{};
  // Set once the run is to stop; read by both threads of the run.
  std::atomic<bool> StopRun_{false};
  // The first record's line and the book's line count of the run.
  int RunFirst_ = 0;
  int RunCount_ = 0;
  std::chrono::steady_clock::time_point LastPump_{};
  std::optional<MatchMode> RunMatchMode_;
};

}  // namespace sorano
