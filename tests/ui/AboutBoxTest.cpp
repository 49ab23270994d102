// The About box reading help/about.dat once, at construction.

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <filesystem>

#include "UiTestSupport.h"
#include "ui/About.h"
#include "ui/QtText.h"

using namespace sorano;

class AboutBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void readsItsTwoLines_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("failure");
    const QString initialDatabase = QStringLiteral("データベース：平成xx年xx月xx日更新版");
    QTest::newRow("two lines, shown as stored")
        << QByteArray::fromStdString(
               test::Sj("Version 2.3.4 \r\nデータベース：令和8年5月26日更新版\r\n余分\r\n"))
        << "Version 2.3.4 "
        << "データベース：令和8年5月26日更新版"
        << "";
    QTest::newRow("one line: version set, then the index error")
        << QByteArray("Version 2.0.0") << "Version 2.0.0" << initialDatabase
        << "（EStringListError）";
    QTest::newRow("missing file: the open error")
        << QByteArray() << "Version 1.0.0" << initialDatabase << "（EFOpenError）";
  }

  void readsItsTwoLines() {
    QFETCH(QByteArray, file);
    QFETCH(QString, version);
    QFETCH(QString, database);
    QFETCH(QString, failure);
    test::UiFixture f;
    std::filesystem::remove(f.AppDir + "/help/about.dat");
    if (!file.isEmpty()) test::WriteBytes(f.AppDir + "/help/about.dat", file.toStdString());
    int closeRequests = 0;
    TAboutBox box(nullptr, f.Services, [&] { ++closeRequests; });
    QCOMPARE(box.Version->text(), version);
    QCOMPARE(box.DataBase->text(), database);
    QCOMPARE(closeRequests, failure.isEmpty() ? 0 : 1);
    QCOMPARE(f.Messages.Boxes.size(), size_t{failure.isEmpty() ? 0u : 1u});
    if (!failure.isEmpty()) {
      QVERIFY(f.Texts()[0].endsWith(failure + "が発生したため、アプリケーションを終了します！"));
      QCOMPARE(f.Messages.Boxes[0].Caption, Sjis("例外 - Sorano"));
      QCOMPARE(f.Messages.Boxes[0].Style, MessageStyle::Topmost | MessageStyle::IconError);
      QCOMPARE(f.Messages.Boxes[0].Owner, nullptr);
    }
  }

  void frameAndLaterChangesOfTheFile() {
    test::UiFixture f;
    TAboutBox box(nullptr, f.Services, [] {});
    QCOMPARE(box.windowTitle(), QStringLiteral("バージョン情報"));
    QCOMPARE(box.size(), QSize(298, 244));
    QCOMPARE(box.ProductName2->text(), QStringLiteral("Sorano"));
    QCOMPARE(box.Panel1->geometry(), QRect(8, 8, 282, 192));
    QCOMPARE(box.Panel1->frameShape(), QFrame::Box);
    QCOMPARE(box.Panel1->frameShadow(), QFrame::Sunken);
    // The fixed-width labels show their whole text, from the left.
    for (const auto& [label, geometry] : {std::pair{box.ProductName1, QRect(89, 24, 97, 12)},
                                          std::pair{box.Copyright, QRect(81, 156, 115, 12)}}) {
      QCOMPARE(label->geometry(), geometry);
      QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= geometry.width());
      QCOMPARE(label->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    }
    QCOMPARE(box.OKButton->text(), QStringLiteral("閉じる"));
    QVERIFY(box.OKButton->isDefault());
    QVERIFY(!box.ProgramIcon->pixmap().isNull());

    test::WriteBytes(f.AppDir + "/help/about.dat", "Version 9\r\nx\r\n");
    box.show();
    QCOMPARE(box.Version->text(), QStringLiteral("Version 1.0.0"));
    QTest::keyClick(&box, Qt::Key_Return);
    QVERIFY(!box.isVisible());
    QCOMPARE(box.result(), int(QDialog::Accepted));
  }
};

QTEST_MAIN(AboutBoxTest)
#include "AboutBoxTest.moc"
