// The main window's import: the path field, loading and listing the columns, the header toggle,
// the role check boxes and combo boxes with their duplicate tests and chains, the reset, the
// browse command and dropping a file.

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <QtTest>
#include <filesystem>

#include "UiTestSupport.h"
#include "ui/QtText.h"
#include "ui/Unit1.h"

using namespace sorano;
using test::Choose;

namespace {

// A book whose first line holds the names 氏名, 郵便番号, 住所, 住所 (twice) and a long name.
const char* const NamedBook =
    "氏名,郵便番号,住所,住所,とても長い列の名前がここにあります\r\n"
    "山田 太郎,100-0001,東京都千代田区千代田,1-1,x\r\n";

// Builds the path of a workbook under the source tree's tests/workbook/fixtures folder, e.g.
// formats.xlsx.
std::string Fixture(const std::string& name) {
  return std::string(SORANO_SOURCE_DIR) + "/tests/workbook/fixtures/" + name;
}

// Every item text of the box in order, the ［未選択］ placeholder at index 0 included.
QStringList Items(const QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  return items;
}

// A short picture of the mapping: for ComboBox1..7 "o" open or "-" closed followed by its
// index; then for CheckBox2..7 "X" checked and enabled, "x" checked and disabled, ":" unchecked
// and enabled, "." unchecked and disabled.
QString Picture(const TMainForm& main) {
  // ComboBoxes and CheckBoxes are indexed by role number: CheckBox2 and 3 open ComboBox1 and 2,
  // CheckBox4 to 7 open ComboBox4 to 7, and ComboBox3, the postal code, has no check box, as the
  // chains rows show. E.g. "-0-0o0-0-0-0-0 :.:..." is a loaded book with only ComboBox3 open and
  // CheckBox2 and 4 reachable.
  QString s;
  for (int k = 1; k <= 7; ++k) {
    s += main.ComboBoxes[k]->isEnabled() ? "o" : "-";
    s += QString::number(main.ComboBoxes[k]->currentIndex());
  }
  s += " ";
  for (int k = 2; k <= 7; ++k) {
    const QCheckBox* box = main.CheckBoxes[k];
    // Four symbols cover the checked and enabled combinations, so one string shows every box's
    // state.
    s += box->isChecked() ? (box->isEnabled() ? 'X' : 'x') : (box->isEnabled() ? ':' : '.');
  }
  return s;
}

}  // namespace

class ImportTest : public QObject {
  Q_OBJECT

 private slots:
  // Only the exact endings .csv and .CSV on an existing file start a load; anything else is
  // ignored without a message. An existing .csv with no field in it, whether no bytes, only line
  // breaks or only a byte-order mark, raises the import error instead.
  void pathChange_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("importError");
    QTest::newRow("lower-case .csv") << "data.csv" << QByteArray("a,b\r\n") << true << false;
    QTest::newRow("upper-case .CSV") << "data.CSV" << QByteArray("a,b\r\n") << true << false;
    QTest::newRow("mixed-case .Csv: refused silently")
        << "data.Csv" << QByteArray("a,b\r\n") << false << false;
    QTest::newRow(".txt: refused silently")
        << "data.txt" << QByteArray("a,b\r\n") << false << false;
    // The folder v1.csv holds a file named data, so the path's last dot is in the folder and the
    // file itself has no extension.
    QTest::newRow("a dot in the folder only: refused silently")
        << "v1.csv/data" << QByteArray("a,b\r\n") << false << false;
    // The trailing slash makes the row create a folder named x.csv rather than a file.
    QTest::newRow("folder named x.csv: refused silently")
        << "x.csv/" << QByteArray() << false << false;
    QTest::newRow("nothing there: refused silently")
        << "missing.csv" << QByteArray() << false << false;
    QTest::newRow("0 bytes: import error") << "empty.csv" << QByteArray("") << false << true;
    QTest::newRow("only line breaks: import error")
        << "breaks.csv" << QByteArray("\r\n\n\r\n") << false << true;
    QTest::newRow("only a byte-order mark: import error")
        << "bom.csv" << QByteArray("\xEF\xBB\xBF") << false << true;
  }

  void pathChange() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, loaded);
    QFETCH(bool, importError);
    test::UiFixture f;
    const std::string path = f.Desktop + "/" + name.toStdString();
    // Names ending in '/' become folders; missing.csv is never written; any other name is written
    // with its bytes, parent folder first, which v1.csv/data needs.
    if (name.endsWith('/')) {
      std::filesystem::create_directories(path);
    } else if (name != "missing.csv") {
      std::filesystem::create_directories(std::filesystem::path(path).parent_path());
      test::WriteBytes(path, bytes.toStdString());
    }
    TMainForm main(f.Services);
    main.Edit1->setText(QString::fromStdString(path));

    // Any non-empty path enables the reset, whether or not the file loaded.
    QCOMPARE(main.Reset1->isEnabled(), true);
    for (QWidget* w :
         {static_cast<QWidget*>(main.CheckBox1), static_cast<QWidget*>(main.CheckBoxes[2]),
          static_cast<QWidget*>(main.Label3), static_cast<QWidget*>(main.ComboBoxes[3]),
          static_cast<QWidget*>(main.CheckBoxes[4])}) {
      // The first-level controls follow whether the book loaded.
      QCOMPARE(w->isEnabled(), loaded);
    }
    // 3 items are the placeholder plus columns a and b; 1 is the placeholder alone.
    QCOMPARE(main.ComboBoxes[3]->count(), loaded ? 3 : 1);
    QCOMPARE(main.AddressBook.Count(), loaded ? 1 : 0);
    // Only the three rows of empty content produce a box.
    QCOMPARE(f.Messages.Boxes.size(), size_t{importError ? 1u : 0u});
    if (importError) {
      QCOMPARE(f.Texts()[0], QStringLiteral("CSVファイルのインポートエラーが発生しました！"));
      QCOMPARE(f.Messages.Boxes[0].Caption, Sjis("エラー"));
      QCOMPARE(f.Messages.Boxes[0].Style, MessageStyle::IconError);
      // The error box is owned by the main window.
      QCOMPARE(f.Messages.Boxes[0].Owner, Handle(&main));
    }
    // An empty path disables the reset and the first-level controls again.
    main.Edit1->clear();
    QVERIFY(!main.Reset1->isEnabled());
    QVERIFY(!main.ComboBoxes[3]->isEnabled());
  }

  // A refused file leaves the earlier book's text and its five first-line fields in place, yet
  // every role box falls back to the placeholder and Continue1 turns off.
  void aRefusedFileKeepsTheBookLoadedBefore() {
    test::UiFixture f;
    test::WriteBytes(f.Desktop + "/good.csv", test::Sj(NamedBook));
    test::WriteBytes(f.Desktop + "/empty.csv", "");
    TMainForm main(f.Services);
    main.Edit1->setText(QString::fromStdString(f.Desktop + "/good.csv"));
    const std::string before = main.AddressBook.Text();
    main.Edit1->setText(QString::fromStdString(f.Desktop + "/empty.csv"));
    QCOMPARE(f.Messages.Boxes.size(), size_t{1});
    QCOMPARE(main.AddressBook.Text(), before);
    QCOMPARE(main.FirstLineFields.size(), size_t{5});
    for (int k = 1; k <= 7; ++k) QCOMPARE(main.ComboBoxes[k]->count(), 1);
    QVERIFY(!main.Continue1->isEnabled());
  }

  // Label4 names the encoding the loader detected: bytes from test::Sj show as シフトJIS, and UTF-8
  // with and without the EF BB BF mark are told apart; the first field reads 氏名 in each.
  void theEncodingReadIsShownBesideThePath_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("firstName");
    QTest::newRow("code page 932")
        << QByteArray::fromStdString(test::Sj("氏名,郵便番号\r\n")) << "文字コード：シフトJIS"
        << "氏名";
    QTest::newRow("UTF-8 with a mark")
        << QByteArray("\xEF\xBB\xBF氏名,郵便番号\r\n") << "文字コード：UTF-8（BOM付き）"
        << "氏名";
    QTest::newRow("UTF-8 without a mark")
        << QByteArray("氏名,郵便番号\r\n") << "文字コード：UTF-8（BOMなし）"
        << "氏名";
  }

  void theEncodingReadIsShownBesideThePath() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QFETCH(QString, firstName);
    test::UiFixture f;
    test::WriteBytes(f.Desktop + "/book.csv", bytes.toStdString());
    TMainForm main(f.Services);
    QVERIFY(main.Label4->text().isEmpty());
    main.Edit1->setText(QString::fromStdString(f.Desktop + "/book.csv"));
    QCOMPARE(main.Label4->text(), shown);
    QCOMPARE(Qs(main.FirstLineFields.at(0)), firstName);
    // A path that names no book any more takes the word away, and so does the reset.
    main.Edit1->setText(QString::fromStdString(f.Desktop + "/book.cs"));
    QVERIFY(main.Label4->text().isEmpty());
    main.Edit1->setText(QString::fromStdString(f.Desktop + "/book.csv"));
    main.Reset1Execute();
    QVERIFY(main.Label4->text().isEmpty());
  }

  // Sample mode lists "n列目（value）" with the value cut to six characters plus "...", so the long
  // fifth name becomes とても長い列...; name mode, after the toggle, cuts to eight characters.
  void columnsListedInBothFormsAndTheHeaderToggle() {
    test::UiFixture f;
    test::WriteBytes(f.Desktop + "/book.csv", test::Sj(NamedBook));
    TMainForm main(f.Services);
    main.Edit1->setText(QString::fromStdString(f.Desktop + "/book.csv"));
    QCOMPARE(Items(main.ComboBoxes[3]).first(), QStringLiteral("［未選択］"));
    QCOMPARE(Items(main.ComboBoxes[3]).size(), 6);
    QCOMPARE(Items(main.ComboBoxes[3])[1], QStringLiteral("1列目（氏名）"));
    QCOMPARE(Items(main.ComboBoxes[3])[5], QStringLiteral("5列目（とても長い列...）"));

    // The file changes on disk; the toggle lists the first line read before, as names.
    test::WriteBytes(f.Desktop + "/book.csv", "changed,on,disk\r\n");
    // A role and a postal column are chosen before the toggle, to see that the toggle clears them.
    main.CheckBoxes[2]->setChecked(true);
    Choose(main.ComboBoxes[3], 2);
    QTest::mouseClick(main.CheckBox1, Qt::LeftButton);
    QVERIFY(main.CheckBox1->isChecked());
    const QStringList names = {"［未選択］", "氏名", "郵便番号",
                               "住所",       "住所", "とても長い列の名..."};
    for (int k = 1; k <= 7; ++k) QCOMPARE(Items(main.ComboBoxes[k]), names);
    // Every map entry back to 0: the toggle empties all choices, and Continue1 turns off with
    // them.
    QCOMPARE(main.ColumnMap, (std::array<int, 7>{}));
    QVERIFY(!main.Continue1->isEnabled());
    // The name role stays open for choice with the new items.
    QVERIFY(main.CheckBoxes[2]->isChecked() && main.ComboBoxes[1]->isEnabled());

    // A change of the check state by code is no toggle.
    main.CheckBox1->setChecked(false);
    QCOMPARE(Items(main.ComboBoxes[3]), names);
  }

  // Each keystroke is handled as a path change: the path loads once it names an existing .csv, and
  // one character more unloads it without a message.
  void typingThePathLoadsAsSoonAsItNamesTheFile() {
    test::UiFixture f;
    test::WriteBytes(f.Desktop + "/b.csv", "a,b,c\r\n");
    TMainForm main(f.Services);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    main.Edit1->setFocus();
    QTest::keyClicks(main.Edit1, QString::fromStdString(f.Desktop + "/b.cs"));
    QVERIFY(!main.ComboBoxes[3]->isEnabled());
    QTest::keyClicks(main.Edit1, "v");
    QVERIFY(main.ComboBoxes[3]->isEnabled());
    // Columns a, b and c plus the placeholder.
    QCOMPARE(main.ComboBoxes[3]->count(), 4);
    QTest::keyClicks(main.Edit1, "x");
    QVERIFY(!main.ComboBoxes[3]->isEnabled());
    QCOMPARE(main.ComboBoxes[3]->count(), 1);
    QVERIFY(f.Messages.Boxes.empty());
  }

  // Two messages are checked: choosing a column already in use, and, in name mode, a column whose
  // name another chosen column already has.
  void duplicateChoices_data() {
    QTest::addColumn<bool>("names");
    QTest::addColumn<int>("postal");
    QTest::addColumn<int>("address1");
    QTest::addColumn<int>("address2");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("address2After");
    const QString same = "選択した列は既に設定済みです！処理を中止して元の状態に戻します。";
    const QString sameName =
        "選択した列名は、既に設定済みの列で使われています！処理を中止して元の状態に戻します。\n\n"
        "※CSVファイル内に同一の列名が存在し、それぞれの列名を選択した事が原因です。";
    // Address 2 picks column 2, the postal code's; the box returns to 0 because nothing was chosen
    // there before.
    QTest::newRow("the postal code's column again: first kind, back to nothing")
        << false << 2 << 3 << 2 << same << 0;
    // Columns 3 and 4 differ but both are named 住所, so name mode refuses the second.
    QTest::newRow("two columns named 住所: second kind") << true << 2 << 3 << 4 << sameName << 0;
    // In sample mode the items show different values from the first line, so the same columns are
    // accepted.
    QTest::newRow("sample mode tells the two 住所 apart") << false << 2 << 3 << 4 << QString() << 4;
    // Index 0 means no column and is never compared.
    QTest::newRow("［未選択］ never conflicts") << false << 2 << 3 << 0 << QString() << 0;
  }

  void duplicateChoices() {
    QFETCH(bool, names);
    QFETCH(int, postal);
    QFETCH(int, address1);
    QFETCH(int, address2);
    QFETCH(QString, message);
    QFETCH(int, address2After);
    test::UiFixture f;
    test::WriteBytes(f.Desktop + "/book.csv", test::Sj(NamedBook));
    TMainForm main(f.Services);
    main.Edit1->setText(QString::fromStdString(f.Desktop + "/book.csv"));
    if (names) QTest::mouseClick(main.CheckBox1, Qt::LeftButton);
    Choose(main.ComboBoxes[3], postal);
    main.CheckBoxes[4]->setChecked(true);
    Choose(main.ComboBoxes[4], address1);
    main.CheckBoxes[5]->setChecked(true);
    Choose(main.ComboBoxes[5], address2);
    // f.Texts() holds every message text so far and is compared whole, so an unexpected extra
    // message fails.
    QCOMPARE(f.Texts(), message.isEmpty() ? QStringList() : QStringList({message}));
    if (!message.isEmpty()) {
      QCOMPARE(f.Messages.Boxes[0].Style, MessageStyle::IconError);
      QCOMPARE(f.Messages.Boxes[0].Owner, Handle(&main));
    }
    QCOMPARE(main.ComboBoxes[5]->currentIndex(), address2After);
    QCOMPARE(main.ColumnMap, (std::array<int, 7>{0, 0, postal, address1, address2After, 0, 0}));
    // The refused choice falls back to the earlier column, not to nothing.
    if (!message.isEmpty()) {
      Choose(main.ComboBoxes[5], 5);
      Choose(main.ComboBoxes[5], address2);
      QCOMPARE(main.ComboBoxes[5]->currentIndex(), 5);
      QCOMPARE(main.ColumnMap[4], 5);
    }
  }

  // Columns 1 and 2 both have empty names, shown as ※空白; with column 1 taken for the postal code,
  // choosing column 2 for the name is refused as the same name and the box returns to 0.
  void emptyNamesCountAsEqual() {
    test::UiFixture f;
    test::WriteBytes(f.Desktop + "/book.csv", ",,郵便\r\n");
    TMainForm main(f.Services);
    main.Edit1->setText(QString::fromStdString(f.Desktop + "/book.csv"));
    QTest::mouseClick(main.CheckBox1, Qt::LeftButton);
    QCOMPARE(main.ComboBoxes[3]->itemText(1), QStringLiteral("※空白"));
    Choose(main.ComboBoxes[3], 1);
    main.CheckBoxes[2]->setChecked(true);
    Choose(main.ComboBoxes[1], 2);
    QCOMPARE(f.Messages.Boxes.size(), size_t{1});
    QCOMPARE(main.ComboBoxes[1]->currentIndex(), 0);
  }

  // Each row applies its steps to a five-column book and compares the resulting Picture.
  void chains_data() {
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("picture");
    // Steps: "c<k>" checks CheckBox<k>, "u<k>" unchecks it, "<k>=<i>" chooses item i in
    // ComboBox<k>. Picture: see Picture().
    QTest::newRow("loaded: postal open, name and address 1 reachable") << ""
                                                                       << "-0-0o0-0-0-0-0 :.:...";
    // Checking CheckBox2 opens ComboBox1; CheckBox3 stays unreachable until a name column is
    // chosen.
    QTest::newRow("name checked opens its box") << "c2"
                                                << "o0-0o0-0-0-0-0 X.:...";
    QTest::newRow("a name column makes name 2 reachable") << "c2 1=1"
                                                          << "o1-0o0-0-0-0-0 X::...";
    QTest::newRow("name 2 checked and chosen") << "c2 1=1 c3 2=2"
                                               << "o1o2o0-0-0-0-0 XX:...";
    // Setting the name back to 0 closes ComboBox2 and disables CheckBox3 but leaves it checked.
    QTest::newRow("name back to nothing: name 2 disabled but still checked")
        << "c2 1=1 c3 2=2 1=0"
        << "o0-0o0-0-0-0-0 Xx:...";
    // The earlier choice for ComboBox2 is not restored; it reopens at 0.
    QTest::newRow("a name again reopens name 2 at item 0") << "c2 1=1 c3 2=2 1=0 1=1"
                                                           << "o1o0o0-0-0-0-0 XX:...";
    QTest::newRow("all four addresses") << "c4 4=1 c5 5=2 c6 6=3 c7 7=4"
                                        << "-0-0o0o1o2o3o4 :.XXXX";
    // Unchecking the first address clears all four address boxes and unchecks and disables
    // CheckBox5 to 7.
    QTest::newRow("address 1 unchecked: all four emptied, later boxes unchecked")
        << "c4 4=1 c5 5=2 c6 6=3 c7 7=4 u4"
        << "-0-0o0-0-0-0-0 :.:...";
    // Address 2 at 0 closes and empties ComboBox6 and 7; CheckBox6 and 7 stay checked but
    // disabled, the same rule as for name 2.
    QTest::newRow("address 2 back to nothing: 3 and 4 disabled, still checked")
        << "c4 4=1 c5 5=2 c6 6=3 c7 7=4 5=0"
        << "-0-0o0o1o0-0-0 :.XXxx";
    // Unchecking CheckBox6 also unchecks CheckBox7; addresses 1 and 2 keep their columns.
    QTest::newRow("address 3 unchecked: address 4 unchecked too")
        << "c4 4=1 c5 5=2 c6 6=3 c7 7=4 u6"
        << "-0-0o0o1o2-0-0 :.XX:.";
  }

  void chains() {
    QFETCH(QString, steps);
    QFETCH(QString, picture);
    test::UiFixture f;
    test::WriteBytes(f.Desktop + "/book.csv", "a,b,c,d,e\r\n");
    TMainForm main(f.Services);
    main.Edit1->setText(QString::fromStdString(f.Desktop + "/book.csv"));
    std::array<int, 7> expected{};
    // "c4" checks CheckBox4, "u4" unchecks it and "5=2" chooses item 2 in ComboBox5; section
    // splits at the first '='.
    for (const QString& step : steps.split(' ', Qt::SkipEmptyParts)) {
      if (step.startsWith('c') || step.startsWith('u')) {
        main.CheckBoxes[step.mid(1).toInt()]->setChecked(step.startsWith('c'));
      } else {
        const int k = step.section('=', 0, 0).toInt();
        Choose(main.ComboBoxes[k], step.section('=', 1).toInt());
      }
    }
    QCOMPARE(Picture(main), picture);
    // Every entry equals what its box shows.
    for (int k = 1; k <= 7; ++k) expected[k - 1] = main.ComboBoxes[k]->currentIndex();
    QCOMPARE(main.ColumnMap, expected);
    // None of the chains raises a message.
    QVERIFY(f.Messages.Boxes.empty());
  }

  // Name and address choices alone leave Continue1 off; the postal column alone turns it on, and
  // its placeholder turns it off again.
  void continueNeedsThePostalCodeAlone() {
    test::UiFixture f;
    test::WriteBytes(f.Desktop + "/book.csv", "a,b,c\r\n");
    TMainForm main(f.Services);
    main.Edit1->setText(QString::fromStdString(f.Desktop + "/book.csv"));
    main.CheckBoxes[2]->setChecked(true);
    Choose(main.ComboBoxes[1], 1);
    main.CheckBoxes[4]->setChecked(true);
    Choose(main.ComboBoxes[4], 2);
    QVERIFY(!main.Continue1->isEnabled());
    Choose(main.ComboBoxes[3], 3);
    QVERIFY(main.Continue1->isEnabled());
    Choose(main.ComboBoxes[3], 0);
    QVERIFY(!main.Continue1->isEnabled());
    // Selecting an item by code raises no choice.
    main.ComboBoxes[3]->setCurrentIndex(3);
    QVERIFY(!main.Continue1->isEnabled());
    // setCurrentIndex moves the index, but ColumnMap and Continue1 do not follow it.
    QCOMPARE(main.ColumnMap[2], 0);
  }

  // A closed box's text is grey 160,160,164; an open box uses the window's active text colour, and
  // ComboBox1 stays grey because CheckBox2 is unchecked.
  void comboColoursFollowTheState() {
    test::UiFixture f;
    test::WriteBytes(f.Desktop + "/book.csv", "a,b\r\n");
    TMainForm main(f.Services);
    const QColor grey(160, 160, 164);
    QCOMPARE(main.ComboBoxes[3]->palette().color(QPalette::Text), grey);
    main.Edit1->setText(QString::fromStdString(f.Desktop + "/book.csv"));
    QCOMPARE(main.ComboBoxes[3]->palette().color(QPalette::Text),
             main.palette().color(QPalette::Active, QPalette::WindowText));
    QCOMPARE(main.ComboBoxes[1]->palette().color(QPalette::Text), grey);
  }

  void resetEmptiesEverythingAndLeavesThePathHandlingFree() {
    test::UiFixture f;
    test::WriteBytes(f.Desktop + "/book.csv", "a,b\r\n");
    TMainForm main(f.Services);
    main.Edit1->setText(QString::fromStdString(f.Desktop + "/book.csv"));
    Choose(main.ComboBoxes[3], 1);
    main.Reset1->trigger();
    QVERIFY(main.Edit1->text().isEmpty());
    // Back at 0, so clearing the path during the reset left path handling switched on.
    QCOMPARE(main.SuppressPathChange, 0);
    QVERIFY(!main.Continue1->isEnabled() && !main.Reset1->isEnabled());
    QCOMPARE(Picture(main), QStringLiteral("-0-0-0-0-0-0-0 ......"));
    // The reset leaves AddressBook holding the book's one record.
    QCOMPARE(main.AddressBook.Count(), 1);
    // With the path already empty, the next edit is handled as usual.
    main.Reset1Execute();
    main.Edit1->setText(QString::fromStdString(f.Desktop + "/book.csv"));
    QVERIFY(main.ComboBoxes[3]->isEnabled());
  }

  void focusLeavingThePathOrTheBrowseButton() {
    test::UiFixture f;
    TMainForm main(f.Services);
    main.show();
    // Focus moves only take effect in a shown, active window, so the window is waited for first.
    QVERIFY(QTest::qWaitForWindowActive(&main));
    main.Edit1->setFocus();
    main.Button1->setFocus();
    QVERIFY(main.Reset1->isEnabled());  // the path field lost the focus
    main.Edit1->setFocus();
    QVERIFY(!main.Reset1->isEnabled());  // the browse button lost it with the path empty
  }

  // Picking the path already in Edit1 leaves its text unchanged, yet Button1Click reads the file
  // again: the rewritten file's four columns give 5 items.
  void browsingTheSameFileAgainReadsItAgain() {
    test::UiFixture f;
    const std::string book = f.Desktop + "/book.csv";
    test::WriteBytes(book, "a,b\r\n");
    TMainForm main(f.Services);
    // Each call scripts the open dialog to pick `book` and checks that the dialog was met once.
    auto choose = [&] {
      test::DialogScript script({{"OpenDialog1", test::PickFile(book)}});
      main.Button1Click();
      QCOMPARE(script.Met, QStringList{"OpenDialog1"});
    };
    choose();
    QCOMPARE(main.ComboBoxes[3]->count(), 3);
    test::WriteBytes(book, "a,b,c,d\r\n");
    choose();
    QCOMPARE(main.ComboBoxes[3]->count(), 5);
  }

  // Two files beginning with "boo" give the completer more than one match, so it shows its list.
  void choosingByNameAndEnterLeavesNoPopupBehind() {
    test::UiFixture f;
    test::WriteBytes(f.Desktop + "/book.csv", "a,b\r\n");
    test::WriteBytes(f.Desktop + "/bookkeeping.csv", "a,b\r\n");
    TMainForm main(f.Services);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    bool popupSeen = false;
    test::DialogScript script({{"OpenDialog1", [&](QDialog& d) {
                                  auto* dialog = &d;
                                  auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
                                  QVERIFY(name != nullptr);
                                  name->setFocus();
                                  // Typing part of a name shows the completion list once the folder
                                  // has been read.
                                  QTRY_VERIFY_WITH_TIMEOUT(
                                      [&] {
                                        name->clear();
                                        QTest::keyClicks(name, "boo");
                                        return QApplication::activePopupWidget() != nullptr;
                                      }(),
                                      60000);
                                  popupSeen = true;
                                  // "boo" plus "k.csv" names book.csv, which bookkeeping.csv does
                                  // not match.
                                  QTest::keyClicks(name, "k.csv");
                                  // Enter goes where a user's key goes: to the list of
                                  // completions while it is shown, which passes it on.
                                  QWidget* list = QApplication::activePopupWidget();
                                  QTest::keyClick(list != nullptr ? list : name, Qt::Key_Return);
                                  // If the first Return did not close the dialog, a second one
                                  // goes to the name field.
                                  if (dialog->isVisible()) QTest::keyClick(name, Qt::Key_Return);
                                }}});
    main.Button1Click();
    QVERIFY(popupSeen);
    // The dialog's choice lands in Edit1.
    QCOMPARE(main.Edit1->text(), QString::fromStdString(f.Desktop + "/book.csv"));
    QVERIFY(QApplication::activePopupWidget() == nullptr);
    // The next keys land where the user types them, not in a left-over list.
    main.Edit1->setFocus();
    QTest::keyClicks(main.Edit1, "x");
    // The x is appended in Edit1, so no popup was left to catch it.
    QCOMPARE(main.Edit1->text(), QString::fromStdString(f.Desktop + "/book.csvx"));
  }

  // ComboBox8 lists the workbook's sheets and chooses which one is read; it stays off until a
  // workbook loads.
  void aWorkbookIsReadSheetBySheet() {
    test::UiFixture f;
    const std::string path = f.Desktop + "/名簿.xlsx";
    std::filesystem::copy_file(Fixture("formats.xlsx"), path);
    TMainForm main(f.Services);
    QVERIFY(!main.ComboBox8->isEnabled());
    main.Edit1->setText(QString::fromStdString(path));
    QCOMPARE(Items(main.ComboBox8), (QStringList{"名簿", "予備", "空"}));
    QVERIFY(main.ComboBox8->isEnabled());
    QCOMPARE(main.ComboBox8->currentIndex(), 0);
    // The first sheet's eight columns, as sample values.
    QCOMPARE(main.ComboBoxes[3]->count(), 9);
    QCOMPARE(main.ComboBoxes[3]->itemText(2), QStringLiteral("2列目（郵便番号）"));
    QTest::mouseClick(main.CheckBox1, Qt::LeftButton);
    Choose(main.ComboBoxes[3], 2);
    QVERIFY(main.Continue1->isEnabled());

    // Another sheet empties the mapping and lists its own columns; the path stays.
    Choose(main.ComboBox8, 1);
    QCOMPARE(main.Edit1->text(), QString::fromStdString(path));
    QCOMPARE(main.ComboBox8->currentIndex(), 1);
    QVERIFY(!main.CheckBox1->isChecked());
    QVERIFY(!main.Continue1->isEnabled());
    QCOMPARE(Items(main.ComboBoxes[3]), (QStringList{"［未選択］", "1列目（※空白）", "2列目（郵便番号）"}));
    // The second sheet gives 2 records.
    QCOMPARE(main.AddressBook.Count(), 2);

    // A sheet without values is told; the sheets stay on offer, the book loaded before stays.
    Choose(main.ComboBox8, 2);
    QCOMPARE(f.Texts().size(), 1);
    QCOMPARE(f.Texts()[0], QStringLiteral("Excelブックのインポートエラーが発生しました！\n\n"
                                          "シート「空」には値の入ったセルがありません。"));
    QCOMPARE(f.Messages.Boxes[0].Caption, Sjis("エラー"));
    QVERIFY(main.ComboBox8->isEnabled());
    QCOMPARE(main.ComboBox8->currentIndex(), 2);
    QVERIFY(!main.ComboBoxes[3]->isEnabled());
    QCOMPARE(main.AddressBook.Count(), 2);
    Choose(main.ComboBox8, 0);
    // Going back to the first sheet reads it again.
    QCOMPARE(main.ComboBoxes[3]->count(), 9);

    // A CSV book has no sheets; the reset empties the list too.
    test::WriteBytes(f.Desktop + "/book.csv", test::Sj(NamedBook));
    main.Edit1->setText(QString::fromStdString(f.Desktop + "/book.csv"));
    // A CSV book empties and disables the sheet list.
    QVERIFY(!main.ComboBox8->isEnabled());
    QCOMPARE(main.ComboBox8->count(), 0);
    main.Edit1->setText(QString::fromStdString(path));
    // The reset clears the sheet list of a loaded workbook as well.
    main.Reset1->trigger();
    QCOMPARE(main.ComboBox8->count(), 0);
    QVERIFY(!main.ComboBox8->isEnabled());
  }

  // Contents decide, not the name: plain.xlsx copied as book.csv is still read, with 4 records and
  // no message, while an .xls and a truncated .xlsx are refused with a reason.
  void refusedWorkbooksSayWhy_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("words");
    QTest::addColumn<bool>("loaded");
    QTest::newRow("Excel 97-2003") << "formats.xls" << "old.xls"
                                   << "Excel 97-2003 形式のブック（.xls）は読み込めません。" << false;
    QTest::newRow("a workbook named .csv") << "plain.xlsx" << "book.csv" << "" << true;
    QTest::newRow("a workbook cut short") << "cut" << "cut.xlsx" << "途中で切れています" << false;
  }

  void refusedWorkbooksSayWhy() {
    QFETCH(QString, fixture);
    QFETCH(QString, name);
    QFETCH(QString, words);
    QFETCH(bool, loaded);
    test::UiFixture f;
    const std::string path = f.Desktop + "/" + name.toStdString();
    const std::string whole = test::ReadBytes(Fixture("plain.xlsx"));
    // For "cut" only the first half of plain.xlsx's bytes is written, e.g. 9,000 of 18,000; other
    // rows copy their fixture whole.
    test::WriteBytes(path, fixture == "cut" ? whole.substr(0, whole.size() / 2)
                                            : test::ReadBytes(Fixture(fixture.toStdString())));
    TMainForm main(f.Services);
    main.Edit1->setText(QString::fromStdString(path));
    QCOMPARE(main.ComboBoxes[3]->isEnabled(), loaded);
    if (loaded) {
      QCOMPARE(f.Texts().size(), 0);
      QCOMPARE(main.AddressBook.Count(), 4);
      return;
    }
    QCOMPARE(f.Texts().size(), 1);
    QVERIFY2(f.Texts()[0].startsWith(QStringLiteral("Excelブックのインポートエラーが発生しました！\n\n")) &&
                 f.Texts()[0].contains(words),
             qPrintable(f.Texts()[0]));
  }

  // The drop endings tried are .csv, .CSV, .xlsx and .XLSM; the .xlsx here holds CSV bytes and is
  // still read, as CSV.
  void droppingACsvFileSetsThePath_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("a .csv file") << "book.csv" << true;
    QTest::newRow("a .CSV file") << "BOOK.CSV" << true;
    QTest::newRow("a .xlsx file (CSV inside: read as CSV)") << "book.xlsx" << true;
    QTest::newRow("a .XLSM file") << "BOOK.XLSM" << true;
    QTest::newRow("another kind of file") << "book.txt" << false;
  }

  void droppingACsvFileSetsThePath() {
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    test::UiFixture f;
    const std::string path = f.Desktop + "/" + name.toStdString();
    test::WriteBytes(path, "a,b\r\n");
    TMainForm main(f.Services);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    const QPoint at = main.rect().center();
    // Whether the drag-enter event is accepted is the decision checked; the drop is sent
    // regardless, and only an accepted file sets Edit1.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&main, &enter);
    QCOMPARE(enter.isAccepted(), accepted);
    // QDropEvent takes a QPointF position, the enter event a QPoint.
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&main, &drop);
    QCOMPARE(main.Edit1->text(), accepted ? QString::fromStdString(path) : QString());
    // The dropped path loads as a typed one does: 3 items for columns a and b, or the placeholder
    // alone when refused.
    QCOMPARE(main.ComboBoxes[3]->count(), accepted ? 3 : 1);
  }
};

SORANO_UI_TEST_MAIN(ImportTest)
#include "ImportTest.moc"
