// The main window on its own: its frame after construction and its commands.

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

#include "UiTestSupport.h"
#include "ui/About.h"
#include "ui/QtText.h"
#include "ui/Unit1.h"
#include "ui/Unit4.h"

using namespace sorano;

namespace {

// Flattens a menu into its captions, with each separator written as "-", so a whole menu's layout
// and order can be checked in one comparison.
QStringList MenuTexts(const QMenu* menu) {
  QStringList texts;
  for (const QAction* a : menu->actions()) texts << (a->isSeparator() ? "-" : a->text());
  return texts;
}

// Runs `whileOpen` on the next modal dialog named `name` once it shows, then closes it; the
// script lives as long as `context`.
void OnNextDialog(QObject* context, const QString& name, std::function<void(QDialog&)> whileOpen) {
  // The script reacts only to a dialog with this object name. Rejecting it after `whileOpen` ends
  // the modal loop, so the command that opened the dialog returns to the test. Parenting the
  // script to `context` deletes it with that object.
  auto* script = new test::DialogScript({{name, [whileOpen](QDialog& dialog) {
                                            whileOpen(dialog);
                                            dialog.reject();
                                          }}});
  script->setParent(context);
}

}  // namespace

class MainFormTest : public QObject {
  Q_OBJECT

 private slots:
  // Checks the state straight after construction, before any command or timer tick has run.
  void frameAfterConstruction() {
    test::UiFixture f;
    TMainForm main(f.Services);
    QCOMPARE(main.windowTitle(), QStringLiteral("Sorano"));
    QCOMPARE(main.centralWidget()->size(), QSize(324, 364));
    QCOMPARE(main.font().family(), QStringLiteral("IPAPGothic"));
    QCOMPARE(main.font().pixelSize(), 12);
    QVERIFY(!(main.windowFlags() & Qt::WindowMaximizeButtonHint));

    QCOMPARE(main.menuBar()->actions().size(), 3);
    QCOMPARE(main.File1->title(), QStringLiteral("ファイル(&F)"));
    QCOMPARE(MenuTexts(main.File1),
             QStringList({"新規作成(&N)...", "-", "アプリケーションの終了(&X)"}));
    QCOMPARE(main.Work1->title(), QStringLiteral("作業(&W)"));
    QCOMPARE(MenuTexts(main.Work1),
             QStringList({"続行(&C)...", "リセット(&R)", "-", "オプション(&O)..."}));
    QCOMPARE(main.Help1->title(), QStringLiteral("ヘルプ(&H)"));
    QCOMPARE(MenuTexts(main.Help1),
             QStringList({"アプリケーション マニュアル(&M)", "-", "最新版の確認と更新(&L)...",
                          "郵便番号データの更新(&U)...", "郵便番号データを前の版に戻す(&B)...", "-",
                          "本アプリケーションについて(&A)..."}));
    // Both work actions start disabled, and the toolbar buttons mirror them through their default
    // actions.
    QVERIFY(!main.Continue1->isEnabled());
    QVERIFY(!main.Reset1->isEnabled());
    QCOMPARE(main.Continue1->toolTip(), QStringLiteral("続行：処理を進めます。"));
    QCOMPARE(main.ToolButton1->defaultAction(), main.Continue1);
    QCOMPARE(main.ToolButton2->defaultAction(), main.Reset1);
    // The toolbar carries the actions' own captions; the menu adds "..." to Continue1 only.
    QCOMPARE(main.ToolButton1->text(), QStringLiteral("続行(&C)"));
    QCOMPARE(main.ToolButton2->text(), QStringLiteral("リセット(&R)"));
    QCOMPARE(main.Reset1->toolTip(), QStringLiteral("リセット：アプリケーションを初期化します。"));
    for (const QAction* action : {main.Continue1, main.Reset1}) {
      // "Category" is a dynamic property set on each action, so it is read through `property` and
      // not through a typed accessor.
      QCOMPARE(action->property("Category").toString(), QStringLiteral("作業"));
    }

    QCOMPARE(main.Label1->text(),
             QStringLiteral("まず最初に、CSV形式の住所録ファイルを用意してください。"));
    QCOMPARE(main.Label1->geometry(), QRect(8, 34, 302, 12));
    QVERIFY(!main.Label1->isHidden());
    // The blink timer is already running after construction, at 500 ms per tick.
    QVERIFY(main.Timer1->isActive());
    QCOMPARE(main.Timer1->interval(), 500);

    QVERIFY(main.Edit1->text().isEmpty());
    QCOMPARE(main.Button1->text(), QStringLiteral("..."));
    QVERIFY(!main.CheckBox1->isEnabled());
    QVERIFY(!main.Label3->isEnabled());
    QCOMPARE(main.Label3->text(), QStringLiteral("郵便番号（必須）："));
    // Widgets are looked up by object name. The null check sits in the same QVERIFY ahead of the
    // other tests, so a missing widget fails the test rather than crashing it.
    for (int k = 2; k <= 7; ++k) {
      auto* box = main.findChild<QCheckBox*>(QString("CheckBox%1").arg(k));
      QVERIFY(box != nullptr && !box->isEnabled() && !box->isChecked());
    }
    for (int k = 1; k <= 7; ++k) {
      // Each of the seven combo boxes holds only the placeholder entry until a file is read.
      auto* combo = main.findChild<QComboBox*>(QString("ComboBox%1").arg(k));
      QVERIFY(combo != nullptr && !combo->isEnabled());
      QCOMPARE(combo->count(), 1);
      QCOMPARE(combo->currentText(), QStringLiteral("［未選択］"));
    }
    QCOMPARE(main.AppDir, f.AppDir);
    // Compares against a value-initialised array, so all seven column indices must be zero.
    QCOMPARE(main.ColumnMap, (std::array<int, 7>{}));
  }

  // Calls the tick handler directly instead of waiting for real timeouts. BlinkCount is shared
  // state outside the form, so it is cleared before construction.
  void blinkTicks() {
    test::UiFixture f;
    BlinkCount = 0;
    TMainForm main(f.Services);
    main.Timer1->stop();
    main.Timer1->start();
    // Tick 1 changes nothing; ticks 2 to 7 hide and show in turn; tick 8 stops the timer.
    const bool visibleAfter[8] = {true, false, true, false, true, false, true, true};
    for (int tick = 0; tick < 8; ++tick) {
      main.Timer1Timer();
      QCOMPARE(!main.Label1->isHidden(), visibleAfter[tick]);
    }
    QVERIFY(!main.Timer1->isActive());
    QCOMPARE(BlinkCount, 7);
    // A further tick after the stop must leave the label visible.
    main.Timer1Timer();
    QVERIFY(!main.Label1->isHidden());
  }

  void hintsStayTenSeconds() {
    test::UiFixture f;
    TMainForm main(f.Services);
    // The window must be exposed so that `mapToGlobal` gives real screen positions for the help
    // events.
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    // HintHidePause is read as a shared setting: 10000 ms, the ten seconds a hint stays up.
    QCOMPARE(HintHidePause, 10000);
    const struct {
      QWidget* Widget;
      QString Hint;
    } cases[] = {{main.Button1, "「CSVファイルの参照」ダイアログを表示します。"},
                 {main.ToolButton1, "続行：作業を進めます。"},
                 {main.ToolButton2, "リセット：アプリケーションを初期化します。"}};
    for (const auto& c : cases) {
      // A synthetic ToolTip help event at local (2, 2) asks the widget to show its hint, as a
      // hover would.
      QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), c.Widget->mapToGlobal(QPoint(2, 2)));
      QApplication::sendEvent(c.Widget, &help);
      // Polls because the tooltip may appear after the event returns.
      QTRY_VERIFY(QToolTip::isVisible());
      QCOMPARE(QToolTip::text(), c.Hint);
      // Hidden before the next case so that its `isVisible` check cannot pass on the previous
      // tooltip.
      QToolTip::hideText();
    }
  }

  void newCommand_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<MessageAnswer>("answer");
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("browses");
    // The No answer queued here is never used, because an empty path raises no question.
    QTest::newRow("empty path: no question, reset, browse") << "" << MessageAnswer::No << 0 << true;
    QTest::newRow("path entered, Yes: reset, browse")
        << "/a/b.csv" << MessageAnswer::Yes << 1 << true;
    QTest::newRow("path entered, No: nothing") << "/a/b.csv" << MessageAnswer::No << 1 << false;
  }

  void newCommand() {
    QFETCH(QString, path);
    QFETCH(MessageAnswer, answer);
    QFETCH(int, questions);
    QFETCH(bool, browses);
    test::UiFixture f;
    TMainForm main(f.Services);
    main.Edit1->setText(path);
    // Enabled first so the test can see the reset disable it again.
    main.Reset1->setEnabled(true);
    // The fake message service hands out queued answers in order, one per box shown.
    f.Messages.Answers = {answer};
    bool browsed = false;
    QString pathWhileBrowsing;
    // A stack object, so the script is removed when the test ends, even in the row where no dialog
    // ever opens.
    QObject context;
    OnNextDialog(&context, "OpenDialog1", [&](QDialog&) {
      browsed = true;
      pathWhileBrowsing = main.Edit1->text();
    });
    // Runs synchronously. Any question box and the modal browse dialog both happen inside this
    // call.
    main.New1->trigger();
    QCOMPARE(int(f.Messages.Boxes.size()), questions);
    if (questions == 1) {
      QCOMPARE(f.Texts()[0], QStringLiteral("現在の設定内容を破棄します！よろしいですか？"));
      QCOMPARE(f.Messages.Boxes[0].Caption, Sjis("確認"));
      QCOMPARE(f.Messages.Boxes[0].Style, MessageStyle::IconQuestion | MessageStyle::YesNo);
      QCOMPARE(f.Messages.Boxes[0].Owner, Handle(&main));
    }
    QCOMPARE(browsed, browses);
    // The reset ran before the browse dialog opened.
    QVERIFY(pathWhileBrowsing.isEmpty());
    // After a browse the path stays empty, because the dialog was rejected and the reset had
    // already cleared it. When the answer is No, the typed path is kept.
    QCOMPARE(main.Edit1->text(), browses ? QString() : path);
    QCOMPARE(main.Reset1->isEnabled(), !browses);
  }

  void browseShowsTheCsvDialogAndSetsThePath() {
    test::UiFixture f;
    // Four files: two CSVs whose extensions differ in case, one workbook, and a text file that the
    // filters must hide.
    const std::string book = f.Desktop + "/住所録 2024.csv";
    test::WriteBytes(book, "a,b\r\n");
    test::WriteBytes(f.Desktop + "/DATA.CSV", "a,b\r\n");
    test::WriteBytes(f.Desktop + "/名簿.xlsx", "a,b\r\n");
    test::WriteBytes(f.Desktop + "/memo.txt", "a,b\r\n");
    TMainForm main(f.Services);
    QString title, shownFilter, accept, folder;
    QStringList filters;
    QStringList listed;
    // A local script is used here because this dialog is accepted with a picked file rather than
    // rejected.
    test::DialogScript script({{"OpenDialog1", [&](QDialog& d) {
                                  auto* dialog = static_cast<QFileDialog*>(&d);
                                  title = dialog->windowTitle();
                                  shownFilter =
                                      dialog->findChild<QComboBox*>("fileTypeCombo")->currentText();
                                  filters = dialog->nameFilters();
                                  accept = dialog->labelText(QFileDialog::Accept);
                                  folder = dialog->directory().path();
                                  const auto* files = dialog->findChild<QFileSystemModel*>();
                                  // The folder is read in the background; wait for the three
                                  // books, then take the listing.
                                  const bool listedAll = QTest::qWaitFor(
                                      [&] {
                                        const QModelIndex root = files->index(folder);
                                        listed.clear();
                                        for (int row = 0; row < files->rowCount(root); ++row) {
                                          listed << files->fileName(files->index(row, 0, root));
                                        }
                                        // Three entries are expected, since memo.txt is filtered
                                        // out. The listing is retaken on each poll, for up to 60
                                        // seconds, and QVERIFY2 prints what was seen if the wait
                                        // times out.
                                        return listed.size() >= 3;
                                      },
                                      60000);
                                  QVERIFY2(listedAll, qPrintable(listed.join(", ")));
                                  // `PickFile(book)` yields a callable that selects the file in
                                  // this dialog.
                                  test::PickFile(book)(*dialog);
                                }}});
    // Calls the click handler directly; the dialog runs modally inside it.
    main.Button1Click();
    QCOMPARE(title, QStringLiteral("CSVファイルの参照"));
    // Both kinds first, then each alone.
    QCOMPARE(shownFilter, QStringLiteral("住所録ファイル(*.csv *.xlsx *.xlsm)"));
    QCOMPARE(filters, (QStringList{"住所録ファイル(*.csv *.xlsx *.xlsm)", "CSVファイル(*.csv)",
                                   "Excelブック(*.xlsx *.xlsm)"}));
    QCOMPARE(accept, QStringLiteral("選択(&S)"));
    QCOMPARE(folder, QString::fromStdString(f.Desktop));
    // Sorted because the model's row order is not fixed.
    listed.sort();
    // DATA.CSV must be listed, so the upper-case extension has to pass the *.csv filter.
    QCOMPARE(listed, QStringList({"DATA.CSV", "住所録 2024.csv", "名簿.xlsx"}));
    QCOMPARE(main.Edit1->text(), QString::fromStdString(book));
  }

  void exitEndsWithoutAsking() {
    test::UiFixture f;
    TMainForm main(f.Services);
    main.Exit1->trigger();
    // Exit only requests termination from the fake; no confirmation box appears.
    QVERIFY(f.Terminate.Requested());
    QVERIFY(f.Messages.Boxes.empty());
  }

  void manual_data() {
    QTest::addColumn<bool>("opens");
    QTest::addColumn<int>("openerStatus");
    // `opens` is whether the launcher accepts the target, and `openerStatus` is the opener's later
    // exit status.
    QTest::newRow("viewer takes the manual") << true << 0;
    QTest::newRow("manual or opener missing") << false << 0;
    QTest::newRow("opener starts, then fails (no viewer set up)") << true << 3;
  }

  void manual() {
    QFETCH(bool, opens);
    QFETCH(int, openerStatus);
    test::UiFixture f;
    f.Launcher.Opens = opens;
    f.Launcher.OpenerStatus = openerStatus;
    // The opener is still running when first asked; the window goes on meanwhile.
    f.Launcher.OpenerPolls = 2;
    TMainForm main(f.Services);
    main.Manual1->trigger();
    QCOMPARE(f.Launcher.Opened.size(), size_t{1});
    QCOMPARE(f.Launcher.Opened[0].Target, f.AppDir + "/help/manual.pdf");
    QCOMPARE(f.Launcher.Opened[0].WorkingDir, f.AppDir + "/help");
    // Row 1 succeeds. Row 2 fails at once because the launcher refuses. Row 3 is accepted, then
    // fails through exit status 3.
    const bool fails = !opens || openerStatus != 0;
    // When the launch is accepted, nothing is reported yet, even in row 3. Its error comes only
    // after the polling watch sees the exit status.
    if (opens) QVERIFY(f.Messages.Boxes.empty());
    // The watch ends with the opener: only the blink timer is left.
    QTRY_COMPARE(main.findChildren<QTimer*>().size(), qsizetype{1});
    QCOMPARE(f.Messages.Boxes.size(), size_t{fails ? 1u : 0u});
    if (fails) {
      QCOMPARE(f.Texts()[0], QStringLiteral("ファイルのオープンエラーが発生しました！"));
      QCOMPARE(f.Messages.Boxes[0].Caption, Sjis("エラー"));
      QCOMPARE(f.Messages.Boxes[0].Style, MessageStyle::IconError);
      QCOMPARE(f.Messages.Boxes[0].Owner, Handle(&main));
    }
  }

  void updateCheckOnDemand_data() {
    QTest::addColumn<test::Checker>("checker");
    QTest::addColumn<bool>("planted");
    QTest::addColumn<bool>("error");
    QTest::addColumn<bool>("terminates");
    // `planted` writes a file at the hand-over path before the check starts.
    QTest::newRow("checker removes the folder")
        << test::Checker::RemovesFolder << false << false << false;
    QTest::newRow("checker signals an update")
        << test::Checker::SignalsUpdate << false << false << true;
    QTest::newRow("checker missing") << test::Checker::Missing << false << true << false;
    QTest::newRow("folder planted by someone else")
        << test::Checker::RemovesFolder << true << true << false;
  }

  void updateCheckOnDemand() {
    QFETCH(test::Checker, checker);
    QFETCH(bool, planted);
    QFETCH(bool, error);
    QFETCH(bool, terminates);
    test::UiFixture f;
    TMainForm main(f.Services);
    bool ran = false, disabledWhileWaiting = false;
    // The callback runs when the fake checker runs. It records that it ran and whether the menu
    // item was disabled at that moment.
    f.PlayChecker(checker, [&] {
      ran = true;
      disabledWhileWaiting = !main.LatestEdition1->isEnabled();
    });
    if (planted) test::WriteBytes(f.HandOverDir, "planted");
    main.LatestEdition1->trigger();
    // The checker is started only when nothing is planted and the checker exists. A planted file
    // makes the command stop with an error before running anything.
    QCOMPARE(ran, !planted && checker != test::Checker::Missing);
    QCOMPARE(disabledWhileWaiting, ran);
    QCOMPARE(f.Terminate.Requested(), terminates);
    // The item is enabled again afterwards, except when the check ends by requesting termination.
    QCOMPARE(main.LatestEdition1->isEnabled(), !terminates);
    QCOMPARE(f.Messages.Boxes.size(), size_t{error ? 1u : 0u});
    if (error) {
      QCOMPARE(f.Texts()[0],
               QStringLiteral("問題が発生したため、「最新版の確認と更新」処理を中止します！"));
      QCOMPARE(f.Messages.Boxes[0].Caption, Sjis("エラー"));
      QCOMPARE(f.Messages.Boxes[0].Owner, Handle(&main));
    }
  }

  void optionsAndAboutAreShownModally() {
    test::UiFixture f;
    TMainForm main(f.Services);
    // The empty callables satisfy the constructors; this test does not observe them.
    TOptionForm options(&main, f.Services, [] {});
    TAboutBox about(&main, f.Services, [] {});
    // Hands the form the dialog instances it shows for the Options and About commands.
    main.SetDialogs(&options, &about);
    QStringList shown;
    QObject context;
    OnNextDialog(&context, "OptionForm", [&](QDialog& d) { shown << d.objectName(); });
    main.Option->trigger();
    // Registered only after the Options command has returned. Both scripts share `context` and are
    // deleted with it.
    OnNextDialog(&context, "AboutBox", [&](QDialog& d) { shown << d.objectName(); });
    main.About1->trigger();
    // The order of the list shows that each dialog opened once, in the order the commands ran.
    QCOMPARE(shown, QStringList({"OptionForm", "AboutBox"}));
  }
};

// The macro supplies the test program's entry point. The moc include is needed because the
// Q_OBJECT class is defined in this source file.
SORANO_UI_TEST_MAIN(MainFormTest)
#include "MainFormTest.moc"
