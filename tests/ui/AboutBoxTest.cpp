// The About box reading help/about.dat and the postal data's edition once, at construction.

#include <fcntl.h>
#include <sys/stat.h>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <ctime>
#include <filesystem>

#include "UiTestSupport.h"
#include "ui/About.h"
#include "ui/QtText.h"

using namespace sorano;

namespace {

// Gives a file the modification time of noon on `date`, local time.
void SetFileDate(const std::string& path, const QDate& date) {
  // Noon keeps the stamp twelve hours from either midnight, so reading the modification time back
  // as a local date gives the same calendar day as `date`.
  const QDateTime noon(date, QTime(12, 0));
  // toSecsSinceEpoch turns the local noon into seconds since the epoch, the form time_t and
  // utimensat take.
  const std::time_t t = static_cast<std::time_t>(noon.toSecsSinceEpoch());
  // Both slots, access time and then modification time, get the same whole second with zero
  // nanoseconds; with flags 0 utimensat follows a symbolic link to its target.
  const struct timespec times[2] = {{t, 0}, {t, 0}};
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

}  // namespace

// Each case builds a TAboutBox on a fresh test::UiFixture, so the files under the fixture's AppDir
// and the recorded message boxes start anew for every row.
class AboutBoxTest : public QObject {
  Q_OBJECT

 private slots:
  // Rows vary three inputs: about.dat's bytes, where a null QByteArray removes the file;
  // KEN_ALL.edition's bytes, where null writes none; and KEN_ALL.CSV's date, where an empty string
  // leaves the fixture's file untouched. The last three columns are the expected labels and the
  // error name, empty when nothing fails.
  void versionFromAboutDatDatabaseFromTheInstalledEdition_data() {
    QTest::addColumn<QByteArray>("about");    // null: no file
    QTest::addColumn<QByteArray>("edition");  // data/KEN_ALL.edition; null: none
    QTest::addColumn<QString>("postalFile");  // KEN_ALL.CSV's date, or "none" for no file
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("failure");
    // What DataBase shows when reading stops before the label is replaced: the text with its date
    // fields unfilled.
    const QString initialDatabase = QStringLiteral("データベース：平成xx年xx月xx日更新版");
    // Only the first line reaches the Version label, its trailing space kept and its CR LF
    // dropped; the second line shows that later lines are ignored.
    const QByteArray about = QByteArray::fromStdString(test::Sj("Version 2.3.4 \r\n余分\r\n"));
    // Keys other than edition, such as source, are ignored. 2026 lies in the era that began on
    // 2019-05-01, counted from year 1, so 2026 − 2019 + 1 = 8.
    QTest::newRow("the recorded edition, the version as stored")
        << about << QByteArray("edition=2026-05-26\nsource=ken_all.zip\n") << ""
        << "Version 2.3.4 "
        << "データベース：令和8年5月26日更新版"
        << "";
    // The era's first day: year 1 is written 元年, not 1年.
    QTest::newRow("the first year of an era is 元年")
        << about << QByteArray("edition=2019-05-01\n") << ""
        << "Version 2.3.4 "
        << "データベース：令和元年5月1日更新版"
        << "";
    // One day earlier still belongs to the previous era, in its 31st year.
    QTest::newRow("the day before is Heisei") << about << QByteArray("edition=2019-04-30\n") << ""
                                              << "Version 2.3.4 "
                                              << "データベース：平成31年4月30日更新版"
                                              << "";
    // Without a record the date comes from KEN_ALL.CSV's modification time, set below to noon of
    // 2025-03-24.
    QTest::newRow("no record: the postal file's own date") << about << QByteArray() << "2025-03-24"
                                                           << "Version 2.3.4 "
                                                           << "データベース：令和7年3月24日更新版"
                                                           << "";
    // An edition value that is no ISO date counts as no record, so the file's date is used as in
    // the row before.
    QTest::newRow("a record without a date counts as none")
        << about << QByteArray("edition=someday\n") << "2025-03-24"
        << "Version 2.3.4 "
        << "データベース：令和7年3月24日更新版"
        << "";
    // No record and no postal file: the label says that postal data is missing instead of naming a
    // date.
    QTest::newRow("no postal data at all") << about << QByteArray() << "none"
                                           << "Version 2.3.4 "
                                           << "データベース：郵便番号データがありません"
                                           << "";
    // An empty file has no first line; both labels keep their initial texts even though an edition
    // record exists, and the failure names the list's index error.
    QTest::newRow("about.dat without any line: the index error")
        << QByteArray("") << QByteArray("edition=2026-05-26\n") << ""
        << "Version 1.0.0" << initialDatabase << "（EStringListError）";
    // Without the file the open fails before anything is read, leaving the same initial labels.
    QTest::newRow("missing about.dat: the open error")
        << QByteArray() << QByteArray("edition=2026-05-26\n") << ""
        << "Version 1.0.0" << initialDatabase << "（EFOpenError）";
  }

  void versionFromAboutDatDatabaseFromTheInstalledEdition() {
    QFETCH(QByteArray, about);
    QFETCH(QByteArray, edition);
    QFETCH(QString, postalFile);
    QFETCH(QString, version);
    QFETCH(QString, database);
    QFETCH(QString, failure);
    test::UiFixture f;
    // Removed first, so a null `about` leaves no file whatever the fixture put there.
    std::filesystem::remove(f.AppDir + "/help/about.dat");
    if (!about.isNull()) test::WriteBytes(f.AppDir + "/help/about.dat", about.toStdString());
    const std::string kenAll = f.AppDir + "/data/KEN_ALL.CSV";
    if (!edition.isNull())
      test::WriteBytes(f.AppDir + "/data/KEN_ALL.edition", edition.toStdString());
    // "none" deletes the postal file; an ISO date of 10 characters sets its time; the empty string
    // matches neither and leaves the file as the fixture made it.
    if (postalFile == "none") std::filesystem::remove(kenAll);
    if (postalFile.size() == 10) SetFileDate(kenAll, QDate::fromString(postalFile, Qt::ISODate));
    int closeRequests = 0;
    // The lambda counts how often the box asks to be closed; only a failed read is expected to
    // ask, and then once.
    TAboutBox box(nullptr, f.Services, [&] { ++closeRequests; });
    QCOMPARE(box.Version->text(), version);
    QCOMPARE(box.DataBase->text(), database);
    QCOMPARE(closeRequests, failure.isEmpty() ? 0 : 1);
    // Exactly one message box on failure, none on success.
    QCOMPARE(f.Messages.Boxes.size(), size_t{failure.isEmpty() ? 0u : 1u});
    if (!failure.isEmpty()) {
      // The message ends with the error name in full-width parentheses and a sentence announcing
      // that the application ends.
      QVERIFY(f.Texts()[0].endsWith(failure + "が発生したため、アプリケーションを終了します！"));
      QCOMPARE(f.Messages.Boxes[0].Caption, Sjis("例外 - Sorano"));
      // The error box is topmost with the error icon and has no owner window.
      QCOMPARE(f.Messages.Boxes[0].Style, MessageStyle::Topmost | MessageStyle::IconError);
      QCOMPARE(f.Messages.Boxes[0].Owner, nullptr);
    }
  }

  // An installed layout puts DataDir, SetupRoot and WorkDir under the user's own folder while
  // AppDir holds the shipped files; the box is expected to show the user's edition once one is
  // written there.
  void anInstallationShowsTheUsersUpdatedEditionFirst() {
    test::UiFixture f;
    test::TempDir user;
    f.Services.Layout.AppDir = f.AppDir;
    f.Services.Layout.DataDir = user.Path();
    f.Services.Layout.SetupRoot = user.Path();
    f.Services.Layout.WorkDir = user / "work";
    f.Services.Layout.Installed = true;
    test::WriteBytes(f.AppDir + "/data/KEN_ALL.edition", "edition=2026-05-26\n");
    {
      // Scoped so this box is destroyed before the user's files exist; it can only see the shipped
      // record.
      TAboutBox shipped(nullptr, f.Services, [] {});
      QCOMPARE(shipped.DataBase->text(), QStringLiteral("データベース：令和8年5月26日更新版"));
    }
    // A postal file and an edition record now sit in the user folder; the later date shown proves
    // the user's record is read before the shipped one.
    std::filesystem::copy_file(test::SampleKenAllPath(), user / "KEN_ALL.CSV");
    test::WriteBytes(user / "KEN_ALL.edition", "edition=2026-06-23\n");
    TAboutBox updated(nullptr, f.Services, [] {});
    QCOMPARE(updated.DataBase->text(), QStringLiteral("データベース：令和8年6月23日更新版"));
  }

  // The layout numbers are fixed pixel sizes; the second half checks that the box reads its files
  // only when constructed.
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
    // The program icon has a picture loaded.
    QVERIFY(!box.ProgramIcon->pixmap().isNull());

    const QString database = box.DataBase->text();
    // Rewritten after construction: a box that read again on show() would display "Version 9" and
    // the 2020 date.
    test::WriteBytes(f.AppDir + "/help/about.dat", "Version 9\r\nx\r\n");
    test::WriteBytes(f.AppDir + "/data/KEN_ALL.edition", "edition=2020-01-01\n");
    box.show();
    QCOMPARE(box.Version->text(), QStringLiteral("Version 1.0.0"));
    // Compared with the label read before the rewrite, so the date must not become 2020-01-01's.
    QCOMPARE(box.DataBase->text(), database);
    // Return activates the default button, which accepts and hides the dialog.
    QTest::keyClick(&box, Qt::Key_Return);
    QVERIFY(!box.isVisible());
    QCOMPARE(box.result(), int(QDialog::Accepted));
  }
};

SORANO_UI_TEST_MAIN(AboutBoxTest)
#include "AboutBoxTest.moc"
