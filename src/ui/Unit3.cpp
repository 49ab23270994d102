#include "ui/Unit3.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include "ui/WindowStyle.h"

namespace sorano {
namespace {

constexpr int DesignWidth = 632;
constexpr int DesignHeight = 360;

}  // namespace

TResultForm::TResultForm(QWidget* owner, const WindowServices&) : QWidget(owner, Qt::Window) {
  setObjectName("ResultForm");
  setWindowTitle(QStringLiteral("処理結果"));
  setFont(JapaneseFont(12));
  resize(DesignWidth, DesignHeight);

  Label1 = Place(new QLabel(QStringLiteral("結果表示："), this), "Label1", {8, 8, 120, 12});

  Model = new ResultGridModel(this);
  Model->setObjectName("ResultGridModel");
  StringGrid1 = Place(new QTableView(this), "StringGrid1", {8, 24, 616, 252});
  StringGrid1->setModel(Model);
  StringGrid1->setFrameShape(QFrame::NoFrame);
  StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  StringGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  StringGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
  StringGrid1->setWordWrap(false);
  StringGrid1->verticalHeader()->hide();
  StringGrid1->verticalHeader()->setDefaultSectionSize(16);
  StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  StringGrid1->horizontalHeader()->setFixedHeight(16);
  const int widths[9] = {88, 88, 80, 120, 120, 120, 120, 120, 120};
  for (int c = 0; c < 9; ++c) StringGrid1->setColumnWidth(c, widths[c]);

  const QString labels[3] = {QStringLiteral("「診断結果」の「住所変換エラー！」に関して.."),
                             QStringLiteral("「診断結果」の「住所アンマッチ！」に関して..."),
                             QStringLiteral("「診断結果」の「一部を除きＯＫ！」に関して...")};
  QLabel** targets[3] = {&Label2, &Label3, &Label4};
  for (int i = 0; i < 3; ++i) {
    auto* label = new QLabel(labels[i], this);
    *targets[i] = Place(label, QString("Label%1").arg(i + 2).toLatin1().constData(),
                        {24, 296 + 20 * i, 300, 12});
    QFont underlined = label->font();
    underlined.setUnderline(true);
    label->setFont(underlined);
    label->setStyleSheet(QStringLiteral("color: rgb(0, 0, 128);"));
    label->setCursor(Qt::PointingHandCursor);
    label->setToolTip(QStringLiteral("クリックしてください！"));
  }

  GroupBox1 = Place(new QGroupBox(QStringLiteral("「結果表示」の内容をエクスポート"), this),
                    "GroupBox1", {262, 292, 264, 60});
  ComboBox1 = Place(new QComboBox(GroupBox1), "ComboBox1", {8, 24, 160, 20});
  ComboBox1->addItems({QStringLiteral("［未選択］"), QStringLiteral("１．すべて"),
                       QStringLiteral("２．「住所変換エラー！」"),
                       QStringLiteral("３．「住所アンマッチ！」"),
                       QStringLiteral("４．「一部を除きＯＫ！」"), QStringLiteral("５．「ＯＫ！」"),
                       QStringLiteral("６．上記 ２・３"), QStringLiteral("７．上記 ２・３・４")});
  Button1 = Place(new QPushButton(QStringLiteral("実行"), GroupBox1), "Button1", {176, 24, 80, 20});
  Button1->setEnabled(false);
  Button2 = Place(new QPushButton(QStringLiteral("閉じる"), this), "Button2", {542, 316, 82, 20});
  connect(Button2, &QPushButton::clicked, this, &TResultForm::Button2Click);
}

TResultForm::~TResultForm() = default;

void TResultForm::Button2Click() {
  StringGrid1->setFocus();
  ComboBox1->setCurrentIndex(0);
  Button1->setEnabled(false);
  close();
}

void TResultForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int dx = width() - DesignWidth;
  const int dy = height() - DesignHeight;
  StringGrid1->setGeometry(8, 24, std::max(0, 616 + dx), std::max(0, 252 + dy));
  Label2->move(24, 296 + dy);
  Label3->move(24, 316 + dy);
  Label4->move(24, 336 + dy);
  GroupBox1->move(262 + dx, 292 + dy);
  Button2->move(542 + dx, 316 + dy);
}

}  // namespace sorano
