// The progress and result windows as start-up leaves them, the result grid's model, and the
// standard exception box.

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include "UiTestSupport.h"
#include "platform/FileSystem.h"
#include "stringlist/Errors.h"
#include "ui/Application.h"
#include "ui/QtText.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"

using namespace sorano;

class WindowsTest : public QObject {
  Q_OBJECT

 private slots:
  void progressWindowOwnsThePostalEngine() {
    test::UiFixture f;
    const std::string work = f.AppDir + "/work";
    {
      TProgressForm progress(nullptr, f.Services);
      QVERIFY(IsDirectory(work));
      QVERIFY(!progress.Engine().BuildFailed());
      QCOMPARE(progress.Engine().AppDir(), f.AppDir);
      QCOMPARE(progress.RunState, int(Idle));
      QVERIFY(!progress.isVisible());
      QCOMPARE(progress.windowTitle(), QStringLiteral("処理中..."));
      QCOMPARE(progress.size(), QSize(416, 108));
      QCOMPARE(progress.GroupBox1->title(), QStringLiteral("進捗状況"));
      QCOMPARE(progress.Label1->text(), QStringLiteral("0%"));
      QCOMPARE(progress.ProgressBar1->geometry(), QRect(8, 24, 384, 16));
      QCOMPARE(progress.Button1->text(), QStringLiteral("キャンセル"));
      QVERIFY(!f.Terminate.Requested());
    }
    QVERIFY(!PathExists(work));
  }

  void resultWindowFrame() {
    test::UiFixture f;
    TResultForm result(nullptr, f.Services);
    QVERIFY(!result.isVisible());
    QCOMPARE(result.windowTitle(), QStringLiteral("処理結果"));
    QCOMPARE(result.Label1->text(), QStringLiteral("結果表示："));
    QCOMPARE(result.StringGrid1->model(), result.Model);
    QCOMPARE(result.Model->rowCount(), 0);
    const int widths[9] = {88, 88, 80, 120, 120, 120, 120, 120, 120};
    for (int c = 0; c < 9; ++c) QCOMPARE(result.StringGrid1->columnWidth(c), widths[c]);
    QCOMPARE(result.GroupBox1->title(), QStringLiteral("「結果表示」の内容をエクスポート"));
    QCOMPARE(result.ComboBox1->count(), 8);
    QCOMPARE(result.ComboBox1->currentText(), QStringLiteral("［未選択］"));
    QCOMPARE(result.ComboBox1->itemText(7), QStringLiteral("７．上記 ２・３・４"));
    QVERIFY(!result.Button1->isEnabled());
    QCOMPARE(result.Button2->text(), QStringLiteral("閉じる"));
    QCOMPARE(result.Label4->toolTip(), QStringLiteral("クリックしてください！"));

    // The grid follows all four edges, the close button the lower right corner.
    result.show();
    result.resize(832, 460);
    QCOMPARE(result.StringGrid1->geometry(), QRect(8, 24, 816, 352));
    QCOMPARE(result.Button2->pos(), QPoint(742, 416));
    QCOMPARE(result.Label2->pos(), QPoint(24, 396));
  }

  void closingTheResultWindowResetsTheExportChoice() {
    test::UiFixture f;
    TResultForm result(nullptr, f.Services);
    result.show();
    result.ComboBox1->setCurrentIndex(3);
    result.Button1->setEnabled(true);
    QTest::mouseClick(result.Button2, Qt::LeftButton);
    QVERIFY(!result.isVisible());
    QCOMPARE(result.ComboBox1->currentIndex(), 0);
    QVERIFY(!result.Button1->isEnabled());
  }

  void gridModelHoldsNineColumnsUnderTheHeaders() {
    ResultGridModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QStringList headers = {"氏名",       "氏名（２）", "郵便番号",   "住所",    "住所（２)",
                                 "住所（３）", "住所（４）", "変換後住所", "診断結果"};
    for (int c = 0; c < 9; ++c)
      QCOMPARE(model.headerData(c, Qt::Horizontal).toString(), headers[c]);

    StringList lines;
    lines.SetText(
        test::Sj(",,,,,,,,\r\n"
                 "山田 太郎,,1000001,東京都千代田区千代田,,,,東京都千代田区千代田,ＯＫ！\r\n"
                 "\"a,b\",,9999999,,,,,？,住所変換エラー！\r\n"));
    model.Fill(lines);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.columnCount(), 9);
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("山田"));
    QCOMPARE(model.index(1, 0).data().toString(), QStringLiteral("a,b"));
    QCOMPARE(model.index(1, 1).data().toString(), QStringLiteral(" "));
    QCOMPARE(model.index(1, 8).data().toString(), QStringLiteral("住所変換エラー！"));

    model.Fill(StringList());
    QCOMPARE(model.rowCount(), 0);
  }

  void standardExceptionBox_data() {
    QTest::addColumn<int>("thrown");
    QTest::addColumn<QString>("text");
    QTest::newRow("our error shows its message")
        << 0 << "リストのインデックスが範囲を超えています (3)";
    QTest::newRow("a standard exception shows what()") << 1 << "bad thing";
    QTest::newRow("anything else shows an empty message") << 2 << "";
  }

  void standardExceptionBox() {
    QFETCH(int, thrown);
    QFETCH(QString, text);
    RecordingMessageBox messages;
    try {
      if (thrown == 0) throw StringListError(3);
      if (thrown == 1) throw std::runtime_error("bad thing");
      throw 42;
    } catch (...) {
      ShowCurrentException(messages);
    }
    QCOMPARE(messages.Boxes.size(), size_t{1});
    QCOMPARE(Qs(messages.Boxes[0].Text), text);
    QCOMPARE(messages.Boxes[0].Caption, std::string("Sorano"));
    QCOMPARE(messages.Boxes[0].Style, MessageStyle::IconError);
  }
};

QTEST_MAIN(WindowsTest)
#include "WindowsTest.moc"
