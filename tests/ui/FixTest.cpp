// Fixing the book in the result window: codes taken from the suggestions, typed or taken all at
// once, each row checked again at once, undone and redone, saved as a corrected copy beside the
// book, and the question when the window closes with codes that no save holds.

#include <QAbstractItemModelTester>
#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QUndoStack>
#include <QtTest>
#include <filesystem>

#include "UiTestSupport.h"
#include "ui/Application.h"
#include "ui/QtText.h"
#include "ui/Unit1.h"
#include "ui/Unit3.h"

using namespace sorano;
namespace {

// Against the sample postal data: a row that fits, a code that exists nowhere for 梅田
// (530-0001, written with 〒), a name over two lines whose code lost its leading zero
// (060-0042), and a town the sample does not know (to check, no code).
const char* const Book =
    "氏名,郵便番号,住所\r\n"
    "山田 太郎,100-0001,東京都千代田区千代田1-1\r\n"
    "田中 美咲,〒999-9999,大阪府大阪市北区梅田\r\n"
    "\"鈴木\r\n一郎\",600042,北海道札幌市中央区大通西1丁目\r\n"
    "高橋 \"次郎\",150-0001,東京都港区北青山\r\n";

// The copy expected once both sure suggestions are taken: only the 郵便番号 of the 田中 and 鈴木 records
// change, each in its record's own form, the 〒 kept on one and 600042 given back its leading zero
// as seven digits; the quoted two-line name stays as written.
const char* const Corrected =
    "氏名,郵便番号,住所\r\n"
    "山田 太郎,100-0001,東京都千代田区千代田1-1\r\n"
    "田中 美咲,〒530-0001,大阪府大阪市北区梅田\r\n"
    "\"鈴木\r\n一郎\",0600042,北海道札幌市中央区大通西1丁目\r\n"
    "高橋 \"次郎\",150-0001,東京都港区北青山\r\n";

// The windows with the book loaded from a folder of its own, mapped (name 1, postal code 2,
// address 3) and checked, the judging done.
struct Checked {
  // Loads the book into a folder of its own, so Names() sees only the book and the files written
  // beside it.
  explicit Checked(test::UiFixture& f)
      : Fixture(f), Windows(f.Services), Main(Windows.MainForm()), Result(Windows.ResultForm()) {
    Folder = f.Desktop + "/books";
    std::filesystem::create_directories(Folder);
    BookPath = Folder + "/住所録.csv";
    test::LoadAndMapBook(Main, BookPath, Book);
    // Continue1 asks a question before the run; the queued Yes answers it.
    f.Messages.Answers.push_back(MessageAnswer::Yes);
    Main.Continue1->trigger();
    QTRY_VERIFY(Result.isVisible());
    // Waits until the rows are judged, so the tests read final judgements rather than ones still
    // being made.
    Result.WaitForJudgements();
    // Clears the setup's boxes so each test counts only the messages it causes.
    f.Messages.Boxes.clear();
  }

  // Takes a model row; the view shows GridFilter's proxy, so the index is mapped through it before
  // it becomes current.
  void Select(int row) {
    Result.StringGrid1->setCurrentIndex(
        Result.GridFilter->mapFromSource(Result.Model->index(row, 0)));
  }
  // Reads the model itself, unaffected by the view's filter; row 0 is the 山田 record, the header
  // line being no row.
  QString Cell(int row, int column) const {
    return Result.Model->index(row, column).data().toString();
  }
  // Sorted file names in Folder, so the comparison does not depend on directory order.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Folder)) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  test::UiFixture& Fixture;
  // Declared before Main and Result because the initialiser list binds those references into
  // Windows, and members are built in declaration order.
  ApplicationWindows Windows;
  TMainForm& Main;
  TResultForm& Result;
  std::string Folder;
  std::string BookPath;
};

}  // namespace

class FixTest : public QObject {
  Q_OBJECT

 private slots:
  // Row 1 is the 田中 record, whose 999-9999 exists nowhere; Label5 offers take:530-0001 for it, and
  // the count of rows needing a fix in CheckBox2's text starts at 3.
  void aTakenSuggestionIsCheckedAgainMarkedAndUndone() {
    test::UiFixture f;
    Checked c(f);
    QAbstractItemModelTester tester(c.Result.Model);
    const int judged = ResultGridModel::JudgementColumn;
    QCOMPARE(c.Cell(1, judged), QStringLiteral("修正が必要"));
    QVERIFY2(c.Result.CheckBox2->text().contains("（3件）"),
             qPrintable(c.Result.CheckBox2->text()));
    QVERIFY(!c.Result.Button4->isEnabled());

    c.Select(1);
    QVERIFY2(c.Result.Label5->text().contains("take:530-0001"),
             qPrintable(c.Result.Label5->text()));
    // Takes the first suggestion in the form the cell already had, 〒 included, and judges the row
    // again at once: column 8 and the judgement change without another run.
    c.Result.TakeFirstAction->trigger();
    QCOMPARE(c.Cell(1, 2), QStringLiteral("〒530-0001"));
    QCOMPARE(c.Cell(1, 8), QStringLiteral("ＯＫ！"));
    QCOMPARE(c.Cell(1, judged), QStringLiteral("問題なし"));
    // Only the taken code's cell is coloured; the address cell in the same row keeps no
    // background.
    QCOMPARE(c.Result.Model->index(1, 2).data(Qt::BackgroundRole), QVariant(TakenCodeColour));
    QCOMPARE(c.Result.Model->index(1, 3).data(Qt::BackgroundRole), QVariant());
    const QString tip = c.Result.Model->index(1, 2).data(Qt::ToolTipRole).toString();
    QVERIFY2(tip.startsWith(QStringLiteral("元の郵便番号：〒999-9999（候補から選択）")),
             qPrintable(tip));
    // One row fewer needs a fix, so the count goes from 3 to 2.
    QVERIFY2(c.Result.CheckBox2->text().contains("（2件）"),
             qPrintable(c.Result.CheckBox2->text()));
    QVERIFY2(c.Result.Label5->text().contains(QStringLiteral("採用：〒530-0001")),
             qPrintable(c.Result.Label5->text()));
    QVERIFY(c.Result.Button4->isEnabled());
    QVERIFY(c.Result.HasUnsavedCodes());

    // Undo brings back the code, the judgement and the plain cell, and with nothing taken there is
    // nothing unsaved.
    c.Result.UndoAction->trigger();
    QCOMPARE(c.Cell(1, 2), QStringLiteral("〒999-9999"));
    QCOMPARE(c.Cell(1, judged), QStringLiteral("修正が必要"));
    QCOMPARE(c.Result.Model->index(1, 2).data(Qt::BackgroundRole), QVariant());
    QVERIFY(!c.Result.HasUnsavedCodes());
    c.Result.RedoAction->trigger();
    QCOMPARE(c.Cell(1, 2), QStringLiteral("〒530-0001"));
    // The key the manual names redoes on every platform.
    QVERIFY(c.Result.RedoAction->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Y)));

    // Given back by its own command, which is a step of its own too.
    c.Result.PutBackAction->trigger();
    // PutBack returns the original code and removes the entry from Taken; because it is an undo
    // step of its own, Undo takes the suggestion again.
    QCOMPARE(c.Cell(1, 2), QStringLiteral("〒999-9999"));
    QCOMPARE(c.Result.Taken.Count(), 0);
    c.Result.UndoAction->trigger();
    QCOMPARE(c.Cell(1, 2), QStringLiteral("〒530-0001"));
  }

  // Row 3 is the 高橋 record. Each edit updates the dialog at once: 150 is too short for seven
  // digits, 999-9999 is not in the postal data, and full-width １００－０００１ is accepted and shows its
  // address; only the last enables OK.
  void aTypedCodeIsLookedUpAsItIsTyped() {
    test::UiFixture f;
    Checked c(f);
    c.Select(3);
    QStringList seen;
    test::DialogScript script(
        {{"CodeDialog", [&](QDialog& d) {
            auto* edit = d.findChild<QLineEdit*>("CodeEdit");
            auto* found = d.findChild<QLabel*>("CodeAddress");
            auto* ok = d.findChild<QDialogButtonBox*>("CodeButtons")->button(QDialogButtonBox::Ok);
            for (const char* typed : {"150", "999-9999", "１００－０００１"}) {
              edit->setText(QString::fromUtf8(typed));
              seen << found->text() + (ok->isEnabled() ? "+" : "-");
            }
            ok->click();
          }}});
    c.Result.TypeCodeAction->trigger();
    QCOMPARE(script.Met, QStringList({"CodeDialog"}));
    QCOMPARE(seen,
             QStringList({"7 桁の郵便番号を入力してください。-",
                          "郵便番号 999-9999 はありません。-", "100-0001：東京都千代田区千代田+"}));
    // Taken as typed, in the row's own form, and the row checked with it.
    QVERIFY(c.Result.Taken.Find(3) != nullptr);
    // Taken records how the code came, here typed rather than taken from a suggestion.
    QCOMPARE(c.Result.Taken.Find(3)->Change.By, TakenBy::Typed);
    // The row had 150-0001 with a hyphen, so the typed code is stored hyphenated too; its address
    // lies elsewhere, so the check reports that the address does not match.
    QCOMPARE(c.Cell(3, 2), QStringLiteral("100-0001"));
    QCOMPARE(c.Cell(3, 8), QStringLiteral("住所アンマッチ！"));
    // A typed code is a single undo step.
    QCOMPARE(c.Result.UndoStack->count(), 1);
  }

  // Only rows judged as needing a fix with exactly one candidate qualify: 田中 and 鈴木, so the
  // question names 2; 高橋's town is unknown to the sample and has no code to take.
  void everySureSuggestionIsTakenAfterAQuestionAndTheCopySavedBesideTheBook() {
    test::UiFixture f;
    Checked c(f);
    f.Messages.Answers = {MessageAnswer::Yes};
    c.Result.TakeSureAction->trigger();
    QCOMPARE(f.Texts().size(), 1);
    QCOMPARE(f.Texts()[0],
             QStringLiteral("判定が「修正が必要」で候補が一つだけの 2 件の郵便番号を、その候補に"
                            "書き換えます。\nよろしいですか？"));
    QCOMPARE(f.Messages.Boxes[0].Style, MessageStyle::IconQuestion | MessageStyle::YesNo);
    QCOMPARE(c.Result.Taken.Count(), 2);
    QCOMPARE(c.Cell(2, 2), QStringLiteral("0600042"));
    // Both codes are taken in a single undo step.
    QCOMPARE(c.Result.UndoStack->count(), 1);

    QString proposed;
    test::DialogScript script({{"SaveDialog2", [&](QDialog& d) {
                                  auto* name = d.findChild<QLineEdit*>("fileNameEdit");
                                  // The folder and name field are read while the dialog is open,
                                  // to see what it proposes before accepting.
                                  proposed = static_cast<QFileDialog&>(d).directory().path() + "/" +
                                             (name != nullptr ? name->text() : QString());
                                  d.accept();
                                }}});
    c.Result.SaveFixAction->trigger();
    // The proposal is the book's stem with _修正済み appended, in the book's own folder.
    QCOMPARE(proposed, QString::fromStdString(c.Folder + "/住所録_修正済み.csv"));
    // Saving writes the copy and a change list named after it with _変更一覧, and nothing else.
    QCOMPARE(c.Names(), (std::vector<std::string>{"住所録.csv", "住所録_修正済み.csv",
                                                  "住所録_修正済み_変更一覧.csv"}));
    QCOMPARE(QString::fromStdString(test::Show(test::ReadBytes(c.Folder + "/住所録_修正済み.csv"))),
             QString::fromUtf8(Corrected));
    // The book itself keeps its bytes.
    QCOMPARE(test::ReadBytes(c.BookPath), test::Sj(Book));
    const QString list = QString::fromStdString(
        test::Show(test::ReadBytes(c.Folder + "/住所録_修正済み_変更一覧.csv")));
    // Line numbers count the file's records with the header as 1: 田中 is record 3, and 鈴木 is record
    // 4 although the quoted name spans two lines; the line break is dropped from the name in the
    // list.
    QVERIFY2(list.startsWith(QStringLiteral("行,氏名,旧郵便番号,新郵便番号,理由,決定\r\n"
                                            "3,田中 美咲,〒999-9999,〒530-0001,")) &&
                 list.contains(QStringLiteral("\r\n4,鈴木一郎,600042,0600042,")) &&
                 list.endsWith(QStringLiteral(",確実な候補\r\n")),
             qPrintable(list));
    QVERIFY2(f.Texts().last().endsWith(QStringLiteral("_変更一覧.csv」を保存しました！")),
             qPrintable(f.Texts().last()));
    // Saved: the window closes without a question.
    QVERIFY(!c.Result.HasUnsavedCodes());
    const auto boxes = f.Messages.Boxes.size();
    c.Result.Button2->click();
    QVERIFY(!c.Result.isVisible());
    QCOMPARE(f.Messages.Boxes.size(), boxes);
  }

  // Row 1's code is taken, then the book gains a line on disk; SaveFixTo refuses because the book
  // differs from the one checked.
  void aBookChangedSinceItWasCheckedIsNotWritten() {
    test::UiFixture f;
    Checked c(f);
    c.Select(1);
    c.Result.TakeFirstAction->trigger();
    test::WriteBytes(c.BookPath, test::Sj(Book) + "x,1,y\r\n");
    QVERIFY(!c.Result.SaveFixTo(c.Folder + "/out.csv"));
    QVERIFY2(f.Texts().last().contains(QStringLiteral("は照合の後に変更されています")),
             qPrintable(f.Texts().last()));
    QCOMPARE(f.Messages.Boxes.back().Style, MessageStyle::IconError);
    // No copy and no change list are written, and the taken code stays unsaved.
    QCOMPARE(c.Names(), (std::vector<std::string>{"住所録.csv"}));
    QVERIFY(c.Result.HasUnsavedCodes());
  }

  // Yes leads through the save dialog to book, copy and list, 3 files, and then closes; No
  // discards the taken code and closes; Cancel keeps window and code.
  void closingWithUnsavedCodesAsks_data() {
    QTest::addColumn<MessageAnswer>("answer");
    QTest::addColumn<bool>("stays");
    QTest::addColumn<int>("taken");
    QTest::addColumn<int>("files");
    QTest::newRow("yes: saved, then closed") << MessageAnswer::Yes << false << 1 << 3;
    QTest::newRow("no: forgotten, then closed") << MessageAnswer::No << false << 0 << 1;
    QTest::newRow("cancel: the window stays") << MessageAnswer::Cancel << true << 1 << 1;
  }

  void closingWithUnsavedCodesAsks() {
    QFETCH(MessageAnswer, answer);
    QFETCH(bool, stays);
    QFETCH(int, taken);
    QFETCH(int, files);
    test::UiFixture f;
    Checked c(f);
    c.Select(1);
    c.Result.TakeFirstAction->trigger();
    f.Messages.Answers = {answer};
    // Only the Yes row reaches the save dialog; it is accepted with the proposed name.
    test::DialogScript script({{"SaveDialog2", [](QDialog& d) { d.accept(); }}});
    c.Result.Button2->click();
    QCOMPARE(f.Texts()[0],
             QStringLiteral("採用した郵便番号を、まだ修正した住所録に保存していません。\n"
                            "保存しますか？（「いいえ」で採用した郵便番号を破棄します）"));
    QCOMPARE(f.Messages.Boxes[0].Style, MessageStyle::IconQuestion | MessageStyle::YesNoCancel);
    QCOMPARE(c.Result.isVisible(), stays);
    QCOMPARE(c.Result.Taken.Count(), taken);
    QCOMPARE(static_cast<int>(c.Names().size()), files);
    // Forgetting the code puts the original back in the grid.
    QCOMPARE(c.Cell(1, 2), taken > 0 ? QStringLiteral("〒530-0001") : QStringLiteral("〒999-9999"));
  }

  // Each Continue1 first asks the run question, answered Yes, and then about the unsaved codes.
  void aNewRunAsksAboutUnsavedCodesFirst() {
    test::UiFixture f;
    Checked c(f);
    c.Select(1);
    c.Result.TakeFirstAction->trigger();
    // Cancel: no run, the codes stay; then No: they are forgotten and the run goes on.
    f.Messages.Answers = {MessageAnswer::Yes, MessageAnswer::Cancel};
    c.Main.Continue1->trigger();
    // Cancel stops before the run: two questions, the code and its Taken entry unchanged.
    QCOMPARE(f.Texts().size(), 2);
    QVERIFY(f.Texts()[1].startsWith(QStringLiteral("採用した郵便番号を、まだ")));
    QCOMPARE(c.Result.Taken.Count(), 1);
    QCOMPARE(c.Cell(1, 2), QStringLiteral("〒530-0001"));
    f.Messages.Answers = {MessageAnswer::Yes, MessageAnswer::No};
    c.Main.Continue1->trigger();
    QTRY_VERIFY(c.Result.isVisible());
    // Texts add up over both attempts, two each; after No the run completes and the new grid shows
    // the book's own code.
    QCOMPARE(f.Texts().size(), 4);
    QCOMPARE(c.Result.Taken.Count(), 0);
    QCOMPARE(c.Cell(1, 2), QStringLiteral("〒999-9999"));
  }
};

SORANO_UI_TEST_MAIN(FixTest)
#include "FixTest.moc"
