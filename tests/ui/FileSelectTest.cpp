// The file selection: the dialog opens on the desktop under the caller's filter and title, or
// under the two defaults when the caller brings none.

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QTimer>
#include <QtTest>

#include "UiTestSupport.h"
#include "ui/FileSelect.h"

using namespace sorano;

// Drives FileSelect_BCB::SelectFile on a prepared QFileDialog and records what the dialog shows
// while it is open, since afterwards only its final state remains.
class FileSelectTest : public QObject {
  Q_OBJECT

 private slots:
  void filterAndTitle_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shownFilter");
    QTest::addColumn<QString>("shownTitle");
    // Null filter and title stand for a caller that brings none.
    QTest::newRow("none of its own: the two defaults")
        << QString() << QString() << QStringLiteral("すべてのファイル(*.*)")
        << QStringLiteral("ファイルの参照");
    QTest::newRow("its own filter and title are kept")
        << QStringLiteral("CSVファイル(*.csv)") << QStringLiteral("CSVファイルの参照")
        << QStringLiteral("CSVファイル(*.csv)") << QStringLiteral("CSVファイルの参照");
  }

  void filterAndTitle() {
    QFETCH(QString, filter);
    QFETCH(QString, title);
    QFETCH(QString, shownFilter);
    QFETCH(QString, shownTitle);
    test::UiFixture f;
    const QString current = QDir::currentPath();
    QFileDialog dialog;
    // test::DialogScript finds the dialog by this object name when it opens.
    dialog.setObjectName("Dialog");
    // The widget-based dialog has the fileTypeCombo child read below.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    FileSelect_BCB select;
    select.Filter = filter;
    select.Title = title;
    QString filterWhileShown, titleWhileShown, folderWhileShown;
    test::DialogScript script({{"Dialog", [&](QDialog&) {
                                  filterWhileShown =
                                      dialog.findChild<QComboBox*>("fileTypeCombo")->currentText();
                                  titleWhileShown = dialog.windowTitle();
                                  folderWhileShown = dialog.directory().path();
                                  // Rejecting makes SelectFile return false and leave SelectedPath
                                  // empty.
                                  dialog.reject();
                                }}});
    QVERIFY(!select.SelectFile(dialog));
    QCOMPARE(filterWhileShown, shownFilter);
    QCOMPARE(dialog.nameFilters(), QStringList{shownFilter});
    QCOMPARE(titleWhileShown, shownTitle);
    // The dialog opens in the fixture's desktop folder.
    QCOMPARE(folderWhileShown, QString::fromStdString(f.Desktop));
    QVERIFY(select.SelectedPath.empty());
    // Showing the dialog leaves the process's working directory as it was.
    QCOMPARE(QDir::currentPath(), current);
  }
};

SORANO_UI_TEST_MAIN(FileSelectTest)
#include "FileSelectTest.moc"
