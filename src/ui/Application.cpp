#include "ui/Application.h"

#include <unistd.h>
#include <QApplication>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QTimer>
#include <QTranslator>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "platform/FileSystem.h"
#include "platform/Installation.h"
#include "postal/KenAllCheck.h"
#include "postaldata/Edition.h"
#include "postaldata/PostalDataStore.h"
#include "startup/HandOver.h"
#include "stringlist/Cp932.h"
#include "stringlist/Errors.h"
#include "ui/About.h"
#include "ui/QtMessageBox.h"
#include "ui/QtText.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/Unit4.h"
#include "ui/WindowStyle.h"

namespace sorano {
namespace {

// An exception escaping an event handler is shown and the loop goes on.
class SoranoApplication final : public QApplication {
 public:
  SoranoApplication(int& argc, char** argv, MessageBoxService& messages)
      : QApplication(argc, argv), Messages_(messages) {}

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (...) {
      ShowCurrentException(Messages_);
    }
    return false;
  }

 private:
  MessageBoxService& Messages_;
};

// A postal-data file that is not Japan Post's whole is built as it stands, but the user is told
// once, as the loop starts, over the main window: some verdicts may be wrong.
void WarnOfDamagedPostalData(ApplicationWindows& windows, MessageBoxService& messages) {
  const auto& damage = windows.ProgressForm().Engine().DataDamage();
  if (!damage) return;
  const std::string text = Sjis("郵便番号データが壊れている可能性があります。\n\n") +
                           DescribeKenAllDamage(*damage) +
                           Sjis("\n\n正しく診断できない住所があります！");
  TMainForm* main = &windows.MainForm();
  QTimer::singleShot(0, main, [&messages, main, text] {
    messages.Show(text, Sjis("警告"), MessageStyle::IconWarning, Handle(main));
  });
}

// Said when the program cannot open its windows, on standard error since there is nowhere else.
constexpr const char* NoDisplayMessage =
    "Sorano を起動するにはデスクトップの画面（ディスプレイ）が必要です（画面のない環境で住所録を"
    "チェックするには、コマンドライン版の sorano-check をお使いください）。\n";

// What --help prints.
constexpr const char* Usage =
    R"(使い方: sorano [住所録.csv]

Sorano のメイン画面を開き、住所録（CSV ファイル）の各レコードの郵便番号と住所を、日本郵便の
郵便番号データ（KEN_ALL.CSV）と照合します。住所録を指定すると、そのパスを入れた状態で開きます。

  例: sorano ~/Desktop/住所録.csv

住所録の文字コード: シフトJIS（コードページ 932）、または BOM 付きの UTF-8 か UTF-16。BOM の
ない UTF-8 も内容から判別します。どの文字コードで読んだかは、パスの欄の上に表示されます。

インストールしたプログラムは、郵便番号データと設定（setup.dat）を ~/.local/share/sorano/data
から読みます（郵便番号データを更新するまでは、同梱の share/sorano/data の版を使います）。
作業用のフォルダーは ~/.local/state/sorano/work です。

画面のない環境、大きな住所録、スクリプトからの照合には sorano-check を、郵便番号データの確認と
更新には sorano-data を使います（どちらも --help で使い方を表示します）。

  -h, --help            この使い方を表示して終了する
)";

// Set while Qt opens its connection to the display: a fatal message then means that no display
// can be used, which ends the program with the sentence above instead of an abort.
bool OpeningDisplay = false;
QtMessageHandler PreviousHandler = nullptr;

void DisplayFailureHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg && OpeningDisplay) {
    std::fputs(NoDisplayMessage, stderr);
    std::fflush(stderr);
    ::_exit(1);
  }
  if (PreviousHandler != nullptr) PreviousHandler(type, context, text);
}

// No start meets half an update; an installation's own folders exist before anything is
// written there (the setting's folder is never made by the setting itself).
void PrepareUserFolders(const InstallationLayout& layout) {
  if (layout.AppDir.empty()) return;
  MakeUserFolders(layout);
  if (IsDirectory(layout.DataDir)) PostalDataStore(layout.DataDir).Recover();
}

}  // namespace

bool DisplayConfigured() {
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

void InstallJapaneseTexts(QCoreApplication& application) {
  QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  for (const char* catalogue : {"qtbase", "qt"}) {
    auto* translator = new QTranslator(&application);
    if (translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QString::fromLatin1(catalogue),
                         QStringLiteral("_"), folder)) {
      QCoreApplication::installTranslator(translator);
    } else {
      delete translator;
    }
  }
}

ApplicationWindows::ApplicationWindows(const WindowServices& services)
    : MainForm_(std::make_unique<TMainForm>(services)),
      ProgressForm_(std::make_unique<TProgressForm>(MainForm_.get(), services)),
      ResultForm_(std::make_unique<TResultForm>(MainForm_.get(), services)),
      OptionForm_(std::make_unique<TOptionForm>(MainForm_.get(), services,
                                                [main = MainForm_.get()] { main->close(); })),
      AboutBox_(std::make_unique<TAboutBox>(MainForm_.get(), services,
                                            [main = MainForm_.get()] { main->close(); })) {
  MainForm_->SetDialogs(OptionForm_.get(), AboutBox_.get());
  MainForm_->SetRunWindows(ProgressForm_.get(), ResultForm_.get());
  if (!ProgressForm_->Engine().BuildFailed())
    ResultForm_->SetExplainSource(&ProgressForm_->Engine());
}

ApplicationWindows::~ApplicationWindows() {
  MainForm_->SetDialogs(nullptr, nullptr);
  MainForm_->SetRunWindows(nullptr, nullptr);
  AboutBox_.reset();
  OptionForm_.reset();
  ResultForm_.reset();
  ProgressForm_.reset();
  MainForm_.reset();
}

void ShowStandardException(MessageBoxService& messages, const std::string& message) {
  messages.Show(message, std::string(ApplicationTitle), MessageStyle::IconError, nullptr);
}

void ShowCurrentException(MessageBoxService& messages) {
  try {
    throw;
  } catch (const Error& e) {
    ShowStandardException(messages, e.Message());
  } catch (const std::exception& e) {
    ShowStandardException(messages, FromUtf8(e.what()));
  } catch (...) {
    // Something that is no exception is shown as one with an empty message.
    ShowStandardException(messages, {});
  }
}

int RunApplication(const AppEnvironment& environment) {
  MessageBoxService& messages = *environment.Messages;
  // Every window and message box carries the program's icon, the first ones too.
  QGuiApplication::setWindowIcon(ProgramIcon());
  switch (environment.Lock->Acquire()) {
    case LockOutcome::Acquired:
      break;
    case LockOutcome::Failed:
      messages.Show(Sjis("問題が発生したため、「Sorano」を終了します！"), Sjis("エラー"),
                    MessageStyle::Topmost | MessageStyle::IconError, nullptr);
      return 1;
    case LockOutcome::AlreadyHeld:
      messages.Show(Sjis("「Sorano」は既に起動しているため、重複して起動することはできません！"),
                    Sjis("エラー"), MessageStyle::Topmost | MessageStyle::IconError, nullptr);
      return 1;
  }

  std::error_code ignored;
  std::filesystem::current_path(environment.AppDir, ignored);
  PrepareUserFolders(environment.Layout);

  HandOverHost host;
  host.Launcher = environment.Launcher;
  host.ProcessMessages = [] { QCoreApplication::processEvents(); };
  host.Pause = environment.HandOverPause;
  if (StartupHandOver(environment.HandOverDir, CheckerPath(environment.AppDir), host) ==
      HandOverResult::UpdateSignalled) {
    return 0;
  }

  TerminateRequest terminate;
  WindowServices services;
  services.AppDir = environment.AppDir;
  services.Messages = environment.Messages;
  services.Launcher = environment.Launcher;
  services.HandOverDir = environment.HandOverDir;
  services.HandOverPause = environment.HandOverPause;
  services.Terminate = &terminate;
  services.Layout = environment.Layout;
  try {
    QCoreApplication::setApplicationName(
        QString::fromLatin1(ApplicationTitle.data(), ApplicationTitle.size()));
    // Only the main window's close confirmation or a command ends the program.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    ApplicationWindows windows(services);
    if (!terminate.Requested()) {
      windows.MainForm().show();
      // The file given is read once the main window is up, so that a message about it has the
      // window behind it.
      if (!environment.OpenFile.empty()) {
        const QString path = QString::fromStdString(environment.OpenFile);
        QTimer::singleShot(0, &windows.MainForm(),
                           [&windows, path] { windows.MainForm().SetPathText(path); });
      }
      WarnOfDamagedPostalData(windows, messages);
      // Once the main window is up, and without holding anything up.
      QTimer::singleShot(0, &windows.MainForm(), [&windows] {
        windows.MainForm().SuggestPostalUpdate(LocalDate(std::time(nullptr)));
      });
      terminate.SetLoopRunning(true);
      QCoreApplication::exec();
      terminate.SetLoopRunning(false);
    }
  } catch (...) {
    ShowCurrentException(messages);
  }
  return 0;
}

int RunDesktopProgram(int argc, char** argv) {
  // Asked from a terminal, and answered there, with or without a display.
  for (int k = 1; k < argc; ++k) {
    const std::string_view arg = argv[k];
    if (arg == "--help" || arg == "-h") {
      std::fputs(Usage, stdout);
      return 0;
    }
  }
  if (!DisplayConfigured()) {
    std::fputs(NoDisplayMessage, stderr);
    return 1;
  }
  // A file-size limit makes a write fail with its error (the export's temporary file is then
  // removed) instead of ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
  QtMessageBox messages;
  PreviousHandler = qInstallMessageHandler(DisplayFailureHandler);
  OpeningDisplay = true;
  // Qt reads the system's locale from the environment once: Japanese, so that the dialogs show
  // dates and sizes as the rest of the program does. The programs it starts keep the user's.
  const char* userLocale = std::getenv("LC_ALL");
  const std::optional<std::string> savedLocale =
      userLocale != nullptr ? std::optional<std::string>(userLocale) : std::nullopt;
  ::setenv("LC_ALL", "ja_JP.UTF-8", 1);
  SoranoApplication application(argc, argv, messages);
  (void)QLocale::system();
  if (savedLocale) {
    ::setenv("LC_ALL", savedLocale->c_str(), 1);
  } else {
    ::unsetenv("LC_ALL");
  }
  OpeningDisplay = false;
  InstallJapaneseTexts(application);
  FileInstanceLock lock(FileInstanceLock::DefaultPath("Sorano"));
  PosixDesktopLauncher launcher;
  AppEnvironment environment;
  environment.Layout = FindInstallation(ExecutableDir());
  environment.AppDir = environment.Layout.AppDir;
  environment.Messages = &messages;
  environment.Lock = &lock;
  environment.Launcher = &launcher;
  environment.HandOverDir = DefaultHandOverDir();
  // Qt has taken its own options out of the arguments by now.
  const QStringList args = QCoreApplication::arguments();
  if (args.size() >= 2 && !args[1].startsWith('-')) {
    std::error_code ec;
    environment.OpenFile = std::filesystem::absolute(args[1].toStdString(), ec).string();
  }
  return RunApplication(environment);
}

}  // namespace sorano
