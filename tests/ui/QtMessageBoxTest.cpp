// The Qt message box: caption, text, icon, buttons and owner as the style asks.

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "UiTestSupport.h"
#include "ui/QtMessageBox.h"
#include "ui/QtText.h"

using namespace sorano;

namespace {

// How a box is closed without pressing one of its buttons.
enum class Dismissal { EscapeKey, CloseBox };

}  // namespace

Q_DECLARE_METATYPE(Dismissal)

class QtMessageBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void showsAsTheStyleAsks_data() {
    QTest::addColumn<unsigned>("style");
    QTest::addColumn<bool>("owned");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("press");
    QTest::addColumn<MessageAnswer>("answer");
    QTest::newRow("question with Yes and No, Yes pressed")
        << (MessageStyle::IconQuestion | MessageStyle::YesNo) << true << int(QMessageBox::Question)
        << int(QMessageBox::Yes | QMessageBox::No) << int(QMessageBox::Yes) << MessageAnswer::Yes;
    QTest::newRow("question with Yes and No, No pressed")
        << (MessageStyle::IconQuestion | MessageStyle::YesNo) << true << int(QMessageBox::Question)
        << int(QMessageBox::Yes | QMessageBox::No) << int(QMessageBox::No) << MessageAnswer::No;
    QTest::newRow("error, topmost, no owner")
        << (MessageStyle::IconError | MessageStyle::Topmost) << false << int(QMessageBox::Critical)
        << int(QMessageBox::Ok) << int(QMessageBox::Ok) << MessageAnswer::Ok;
    QTest::newRow("information") << MessageStyle::IconInformation << true
                                 << int(QMessageBox::Information) << int(QMessageBox::Ok)
                                 << int(QMessageBox::Ok) << MessageAnswer::Ok;
    QTest::newRow("warning") << MessageStyle::IconWarning << true << int(QMessageBox::Warning)
                             << int(QMessageBox::Ok) << int(QMessageBox::Ok) << MessageAnswer::Ok;
  }

  void showsAsTheStyleAsks() {
    QFETCH(unsigned, style);
    QFETCH(bool, owned);
    QFETCH(int, icon);
    QFETCH(int, buttons);
    QFETCH(int, press);
    QFETCH(MessageAnswer, answer);
    QWidget owner;
    owner.show();
    QString caption, text;
    int shownIcon = -1, shownButtons = -1;
    QWidget* parent = nullptr;
    bool topmost = false;
    QObject context;
    QTimer::singleShot(0, &context, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      QVERIFY(box != nullptr);
      QCOMPARE(box->objectName(), QStringLiteral("MessageBox"));
      caption = box->windowTitle();
      text = box->text();
      shownIcon = box->icon();
      shownButtons = int(box->standardButtons());
      parent = box->parentWidget();
      topmost = box->windowFlags() & Qt::WindowStaysOnTopHint;
      box->button(QMessageBox::StandardButton(press))->click();
    });
    QtMessageBox messages;
    const MessageAnswer got = messages.Show(Sjis("アプリケーションを終了してよろしいですか？"),
                                            Sjis("確認"), style, owned ? Handle(&owner) : nullptr);
    QCOMPARE(got, answer);
    QCOMPARE(caption, QStringLiteral("確認"));
    QCOMPARE(text, QStringLiteral("アプリケーションを終了してよろしいですか？"));
    QCOMPARE(shownIcon, icon);
    QCOMPARE(shownButtons, buttons);
    QCOMPARE(parent, owned ? &owner : nullptr);
    QCOMPARE(topmost, (style & MessageStyle::Topmost) != 0);
  }

  void yesNoClosedWithoutAButtonAnswersNo_data() {
    QTest::addColumn<Dismissal>("dismissal");
    QTest::newRow("Esc pressed") << Dismissal::EscapeKey;
    QTest::newRow("close box clicked") << Dismissal::CloseBox;
  }

  void yesNoClosedWithoutAButtonAnswersNo() {
    QFETCH(Dismissal, dismissal);
    QObject context;
    QTimer::singleShot(0, &context, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      QVERIFY(box != nullptr);
      if (dismissal == Dismissal::EscapeKey) {
        QTest::keyClick(box, Qt::Key_Escape);
      } else {
        box->close();
      }
    });
    QtMessageBox messages;
    QCOMPARE(messages.Show(Sjis("現在の設定内容を破棄します！よろしいですか？"), Sjis("確認"),
                           MessageStyle::IconQuestion | MessageStyle::YesNo, nullptr),
             MessageAnswer::No);
  }
};

QTEST_MAIN(QtMessageBoxTest)
#include "QtMessageBoxTest.moc"
