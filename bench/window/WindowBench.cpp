// Times the desktop program's main job on a book, on the offscreen platform: loading the book
// and listing its columns once its path is typed, and the check run from Continue until the
// result window is shown; the judging of the rows, taking every sure suggestion with the grid
// painted again, and undoing it; then prints the process's peak memory.
//
//   sorano-window-bench APPDIR BOOK.csv [RUNS]
// APPDIR holds data/KEN_ALL.CSV. The book's first line holds column names; the columns are
// mapped as sorano-make-book writes them: name 1, postal code 2, address 3 and 4.

#include <sys/resource.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QAction>
#include <QTableView>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/RecordingMessageBox.h"
#include "ui/Application.h"
#include "ui/Unit1.h"
#include "ui/Unit3.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point from) {
  return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

void Choose(QComboBox* box, int index) {
  box->setCurrentIndex(index);
  emit box->activated(index);
}

// A launcher that starts nothing: the bench needs no checker and no viewer.
class NoLauncher final : public sorano::DesktopLauncher {
 public:
  bool StartProgram(const std::string&, const std::vector<std::string>&) override { return false; }
  bool OpenFile(const std::string&, const std::string&) override { return false; }
  bool OpenWebAddress(const std::string&) override { return false; }
};

}  // namespace

int main(int argc, char** argv) {
  using namespace sorano;
  if (argc < 3) {
    std::fprintf(stderr, "usage: sorano-window-bench APPDIR BOOK.csv [RUNS]\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
  RecordingMessageBox messages;
  messages.DefaultYesNo = MessageAnswer::Yes;
  NoLauncher launcher;
  TerminateRequest terminate;
  WindowServices services;
  services.AppDir = argv[1];
  services.Messages = &messages;
  services.Launcher = &launcher;
  services.Terminate = &terminate;

  const auto built = Clock::now();
  ApplicationWindows windows(services);
  std::printf("windows and postal database: %.0f ms\n", Milliseconds(built));
  TMainForm& main = windows.MainForm();
  TResultForm& result = windows.ResultForm();
  main.show();

  double bestLoad = 1e18, bestRun = 1e18;
  for (int i = 0; i < runs; ++i) {
    main.Edit1->clear();
    const auto typed = Clock::now();
    main.Edit1->setText(QString::fromLocal8Bit(argv[2]));
    const double load = Milliseconds(typed);
    if (main.ComboBoxes[3]->count() < 2) {
      std::fprintf(stderr, "the book could not be loaded\n");
      return 1;
    }
    main.CheckBox1->click();
    main.CheckBoxes[2]->setChecked(true);
    Choose(main.ComboBoxes[1], 1);
    Choose(main.ComboBoxes[3], 2);
    main.CheckBoxes[4]->setChecked(true);
    Choose(main.ComboBoxes[4], 3);
    main.CheckBoxes[5]->setChecked(true);
    Choose(main.ComboBoxes[5], 4);

    result.hide();
    const auto started = Clock::now();
    main.Continue1->trigger();
    if (!QTest::qWaitForWindowExposed(&result)) {
      std::fprintf(stderr, "the result window was not shown\n");
      return 1;
    }
    const double run = Milliseconds(started);
    std::printf("run %d: load and list %.1f ms, Continue to results shown %.1f ms (%d rows)\n",
                i + 1, load, run, result.Model->rowCount());
    bestLoad = std::min(bestLoad, load);
    bestRun = std::min(bestRun, run);
  }
  // Every sure suggestion of the last run taken (the question answered Yes) and the grid
  // painted again, once the rows are judged; then the step undone.
  const auto judging = Clock::now();
  result.WaitForJudgements();
  std::printf("judging the rows: %.1f ms\n", Milliseconds(judging));
  const auto taking = Clock::now();
  const int taken = result.TakeSureCodes();
  result.StringGrid1->viewport()->repaint();
  QCoreApplication::processEvents();
  std::printf("take every sure suggestion: %d rows, %.1f ms (under 1 s)\n", taken,
              Milliseconds(taking));
  const auto undoing = Clock::now();
  result.UndoAction->trigger();
  result.StringGrid1->viewport()->repaint();
  QCoreApplication::processEvents();
  std::printf("undo it: %.1f ms\n", Milliseconds(undoing));
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("best: load and list %.1f ms, Continue to results shown %.1f ms\n", bestLoad,
              bestRun);
  std::printf("peak memory: %.0f MB\n", usage.ru_maxrss / 1024.0);
  return 0;
}
