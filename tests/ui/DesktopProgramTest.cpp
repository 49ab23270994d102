// The desktop program as a user starts it: without a display it says so and ends cleanly,
// --help prints the usage without opening a window, and Qt's own texts are Japanese.

#include <QFile>
#include <QFileDialog>
#include <QLocale>
#include <QProcess>
#include <QtTest>

#include "TestPrograms.h"
#include "UiTestSupport.h"
#include "ui/Application.h"

using namespace sorano;

namespace {

// An X display number that nothing on the machine serves: no socket of it (in the file system
// or in the abstract name space) and no lock file. A fixed number may be taken by anything.
QString UnservedDisplay() {
  QFile sockets(QStringLiteral("/proc/net/unix"));
  const QString listed =
      sockets.open(QIODevice::ReadOnly) ? QString::fromLatin1(sockets.readAll()) : QString();
  for (int n = 4000 + static_cast<int>(QCoreApplication::applicationPid() % 1000); n < 6000; ++n) {
    const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
    if (QFile::exists(socket) || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) ||
        listed.contains(socket + QLatin1Char('\n'))) {
      continue;
    }
    return QStringLiteral(":%1").arg(n);
  }
  return {};
}

// The program's environment without any display.
QProcessEnvironment WithoutDisplay() {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    environment.remove(QString::fromLatin1(name));
  }
  return environment;
}

}  // namespace

class DesktopProgramTest : public QObject {
  Q_OBJECT

 private slots:
  void withoutADisplayItSaysSoAndEnds_data() {
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("platform");
    QTest::newRow("no display named") << ""
                                      << "";
    QTest::newRow("a display nobody serves") << UnservedDisplay() << "";
    QTest::newRow("a platform Qt does not have") << ""
                                                 << "no-such-platform";
  }

  void withoutADisplayItSaysSoAndEnds() {
    QFETCH(QString, display);
    QFETCH(QString, platform);
    QProcessEnvironment environment = WithoutDisplay();
    if (!display.isEmpty()) environment.insert("DISPLAY", display);
    if (!platform.isEmpty()) environment.insert("QT_QPA_PLATFORM", platform);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(SORANO_PROGRAM), {});
    // Only a guard against a program that hangs: on a busy machine a start may take long.
    QVERIFY(program.waitForFinished(300000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    const QString said = QString::fromUtf8(program.readAllStandardError());
    QVERIFY2(said.contains(QStringLiteral("デスクトップの画面（ディスプレイ）が必要です")),
             qPrintable(said));
    QVERIFY(said.contains(QStringLiteral("sorano-check")));
  }

  void helpPrintsTheUsageAndOpensNoWindow_data() {
    QTest::addColumn<QString>("option");
    QTest::newRow("--help") << "--help";
    QTest::newRow("-h") << "-h";
  }

  void helpPrintsTheUsageAndOpensNoWindow() {
    QFETCH(QString, option);
    QProcess program;
    // No display at all: the usage needs none, and a window could not open.
    program.setProcessEnvironment(WithoutDisplay());
    program.start(QStringLiteral(SORANO_PROGRAM), {option});
    QVERIFY(program.waitForFinished(300000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    const QString usage = QString::fromUtf8(program.readAllStandardOutput());
    QVERIFY2(usage.startsWith(QStringLiteral("使い方: sorano [住所録.csv]")), qPrintable(usage));
    for (const char* said : {"BOM", "sorano-check", "--help"}) {
      QVERIFY2(usage.contains(QString::fromUtf8(said)), said);
    }
    QCOMPARE(program.readAllStandardError(), QByteArray());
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

SORANO_UI_TEST_MAIN(DesktopProgramTest)
#include "DesktopProgramTest.moc"
