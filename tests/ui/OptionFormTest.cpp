// The options dialog against a real settings file in a test installation.

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <filesystem>

#include "UiTestSupport.h"
#include "settings/MatchMode.h"
#include "ui/QtText.h"
#include "ui/Unit4.h"

using namespace sorano;

// Registers MatchMode with Qt's meta-type system, which QTest::addColumn and QFETCH need to carry
// the enum through the data rows of changeAndConfirm.
Q_DECLARE_METATYPE(sorano::MatchMode)

namespace {

// The dialog with a counter of the main-window close requests it makes.
struct OptionDialog {
  // The callback captures this, so each close request the form makes is counted in CloseRequests
  // of the same OptionDialog; the form gets no parent widget and the fixture's services.
  explicit OptionDialog(test::UiFixture& f)
      : Form(nullptr, f.Services, [this] { ++CloseRequests; }) {}
  TOptionForm Form;
  // Stays 0 unless the form calls its close callback; the failure tests expect exactly 1 after one
  // failure.
  int CloseRequests = 0;
};

// Clicks a radio button on its indicator, which is where a click always hits.
void Click(QRadioButton* radio) {
  // The click lands 6 pixels from the left edge at half the height, so a button 20 pixels high is
  // clicked at (6, 10).
  QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
}

// Reads raw bytes, so the comparisons also check the line ending and that nothing else was
// written.
std::string Setup(const test::UiFixture& f) { return test::ReadBytes(SetupPath(f.AppDir)); }

// The file's expected content is one stored line ended by CRLF. For MatchAll the whole file is 42
// bytes, so the stored line is 40 of them.
std::string Stored(MatchMode mode) { return StoredLine(mode) + "\r\n"; }

}  // namespace

class OptionFormTest : public QObject {
  Q_OBJECT

 private slots:
  void frame() {
    test::UiFixture f;
    OptionDialog d(f);
    QCOMPARE(d.Form.windowTitle(), QStringLiteral("オプション"));
    QCOMPARE(d.Form.size(), QSize(336, 142));
    QCOMPARE(d.Form.GroupBox1->title(), QStringLiteral("住所照合チェック処理の設定"));
    QCOMPARE(d.Form.RadioButton1->text(),
             QStringLiteral("すべての照合を行う（都道府県名／市区町村名／町域名）"));
    QCOMPARE(d.Form.RadioButton2->text(), QStringLiteral("都道府県名の照合を省略する"));
    QCOMPARE(d.Form.RadioButton3->text(), QStringLiteral("照合を行わない"));
    QCOMPARE(d.Form.Button1->text(), QStringLiteral("確定"));
    QCOMPARE(d.Form.Button2->text(), QStringLiteral("キャンセル"));
    // Neither button is default or auto-default, which is why Return presses nothing in
    // enterAndEscapeTriggerNeitherButton.
    QVERIFY(!d.Form.Button1->isDefault() && !d.Form.Button1->autoDefault());
    QVERIFY(!d.Form.Button2->isDefault() && !d.Form.Button2->autoDefault());
    // ShowCompleted is false before the first show. It turns true after a show that reads or
    // writes the setting, and stays false when that fails.
    QVERIFY(!d.Form.ShowCompleted);
    // Creating the dialog reads nothing.
    QVERIFY(!std::filesystem::exists(SetupPath(f.AppDir)));
  }

  void noFileCreatesItAndChecksTheFirstChoice() {
    test::UiFixture f;
    OptionDialog d(f);
    // Showing, not constructing, writes the missing file with the first choice.
    d.Form.show();
    QCOMPARE(Setup(f), Stored(MatchMode::MatchAll));
    QCOMPARE(Setup(f).size(), size_t{42});
    QVERIFY(d.Form.RadioButton1->isChecked());
    // Confirm stays disabled while the checked choice is the stored one.
    QVERIFY(!d.Form.Button1->isEnabled());
    QVERIFY(d.Form.ShowCompleted);
  }

  // Each row gives the mode written before the dialog opens, the radio buttons clicked by object
  // name in order, and the mode the file must hold after confirming. The last row clicks away and
  // back, so confirm is enabled and rewrites the same line.
  void changeAndConfirm_data() {
    QTest::addColumn<MatchMode>("stored");
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<MatchMode>("written");
    QTest::newRow("none stored, prefecture skipped chosen")
        << MatchMode::MatchNone << QStringList{"RadioButton2"} << MatchMode::MatchSkipPrefecture;
    QTest::newRow("all stored, none chosen")
        << MatchMode::MatchAll << QStringList{"RadioButton3"} << MatchMode::MatchNone;
    QTest::newRow("changed and back to the stored choice")
        << MatchMode::MatchNone << QStringList{"RadioButton1", "RadioButton3"}
        << MatchMode::MatchNone;
  }

  void changeAndConfirm() {
    QFETCH(MatchMode, stored);
    QFETCH(QStringList, clicks);
    QFETCH(MatchMode, written);
    test::UiFixture f;
    // The file is written before the dialog is built, so the first show reads it.
    test::WriteBytes(SetupPath(f.AppDir), Stored(stored));
    OptionDialog d(f);
    d.Form.show();
    QVERIFY(!d.Form.Button1->isEnabled());
    for (const QString& name : clicks) {
      Click(d.Form.findChild<QRadioButton*>(name));
      // Confirm is enabled after every click, even one that returns to the stored choice.
      QVERIFY(d.Form.Button1->isEnabled());
    }
    // Only the file counts: it is still as stored until the confirmation.
    QCOMPARE(Setup(f), Stored(stored));
    QTest::mouseClick(d.Form.Button1, Qt::LeftButton);
    QCOMPARE(Setup(f), Stored(written));
    // Confirming closes the dialog with QDialog::Accepted.
    QVERIFY(!d.Form.isVisible());
    QCOMPARE(d.Form.result(), int(QDialog::Accepted));
  }

  void storedChoiceIsShownAgainAfterCancel() {
    test::UiFixture f;
    test::WriteBytes(SetupPath(f.AppDir), Stored(MatchMode::MatchNone));
    OptionDialog d(f);
    d.Form.show();
    QVERIFY(d.Form.RadioButton3->isChecked());
    Click(d.Form.RadioButton2);
    // Cancel hides the dialog without writing.
    QTest::mouseClick(d.Form.Button2, Qt::LeftButton);
    QVERIFY(!d.Form.isVisible());
    QCOMPARE(Setup(f), Stored(MatchMode::MatchNone));
    // A second show reads the file again. The click on the second choice is gone, and confirm is
    // disabled.
    d.Form.show();
    QVERIFY(d.Form.RadioButton3->isChecked());
    QVERIFY(!d.Form.Button1->isEnabled());
  }

  void enterAndEscapeTriggerNeitherButton() {
    test::UiFixture f;
    OptionDialog d(f);
    d.Form.show();
    // A choice is changed first so that confirm is enabled, and Return would have a button to
    // press if either button were default.
    Click(d.Form.RadioButton2);
    QTest::keyClick(&d.Form, Qt::Key_Return);
    QTest::keyClick(&d.Form, Qt::Key_Escape);
    QVERIFY(d.Form.isVisible());
    // The file still holds what the show wrote for a missing file.
    QCOMPARE(Setup(f), Stored(MatchMode::MatchAll));
  }

  void unreadableSettingIsReportedAndAsksTheMainWindowToClose() {
    test::UiFixture f;
    // An empty file, unlike a missing one, is read rather than created, and reading it fails.
    test::WriteBytes(SetupPath(f.AppDir), "");
    OptionDialog d(f);
    d.Form.show();
    QCOMPARE(f.Messages.Boxes.size(), size_t{1});
    QVERIFY(f.Texts()[0].endsWith(
        QStringLiteral("（EStringListError）が発生したため、アプリケーションを終了します！")));
    QCOMPARE(f.Messages.Boxes[0].Caption, Sjis("例外 - Sorano"));
    QCOMPARE(f.Messages.Boxes[0].Style, MessageStyle::IconError);
    QCOMPARE(f.Messages.Boxes[0].Owner, Handle(&d.Form));
    // The form asks the main window to close once. ShowCompleted stays false, confirm stays
    // disabled, and the file is left empty rather than rewritten.
    QCOMPARE(d.CloseRequests, 1);
    QVERIFY(!d.Form.ShowCompleted);
    QVERIFY(!d.Form.Button1->isEnabled());
    QCOMPARE(Setup(f), std::string());
  }

  void failedSaveIsReportedAndLeavesTheDialogOpen() {
    test::UiFixture f;
    OptionDialog d(f);
    d.Form.show();
    Click(d.Form.RadioButton3);
    // With the data folder renamed away, the setting file cannot be created.
    std::filesystem::rename(f.AppDir + "/data", f.AppDir + "/data.away");
    QTest::mouseClick(d.Form.Button1, Qt::LeftButton);
    QCOMPARE(f.Messages.Boxes.size(), size_t{1});
    QVERIFY(f.Texts()[0].endsWith(
        QStringLiteral("（EFCreateError）が発生したため、処理を中止します！")));
    QCOMPARE(f.Messages.Boxes[0].Caption, Sjis("例外 - Sorano"));
    QCOMPARE(f.Messages.Boxes[0].Owner, Handle(&d.Form));
    // Even this failure, reported as a stop of the operation, calls the close callback once. The
    // dialog stays open with the third choice still checked, and the folder is not made again.
    QCOMPARE(d.CloseRequests, 1);
    QVERIFY(d.Form.isVisible());
    QVERIFY(d.Form.RadioButton3->isChecked());
    QVERIFY(!std::filesystem::exists(f.AppDir + "/data"));

    // Confirming can be tried again once the folder is back.
    std::filesystem::rename(f.AppDir + "/data.away", f.AppDir + "/data");
    // The third choice is still checked, so this confirmation writes MatchNone.
    QTest::mouseClick(d.Form.Button1, Qt::LeftButton);
    QCOMPARE(Setup(f), Stored(MatchMode::MatchNone));
  }
};

SORANO_UI_TEST_MAIN(OptionFormTest)
#include "OptionFormTest.moc"
