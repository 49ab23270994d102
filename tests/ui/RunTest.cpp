// The whole job in the windows: a book loaded and mapped, the check run behind the progress
// window with its endings, the result grid, and the export compared with sorano-check's output.

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QtTest>
#include <filesystem>

#include "TestPrograms.h"
#include "UiTestSupport.h"
#include "settings/MatchMode.h"
#include "support/ProgramRun.h"
#include "ui/Application.h"
#include "ui/QtText.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "stringlist/CommaText.h"
#include "workbook/BookSource.h"
#include "workbook/WorkbookWriter.h"

using namespace sorano;
using test::Choose;

namespace {

// Names, postal codes and addresses that meet the sample postal data with every verdict.
const char* const Book =
    "氏名,郵便番号,住所,電話\r\n"
    "山田 太郎,100-0001,東京都千代田区千代田1-1,03-0000-0001\r\n"
    "佐藤 一郎,1000999,東京都千代田区どこか,03-0000-0003\r\n"
    "高橋 \"次郎\",150-0001,東京都港区北青山,03-0000-0004\r\n"
    "田中 美咲,999-9999,大阪府大阪市北区梅田,\r\n"
    "\"中村, 誠\",810-0001,福岡県福岡市中央区天神2丁目,092-000-0008\r\n";

// The question asked before every run; endings removes it from the messages before comparing.
const char* const Confirmation =
    "これより、CSVファイルに対してのプログラムによるチェック処理を開始します！\n"
    "なお、処理件数によっては時間がかかる場合がありますので、ご了承ください。\n\n"
    "処理を続行しますか？";

// The five windows over the test's installation, with `book` written to the desktop, loaded
// with column names and mapped: name 1, postal code 2, address 1 column 3.
struct Program {
  // Windows is declared after Fixture and before Main, so it exists when Main binds to its main
  // form. The book is written to the desktop folder, loaded and mapped before any test step runs.
  explicit Program(test::UiFixture& f, const std::string& book = Book)
      : Fixture(f), Windows(f.Services), Main(Windows.MainForm()) {
    BookPath = f.Desktop + "/book.csv";
    test::LoadAndMapBook(Main, BookPath, book);
  }

  // Continue, answered Yes, and the run to its end.
  void Run() {
    // The Yes answers the confirmation question that Continue1 asks first.
    Fixture.Messages.Answers.push_back(MessageAnswer::Yes);
    Main.Continue1->trigger();
  }

  // Column 8 of each grid row holds the verdict. The grid has no row for the column names, so row
  // 0 is the first record.
  std::vector<std::string> Verdicts() {
    std::vector<std::string> verdicts;
    const ResultGridModel& model = *Windows.ResultForm().Model;
    for (int r = 0; r < model.rowCount(); ++r) verdicts.push_back(test::Show(model.Cell(r, 8)));
    return verdicts;
  }

  test::UiFixture& Fixture;
  ApplicationWindows Windows;
  TMainForm& Main;
  // Exports and sorano-check both read this path; some tests rewrite the file here for a later
  // run.
  std::string BookPath;
};

// sorano-check's output for the program's book, columns and header setting.
QByteArray CheckOutput(const Program& p, const QString& filter, const QStringList& more = {}) {
  QProcess check;
  check.start(QStringLiteral(SORANO_CHECK_PROGRAM),
              QStringList{"--postal", "2", "--name", "1", "--address", "3", "--header", "--quiet",
                          "--data", QString::fromStdString(p.Fixture.AppDir + "/data"), "--filter",
                          filter, QString::fromStdString(p.BookPath)} +
                  more);
  // Only a guard against a check that hangs.
  if (!check.waitForFinished(test::GuardSeconds * 1000) || check.exitCode() != 0) {
    // No export equals this text, so the comparison fails and shows the cause.
    return "sorano-check failed";
  }
  return check.readAllStandardOutput();
}

// Calls `act` once, from the progress window's event handling while a run goes on.
void WhenRunning(TProgressForm& progress, std::function<void()> act) {
  auto* timer = new QTimer(&progress);
  timer->setInterval(0);
  QObject::connect(timer, &QTimer::timeout, &progress, [&progress, timer, act] {
    if (!progress.isVisible() || progress.RunState != Running) return;
    timer->stop();
    // deleteLater is used rather than delete because the timer is still inside its own timeout
    // signal here.
    timer->deleteLater();
    act();
  });
  timer->start();
}

std::vector<std::string> DesktopFiles(const test::UiFixture& f) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(f.Desktop)) {
    names.push_back(e.path().filename().string());
  }
  // Sorted, so the comparisons do not depend on the order in which the directory lists its
  // entries.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

class RunTest : public QObject {
  Q_OBJECT

 private slots:
  void aCompletedRunFillsTheResultWindow() {
    test::UiFixture f;
    Program p(f);
    TProgressForm& progress = p.Windows.ProgressForm();
    TResultForm& result = p.Windows.ResultForm();
    QVERIFY(p.Main.Continue1->isEnabled());
    p.Run();

    // The first box is the confirmation, owned by the main window, and it is the only box of a
    // successful run.
    QCOMPARE(f.Texts().front(), QString(Confirmation));
    QCOMPARE(f.Messages.Boxes.front().Caption, Sjis("確認"));
    QCOMPARE(f.Messages.Boxes.front().Owner, Handle(&p.Main));
    QCOMPARE(f.Messages.Boxes.size(), size_t{1});
    // QTRY_VERIFY keeps processing events until the window is hidden or the wait runs out.
    QTRY_VERIFY(!progress.isVisible());
    // After a completed run RunState still reads Running; a failed run leaves it Idle, as endings
    // checks.
    QCOMPARE(progress.RunState, int(Running));
    // Six lines with the column names: five records, the last at 100 %, the bar one step short.
    QCOMPARE(progress.Label1->text(), QStringLiteral("100%"));
    QCOMPARE(progress.ProgressBar1->maximum(), 6);
    QCOMPARE(progress.ProgressBar1->value(), 5);

    QVERIFY(result.isVisible());
    // Six lines: the names line, stored as nine empty fields, followed by the five records.
    QCOMPARE(result.ResultListCopy.Count(), 6);
    QCOMPARE(std::string(result.ResultListCopy.Line(0)), std::string(",,,,,,,,"));
    // One verdict per record, in book order: four kinds, with ＯＫ！ twice.
    QCOMPARE(p.Verdicts(),
             (std::vector<std::string>{"ＯＫ！", "一部を除きＯＫ！", "住所アンマッチ！",
                                       "住所変換エラー！", "ＯＫ！"}));
    const ResultGridModel& model = *result.Model;
    // Quotes inside an unquoted field stay in the cell, while a quoted field keeps its comma and
    // loses its quotes.
    QCOMPARE(test::Show(model.Cell(2, 0)), std::string("高橋 \"次郎\""));
    QCOMPARE(test::Show(model.Cell(4, 0)), std::string("中村, 誠"));
    QCOMPARE(model.Cell(0, 1), std::string(" "));
    QCOMPARE(test::Show(model.Cell(0, 7)), std::string("東京都千代田区千代田"));
    // Foreground colours follow the verdict: none for an OK row, grey for the partial one, and
    // crimson (220, 20, 60) for the mismatch and for the conversion error, even in the name
    // column.
    QCOMPARE(model.index(0, 3).data(Qt::ForegroundRole), QVariant());
    QCOMPARE(model.index(1, 3).data(Qt::ForegroundRole), QVariant(QColor(128, 128, 128)));
    QCOMPARE(model.index(2, 3).data(Qt::ForegroundRole), QVariant(QColor(220, 20, 60)));
    QCOMPARE(model.index(3, 0).data(Qt::ForegroundRole), QVariant(QColor(220, 20, 60)));
    QCOMPARE(result.StringGrid1->model()->headerData(4, Qt::Horizontal).toString(),
             QStringLiteral("住所（２)"));

    // The main window keeps its book and mapping for the next run, which replaces every row.
    QCOMPARE(p.Main.ColumnMap, (std::array<int, 7>{1, 0, 2, 3, 0, 0, 0}));
    // The book is rewritten with three columns and one record. Loading the path again and setting
    // the names box and the columns anew prepares the second run.
    test::WriteBytes(p.BookPath,
                     test::Sj("氏名,郵便番号,住所\r\n鈴木,100-0001,東京都千代田区千代田\r\n"));
    p.Main.SetPathText(QString::fromStdString(p.BookPath));
    QTest::mouseClick(p.Main.CheckBox1, Qt::LeftButton);
    Choose(p.Main.ComboBoxes[3], 2);
    p.Main.CheckBoxes[4]->setChecked(true);
    Choose(p.Main.ComboBoxes[4], 3);
    p.Run();
    QCOMPARE(p.Verdicts(), (std::vector<std::string>{"ＯＫ！"}));
    // Two lines remain, the names line and the one record; none of the five earlier rows are left.
    QCOMPARE(result.ResultListCopy.Count(), 2);
  }

  // The row names are the texts of ComboBox1's choices, each paired with the sorano-check filter
  // that keeps the same rows.
  void theExportMatchesTheCommandLineByteForByte_data() {
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("filter");
    QTest::newRow("１．すべて") << 1 << "all";
    QTest::newRow("２．「住所変換エラー！」") << 2 << "error";
    QTest::newRow("３．「住所アンマッチ！」") << 3 << "unmatch";
    QTest::newRow("４．「一部を除きＯＫ！」") << 4 << "partial";
    QTest::newRow("５．「ＯＫ！」") << 5 << "ok";
    QTest::newRow("６．上記 ２・３") << 6 << "error+unmatch";
    QTest::newRow("７．上記 ２・３・４") << 7 << "error+unmatch+partial";
  }

  void theExportMatchesTheCommandLineByteForByte() {
    QFETCH(int, choice);
    QFETCH(QString, filter);
    test::UiFixture f;
    Program p(f);
    p.Run();
    TResultForm& result = p.Windows.ResultForm();
    Choose(result.ComboBox1, choice);
    QVERIFY(result.Button1->isEnabled());
    QTest::mouseClick(result.Button1, Qt::LeftButton);

    const std::string exported = f.Desktop + "/" + std::string("Soranoエクスポートファイル.csv");
    // The export must equal the command's output byte for byte, including line endings and
    // encoding.
    QCOMPARE(QByteArray::fromStdString(test::ReadBytes(exported)), CheckOutput(p, filter));
    QCOMPARE(
        f.Texts().back(),
        QStringLiteral("デスクトップ上に、「Soranoエクスポートファイル.csv」を作成しました！"));
    QCOMPARE(f.Messages.Boxes.back().Caption, Sjis("情報"));
    QCOMPARE(f.Messages.Boxes.back().Style, MessageStyle::IconInformation);
    QCOMPARE(f.Messages.Boxes.back().Owner, Handle(&result));
    // A successful export resets the choice to 0 and disables Button1, so each export needs a new
    // choice.
    QCOMPARE(result.ComboBox1->currentIndex(), 0);
    QVERIFY(!result.Button1->isEnabled());
  }

  void aWorkbookExportHoldsTheRowsOfTheCsvExport_data() {
    QTest::addColumn<bool>("explained");
    QTest::newRow("with the explanations") << true;
    QTest::newRow("the nine columns alone") << false;
  }

  void aWorkbookExportHoldsTheRowsOfTheCsvExport() {
    QFETCH(bool, explained);
    test::UiFixture f;
    Program p(f);
    p.Run();
    TResultForm& result = p.Windows.ResultForm();
    QCOMPARE(result.ComboBox2->currentIndex(), 0);
    QCOMPARE(result.ComboBox2->itemText(1), QStringLiteral("Excelブック(*.xlsx)"));
    result.CheckBox1->setChecked(explained);
    Choose(result.ComboBox1, 6);
    // Index 1 of ComboBox2 is the workbook kind; index 0, the default, is CSV.
    result.ComboBox2->setCurrentIndex(1);
    QTest::mouseClick(result.Button1, Qt::LeftButton);
    QCOMPARE(f.Texts().back(),
             QStringLiteral("デスクトップ上に、「Soranoエクスポートファイル.xlsx」を作成しました！"));
    const LoadedBook back =
        LoadWorkbookBytes(test::ReadBytes(f.Desktop + "/Soranoエクスポートファイル.xlsx"));
    QCOMPARE(back.Load.Status, BookLoadStatus::Loaded);
    // The first sheet is named after the chosen filter's text.
    QCOMPARE(test::Show(back.Sheets.at(0)), std::string("６．上記 ２・３"));
    const std::string csv =
        CheckOutput(p, "error+unmatch", explained ? QStringList{"--explain"} : QStringList{})
            .toStdString();
    std::vector<std::string_view> fields;
    std::vector<std::string> unquoted;
    int line = 0;
    // Each CRLF-ended line of the command's CSV is split into fields and compared with the
    // workbook line of the same number, which is split with SplitCommaText.
    for (std::size_t start = 0; start < csv.size(); ++line) {
      const std::size_t end = csv.find("\r\n", start);
      SplitExportLine(std::string_view(csv).substr(start, end - start), fields, unquoted);
      // This is checked before Line(line) is read, so a CSV longer than the book fails here.
      QVERIFY(line < back.Load.Book.Count());
      QCOMPARE(SplitCommaText(back.Load.Book.Line(line)),
               std::vector<std::string>(fields.begin(), fields.end()));
      start = end + 2;
    }
    // The book also has no lines past the CSV's.
    QCOMPARE(line, back.Load.Book.Count());
    // A second export of the same kind takes the next name; the CSV kind keeps its own names.
    Choose(result.ComboBox1, 1);
    QTest::mouseClick(result.Button1, Qt::LeftButton);
    result.ComboBox2->setCurrentIndex(0);
    Choose(result.ComboBox1, 1);
    QTest::mouseClick(result.Button1, Qt::LeftButton);
    // The second workbook export took the name with (2). The first CSV export took the plain CSV
    // name, because the .xlsx file does not count against it.
    QCOMPARE(DesktopFiles(f), (std::vector<std::string>{"Soranoエクスポートファイル(2).xlsx",
                                                        "Soranoエクスポートファイル.csv",
                                                        "Soranoエクスポートファイル.xlsx",
                                                        "book.csv"}));
  }

  void theSelectedRowIsExplained() {
    test::UiFixture f;
    Program p(f);
    p.Run();
    TResultForm& result = p.Windows.ResultForm();
    const ResultGridModel& model = *result.Model;
    // Row 3: 999-9999 exists nowhere; its address points to 530-0001.
    auto select = [&](int row, int column) {
      // The view shows GridFilter's rows, so a model index is mapped through the filter before it
      // is selected.
      result.StringGrid1->setCurrentIndex(result.GridFilter->mapFromSource(model.index(row, column)));
    };
    select(3, 2);
    // Row 3's code exists nowhere; the explanation names the code its address points to.
    QVERIFY2(result.Label5->text().contains("530-0001"), qPrintable(result.Label5->text()));
    const QString tip = model.index(3, 5).data(Qt::ToolTipRole).toString();
    QVERIFY2(tip.startsWith("説明：") && tip.contains("候補：530-0001"), qPrintable(tip));
    // A row with nothing to explain has no tooltip.
    QCOMPARE(model.index(0, 0).data(Qt::ToolTipRole), QVariant());
    // Activating the link copies its code to the clipboard, and the label keeps its judgement
    // line.
    emit result.Label5->linkActivated("530-0001");
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("530-0001"));
    QVERIFY2(result.Label5->text().startsWith("判定：修正が必要　説明："),
             qPrintable(result.Label5->text()));
    select(0, 0);
    QCOMPARE(result.Label5->text(),
             QStringLiteral("判定：問題なし　説明：なし（住所は郵便番号と合っています）"));
    // With the offices file present, no message mentions it.
    QVERIFY(f.Texts().filter("JIGYOSYO").isEmpty());
  }

  void anExportWithExplanationsMatchesTheCommandLine_data() {
    QTest::addColumn<bool>("explained");
    QTest::newRow("check box on: sorano-check --explain") << true;
    QTest::newRow("check box off: the nine columns alone") << false;
  }

  void anExportWithExplanationsMatchesTheCommandLine() {
    QFETCH(bool, explained);
    test::UiFixture f;
    Program p(f);
    p.Run();
    TResultForm& result = p.Windows.ResultForm();
    QVERIFY(!result.CheckBox1->isChecked());
    result.CheckBox1->setChecked(explained);
    Choose(result.ComboBox1, 1);
    QTest::mouseClick(result.Button1, Qt::LeftButton);
    const std::string exported = f.Desktop + "/Soranoエクスポートファイル.csv";
    QCOMPARE(QByteArray::fromStdString(test::ReadBytes(exported)),
             CheckOutput(p, "all", explained ? QStringList{"--explain"} : QStringList{}));
  }

  void theRowsThatNeedTheUserAreJudgedAndShownAlone() {
    test::UiFixture f;
    Program p(f);
    p.Run();
    TResultForm& result = p.Windows.ResultForm();
    result.WaitForJudgements();
    const ResultGridModel& model = *result.Model;
    const int judged = ResultGridModel::JudgementColumn;
    QCOMPARE(model.headerData(judged, Qt::Horizontal).toString(), QStringLiteral("判定"));
    std::vector<QString> judgements;
    for (int r = 0; r < model.rowCount(); ++r) {
      judgements.push_back(model.index(r, judged).data().toString());
    }
    // 千代田 fits; 1000999 is the whole ward's code, 千代田区どこか names no town; the sample
    // knows no 港区, so no code can be named; 999-9999 exists nowhere, 梅田 is 530-0001; 天神 fits.
    QCOMPARE(judgements, (std::vector<QString>{"問題なし", "問題なし", "要確認", "修正が必要",
                                               "問題なし"}));
    // The row that needs a fix has background (255, 199, 153); a row without problems has none.
    QCOMPARE(model.index(3, judged).data(Qt::BackgroundRole), QVariant(QColor(255, 199, 153)));
    QCOMPARE(model.index(0, judged).data(Qt::BackgroundRole), QVariant());
    // Two rows are not 問題なし, the 要確認 row and the 修正が必要 row, and the box counts them.
    QVERIFY2(result.CheckBox2->isEnabled() && result.CheckBox2->text().contains("（2件）"),
             qPrintable(result.CheckBox2->text()));

    // The filter maps the model's rows; the selected row is explained as before.
    QTest::mouseClick(result.CheckBox2, Qt::LeftButton);
    // With the box checked, only those two rows are shown, and filter row 1 is model row 3.
    QCOMPARE(result.StringGrid1->model()->rowCount(), 2);
    QCOMPARE(result.GridFilter->mapToSource(result.GridFilter->index(1, 0)).row(), 3);
    // When it is selected through the filter's own index, the explanation is still that of model
    // row 3.
    result.StringGrid1->setCurrentIndex(result.GridFilter->index(1, 2));
    QVERIFY2(result.Label5->text().contains("530-0001"), qPrintable(result.Label5->text()));
    QTest::mouseClick(result.CheckBox2, Qt::LeftButton);
    // With the box unchecked, all five rows are back.
    QCOMPARE(result.StringGrid1->model()->rowCount(), 5);

    // A new run is judged anew, from nothing.
    p.Run();
    // Right after a new run, the box is enabled only if the model is already judged.
    QVERIFY(!result.CheckBox2->isEnabled() || model.Judged());
    result.WaitForJudgements();
    // The new run is judged again and gives the same count of 2.
    QVERIFY(result.CheckBox2->text().contains("（2件）"));
  }

  void theRowsThatNeedTheUserAreExportedAsTheCommandLineKeepsThem_data() {
    QTest::addColumn<bool>("explained");
    QTest::newRow("check box on: --explain --filter action") << true;
    QTest::newRow("check box off: --filter action") << false;
  }

  void theRowsThatNeedTheUserAreExportedAsTheCommandLineKeepsThem() {
    QFETCH(bool, explained);
    test::UiFixture f;
    Program p(f);
    p.Run();
    TResultForm& result = p.Windows.ResultForm();
    result.CheckBox1->setChecked(explained);
    // Choice 8 matches sorano-check's action filter, which keeps the rows that need the user.
    Choose(result.ComboBox1, 8);
    QTest::mouseClick(result.Button1, Qt::LeftButton);
    const std::string exported = f.Desktop + "/Soranoエクスポートファイル.csv";
    QCOMPARE(QByteArray::fromStdString(test::ReadBytes(exported)),
             CheckOutput(p, "action", explained ? QStringList{"--explain"} : QStringList{}));
  }

  void aMissingOfficesFileIsSaidOnce() {
    test::UiFixture f;
    // The file is removed before the windows are built.
    std::filesystem::remove(f.AppDir + "/data/JIGYOSYO.CSV");
    Program p(f);
    p.Run();
    TResultForm& result = p.Windows.ResultForm();
    auto select = [&](int row) {
      result.StringGrid1->setCurrentIndex(result.GridFilter->mapFromSource(result.Model->index(row, 0)));
    };
    // Selections in two rows, a second run, and one more selection still produce only one report
    // of the missing file.
    select(3);
    select(2);
    p.Run();
    select(1);
    const QStringList said = f.Texts().filter("JIGYOSYO.CSV");
    QCOMPARE(said.size(), 1);
    // With the way to get the file.
    QVERIFY2(said.front().contains("sorano-data install jigyosyo.zip"), qPrintable(said.front()));
    // Texts and Boxes run in step, so the text's index finds its box.
    const auto box = f.Messages.Boxes[f.Texts().indexOf(said.front())];
    QCOMPARE(box.Caption, Sjis("情報"));
    QCOMPARE(box.Owner, Handle(&result));
    // The explanations go on without business codes.
    QVERIFY(result.Label5->text().contains("説明："));
  }

  void exportsNeverReplaceAFile() {
    test::UiFixture f;
    Program p(f);
    p.Run();
    TResultForm& result = p.Windows.ResultForm();
    auto exportAll = [&] {
      Choose(result.ComboBox1, 1);
      QTest::mouseClick(result.Button1, Qt::LeftButton);
    };
    // The second export may not replace the first, so it takes (2).
    exportAll();
    exportAll();
    QCOMPARE(
        f.Texts().back(),
        QStringLiteral("デスクトップ上に、「Soranoエクスポートファイル(2).csv」を作成しました！"));
    std::filesystem::remove(f.Desktop + "/" + std::string("Soranoエクスポートファイル.csv"));
    // With the plain name free again, the next export takes it rather than (3).
    exportAll();
    QCOMPARE(
        f.Texts().back(),
        QStringLiteral("デスクトップ上に、「Soranoエクスポートファイル.csv」を作成しました！"));
  }

  void aMissingDesktopFolderIsMade() {
    test::UiFixture f;
    Program p(f);
    p.Run();
    // The whole desktop folder goes, book.csv included, so the export must make the folder again.
    std::filesystem::remove_all(f.Desktop);
    TResultForm& result = p.Windows.ResultForm();
    Choose(result.ComboBox1, 2);
    QTest::mouseClick(result.Button1, Qt::LeftButton);
    // Only the export is in the new folder.
    QCOMPARE(DesktopFiles(f),
             std::vector<std::string>{std::string("Soranoエクスポートファイル.csv")});
  }

  void aFailedExportKeepsTheChoice() {
    test::UiFixture f;
    Program p(f);
    p.Run();
    // The desktop is a file: nothing can be made in it.
    test::TempDir other;
    // A file named Desktop is given as the desktop folder through XDG_DESKTOP_DIR.
    const std::string blocked = other / "Desktop";
    test::WriteBytes(blocked, "not a folder");
    test::ScopedVariable desktop("XDG_DESKTOP_DIR", blocked);
    TResultForm& result = p.Windows.ResultForm();
    Choose(result.ComboBox1, 3);
    QTest::mouseClick(result.Button1, Qt::LeftButton);
    QCOMPARE(f.Texts().back(),
             QStringLiteral("作成しようとしたファイルのエクスポートエラーが発生しました！"));
    QCOMPARE(f.Messages.Boxes.back().Caption, Sjis("エラー"));
    QCOMPARE(f.Messages.Boxes.back().Owner, Handle(&result));
    // A failed export keeps the choice and the button, so the user can export again.
    QCOMPARE(result.ComboBox1->currentIndex(), 3);
    QVERIFY(result.Button1->isEnabled());
    // The blocking file is not touched.
    QCOMPARE(test::ReadBytes(blocked), std::string("not a folder"));
  }

  // Each row gives the key the test switches on, the messages expected once the confirmation and
  // the engine's report are removed, whether the mapping and book path survive, and whether the
  // program asks to terminate.
  void endings_data() {
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("mappingKept");
    QTest::addColumn<bool>("terminates");
    QTest::newRow("cancel: no message, mapping kept") << "cancel" << QStringList() << true << false;
    QTest::newRow("cancel on both cores: the other core stops too")
        << "cancel, both cores" << QStringList() << true << false;
    QTest::newRow("declined at the question: nothing runs")
        << "no" << QStringList() << true << false;
    QTest::newRow("a record lacks the mapped column: format message and reset")
        << "short record"
        << QStringList({"CSVファイル内の書式に誤りがあるようです！確認してください。"}) << false
        << false;
    QTest::newRow("exception, then No at the close question: the program stays")
        << "exception"
        << QStringList({"例外が発生したため、アプリケーションを強制終了します！",
                        "アプリケーションを終了してよろしいですか？"})
        << true << false;
    QTest::newRow("exception, then Yes: the program ends")
        << "exception, yes"
        << QStringList({"例外が発生したため、アプリケーションを強制終了します！",
                        "アプリケーションを終了してよろしいですか？"})
        << true << true;
    QTest::newRow("exception on both cores: one report, as on one")
        << "exception, both cores"
        << QStringList({"例外が発生したため、アプリケーションを強制終了します！",
                        "アプリケーションを終了してよろしいですか？"})
        << true << false;
    QTest::newRow("the setting file cannot be read as the run starts: as an exception")
        << "exception, setting"
        << QStringList({"例外が発生したため、アプリケーションを強制終了します！",
                        "アプリケーションを終了してよろしいですか？"})
        << true << false;
  }

  void endings() {
    QFETCH(QString, ending);
    QFETCH(QStringList, messages);
    QFETCH(bool, mappingKept);
    QFETCH(bool, terminates);
    test::UiFixture f;
    Program p(f);
    TResultForm& result = p.Windows.ResultForm();
    TProgressForm& progress = p.Windows.ProgressForm();
    // A completed run first: a run that fails later leaves its results alone.
    p.Run();
    result.hide();
    const std::string before = result.ResultListCopy.Text();
    // Boxes is cleared so that the indexes below count from this second run's confirmation.
    f.Messages.Boxes.clear();

    // Blocks of one record: the five records are checked on both cores.
    if (ending.endsWith("both cores")) f.Services.CheckBlockRecords = 1;
    if (ending.startsWith("cancel")) {
      // Clicking the progress window's Button1 during the run cancels it.
      WhenRunning(progress, [&] { QTest::mouseClick(progress.Button1, Qt::LeftButton); });
    } else if (ending == "short record") {
      // The third line has only a name, so it lacks the mapped postal code column.
      test::WriteBytes(p.BookPath,
                       test::Sj("氏名,郵便番号,住所\r\n鈴木,100-0001,東京都\r\n佐藤\r\n"));
      p.Main.SetPathText(QString::fromStdString(p.BookPath));
      // The path is loaded again, and the names box and postal column are set again for the new
      // book.
      QTest::mouseClick(p.Main.CheckBox1, Qt::LeftButton);
      Choose(p.Main.ComboBoxes[3], 2);
    } else if (ending == "exception, setting") {
      // A setting file without any line: the run reads it once, before its first record.
      test::WriteBytes(f.AppDir + "/data/setup.dat", "");
    } else if (ending.startsWith("exception")) {
      // The prefecture files vanish: the engine cannot read what it looks up.
      std::filesystem::remove_all(f.AppDir + "/work");
      // Yes answers the close question. The other exception rows leave the fixture's default,
      // which they expect to keep the program open.
      if (ending.endsWith("yes")) f.Messages.DefaultYesNo = MessageAnswer::Yes;
    }
    if (ending == "no") {
      // No to the confirmation means the run never starts.
      f.Messages.Answers.push_back(MessageAnswer::No);
      p.Main.Continue1->trigger();
    } else {
      p.Run();
    }

    QStringList texts = f.Texts();
    texts.removeAll(QString(Confirmation));
    if (ending.startsWith("exception")) {
      // The engine's report comes first, then the row's two messages; the confirmation was removed
      // above.
      QVERIFY(texts.size() == 3);
      QVERIFY(texts.front().contains("例外（"));  // the engine's own report
      texts.removeFirst();
      // Box 0 is the confirmation and box 1 the engine's report, so box 2, the forced-termination
      // message, is owned by the progress window.
      QCOMPARE(f.Messages.Boxes[2].Owner, Handle(&progress));
      QCOMPARE(progress.RunState, int(Idle));
    }
    QCOMPARE(texts, messages);
    // Here box 1 is the format message, which follows the confirmation.
    if (ending == "short record") QCOMPARE(f.Messages.Boxes[1].Owner, Handle(&progress));
    QVERIFY(!progress.isVisible());
    QVERIFY(!result.isVisible());
    // Every ending leaves the completed run's results as they were.
    QCOMPARE(result.ResultListCopy.Text(), before);
    QCOMPARE(f.Terminate.Requested(), terminates);
    QCOMPARE(p.Main.isVisible(), !terminates);
    // A reset mapping shows both in the postal column choice and in an empty path edit.
    QCOMPARE(p.Main.ComboBoxes[3]->currentIndex() == 2, mappingKept);
    QCOMPARE(p.Main.Edit1->text().isEmpty(), !mappingKept);
  }

  void aRunOnBothCoresGivesTheResultsOfARunOnOne() {
    // Every verdict many times over, in blocks of two records that the two cores take in turn.
    std::string book = "氏名,郵便番号,住所,電話\r\n";
    // The records of Book without its names line: everything after the first newline.
    const std::string records = std::string(Book).substr(std::string(Book).find('\n') + 1);
    // Nine copies of the five records make 45 records, or 46 lines with the names.
    for (int i = 0; i < 9; ++i) book += records;
    test::UiFixture f;
    Program p(f, book);
    TProgressForm& progress = p.Windows.ProgressForm();
    TResultForm& result = p.Windows.ResultForm();
    p.Run();
    QTRY_VERIFY(result.isVisible());
    const std::string one = result.ResultListCopy.Text();
    QCOMPARE(result.ResultListCopy.Count(), 46);
    result.hide();

    // The second run splits the records into blocks of two, and its result must equal the first
    // run's text exactly.
    f.Services.CheckBlockRecords = 2;
    p.Run();
    QTRY_VERIFY(result.isVisible());
    QCOMPARE(result.ResultListCopy.Text(), one);
    QCOMPARE(progress.Label1->text(), QStringLiteral("100%"));
    // The bar stops at 45, one below the 46 lines, as in a single-core run.
    QCOMPARE(progress.ProgressBar1->value(), 45);
    QCOMPARE(p.Verdicts().size(), size_t{45});
    // The other core's engine leaves the work folder to the window's engine.
    QVERIFY(std::filesystem::is_directory(f.AppDir + "/work"));
  }

  void minimisingTheProgressWindowTakesTheMainWindowOutOfSight_data() {
    QTest::addColumn<bool>("groupMinimised");
    QTest::newRow("a window manager that minimises only the dialog") << false;
    // openbox among others minimises the dialog's owner with it.
    QTest::newRow("a window manager that minimises the owner too") << true;
  }

  void minimisingTheProgressWindowTakesTheMainWindowOutOfSight() {
    QFETCH(bool, groupMinimised);
    test::UiFixture f;
    Program p(f);
    TProgressForm& progress = p.Windows.ProgressForm();
    bool outOfSight = false, hidden = false, shownWhenRestored = false;
    auto minimise = [&] {
      // With groupMinimised, the main window is minimised first, as such a window manager would
      // do.
      if (groupMinimised) p.Main.setWindowState(Qt::WindowMinimized);
      progress.setWindowState(Qt::WindowMinimized);
    };
    WhenRunning(progress, [&] {
      minimise();
      // The main window follows once the window manager is done: at the next turn of the loop.
      QCoreApplication::processEvents();
      // Out of sight means hidden or minimised, whichever state the window manager left.
      outOfSight = p.Main.isHidden() || p.Main.isMinimized();
      // Hidden only where the window manager left it on the screen.
      hidden = p.Main.isHidden();
      // Restoring the progress window must bring the main window back into view.
      progress.setWindowState(Qt::WindowNoState);
      shownWhenRestored = p.Main.isVisible() && !p.Main.isMinimized();
      minimise();
      // A close during the run is put off; the run goes on to its end.
      progress.close();
    });
    p.Run();
    QVERIFY(outOfSight);
    QCOMPARE(hidden, !groupMinimised);
    QVERIFY(shownWhenRestored);
    // The run ended minimised: the main window is back as a window, the results are shown, and
    // the progress window opens normally next time.
    QVERIFY(p.Main.isVisible());
    QVERIFY(!p.Main.isMinimized());
    // The run completed despite the close, and all five rows are shown.
    QCOMPARE(p.Windows.ResultForm().Model->rowCount(), 5);
    QVERIFY(!(progress.windowState() & Qt::WindowMinimized));
  }

  void whatTheBookLooksWrongInIsShownBeforeTheRunAndChangesNoVerdict() {
    test::UiFixture f;
    Program p(f);
    // The postal code's role on the address column and the address's on the postal one.
    Choose(p.Main.ComboBoxes[4], 0);
    Choose(p.Main.ComboBoxes[3], 3);
    Choose(p.Main.ComboBoxes[4], 2);
    // Ok answers the warning, and Yes answers the confirmation that follows.
    f.Messages.Answers = {MessageAnswer::Ok, MessageAnswer::Yes};
    p.Main.Continue1->trigger();
    QVERIFY2(f.Texts().size() == 2, qPrintable(f.Texts().join("|")));
    const QString warning = f.Texts()[0];
    QVERIFY2(warning.startsWith(QStringLiteral("住所録と列の選択に、次の点が見つかりました。\n\n・"
                                               "郵便番号の列（3 列目）には 7 桁の郵便番号がほとんど"
                                               "ない")),
             qPrintable(warning));
    QVERIFY2(warning.contains(QStringLiteral("2 列目にあるようです（今は「住所」の列です）")),
             qPrintable(warning));
    QCOMPARE(f.Messages.Boxes[0].Caption, Sjis("警告"));
    QCOMPARE(f.Messages.Boxes[0].Style, MessageStyle::IconWarning);
    QCOMPARE(f.Messages.Boxes[0].Owner, Handle(&p.Main));
    QCOMPARE(f.Texts()[1], QString::fromUtf8(Confirmation));
    // The run goes on with the mapping as chosen, and every record fails to convert.
    QCOMPARE(p.Verdicts(), std::vector<std::string>(5, "住所変換エラー！"));
  }

  void addressesWithoutPrefecturesAreMatchedWithoutThemForThisRunOnTheUsersWord_data() {
    QTest::addColumn<MessageAnswer>("answer");
    QTest::addColumn<QString>("verdict");
    QTest::newRow("yes: without the prefecture") << MessageAnswer::Yes << "ＯＫ！";
    QTest::newRow("no: as the setting says") << MessageAnswer::No << "住所アンマッチ！";
  }

  void addressesWithoutPrefecturesAreMatchedWithoutThemForThisRunOnTheUsersWord() {
    QFETCH(MessageAnswer, answer);
    QFETCH(QString, verdict);
    test::UiFixture f;
    const std::string setup = f.AppDir + "/data/setup.dat";
    // The setting asks for every match, prefecture included.
    test::WriteBytes(setup, StoredLine(MatchMode::MatchAll) + "\r\n");
    // Neither address has a prefecture, and the second starts with a full-width space.
    Program p(f,
              "氏名,郵便番号,住所\r\n山田,100-0001,千代田区千代田\r\n"
              "鈴木,160-0022,　新宿区新宿\r\n");
    // The first answer goes to the prefecture question, and Yes goes to the confirmation.
    f.Messages.Answers = {answer, MessageAnswer::Yes};
    p.Main.Continue1->trigger();
    QCOMPARE(f.Messages.Boxes.size(), size_t{2});
    const QString question = f.Texts()[0];
    QVERIFY2(question.startsWith(QStringLiteral("住所の 100 % に都道府県名がありません")),
             qPrintable(question));
    QVERIFY(question.contains(QStringLiteral("この処理に限り、都道府県名の照合を省略しますか？")));
    QCOMPARE(f.Messages.Boxes[0].Caption, Sjis("確認"));
    QCOMPARE(f.Messages.Boxes[0].Style, MessageStyle::IconQuestion | MessageStyle::YesNo);
    QCOMPARE(f.Texts()[1], QString::fromUtf8(Confirmation));
    QCOMPARE(p.Verdicts(), std::vector<std::string>(2, verdict.toStdString()));
    // The setting stays as it was, and the next run asks again.
    QCOMPARE(test::ReadBytes(setup), StoredLine(MatchMode::MatchAll) + "\r\n");
    f.Messages.Answers = {MessageAnswer::No, MessageAnswer::Yes};
    p.Main.Continue1->trigger();
    // The second run asks again, which adds two more boxes.
    QCOMPARE(f.Messages.Boxes.size(), size_t{4});
    QCOMPARE(p.Verdicts(), std::vector<std::string>(2, "住所アンマッチ！"));
  }

  void aBookWithOnlyItsColumnNamesShowsAnEmptyGrid() {
    test::UiFixture f;
    Program p(f, "氏名,郵便番号,住所\r\n");
    p.Run();
    QVERIFY(p.Windows.ResultForm().isVisible());
    QCOMPARE(p.Windows.ResultForm().Model->rowCount(), 0);
    // The names line alone gives the bar a maximum of 1 and leaves the grid with no rows.
    QCOMPARE(p.Windows.ProgressForm().ProgressBar1->maximum(), 1);
  }
};

SORANO_UI_TEST_MAIN(RunTest)
#include "RunTest.moc"
