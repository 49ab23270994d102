// The whole start-up and end, run in-process with the fake message box and launcher.

#include <QDir>
#include <QTimer>
#include <QtTest>
#include <filesystem>

#include <QLabel>
#include <QLineEdit>
#include "UiTestSupport.h"
#include "platform/FileSystem.h"
#include "platform/InstanceLock.h"
#include "startup/HandOver.h"
#include "stringlist/Cp932.h"

#include "ui/About.h"
#include "ui/Application.h"
#include "ui/QtText.h"
#include "ui/Unit1.h"
#include "ui/Unit3.h"

using namespace sorano;

namespace {

using test::Checker;

// Counts the widgets created while it watches the application.
class WidgetCreations : public QObject {
 public:
  // Incremented once for each QEvent::Create that reaches a widget while the filter is installed.
  // handOver compares "Count > 0" with whether any window was expected, so only zero versus
  // non-zero matters.
  int Count = 0;

 protected:
  // Returning false only observes the event; the event still goes on to its target unchanged.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Create && watched->isWidgetType()) ++Count;
    return false;
  }
};

// Wires the program's AppEnvironment to the fixture's fake message box, fake launcher and folders,
// plus a lock file owned here. Tests may replace fields of Environment between construction and
// Run. Run drives the real program and reports back through LoopRan and Widgets.
class Startup {
 public:
  // The lock file sits one folder above AppDir. secondStartIsRefused opens a FileInstanceLock on
  // this same path, so holding that one makes this one find the lock taken.
  explicit Startup(test::UiFixture& f) : Lock(f.AppDir + "/../Sorano.lock") {
    Environment.AppDir = f.AppDir;
    Environment.Messages = &f.Messages;
    Environment.Lock = &Lock;
    Environment.Launcher = &f.Launcher;
    Environment.HandOverDir = f.HandOverDir;
    Environment.HandOverPause = std::chrono::milliseconds(0);
  }

  // Runs the whole program and `atLoopStart` once its message loop runs with the main window
  // shown; returns the program's code.
  int Run(std::function<void(TMainForm&)> atLoopStart) {
    // Asked at every turn of the loop until the window is there, whatever comes first.
    QTimer atStart;
    // Polling every 10 ms covers both cases: the program may show the main window before or after
    // the loop starts. The callback does nothing until a visible MainForm exists.
    atStart.setInterval(10);
    QObject::connect(&atStart, &QTimer::timeout, [&] {
      auto* main = static_cast<TMainForm*>(test::TopLevel("MainForm"));
      // The static_cast relies on the top-level widget named "MainForm" being a TMainForm. LoopRan
      // stops the callback from running `atLoopStart` a second time if another timeout is already
      // queued.
      if (LoopRan || main == nullptr || !main->isVisible()) return;
      LoopRan = true;
      atStart.stop();
      atLoopStart(*main);
    });
    // The timer is started before RunApplication but can only fire once events are processed
    // inside it. If the program ends before any loop runs, `atLoopStart` is never called and
    // LoopRan stays false.
    atStart.start();
    // An event filter on the application object sees the events of every object. Installing it
    // just for the call counts only the widgets this run creates, and removing it keeps it from
    // outliving the run.
    QCoreApplication::instance()->installEventFilter(&Widgets);
    const int code = RunApplication(Environment);
    QCoreApplication::instance()->removeEventFilter(&Widgets);
    return code;
  }

  // Declared before Environment because Environment.Lock points at it.
  FileInstanceLock Lock;
  AppEnvironment Environment;
  // Stays false when the program ends before its main window is shown, for example on a refused
  // start or a handed-over update.
  bool LoopRan = false;
  WidgetCreations Widgets;
};

// Kept in the order the windows are expected to be created, main window first. The destroy order
// checked below is the exact reverse.
const QStringList WindowNames = {"MainForm", "ProgressForm", "ResultForm", "OptionForm",
                                 "AboutBox"};

}  // namespace

class StartupTest : public QObject {
  Q_OBJECT

 private slots:
  void windowsAreCreatedInOrderAndDestroyedInReverse() {
    test::UiFixture f;
    Startup startup(f);
    QStringList created, destroyed;
    bool shown = false, built = false;
    QString version, current;
    int rows = -1;
    const int code = startup.Run([&](TMainForm& main) {
      shown = main.isVisible();
      built = IsDirectory(f.AppDir + "/work");
      current = QDir::currentPath();
      created << main.objectName();
      // Qt keeps children in the order they were added. Reading them here therefore gives the
      // order in which the program created its child windows.
      for (QObject* child : main.children()) {
        if (WindowNames.contains(child->objectName())) created << child->objectName();
      }
      for (const QString& name : WindowNames) {
        // The main window is not its own child, so it is taken directly. Every other window is
        // looked up among its children by object name.
        QObject* window = name == "MainForm" ? &main : main.findChild<QObject*>(name);
        // `name` is captured by value because the loop variable goes away. `destroyed` is captured
        // by reference; it is safe because every window is destroyed inside Run, before this test
        // reads the list.
        connect(window, &QObject::destroyed, [&destroyed, name] { destroyed << name; });
        // On failure QVERIFY returns only from the lambda, so the checks after Run must still fail
        // the test on their own.
        if (name != "MainForm") QVERIFY(!static_cast<QWidget*>(window)->isVisible());
      }
      version = main.findChild<TAboutBox*>("AboutBox")->Version->text();
      rows = main.findChild<TResultForm*>("ResultForm")->Model->rowCount();
      // Exit ends the program with no confirmation box, as exitEndsWithoutAsking checks.
      main.Exit1->trigger();
    });
    QCOMPARE(code, 0);
    QVERIFY(shown);
    QVERIFY(built);
    // The program changes the working directory to its own folder.
    QCOMPARE(current, QString::fromStdString(f.AppDir));
    QCOMPARE(version, QStringLiteral("Version 1.0.0"));
    QCOMPARE(rows, 0);
    QCOMPARE(created, WindowNames);
    QCOMPARE(destroyed,
             QStringList({"AboutBox", "OptionForm", "ResultForm", "ProgressForm", "MainForm"}));
    QVERIFY(!PathExists(f.AppDir + "/work"));
  }

  void exitEndsWithoutAsking() {
    test::UiFixture f;
    Startup startup(f);
    QCOMPARE(startup.Run([](TMainForm& main) { main.Exit1->trigger(); }), 0);
    QVERIFY(f.Messages.Boxes.empty());
    // By the time Run returns, the main window has been destroyed as well as closed.
    QVERIFY(test::TopLevel("MainForm") == nullptr);
  }

  void closeConfirmationNoKeepsEverythingYesEnds() {
    test::UiFixture f;
    Startup startup(f);
    // The fake box uses its answers in order: No goes to the first close, Yes to the second.
    f.Messages.Answers = {MessageAnswer::No, MessageAnswer::Yes};
    bool visibleAfterNo = false, workAfterNo = false;
    QString pathAfterNo;
    const TMainForm* owner = nullptr;
    const int code = startup.Run([&](TMainForm& main) {
      owner = &main;
      main.Edit1->setText("C:/book.csv");
      // close() runs the close handling at once, so the confirmation box has been answered by the
      // time the next line runs.
      main.close();
      visibleAfterNo = main.isVisible();
      workAfterNo = IsDirectory(f.AppDir + "/work");
      pathAfterNo = main.Edit1->text();
      QVERIFY(!f.Terminate.Requested());
      main.close();
    });
    QCOMPARE(code, 0);
    QVERIFY(visibleAfterNo);
    QVERIFY(workAfterNo);
    QCOMPARE(pathAfterNo, QStringLiteral("C:/book.csv"));
    // Both close attempts asked the same question. Captions are compared through Sjis, while
    // Texts() returns the recorded texts as QStrings.
    QCOMPARE(f.Texts(),
             QStringList(2, QStringLiteral("アプリケーションを終了してよろしいですか？")));
    for (const auto& box : f.Messages.Boxes) {
      QCOMPARE(box.Caption, Sjis("確認"));
      QCOMPARE(box.Style, MessageStyle::IconQuestion | MessageStyle::YesNo);
      QCOMPARE(box.Owner, static_cast<WindowHandle>(owner));
    }
    QVERIFY(!PathExists(f.AppDir + "/work"));
  }

  void optionsFailureAndYesEndTheProgramFromInsideTheDialog() {
    test::UiFixture f;
    Startup startup(f);
    // An empty setup file makes opening the options fail. Its error box takes the Ok, and the
    // close confirmation that follows takes the Yes.
    test::WriteBytes(f.AppDir + "/data/setup.dat", "");
    f.Messages.Answers = {MessageAnswer::Ok, MessageAnswer::Yes};
    WindowHandle dialog = nullptr;
    QCOMPARE(startup.Run([&](TMainForm& main) {
      // The dialog is looked up before Option runs; by the time Run returns, the program has ended
      // and the dialog is gone.
      dialog = main.findChild<QWidget*>("OptionForm");
      main.Option->trigger();
    }),
             0);
    QCOMPARE(f.Messages.Boxes.size(), size_t{2});
    QVERIFY(dialog != nullptr);
    // The failure box is owned by the options dialog, not by the main window.
    QCOMPARE(f.Messages.Boxes[0].Owner, dialog);
    QCOMPARE(f.Texts()[1], QStringLiteral("アプリケーションを終了してよろしいですか？"));
    QVERIFY(!PathExists(f.AppDir + "/work"));
  }

  void secondStartIsRefused_data() {
    QTest::addColumn<bool>("otherHolder");
    QTest::addColumn<QString>("message");
    QTest::newRow("another instance holds the lock")
        << true
        << QStringLiteral("「Sorano」は既に起動しているため、重複して起動することはできません！");
    QTest::newRow("the lock file cannot be made")
        << false << QStringLiteral("問題が発生したため、「Sorano」を終了します！");
  }

  void secondStartIsRefused() {
    QFETCH(bool, otherHolder);
    QFETCH(QString, message);
    test::UiFixture f;
    Startup startup(f);
    FileInstanceLock first(f.AppDir + "/../Sorano.lock");
    // The parent folders of this path do not exist, so the lock file cannot be created. The second
    // data row uses it in place of the normal lock.
    FileInstanceLock unmakeable(f.AppDir + "/missing/deeper/Sorano.lock");
    if (otherHolder) {
      QCOMPARE(first.Acquire(), LockOutcome::Acquired);
    } else {
      startup.Environment.Lock = &unmakeable;
    }
    // The icon is cleared first, so the check after Run proves that the program set it before
    // showing the refusal.
    QGuiApplication::setWindowIcon(QIcon());
    // A refused start returns 1 and never reaches the loop, so the empty callback is not run.
    QCOMPARE(startup.Run([](TMainForm&) {}), 1);
    // The refusal's box carries the program's icon like every later window.
    QVERIFY(!QGuiApplication::windowIcon().isNull());
    QVERIFY(!startup.LoopRan);
    QCOMPARE(f.Texts(), QStringList{message});
    QCOMPARE(f.Messages.Boxes[0].Caption, Sjis("エラー"));
    QCOMPARE(f.Messages.Boxes[0].Style, MessageStyle::Topmost | MessageStyle::IconError);
    QCOMPARE(f.Messages.Boxes[0].Owner, nullptr);
    QVERIFY(f.Launcher.Started.empty());
    QVERIFY(!PathExists(f.AppDir + "/work"));
  }

  void handOver_data() {
    QTest::addColumn<Checker>("checker");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("windows");
    QTest::addColumn<bool>("folderStays");
    // With SignalsUpdate the program ends with 0 before creating any window, and the hand-over
    // folder is left for the checker.
    QTest::newRow("checker removes the folder") << Checker::RemovesFolder << 0 << true << false;
    QTest::newRow("checker signals an update") << Checker::SignalsUpdate << 0 << false << true;
    QTest::newRow("checker is missing") << Checker::Missing << 0 << true << true;
  }

  void handOver() {
    QFETCH(Checker, checker);
    QFETCH(int, code);
    QFETCH(bool, windows);
    QFETCH(bool, folderStays);
    test::UiFixture f;
    Startup startup(f);
    // Sets how the fake checker behaves once it is launched.
    f.PlayChecker(checker);
    bool built = false;
    QCOMPARE(startup.Run([&](TMainForm& main) {
      built = IsDirectory(f.AppDir + "/work");
      main.Exit1->trigger();
    }),
             code);
    QCOMPARE(startup.LoopRan, windows);
    QCOMPARE(startup.Widgets.Count > 0, windows);
    QCOMPARE(built, windows);
    QCOMPARE(f.Launcher.Started.size(), size_t{1});
    // In each row the checker is started exactly once, with the hand-over folder as its only
    // argument.
    QCOMPARE(f.Launcher.Started[0].Target, CheckerPath(f.AppDir));
    QCOMPARE(f.Launcher.Started[0].Arguments, std::vector<std::string>{f.HandOverDir});
    QCOMPARE(IsDirectory(f.HandOverDir), folderStays);
    QVERIFY(f.Messages.Boxes.empty());
  }

  void leftOverFolderIsRemovedAtTheNextStartWithoutAChecker() {
    test::UiFixture f;
    Startup startup(f);
    // Only the update-signal folder is left over. The start still runs normally, launches nothing
    // and deletes the whole hand-over folder.
    std::filesystem::create_directories(UpdateSignalDir(f.HandOverDir));
    QCOMPARE(startup.Run([](TMainForm& main) { main.Exit1->trigger(); }), 0);
    QVERIFY(startup.LoopRan);
    QVERIFY(f.Launcher.Started.empty());
    QVERIFY(!PathExists(f.HandOverDir));
  }

  void aboutFailureAsksTheCloseConfirmationAtStart_data() {
    QTest::addColumn<QByteArray>("about");
    QTest::addColumn<MessageAnswer>("answer");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("loopRuns");
    QTest::newRow("missing file, Yes ends before the main window shows")
        << QByteArray() << MessageAnswer::Yes << QStringLiteral("（EFOpenError）") << false;
    QTest::newRow("no line at all, No lets the start go on")
        << QByteArray("") << MessageAnswer::No << QStringLiteral("（EStringListError）") << true;
  }

  void aboutFailureAsksTheCloseConfirmationAtStart() {
    QFETCH(QByteArray, about);
    QFETCH(MessageAnswer, answer);
    QFETCH(QString, kind);
    QFETCH(bool, loopRuns);
    test::UiFixture f;
    Startup startup(f);
    // The about file is removed first, so the missing-file row really has no file.
    std::filesystem::remove(f.AppDir + "/help/about.dat");
    // A null array stands for no file, an empty one for a file without any line.
    if (!about.isNull()) test::WriteBytes(f.AppDir + "/help/about.dat", about.toStdString());
    // Ok answers the exception box. The row's answer goes to the close confirmation that follows
    // it, and Yes ends the program before the main window shows.
    f.Messages.Answers = {MessageAnswer::Ok, answer};
    bool shown = false;
    QCOMPARE(startup.Run([&](TMainForm& main) {
      shown = main.isVisible();
      main.Exit1->trigger();
    }),
             0);
    QCOMPARE(startup.LoopRan, loopRuns);
    QCOMPARE(shown, loopRuns);
    const QStringList texts = f.Texts();
    QCOMPARE(texts.size(), 2);
    QVERIFY(
        texts[0].endsWith(kind + QStringLiteral("が発生したため、アプリケーションを終了します！")));
    QCOMPARE(f.Messages.Boxes[0].Caption, Sjis("例外 - Sorano"));
    QCOMPARE(f.Messages.Boxes[0].Style, MessageStyle::Topmost | MessageStyle::IconError);
    QCOMPARE(f.Messages.Boxes[0].Owner, nullptr);
    QCOMPARE(texts[1], QStringLiteral("アプリケーションを終了してよろしいですか？"));
    QVERIFY(!PathExists(f.AppDir + "/work"));
  }

  void damagedPostalDataIsWarnedOfOnceAsTheLoopStarts_data() {
    QTest::addColumn<QByteArray>("cut");
    QTest::addColumn<QString>("where");
    QTest::newRow("empty") << QByteArray("") << QStringLiteral("」には行が 1 行もありません。");
    QTest::newRow("cut inside its last line")
        << QByteArray("-10") << QStringLiteral("」の 28 行目が改行で終わっていません");
  }

  void damagedPostalDataIsWarnedOfOnceAsTheLoopStarts() {
    QFETCH(QByteArray, cut);
    QFETCH(QString, where);
    test::UiFixture f;
    Startup startup(f);
    const std::string kenAll = f.AppDir + "/data/KEN_ALL.CSV";
    const std::string sample = test::ReadBytes(kenAll);
    test::WriteBytes(kenAll, cut.isEmpty() ? "" : sample.substr(0, sample.size() + cut.toInt()));
    const TMainForm* owner = nullptr;
    bool shown = false;
    QCOMPARE(startup.Run([&](TMainForm& main) {
      owner = &main;
      shown = main.isVisible();
      // The warning waits for the loop, as this does; the end comes after both.
      QTimer::singleShot(0, &main, [&main] { main.Exit1->trigger(); });
    }),
             0);
    QVERIFY(shown);
    // Only the warning was shown, and only once; Exit asks nothing.
    QCOMPARE(f.Messages.Boxes.size(), size_t{1});
    const QString text = f.Texts()[0];
    QVERIFY2(text.startsWith(
                 QStringLiteral("郵便番号データが壊れている可能性があります。\n\nファイル「") +
                 QString::fromStdString(kenAll) + where),
             qPrintable(text));
    QVERIFY(text.endsWith(QStringLiteral("\n\n正しく診断できない住所があります！")));
    QCOMPARE(f.Messages.Boxes[0].Caption, Sjis("警告"));
    QCOMPARE(f.Messages.Boxes[0].Style, MessageStyle::IconWarning);
    QCOMPARE(f.Messages.Boxes[0].Owner, static_cast<WindowHandle>(owner));
  }

  void anInstallationsStartMakesTheUsersFoldersFinishesACutOffUpdateAndOpensTheFileGiven() {
    test::UiFixture f;
    test::TempDir user;
    Startup startup(f);
    InstallationLayout& layout = startup.Environment.Layout;
    layout.AppDir = f.AppDir;
    layout.DataDir = user / "share/sorano/data";
    layout.SetupRoot = user / "share/sorano";
    layout.WorkDir = user / "state/sorano/work";
    // Installed mode keeps data, setup and work folders under the user's folders instead of next
    // to the program.
    layout.Installed = true;
    std::filesystem::create_directories(layout.DataDir);
    // An update killed while its new file was being written: undone at start.
    test::WriteBytes(layout.DataDir + "/.KEN_ALL.CSV.new", "half");
    const std::string book = user / "book.csv";
    test::WriteBytes(book, "a,100-0001\r\n");
    startup.Environment.OpenFile = book;
    QString path;
    QCOMPARE(startup.Run([&](TMainForm& main) {
      // The file is read once the window is up.
      QTRY_VERIFY(!main.Edit1->text().isEmpty());
      path = main.Edit1->text();
      main.Exit1->trigger();
    }),
             0);
    QCOMPARE(path, QString::fromStdString(book));
    QVERIFY(!PathExists(layout.DataDir + "/.KEN_ALL.CSV.new"));
    // The work folder's parent under the user's state folder remains after the work folder itself
    // is removed.
    QVERIFY(IsDirectory(user / "state/sorano"));
  }

  void aFileGivenThatCannotBeReadIsToldOverTheMainWindow() {
    test::UiFixture f;
    // Notes whether the main window was on the screen when each box came.
    class Watching : public MessageBoxService {
     public:
      explicit Watching(RecordingMessageBox& inner) : Inner(inner) {}
      MessageAnswer Show(const std::string& text, const std::string& caption, unsigned style,
                         WindowHandle owner) override {
        const QWidget* main = test::TopLevel("MainForm");
        // Notes the main window's visibility at the moment each box is requested, then passes the
        // call to the recorder so f.Messages still sees every box.
        MainShown.push_back(main != nullptr && main->isVisible());
        return Inner.Show(text, caption, style, owner);
      }
      RecordingMessageBox& Inner;
      std::vector<bool> MainShown;
    } watching(f.Messages);
    Startup startup(f);
    // Replaced after Startup is constructed, because the constructor points Messages at the plain
    // recorder.
    startup.Environment.Messages = &watching;
    const std::string empty = f.Desktop + "/empty.csv";
    test::WriteBytes(empty, "");
    startup.Environment.OpenFile = empty;
    QCOMPARE(startup.Run([&](TMainForm& main) {
      // Waits in the loop until the import error box has come, since the file is read only after
      // the window is up.
      QTRY_COMPARE(f.Messages.Boxes.size(), size_t{1});
      main.Exit1->trigger();
    }),
             0);
    QCOMPARE(f.Texts(), QStringList{"CSVファイルのインポートエラーが発生しました！"});
    // There was exactly one box, and the main window was visible when it came.
    QCOMPARE(watching.MainShown, std::vector<bool>{true});
  }

  void failedPostalBuildEndsTheProgramBeforeTheLoop() {
    test::UiFixture f;
    Startup startup(f);
    // Without the postal source file the build fails, and one exception box is shown before any
    // loop runs.
    std::filesystem::remove(f.AppDir + "/data/KEN_ALL.CSV");
    QCOMPARE(startup.Run([](TMainForm& main) { main.Exit1->trigger(); }), 0);
    QVERIFY(!startup.LoopRan);
    QCOMPARE(f.Messages.Boxes.size(), size_t{1});
    QCOMPARE(f.Messages.Boxes[0].Caption, Sjis("例外 - Sorano"));
    QVERIFY(!PathExists(f.AppDir + "/work"));
  }
};

// Expands to the test program's entry point for StartupTest.
SORANO_UI_TEST_MAIN(StartupTest)
#include "StartupTest.moc"
