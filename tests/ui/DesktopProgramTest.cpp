// The desktop program as a user starts it: without a display it says so and ends cleanly, and
// Qt's own texts are Japanese.

#include <QFileDialog>
#include <QLocale>
#include <QProcess>
#include <QtTest>

#include "ui/Application.h"

using namespace sorano;

class DesktopProgramTest : public QObject {
  Q_OBJECT

 private slots:
  void withoutADisplayItSaysSoAndEnds_data() {
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("platform");
    QTest::newRow("no display named") << ""
                                      << "";
    QTest::newRow("a display nobody serves") << ":97"
                                             << "";
    QTest::newRow("a platform Qt does not have") << ""
                                                 << "no-such-platform";
  }

  void withoutADisplayItSaysSoAndEnds() {
    QFETCH(QString, display);
    QFETCH(QString, platform);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
      environment.remove(QString::fromLatin1(name));
    }
    if (!display.isEmpty()) environment.insert("DISPLAY", display);
    if (!platform.isEmpty()) environment.insert("QT_QPA_PLATFORM", platform);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(SORANO_PROGRAM), {});
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    const QString said = QString::fromUtf8(program.readAllStandardError());
    QVERIFY2(said.contains(QStringLiteral("デスクトップの画面（ディスプレイ）が必要です")),
             qPrintable(said));
    QVERIFY(said.contains(QStringLiteral("sorano-check")));
  }

  void qtsOwnTextsAreJapanese() {
    InstallJapaneseTexts(*QCoreApplication::instance());
    QCOMPARE(QLocale().language(), QLocale::Japanese);
    const struct {
      const char* Context;
      const char* Text;
    } texts[] = {{"QFileDialog", "Look in:"},
                 {"QFileDialog", "File &name:"},
                 {"QPlatformTheme", "Cancel"},
                 {"QLineEdit", "&Undo"},
                 {"QLineEdit", "&Paste"}};
    for (const auto& t : texts) {
      const QString shown = QCoreApplication::translate(t.Context, t.Text);
      QVERIFY2(shown != QString::fromLatin1(t.Text), t.Text);
    }
  }
};

QTEST_MAIN(DesktopProgramTest)
#include "DesktopProgramTest.moc"
