#include "ui/QtMessageBox.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "ui/QtText.h"

namespace sorano {

MessageAnswer QtMessageBox::Show(const std::string& text, const std::string& caption,
                                 unsigned style, WindowHandle owner) {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  // The warning's bits hold those of the error and the question: it is told apart first.
  if ((style & MessageStyle::IconWarning) == MessageStyle::IconWarning) {
    icon = QMessageBox::Warning;
  } else if (style & MessageStyle::IconError) {
    icon = QMessageBox::Critical;
  } else if (style & MessageStyle::IconQuestion) {
    icon = QMessageBox::Question;
  } else if (style & MessageStyle::IconInformation) {
    icon = QMessageBox::Information;
  }
  QMessageBox box(icon, Qs(caption), Qs(text), QMessageBox::NoButton, OwnerWidget(owner));
  box.setObjectName("MessageBox");
  box.setTextFormat(Qt::PlainText);
  // Qt wraps text wider than about 500 pixels; the program's sentences are kept whole up to
  // two thirds of the screen, as the system's own message boxes show them.
  if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
    int widest = 0;
    for (const QString& line : box.text().split(QLatin1Char('\n'))) {
      widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
    }
    const QScreen* screen = box.screen();
    const int limit = screen != nullptr ? screen->availableGeometry().width() * 2 / 3 : 640;
    label->setMinimumWidth(std::min(widest + 4, limit));
  }
  if (style & MessageStyle::Topmost) box.setWindowFlag(Qt::WindowStaysOnTopHint);
  const bool yesNo = (style & MessageStyle::YesNo) != 0;
  if (yesNo) {
    box.addButton(QMessageBox::Yes)->setText(QStringLiteral("はい(&Y)"));
    box.addButton(QMessageBox::No)->setText(QStringLiteral("いいえ(&N)"));
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
  } else {
    box.addButton(QMessageBox::Ok);
  }
  const int answer = box.exec();
  if (!yesNo) return MessageAnswer::Ok;
  return answer == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}

}  // namespace sorano
