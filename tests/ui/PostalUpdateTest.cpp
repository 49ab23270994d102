// The postal data kept up to date from the main window: the suggestion when they are old, an
// update shown before it is installed and taken by the engine at once, a refused file, and the
// way back to the edition before.

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>
#include <filesystem>
#include <map>

#include <utime.h>

#include "PostalDataFixture.h"
#include "UiTestSupport.h"
#include "postaldata/PostalDataStore.h"
#include "stringlist/CommaText.h"
#include "ui/About.h"
#include "ui/Application.h"
#include "ui/PostalUpdateForm.h"
#include "ui/QtText.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"

using namespace sorano;

namespace {

// The window's update takes the sample's few lines: the counts a real file must reach are waived.
void AllowSmall(test::UiFixture& f) {
  // Each test calls this before it builds TMainForm or ApplicationWindows from f.Services.
  f.Services.PostalRules.MinimumRecords = 1;
  f.Services.PostalRules.AllPrefectures = false;
}

// Sets both the access and modification times to now minus the given number of whole days: 91 days
// moves them back 7,862,400 seconds. The cast to time_t comes before the product, so the product
// is computed in time_t. These tests treat the modification time as the data's age and as a
// downloaded file's edition.
void AgeFile(const std::string& path, int days) {
  const time_t when = std::time(nullptr) - static_cast<time_t>(days) * 86400;
  utimbuf times{when, when};
  ::utime(path.c_str(), &times);
}

}  // namespace

class PostalUpdateTest : public QObject {
  Q_OBJECT

 private slots:
  // The rows bracket the threshold: 91 days is suggested and exactly 90 is not, so only data older
  // than 90 days count.
  void oldDataAreSuggestedForAnUpdateOnce_data() {
    QTest::addColumn<int>("age");
    QTest::addColumn<bool>("said");
    QTest::newRow("91 days old: suggested") << 91 << true;
    QTest::newRow("90 days old: not yet") << 90 << false;
    QTest::newRow("made today") << 0 << false;
  }

  void oldDataAreSuggestedForAnUpdateOnce() {
    QFETCH(int, age);
    QFETCH(bool, said);
    test::UiFixture f;
    AgeFile(f.AppDir + "/data/KEN_ALL.CSV", age);
    TMainForm main(f.Services);
    // Today is passed in, so the age is measured against the file time that AgeFile set.
    main.SuggestPostalUpdate(LocalDate(std::time(nullptr)));
    // One information box owned by the main window, or none.
    QCOMPARE(f.Texts().size(), said ? 1 : 0);
    if (said) {
      QVERIFY(f.Texts()[0].contains("90 日以上"));
      QVERIFY(f.Texts()[0].contains("「ヘルプ」→「郵便番号データの更新」"));
      QCOMPARE(f.Messages.Boxes[0].Caption, Sjis("情報"));
      QCOMPARE(f.Messages.Boxes[0].Owner, Handle(&main));
    }
  }

  void anUpdateIsShownInstalledAndTakenAtOnceThenUndone() {
    test::UiFixture f;
    AllowSmall(f);
    // The new edition: 1000001 moves to another town, 1500001 is retired, 1000002 is new.
    std::string next;
    // The next edition is built from the installed file line by line. The 1500001 line is dropped,
    // the 1000001 line is replaced, the other lines are kept with CRLF, and 1000002 is appended,
    // which gives one change of each kind.
    for (const std::string& line : SplitLines(test::ReadBytes(f.AppDir + "/data/KEN_ALL.CSV"))) {
      if (line.find("\"1500001\"") != std::string::npos) continue;
      if (line.find("\"1000001\"") != std::string::npos) {
        next += test::KenAllLine("1000001", "東京都", "千代田区", "新町名");
        continue;
      }
      next += line + "\r\n";
    }
    next += test::KenAllLine("1000002", "東京都", "千代田区", "皇居外苑");
    test::TempDir downloads;
    // The picked file lies outside the installation, in its own temporary folder.
    const std::string file = downloads / "KEN_ALL.CSV";
    test::WriteBytes(file, next);

    ApplicationWindows windows(f.Services);
    TMainForm& main = windows.MainForm();
    // The engine belongs to the progress window; the checks below query it directly after the
    // update.
    CheckProgram& engine = windows.ProgressForm().Engine();
    // A result whose first record has a code the update moves; the book had its column names
    // in line 1, so that record stands in the book's line 2.
    RunFacts facts;
    facts.FirstLineHoldsNames = true;
    windows.ResultForm().FillFromRun(
        ResultList::FromText(test::Sj(
            ",,,,,,,,\r\n,,100-0001,東京都千代田区千代田,,,,東京都千代田区千代田,ＯＫ！\r\n"
            ",,1600022,東京都新宿区新宿,,,,東京都新宿区新宿,ＯＫ！\r\n")),
        facts);
    QVERIFY(!main.PostalRollback1->isEnabled());

    QString counts, affected, line;
    bool updateIsDefault = false;
    // The script answers the file dialog with the new file. It then reads the update form's labels
    // and grids while the form is open and presses its update button. The values are copied to
    // locals and checked after the trigger returns.
    test::DialogScript script({{"OpenDialog2", test::PickFile(file)},
                               {"PostalUpdateForm", [&](QDialog& d) {
                                  auto& form = static_cast<TPostalUpdateForm&>(d);
                                  counts = form.Label3->text();
                                  affected = form.Label4->text();
                                  line = form.AffectedGrid->model()->index(0, 0).data().toString();
                                  updateIsDefault = form.UpdateButton->isDefault();
                                  // There are three rows of changes, one per kind, and one
                                  // affected result row.
                                  QCOMPARE(form.ChangesGrid->model()->rowCount(), 3);
                                  QCOMPARE(form.AffectedGrid->model()->rowCount(), 1);
                                  form.UpdateButton->click();
                                }}});
    // The trigger runs both dialogs and the installation before it returns, so the script has met
    // both dialogs in order.
    main.PostalUpdate1->trigger();
    QCOMPARE(script.Met, QStringList({"OpenDialog2", "PostalUpdateForm"}));
    QCOMPARE(counts, QStringLiteral("郵便番号の追加 1 件、廃止 1 件、住所の変更 1 件"));
    QVERIFY2(affected.contains("1 行"), qPrintable(affected));
    // Numbered as sorano-data diff --book numbers it: the book's line, the names' line counted.
    QCOMPARE(line, QStringLiteral("2"));
    QVERIFY(updateIsDefault);
    QVERIFY2(f.Texts().back().endsWith("に更新しました！"), qPrintable(f.Texts().join("|")));
    // The engine answers from the new edition at once, without a restart.
    QCOMPARE(test::Show(engine.ConvertPostalCode("1000001", nullptr)),
             std::string("東京都千代田区新町名"));
    // The retired code now converts to nothing.
    QCOMPARE(test::Show(engine.ConvertPostalCode("1500001", nullptr)), std::string());
    QVERIFY(main.PostalRollback1->isEnabled());
    // The open result stays as it was.
    QCOMPARE(windows.ResultForm().Model->rowCount(), 2);

    // Answers the confirmation question that the rollback asks.
    f.Messages.Answers.push_back(MessageAnswer::Yes);
    main.PostalRollback1->trigger();
    QVERIFY2(f.Texts().back().endsWith("に戻しました！"), qPrintable(f.Texts().back()));
    // After the rollback the engine again answers from the edition before, still without a
    // restart.
    QCOMPARE(test::Show(engine.ConvertPostalCode("1000001", nullptr)),
             std::string("東京都千代田区千代田"));
  }

  void anOlderEditionIsInstalledOnlyOnTheUsersWordAndSaidAsGoingBack_data() {
    QTest::addColumn<MessageAnswer>("answer");
    QTest::newRow("no: the data stay") << MessageAnswer::No;
    QTest::newRow("yes: back to the older edition") << MessageAnswer::Yes;
  }

  void anOlderEditionIsInstalledOnlyOnTheUsersWordAndSaidAsGoingBack() {
    QFETCH(MessageAnswer, answer);
    test::UiFixture f;
    AllowSmall(f);
    test::TempDir downloads;
    const std::string file = downloads / "KEN_ALL.CSV";
    const std::string installed = f.AppDir + "/data/KEN_ALL.CSV";
    test::WriteBytes(file, test::ReadBytes(installed));
    // The file's own date is its edition: a year before the installed one.
    AgeFile(file, 365);
    const std::string before = test::ReadBytes(installed);
    ApplicationWindows windows(f.Services);
    // Starts true, so the check after the trigger passes only if the form made the update button
    // not default.
    bool updateIsDefault = true;
    QString note;
    test::DialogScript script(
        {{"OpenDialog2", test::PickFile(file)}, {"PostalUpdateForm", [&](QDialog& d) {
                                                   auto& form = static_cast<TPostalUpdateForm&>(d);
                                                   updateIsDefault = form.UpdateButton->isDefault();
                                                   note = form.Label2->text();
                                                   form.UpdateButton->click();
                                                 }}});
    // The only queued answer goes to the question whether to go back.
    f.Messages.Answers = {answer};
    windows.MainForm().PostalUpdate1->trigger();
    QVERIFY(!updateIsDefault);
    QVERIFY2(note.contains(QStringLiteral("古い版です")), qPrintable(note));
    QVERIFY(f.Texts().size() >= 1);
    QVERIFY2(f.Texts()[0].endsWith(
                 QStringLiteral("より古い版です。\n郵便番号データを古い版に戻しますか？")),
             qPrintable(f.Texts()[0]));
    // No is the default button of this question.
    QCOMPARE(f.Messages.Boxes[0].Style,
             MessageStyle::IconQuestion | MessageStyle::YesNo | MessageStyle::DefaultSecond);
    // On No, only the question was shown and there is nothing to roll back to. On Yes, a second
    // message says the data were restored and rollback becomes possible.
    if (answer == MessageAnswer::No) {
      QCOMPARE(f.Texts().size(), 1);
      QVERIFY(!windows.MainForm().PostalRollback1->isEnabled());
    } else {
      QCOMPARE(f.Texts().size(), 2);
      QVERIFY2(f.Texts()[1].endsWith(QStringLiteral("に戻しました！")), qPrintable(f.Texts()[1]));
      QVERIFY(windows.MainForm().PostalRollback1->isEnabled());
    }
    // The picked file is a byte copy of the installed one, so the installed bytes are equal on
    // both answers; only the file's date differs.
    QCOMPARE(test::ReadBytes(installed), before);
  }

  // The reason must appear in the message. An empty reason is contained in every text, so the
  // empty-file row checks only the opening sentence.
  void aRefusedFileChangesNothing_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a line of three fields") << QByteArray("1,2,3\r\n") << "1 行目";
    QTest::newRow("an empty file") << QByteArray() << "";
  }

  void aRefusedFileChangesNothing() {
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    test::UiFixture f;
    AllowSmall(f);
    test::TempDir downloads;
    const std::string file = downloads / "KEN_ALL.CSV";
    test::WriteBytes(file, content.toStdString());
    const std::string before = test::ReadBytes(f.AppDir + "/data/KEN_ALL.CSV");
    ApplicationWindows windows(f.Services);
    // Only the file dialog is scripted; the refusal is the one message shown.
    test::DialogScript script({{"OpenDialog2", test::PickFile(file)}});
    windows.MainForm().PostalUpdate1->trigger();
    QCOMPARE(f.Texts().size(), 1);
    QVERIFY(f.Texts()[0].startsWith("このファイルでは郵便番号データを更新できません。"));
    QVERIFY2(f.Texts()[0].contains(reason), qPrintable(f.Texts()[0]));
    QCOMPARE(f.Messages.Boxes[0].Style, MessageStyle::IconError);
    // Neither the installed file nor the engine's answers change.
    QCOMPARE(test::ReadBytes(f.AppDir + "/data/KEN_ALL.CSV"), before);
    QCOMPARE(test::Show(windows.ProgressForm().Engine().ConvertPostalCode("1000001", nullptr)),
             std::string("東京都千代田区千代田"));
  }
};

SORANO_UI_TEST_MAIN(PostalUpdateTest)
#include "PostalUpdateTest.moc"
