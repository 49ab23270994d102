#include "ui/QtMessageBox.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "ui/QtText.h"

namespace sorano {

namespace {

// A box with the text, caption, icon and buttons `style` asks for, owned by `owner`.
void Prepare(QMessageBox& box, const std::string& text, const std::string& caption,
             unsigned style) {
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
  box.setIcon(icon);
  box.setWindowTitle(Qs(caption));
  box.setText(Qs(text));
  box.setTextFormat(Qt::PlainText);
  // Qt wraps text wider than about 500 pixels; the program's sentences are kept whole up to the
  // width Qt lets a message box have (the screen less 480 pixels) less its icon and margins.
  if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
    int widest = 0;
    for (const QString& line : box.text().split(QLatin1Char('\n'))) {
      widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
    }
    const QScreen* screen = box.screen();
    const int limit =
        screen != nullptr ? std::min(screen->availableGeometry().width() - 600, 880) : 640;
    label->setMinimumWidth(std::min(widest + 4, limit));
  }
  if (style & MessageStyle::Topmost) box.setWindowFlag(Qt::WindowStaysOnTopHint);
  if ((style & MessageStyle::Buttons) == MessageStyle::YesNoCancel) {
    box.addButton(QMessageBox::Yes)->setText(QStringLiteral("はい(&Y)"));
    box.addButton(QMessageBox::No)->setText(QStringLiteral("いいえ(&N)"));
    box.addButton(QMessageBox::Cancel)->setText(QStringLiteral("キャンセル"));
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
  } else if (style & MessageStyle::YesNo) {
    box.addButton(QMessageBox::Yes)->setText(QStringLiteral("はい(&Y)"));
    box.addButton(QMessageBox::No)->setText(QStringLiteral("いいえ(&N)"));
    box.setDefaultButton((style & MessageStyle::DefaultSecond) ? QMessageBox::No
                                                               : QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
  } else {
    box.addButton(QMessageBox::Ok);
  }
}

}  // namespace

MessageAnswer QtMessageBox::Show(const std::string& text, const std::string& caption,
                                 unsigned style, WindowHandle owner) {
  QMessageBox box(OwnerWidget(owner));
  box.setObjectName("MessageBox");
  Prepare(box, text, caption, style);
  const int answer = box.exec();
  if ((style & MessageStyle::Buttons) == MessageStyle::YesNoCancel) {
    return answer == QMessageBox::Yes  ? MessageAnswer::Yes
           : answer == QMessageBox::No ? MessageAnswer::No
                                       : MessageAnswer::Cancel;
  }
  if (!(style & MessageStyle::YesNo)) return MessageAnswer::Ok;
  return answer == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}

void QtMessageBox::ShowNotice(const std::string& text, const std::string& caption, unsigned style,
                              WindowHandle owner) {
  auto* box = new QMessageBox(OwnerWidget(owner));
  box->setObjectName("Notice");
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  Prepare(*box, text, caption, style & ~MessageStyle::Buttons);
  box->show();
}

}  // namespace sorano
