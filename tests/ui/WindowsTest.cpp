// The progress and result windows as start-up leaves them, the result grid's model, and the
// standard exception box.

#include <QAbstractItemModelTester>
#include <QCheckBox>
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

// Window tests run against a fresh UiFixture each, so the message boxes recorded and the folders
// made belong to one test alone.
class WindowsTest : public QObject {
  Q_OBJECT

 private slots:
  void progressWindowOwnsThePostalEngine() {
    test::UiFixture f;
    const std::string work = f.AppDir + "/work";
    {
      // The inner scope ends the window's life before the last check, which shows that destroying
      // it removes the work folder it created.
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
      // Building the engine must not ask the program to terminate.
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
    QCOMPARE(result.StringGrid1->model(), result.GridFilter);
    QCOMPARE(result.GridFilter->sourceModel(), result.Model);
    QVERIFY(!result.CheckBox2->isEnabled());
    QCOMPARE(result.Model->rowCount(), 0);
    // Ten widths, one more than the nine headers that the model test checks.
    const int widths[10] = {88, 88, 80, 120, 120, 120, 120, 120, 120, 136};
    for (int c = 0; c < 10; ++c) QCOMPARE(result.StringGrid1->columnWidth(c), widths[c]);
    QCOMPARE(result.GroupBox1->title(), QStringLiteral("「結果表示」の内容をエクスポート"));
    QCOMPARE(result.ComboBox1->count(), 9);
    QCOMPARE(result.ComboBox1->currentText(), QStringLiteral("［未選択］"));
    QCOMPARE(result.ComboBox1->itemText(7), QStringLiteral("７．上記 ２・３・４"));
    QCOMPARE(result.ComboBox1->itemText(8), QStringLiteral("８．判定が「修正が必要」「要確認」"));
    QVERIFY(!result.Button1->isEnabled());
    QCOMPARE(result.Button2->text(), QStringLiteral("閉じる"));
    QCOMPARE(result.Label4->toolTip(), QStringLiteral("クリックしてください！"));

    // The grid follows all four edges, the close button the lower right corner.
    result.show();
    // With 832 wide, the grid's 816 is the width less 8 on each side, so it stretched with the
    // window.
    result.resize(832, 460);
    QCOMPARE(result.StringGrid1->geometry(), QRect(8, 24, 816, 284));
    QCOMPARE(result.Label5->geometry(), QRect(8, 312, 816, 36));
    QCOMPARE(result.GroupBox1->pos(), QPoint(462, 352));
    QCOMPARE(result.Button2->pos(), QPoint(742, 416));
    QCOMPARE(result.Label2->pos(), QPoint(24, 396));
  }

  void closingTheResultWindowResetsTheExportChoice() {
    test::UiFixture f;
    TResultForm result(nullptr, f.Services);
    result.show();
    // The export choice and its button are put into a non-default state first, so the reset after
    // closing is visible.
    result.ComboBox1->setCurrentIndex(3);
    result.Button1->setEnabled(true);
    QTest::mouseClick(result.Button2, Qt::LeftButton);
    QVERIFY(!result.isVisible());
    QCOMPARE(result.ComboBox1->currentIndex(), 0);
    QVERIFY(!result.Button1->isEnabled());
  }

  void gridModelHoldsNineColumnsUnderTheHeaders() {
    ResultGridModel model;
    // The tester checks the model's consistency after every later change (Fill, SetJudgements) and
    // reports through QtTest.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QStringList headers = {"氏名",       "氏名（２）", "郵便番号",   "住所",    "住所（２)",
                                 "住所（３）", "住所（４）", "変換後住所", "診断結果"};
    for (int c = 0; c < 9; ++c)
      QCOMPARE(model.headerData(c, Qt::Horizontal).toString(), headers[c]);

    // Five lines give four rows: the first line, all empty fields, is not a row, so row 0 is the
    // 山田 line.
    const ResultList lines = ResultList::FromText(
        test::Sj(",,,,,,,,\r\n"
                 "山田 太郎,,1000001,東京都千代田区千代田,,,,東京都千代田区千代田,ＯＫ！\r\n"
                 "\"a,b\",,9999999,,,,,？,住所変換エラー！\r\n"
                 ",,1500001,東京都港区,,,,東京都渋谷区神宮前,住所アンマッチ！\r\n"
                 ",,6038999,京都府京都市北区,,,,京都府京都市北区紫野,一部を除きＯＫ！\r\n"));
    model.Fill(lines);
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.columnCount(), 10);
    // The name column shows 山田 for 山田 太郎; the quoted field keeps its comma, and the empty second
    // name cell shows a single space.
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("山田"));
    QCOMPARE(model.index(1, 0).data().toString(), QStringLiteral("a,b"));
    QCOMPARE(model.index(1, 1).data().toString(), QStringLiteral(" "));
    QCOMPARE(model.index(1, 8).data().toString(), QStringLiteral("住所変換エラー！"));

    // Every cell of a doubtful row carries the row's colour; an ＯＫ！ row the default.
    const QVariant colours[4] = {QVariant(), QColor(220, 20, 60), QColor(220, 20, 60),
                                 QColor(128, 128, 128)};
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 9; ++c) QCOMPARE(model.index(r, c).data(Qt::ForegroundRole), colours[r]);
    }

    // The judgements come later, all at once; until then their cells are empty and the filter
    // that keeps the rows needing the user keeps none.
    const int judged = ResultGridModel::JudgementColumn;
    QCOMPARE(model.headerData(judged, Qt::Horizontal).toString(), QStringLiteral("判定"));
    QCOMPARE(model.index(0, judged).data().toString(), QString());
    NeedsUserFilter filter;
    filter.setSourceModel(&model);
    filter.ShowOnlyNeedsUser(true);
    QCOMPARE(filter.rowCount(), 0);
    // Two judgements for four rows are not taken: the model stays unjudged.
    model.SetJudgements({Judgement::NoProblem, Judgement::NeedsFix});
    QVERIFY(!model.Judged());
    model.SetJudgements({Judgement::NoProblem, Judgement::NeedsFix, Judgement::NotationOnly,
                         Judgement::NeedsCheck});
    // The filter is told of the new judgements before its rows are counted.
    filter.JudgementsChanged();
    // Only NeedsFix (row 1) and NeedsCheck (row 3) need the user, so filter row 1 maps back to
    // source row 3.
    QCOMPARE(model.NeedsUserCount(), 2);
    QCOMPARE(model.index(2, judged).data().toString(), QStringLiteral("問題なし（表記の違い）"));
    QCOMPARE(model.index(3, judged).data(Qt::BackgroundRole), QVariant(QColor(255, 240, 153)));
    QCOMPARE(filter.rowCount(), 2);
    QCOMPARE(filter.mapToSource(filter.index(1, 0)).row(), 3);
    filter.ShowOnlyNeedsUser(false);
    QCOMPARE(filter.rowCount(), 4);

    // Filling with an empty list clears every row.
    const ResultList none = NewResultList();
    model.Fill(none);
    QCOMPARE(model.rowCount(), 0);
  }

  void resultWindowPlacement_data() {
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("maximised");
    // In every row the width is the smaller of 1024 and nine tenths of the screen width, centred:
    // for 1280 that is min(1024, 1152) = 1024 at x = (1280 - 1024) / 2 = 128.
    QTest::newRow("1024 x 768: nine tenths, then maximised")
        << QSize(1024, 768) << QRect(51, 22, 921, 691) << true;
    QTest::newRow("1920 x 1080: 1024 x 768")
        << QSize(1920, 1080) << QRect(448, 140, 1024, 768) << false;
    QTest::newRow("1280 x 800: nine tenths of the height")
        << QSize(1280, 800) << QRect(128, 24, 1024, 720) << false;
    QTest::newRow("800 x 600") << QSize(800, 600) << QRect(40, 14, 720, 540) << true;
  }

  void resultWindowPlacement() {
    QFETCH(QSize, screen);
    QFETCH(QRect, geometry);
    QFETCH(bool, maximised);
    // Placement is computed from the screen size alone, with no window shown.
    const ResultWindowPlacement placement = PlaceResultWindow(screen.width(), screen.height());
    QCOMPARE(placement.Geometry, geometry);
    QCOMPARE(placement.Maximise, maximised);
  }

  void explanationLabels_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");
    QTest::newRow("Label2") << "Label2"
                            << "「診断結果」の「住所変換エラー！」に関して\n\n"
                               "チェックプログラムにより、郵便番号データに誤りがあると思われる場合"
                               "に表示されるメッセージです。\n"
                               "よって、このメッセージが表示された場合には、郵便番号データを確認し"
                               "ていただく必要があります。";
    QTest::newRow("Label3") << "Label3"
                            << "「診断結果」の「住所アンマッチ！」に関して\n\n"
                               "チェックプログラムにより、郵便番号データおよび住所データのどちらか"
                               "一方、または両方に誤りがあると思われる場合に表示されるメッセージで"
                               "す。\n"
                               "よって、このメッセージが表示された場合には、郵便番号データおよび住"
                               "所データを確認していただく必要があります。";
    QTest::newRow("Label4") << "Label4"
                            << "「診断結果」の「一部を除きＯＫ！」に関して\n\n"
                               "チェックプログラムにより、町域名の照合を除いては誤りがなかったと思"
                               "われる場合に表示されるメッセージです。\n"
                               "このメッセージが表示された場合には、念のため郵便番号データおよび住"
                               "所データの町域名部分を確認していただく事が望ましいでしょう。";
  }

  void explanationLabels() {
    QFETCH(QString, label);
    QFETCH(QString, text);
    test::UiFixture f;
    TResultForm result(nullptr, f.Services);
    result.show();
    // The label's styling and hover are checked only once the window is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&result));
    auto* shown = result.findChild<QLabel*>(label);
    QVERIFY(shown != nullptr);
    QCOMPARE(shown->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    QVERIFY(shown->font().underline());
    QCOMPARE(shown->cursor().shape(), Qt::PointingHandCursor);
    // Enter and Leave are sent directly instead of moving the pointer, and the colour goes from
    // (0, 0, 128) to (0, 0, 255) and back.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(shown, &enter);
    QCOMPARE(shown->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(shown, &leave);
    QCOMPARE(shown->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    QTest::mouseClick(shown, Qt::LeftButton);
    // One click gives exactly one information box with the label's explanation, owned by the
    // result window.
    QCOMPARE(f.Texts(), QStringList({text}));
    QCOMPARE(f.Messages.Boxes[0].Caption, Sjis("情報"));
    QCOMPARE(f.Messages.Boxes[0].Style, MessageStyle::IconInformation);
    QCOMPARE(f.Messages.Boxes[0].Owner, Handle(&result));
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
    // Each row throws a different kind: the library's own error, a std::exception, or an int.
    try {
      if (thrown == 0) throw StringListError(3);
      if (thrown == 1) throw std::runtime_error("bad thing");
      throw 42;
    } catch (...) {
      // Called inside the handler, while the exception being handled is still current.
      ShowCurrentException(messages);
    }
    QCOMPARE(messages.Boxes.size(), size_t{1});
    // The thrown int gives an empty text; the caption and the error icon are the same in all three
    // rows.
    QCOMPARE(Qs(messages.Boxes[0].Text), text);
    QCOMPARE(messages.Boxes[0].Caption, std::string("Sorano"));
    QCOMPARE(messages.Boxes[0].Style, MessageStyle::IconError);
  }
};

// Runs the tests with a private home and Qt's standard paths in test mode.
SORANO_UI_TEST_MAIN(WindowsTest)
#include "WindowsTest.moc"
