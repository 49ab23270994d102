#pragma once
// The progress window of a check run. It owns the postal engine for the whole run of the
// program: creating the window builds the postal database, destroying it removes the work
// folder again.

#include <QDialog>
#include <memory>

#include "postal/CheckProgram.h"
#include "ui/WindowServices.h"

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace sorano {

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

  // The controls, named as on the form and owned by the window: the group box "進捗状況"
  // holding the percentage label ("0%" after construction) and the progress bar, and the cancel
  // button "キャンセル".
  QGroupBox* GroupBox1 = nullptr;
  QLabel* Label1 = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QPushButton* Button1 = nullptr;
  // A RunStateValue, Idle after construction.
  int RunState = Idle;

 private:
  std::unique_ptr<CheckProgram> CheckProgram_;
};

}  // namespace sorano
