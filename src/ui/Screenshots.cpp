// Saves a picture of each of the five windows, as start-up leaves them, into the folder named
// by the environment variable SORANO_SCREENSHOTS. Run by scripts/screenshots.sh under a virtual
// display. The windows work on a temporary copy of the data/ and help/ folders of the
// installation (the folder of this executable), so a sorano running from that installation
// keeps its work/ folder.

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/FileSystem.h"
#include "platform/Launcher.h"
#include "platform/RecordingMessageBox.h"
#include "stringlist/Cp932.h"
#include "ui/About.h"
#include "ui/Application.h"
#include "ui/QtText.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/Unit4.h"

namespace {

bool Save(QWidget& window, const QDir& folder, const QString& name) {
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return false;
  QTest::qWait(200);
  const QString path = folder.filePath(name + ".png");
  if (!window.grab().save(path)) return false;
  std::printf("%s\n", qPrintable(path));
  return true;
}

// Copies data/ and help/ of the installation into `appDir`; false when any of it fails.
bool CopyInstallation(const std::string& installed, const std::string& appDir) {
  std::error_code ec;
  for (const char* folder : {"/data", "/help"}) {
    std::filesystem::copy(installed + folder, appDir + folder,
                          std::filesystem::copy_options::recursive, ec);
    if (ec) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace sorano;
  QApplication application(argc, argv);
  const char* out = std::getenv("SORANO_SCREENSHOTS");
  if (out == nullptr || *out == '\0') {
    std::fprintf(stderr, "sorano-screenshots: set SORANO_SCREENSHOTS to the output folder\n");
    return 2;
  }
  const QDir folder(QString::fromLocal8Bit(out));
  // Declared before the windows, so that it goes after them and their work/ folder.
  const QTemporaryDir appDir;
  if (!appDir.isValid() || !CopyInstallation(ExecutableDir(), appDir.path().toStdString())) {
    std::fprintf(stderr, "sorano-screenshots: cannot copy the installation\n");
    return 2;
  }
  RecordingMessageBox messages;
  PosixDesktopLauncher launcher;
  TerminateRequest terminate;
  WindowServices services;
  services.AppDir = appDir.path().toStdString();
  services.Messages = &messages;
  services.Launcher = &launcher;
  services.Terminate = &terminate;
  ApplicationWindows windows(services);

  windows.MainForm().Edit1->setText(QStringLiteral("/home/user/Desktop/住所録.csv"));
  const ResultList results = ResultList::FromText(
      Sjis(",,,,,,,,\r\n"
           "\"山田 太郎\",,100-0001,東京都千代田区千代田1-1,,,,東京都千代田区千代田,ＯＫ！\r\n"
           "\"鈴木 "
           "花子\",,〒060-0042,北海道札幌市中央区大通西3丁目,,,,"
           "北海道札幌市中央区大通西（１～１９丁目）,ＯＫ！\r\n"
           "\"佐藤 一郎\",,1000999,東京都千代田区どこか,,,,？,住所変換エラー！\r\n"));
  windows.ResultForm().FillFromRun(results);

  bool saved = Save(windows.MainForm(), folder, "main-window") &&
               Save(windows.ProgressForm(), folder, "progress-window") &&
               Save(windows.ResultForm(), folder, "result-window") &&
               Save(windows.OptionForm(), folder, "options-dialog") &&
               Save(windows.AboutBox(), folder, "about-box");
  for (const auto& box : messages.Boxes) {
    std::fprintf(stderr, "message: %s\n", ToUtf8(box.Text).c_str());
  }
  return saved ? 0 : 1;
}
