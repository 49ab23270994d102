/*
 * Sets up the window tests: each UiFixture builds a private installation folder under its own
 * temporary root, with the sample postal data, one business-office line and an About file. It
 * points XDG_DESKTOP_DIR at a desktop folder of its own and wires the recording message box, the
 * fake launcher and the terminate request into one WindowServices. PlayChecker reprograms the
 * launcher at any time. DialogScript polls every 10 ms for the active modal dialog and runs the
 * step stored under that dialog's objectName. The free helpers act as the user would on combo
 * boxes, the main window and file dialogs.
 */
#include "UiTestSupport.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <filesystem>

#include "startup/HandOver.h"
#include "stringlist/Cp932.h"
#include "ui/Unit1.h"

namespace sorano::test {

// The body runs only after every member, including Root_ declared last, is constructed, so the
// temporary root already exists here.
UiFixture::UiFixture() {
  AppDir = MakeAppDir(Root_);
  HandOverDir = Root_ / "sorano-handover";
  Desktop = Root_ / "Desktop";
  std::filesystem::create_directory(Desktop);
  // Members are destroyed in reverse order, so the variable is restored before Root_ removes the
  // folders.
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
  // No pause between hand-over steps.
  Services.HandOverPause = std::chrono::milliseconds(0);
  Services.Terminate = &Terminate;
  PlayChecker(Checker::RemovesFolder);
}

void UiFixture::PlayChecker(Checker checker, std::function<void()> onStart) {
  // Only Missing makes the launcher refuse to start; the other two run the lambda below.
  Launcher.Starts = checker != Checker::Missing;
  Launcher.Checker = [checker, onStart](const std::vector<std::string>& args) {
    if (onStart) onStart();
    // The first argument is taken as the hand-over folder; at() throws std::out_of_range when the
    // launcher gets no arguments.
    if (checker == Checker::RemovesFolder) std::filesystem::remove(args.at(0));
    if (checker == Checker::SignalsUpdate) {
      std::filesystem::create_directory(UpdateSignalDir(args.at(0)));
    }
  };
}

QStringList UiFixture::Texts() const {
  QStringList texts;
  // Each recorded text goes through ToUtf8 before becoming a QString.
  for (const auto& box : Messages.Boxes) texts << QString::fromStdString(ToUtf8(box.Text));
  return texts;
}

void Choose(QComboBox* box, int index) {
  box->setCurrentIndex(index);
  // setCurrentIndex emits only currentIndexChanged, and nothing at all when the index is already
  // current; activated is emitted so that handlers tied to a user's choice run in both cases.
  emit box->activated(index);
}

QWidget* TopLevel(const QString& objectName) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    // The first widget with that name in topLevelWidgets() order wins.
    if (w->objectName() == objectName) return w;
  }
  return nullptr;
}

DialogScript::DialogScript(std::map<QString, std::function<void(QDialog&)>> steps)
    : Steps_(std::move(steps)) {
  // Asked at every turn of a busy loop, never assuming when the dialog comes.
  Timer_.setInterval(10);
  // The timeout is also delivered inside the nested event loop of a modal exec(), which is how a
  // step reaches a dialog that blocks the test.
  connect(&Timer_, &QTimer::timeout, this, &DialogScript::Tick);
  Timer_.start();
}

void DialogScript::Tick() {
  // A step that waits inside (a nested loop) is not run again from within itself.
  if (Running_) return;
  // A dialog that was deleted (the QPointer is null) or hidden has finished its step; erasing the
  // entry keeps a later dialog of the same name from running it again.
  if (!CurrentName_.isEmpty() && (Current_.isNull() || !Current_->isVisible())) {
    Steps_.erase(CurrentName_);
    CurrentName_.clear();
    Current_.clear();
  }
  // Null when no modal widget is active or when it is not a QDialog.
  auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
  if (dialog == nullptr) return;
  const auto step = Steps_.find(dialog->objectName());
  if (step == Steps_.end()) return;
  // A step whose checks failed may not have closed its dialog: the test ends instead of waiting.
  if (QTest::currentTestFailed()) {
    dialog->reject();
    return;
  }
  // Met gains a name only for a new dialog, not on each repeated run against the same open one.
  if (Current_ != dialog) {
    Current_ = dialog;
    CurrentName_ = dialog->objectName();
    Met << CurrentName_;
  }
  Running_ = true;
  step->second(*dialog);
  Running_ = false;
}

void LoadAndMapBook(TMainForm& main, const std::string& path, const std::string& utf8) {
  WriteBytes(path, Sj(utf8));
  main.Edit1->setText(QString::fromStdString(path));
  // A real click, so the tick goes through the box's own signals.
  QTest::mouseClick(main.CheckBox1, Qt::LeftButton);
  main.CheckBoxes[2]->setChecked(true);
  // Choose rather than setCurrentIndex, so the window reacts as it would to the user.
  Choose(main.ComboBoxes[1], 1);
  Choose(main.ComboBoxes[3], 2);
  main.CheckBoxes[4]->setChecked(true);
  Choose(main.ComboBoxes[4], 3);
  main.show();
}

std::function<void(QDialog&)> PickFile(const std::string& path) {
  return [path](QDialog& d) {
    // The cast is unchecked: this step is only for dialogs that are QFileDialogs.
    auto& dialog = static_cast<QFileDialog&>(d);
    // The child named fileNameEdit exists only in Qt's widget-based dialog; without it selectFile
    // is the only way in.
    if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
      name->setText(QString::fromStdString(path));
    } else {
      dialog.selectFile(QString::fromStdString(path));
    }
    // QFileDialog's own accept, reached through the public one of QDialog.
    d.accept();
  };
}

}  // namespace sorano::test
