#include "UiTestSupport.h"

#include <filesystem>

#include "startup/HandOver.h"
#include "stringlist/Cp932.h"

namespace sorano::test {

UiFixture::UiFixture() {
  AppDir = MakeAppDir(Root_);
  HandOverDir = Root_ / "sorano-handover";
  Desktop = Root_ / "Desktop";
  std::filesystem::create_directory(Desktop);
  DesktopVariable_ = std::make_unique<ScopedVariable>("XDG_DESKTOP_DIR", Desktop);
  std::filesystem::copy_file(SampleKenAllPath(), AppDir + "/data/KEN_ALL.CSV");
  // One made-up business office, so that the explanations find their offices' file.
  WriteBytes(AppDir + "/data/JIGYOSYO.CSV",
             Sj("13101,\"ｻﾝﾌﾟﾙｼｮｳｼﾞ\",\"サンプル商事\",\"東京都\",\"千代田区\",\"丸の内\","
                "\"１丁目１－１\",\"1008888\",\"100  \",\"銀座\",0,0,0\r\n"));
  WriteBytes(AppDir + "/help/about.dat",
             Sj("Version 1.0.0\r\nデータベース：令和8年5月26日更新版\r\n"));
  Services.AppDir = AppDir;
  Services.Messages = &Messages;
  Services.Launcher = &Launcher;
  Services.HandOverDir = HandOverDir;
  Services.HandOverPause = std::chrono::milliseconds(0);
  Services.Terminate = &Terminate;
  PlayChecker(Checker::RemovesFolder);
}

void UiFixture::PlayChecker(Checker checker, std::function<void()> onStart) {
  Launcher.Starts = checker != Checker::Missing;
  Launcher.Checker = [checker, onStart](const std::vector<std::string>& args) {
    if (onStart) onStart();
    if (checker == Checker::RemovesFolder) std::filesystem::remove(args.at(0));
    if (checker == Checker::SignalsUpdate) {
      std::filesystem::create_directory(UpdateSignalDir(args.at(0)));
    }
  };
}

QStringList UiFixture::Texts() const {
  QStringList texts;
  for (const auto& box : Messages.Boxes) texts << QString::fromStdString(ToUtf8(box.Text));
  return texts;
}

void Choose(QComboBox* box, int index) {
  box->setCurrentIndex(index);
  emit box->activated(index);
}

QWidget* TopLevel(const QString& objectName) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() == objectName) return w;
  }
  return nullptr;
}

}  // namespace sorano::test
