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

// Needed for the Dismissal column in the data of yesNoClosedWithoutAButtonAnswersNo.
Q_DECLARE_METATYPE(Dismissal)

class QtMessageBoxTest : public QObject {
  Q_OBJECT

 private slots:
  // Each row gives the style bits, whether the box gets an owner, the expected QMessageBox icon
  // and standard buttons, the button the script presses, and the answer Show must return. Enums go
  // through the columns as int, for example QMessageBox::Yes | QMessageBox::No.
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
    // Without an owner the box has no parent widget, and the Topmost bit adds
    // Qt::WindowStaysOnTopHint.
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
    // A shown widget that owns the box in the rows where owned is true.
    QWidget owner;
    owner.show();
    QString caption, text;
    int shownIcon = -1, shownButtons = -1;
    QWidget* parent = nullptr;
    bool topmost = false;
    // The script runs while Show keeps the box open. It copies what the box shows into locals,
    // then clicks this row's button, which ends Show.
    test::DialogScript script({{"MessageBox", [&](QDialog& dialog) {
                                  auto* box = static_cast<QMessageBox*>(&dialog);
                                  caption = box->windowTitle();
                                  text = box->text();
                                  shownIcon = box->icon();
                                  shownButtons = int(box->standardButtons());
                                  parent = box->parentWidget();
                                  topmost = box->windowFlags() & Qt::WindowStaysOnTopHint;
                                  box->button(QMessageBox::StandardButton(press))->click();
                                }}});
    QtMessageBox messages;
    // The texts go in through Sjis and must come out on the box as the same Japanese text.
    const MessageAnswer got = messages.Show(Sjis("アプリケーションを終了してよろしいですか？"),
                                            Sjis("確認"), style, owned ? Handle(&owner) : nullptr);
    QCOMPARE(got, answer);
    QCOMPARE(caption, QStringLiteral("確認"));
    QCOMPARE(text, QStringLiteral("アプリケーションを終了してよろしいですか？"));
    QCOMPARE(shownIcon, icon);
    QCOMPARE(shownButtons, buttons);
    QCOMPARE(parent, owned ? &owner : nullptr);
    // The stay-on-top flag is set exactly when the style has Topmost.
    QCOMPARE(topmost, (style & MessageStyle::Topmost) != 0);
  }

  void enterPressesTheDefaultButton_data() {
    QTest::addColumn<unsigned>("style");
    QTest::addColumn<MessageAnswer>("answer");
    // Return picks Yes on a plain Yes/No box, and No when DefaultSecond is added.
    QTest::newRow("Yes by default")
        << (MessageStyle::IconQuestion | MessageStyle::YesNo) << MessageAnswer::Yes;
    QTest::newRow("No when asked for")
        << (MessageStyle::IconQuestion | MessageStyle::YesNo | MessageStyle::DefaultSecond)
        << MessageAnswer::No;
  }

  void enterPressesTheDefaultButton() {
    QFETCH(unsigned, style);
    QFETCH(MessageAnswer, answer);
    test::DialogScript script(
        {{"MessageBox", [](QDialog& box) { QTest::keyClick(&box, Qt::Key_Return); }}});
    QtMessageBox messages;
    QCOMPARE(messages.Show(Sjis("古い版に戻しますか？"), Sjis("確認"), style, nullptr), answer);
  }

  void yesNoClosedWithoutAButtonAnswersNo_data() {
    QTest::addColumn<Dismissal>("dismissal");
    QTest::newRow("Esc pressed") << Dismissal::EscapeKey;
    QTest::newRow("close box clicked") << Dismissal::CloseBox;
  }

  // Escape and closing the window both end a Yes/No box that has no Cancel button; either way Show
  // answers No.
  void yesNoClosedWithoutAButtonAnswersNo() {
    QFETCH(Dismissal, dismissal);
    test::DialogScript script({{"MessageBox", [&](QDialog& dialog) {
                                  auto* box = static_cast<QMessageBox*>(&dialog);
                                  if (dismissal == Dismissal::EscapeKey) {
                                    QTest::keyClick(box, Qt::Key_Escape);
                                  } else {
                                    // close() sends the box the same close event that a click on
                                    // its close box would.
                                    box->close();
                                  }
                                }}});
    QtMessageBox messages;
    QCOMPARE(messages.Show(Sjis("現在の設定内容を破棄します！よろしいですか？"), Sjis("確認"),
                           MessageStyle::IconQuestion | MessageStyle::YesNo, nullptr),
             MessageAnswer::No);
  }
};

SORANO_UI_TEST_MAIN(QtMessageBoxTest)
#include "QtMessageBoxTest.moc"
