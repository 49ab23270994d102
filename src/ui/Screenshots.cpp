// Saves pictures of the windows into the folder named by the environment variable
// SORANO_SCREENSHOTS: each of the five windows as start-up leaves it, the main window with the
// sample book loaded and mapped, the progress window during a run, and the result window after
// a run of the sample book. Run by scripts/screenshots.sh under a virtual display. The windows
// work in a temporary installation holding the hand-written sample postal data and book, so the
// pictures are the same with or without Japan Post's file, and a sorano running from the build
// keeps its work/ folder. What would differ from one run to the next is fixed: the files' dates
// (the editions shown), the path shown for the book and the point of the run photographed, so
// that a run without changes to the windows leaves the committed pictures as they are.

#include <utime.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "platform/FileSystem.h"
#include "platform/Launcher.h"
#include "platform/RecordingMessageBox.h"
#include "postaldata/PostalUpdate.h"
#include "stringlist/CommaText.h"
#include "stringlist/Cp932.h"
#include "stringlist/FileIo.h"
#include "ui/About.h"
#include "ui/Application.h"
#include "ui/PostalUpdateForm.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/Unit4.h"
#include "ui/WindowStyle.h"

namespace {

using namespace sorano;

bool SaveShown(QWidget& window, const QDir& folder, const QString& name) {
  const QString path = folder.filePath(name + ".png");
  if (!window.grab().save(path)) return false;
  std::printf("%s\n", qPrintable(path));
  return true;
}

bool Save(QWidget& window, const QDir& folder, const QString& name) {
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return false;
  QTest::qWait(200);
  return SaveShown(window, folder, name);
}

void Choose(QComboBox* box, int index) {
  box->setCurrentIndex(index);
  emit box->activated(index);
}

// Gives the file at `path` the modification time of noon on the day given (local time): the
// edition of a postal file without a record of its own.
void SetFileDate(const std::string& path, int year, int month, int day) {
  std::tm noon{};
  noon.tm_year = year - 1900;
  noon.tm_mon = month - 1;
  noon.tm_mday = day;
  noon.tm_hour = 12;
  noon.tm_isdst = -1;
  const std::time_t when = std::mktime(&noon);
  const utimbuf times{when, when};
  ::utime(path.c_str(), &times);
}

// Shows `shown` as the path of the loaded book, which stays loaded and mapped: the temporary
// folder's name would change every picture.
void ShowPath(TMainForm& main, const QString& shown) {
  main.SuppressPathChange = 1;
  main.Edit1->setText(shown);
  main.SuppressPathChange = 0;
}

// Loads `book` with its column names and maps name, postal code and address.
void LoadAndMap(TMainForm& main, const std::string& book) {
  main.Edit1->setText(QString::fromStdString(book));
  main.CheckBox1->click();
  main.CheckBoxes[2]->setChecked(true);
  Choose(main.ComboBoxes[1], 1);
  Choose(main.ComboBoxes[3], 2);
  main.CheckBoxes[4]->setChecked(true);
  Choose(main.ComboBoxes[4], 3);
}

// The sample book's records again and again, so that a run lasts long enough to be seen.
bool WriteLongBook(const std::string& sample, const std::string& path) {
  std::ifstream in(sample, std::ios::binary);
  std::string header, text, line;
  if (!std::getline(in, header)) return false;
  while (std::getline(in, line)) text += line + "\n";
  std::ofstream out(path, std::ios::binary);
  out << header << "\n";
  for (int i = 0; i < 40000; ++i) out << text;
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  InstallJapaneseTexts(application);
  QGuiApplication::setWindowIcon(ProgramIcon());
  const char* out = std::getenv("SORANO_SCREENSHOTS");
  if (out == nullptr || *out == '\0') {
    std::fprintf(stderr, "sorano-screenshots: set SORANO_SCREENSHOTS to the output folder\n");
    return 2;
  }
  const QDir folder(QString::fromLocal8Bit(out));
  const std::string sample = SORANO_SAMPLE_DIR;
  // Declared before the windows, so that it goes after them and their work/ folder.
  const QTemporaryDir appDir;
  const std::string app = appDir.path().toStdString();
  std::error_code ec;
  for (const char* sub : {"/data", "/help", "/Desktop"})
    std::filesystem::create_directory(app + sub, ec);
  std::filesystem::copy_file(sample + "/KEN_ALL.CSV", app + "/data/KEN_ALL.CSV", ec);
  SetFileDate(app + "/data/KEN_ALL.CSV", 2026, 5, 26);
  if (!ec)
    std::filesystem::copy_file(ExecutableDir() + "/help/about.dat", app + "/help/about.dat", ec);
  const std::string book = app + "/Desktop/住所録.csv";
  if (!ec) std::filesystem::copy_file(sample + "/book.csv", book, ec);
  if (ec || !WriteLongBook(book, app + "/Desktop/long.csv")) {
    std::fprintf(stderr, "sorano-screenshots: cannot prepare the sample installation\n");
    return 2;
  }
  RecordingMessageBox messages;
  messages.DefaultYesNo = MessageAnswer::Yes;
  PosixDesktopLauncher launcher;
  TerminateRequest terminate;
  WindowServices services;
  services.AppDir = app;
  services.Messages = &messages;
  services.Launcher = &launcher;
  services.Terminate = &terminate;
  ApplicationWindows windows(services);
  TMainForm& main = windows.MainForm();
  TProgressForm& progress = windows.ProgressForm();

  // The instruction label as it stands once its blinking is over.
  main.Timer1->stop();
  main.Label1->show();
  bool saved = Save(main, folder, "main-window");
  LoadAndMap(main, book);
  ShowPath(main, QStringLiteral("/home/sorano/デスクトップ/住所録.csv"));
  saved = saved && Save(main, folder, "main-window-mapped");

  // The progress window as a long run shows it, then the run is cancelled.
  LoadAndMap(main, app + "/Desktop/long.csv");
  bool progressSaved = false;
  QTimer watch;
  watch.setInterval(60);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!progress.isVisible() || progress.RunState != Running) return;
    watch.stop();
    // A fixed point of the run, wherever it has got to.
    progress.ProgressBar1->setValue(progress.ProgressBar1->maximum() * 42 / 100);
    progress.Label1->setText(QStringLiteral("42%"));
    progressSaved = SaveShown(progress, folder, "progress-window");
    progress.Button1->click();
  });
  watch.start();
  main.Continue1->trigger();
  saved = saved && progressSaved;

  LoadAndMap(main, book);
  main.Continue1->trigger();
  TResultForm& result = windows.ResultForm();
  result.showNormal();
  result.resize(1024, 360);
  // The rows judged, scrolled to the judgements; the row of a code that exists nowhere, with the
  // code its address points to.
  result.WaitForJudgements();
  result.StringGrid1->setCurrentIndex(result.GridFilter->mapFromSource(result.Model->index(4, 2)));
  result.StringGrid1->horizontalScrollBar()->setValue(
      result.StringGrid1->horizontalScrollBar()->maximum());
  saved = saved && QTest::qWaitForWindowExposed(&result) && Save(result, folder, "result-window") &&
          Save(windows.OptionForm(), folder, "options-dialog") &&
          Save(windows.AboutBox(), folder, "about-box");

  // The update window for a made-up next edition of the sample: one code moved, one retired.
  std::string next;
  for (const std::string& line : SplitLines(ReadWholeFile(app + "/data/KEN_ALL.CSV"))) {
    if (line.find("\"1500001\"") != std::string::npos) continue;
    next += line + "\r\n";
  }
  next += FromUtf8(
      "13101,\"100  \",\"1000002\",\"ﾄｳｷｮｳﾄ\",\"ﾁﾖﾀﾞｸ\",\"ｺｳｷｮｶﾞｲｴﾝ\",\"東京都\","
      "\"千代田区\",\"皇居外苑\",0,0,0,0,0,0\r\n");
  WriteWholeFile(app + "/Desktop/KEN_ALL.CSV", next);
  SetFileDate(app + "/Desktop/KEN_ALL.CSV", 2026, 6, 30);
  ValidationRules small;
  small.MinimumRecords = 1;
  small.AllPrefectures = false;
  const UpdatePreview preview =
      PreviewUpdate(app + "/Desktop/KEN_ALL.CSV", app + "/data", app + "/data", small);
  TPostalUpdateForm update(&main, services, preview, result.ResultListCopy);
  saved = saved && Save(update, folder, "postal-update");
  for (const auto& box : messages.Boxes) {
    std::fprintf(stderr, "message: %s\n", ToUtf8(box.Text).c_str());
  }
  return saved ? 0 : 1;
}
