#include "ui/Unit3.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <filesystem>

#include "platform/UserFolders.h"
#include "run/Export.h"
#include "run/ExportFile.h"
#include "stringlist/Errors.h"
#include "ui/QtText.h"
#include "ui/WindowStyle.h"

namespace sorano {
namespace {

constexpr int DesignWidth = 632;
constexpr int DesignHeight = 360;

const QColor Navy(0, 0, 128);
const QColor Blue(0, 0, 255);

void SetTextColour(QLabel* label, const QColor& colour) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
}

}  // namespace

ResultWindowPlacement PlaceResultWindow(int screenWidth, int screenHeight) {
  ResultWindowPlacement placement;
  int width = 0;
  int height = 0;
  if (screenWidth <= 1024 && screenHeight <= 768) {
    width = static_cast<int>(screenWidth * 0.9);
    height = static_cast<int>(screenHeight * 0.9);
    placement.Maximise = true;
  } else {
    width = 1024;
    height = screenHeight > 800 ? 768 : static_cast<int>(screenHeight * 0.9);
  }
  placement.Geometry =
      QRect((screenWidth - width) / 2, (screenHeight - 32 - height) / 2, width, height);
  return placement;
}

TResultForm::TResultForm(QWidget* owner, const WindowServices& services)
    : QWidget(owner, Qt::Window), Services_(services) {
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
  // Fixed row heights: the view never measures a row, so a large result shows at once.
  StringGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  StringGrid1->verticalHeader()->setDefaultSectionSize(16);
  StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  StringGrid1->horizontalHeader()->setFixedHeight(16);
  StringGrid1->horizontalHeader()->setHighlightSections(false);
  const int widths[9] = {88, 88, 80, 120, 120, 120, 120, 120, 120};
  for (int c = 0; c < 9; ++c) StringGrid1->setColumnWidth(c, widths[c]);

  const QString labels[3] = {QStringLiteral("「診断結果」の「住所変換エラー！」に関して.."),
                             QStringLiteral("「診断結果」の「住所アンマッチ！」に関して..."),
                             QStringLiteral("「診断結果」の「一部を除きＯＫ！」に関して...")};
  QLabel** targets[3] = {&Label2, &Label3, &Label4};
  for (int i = 0; i < 3; ++i) {
    auto* label = new QLabel(labels[i], this);
    *targets[i] = Place(label, QString("Label%1").arg(i + 2).toLatin1().constData(),
                        {24, 296 + 20 * i, 0, 12});
    QFont underlined = label->font();
    underlined.setUnderline(true);
    label->setFont(underlined);
    // As wide as its text, so that only the text answers the mouse.
    label->adjustSize();
    SetTextColour(label, Navy);
    label->setCursor(Qt::PointingHandCursor);
    label->setToolTip(QStringLiteral("クリックしてください！"));
    label->setMouseTracking(true);
    label->installEventFilter(this);
  }

  GroupBox1 = Place(new QGroupBox(QStringLiteral("「結果表示」の内容をエクスポート"), this),
                    "GroupBox1", {262, 292, 264, 60});
  ComboBox1 = Place(new QComboBox(GroupBox1), "ComboBox1", {8, 24, 160, 20});
  for (int i = 0; i < ExportFilterCount; ++i) {
    ComboBox1->addItem(Qs(ExportFilterText(static_cast<ExportFilter>(i))));
  }
  Button1 = Place(new QPushButton(QStringLiteral("実行"), GroupBox1), "Button1", {176, 24, 80, 20});
  Button1->setEnabled(false);
  Button2 = Place(new QPushButton(QStringLiteral("閉じる"), this), "Button2", {542, 316, 82, 20});
  connect(ComboBox1, &QComboBox::activated, this, &TResultForm::ComboBox1Change);
  connect(Button1, &QPushButton::clicked, this, &TResultForm::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TResultForm::Button2Click);
}

TResultForm::~TResultForm() = default;

void TResultForm::FillFromRun(ResultList results) {
  ResultListCopy = std::move(results);
  Model->Fill(ResultListCopy);
}

void TResultForm::ShowResults() {
  if (isMinimized()) FormShow();
  show();
  raise();
  activateWindow();
}

void TResultForm::FormShow() {
  const QScreen* screen = this->screen();
  if (screen == nullptr) return;
  const QSize size = screen->geometry().size();
  const ResultWindowPlacement placement = PlaceResultWindow(size.width(), size.height());
  setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
  move(placement.Geometry.topLeft());
  resize(placement.Geometry.size());
  if (placement.Maximise) setWindowState(windowState() | Qt::WindowMaximized);
}

void TResultForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TResultForm::Button2Click() {
  StringGrid1->setFocus();
  ComboBox1->setCurrentIndex(0);
  Button1->setEnabled(false);
  close();
}

void TResultForm::ComboBox1Change(int index) { Button1->setEnabled(index != 0); }

void TResultForm::Button1Click() {
  const auto filter = static_cast<ExportFilter>(ComboBox1->currentIndex());
  try {
    const std::string text = ExportText(ResultListCopy, filter);
    const auto desktop = DesktopFolderPath();
    if (!desktop) throw FileCreateError(ExportFileName(1), ENOENT);
    std::error_code ec;
    std::filesystem::create_directories(*desktop, ec);
    if (ec) throw FileCreateError(*desktop, ec.value());
    const std::string name = WriteExportFile(*desktop, text);
    ComboBox1->setCurrentIndex(0);
    Button1->setEnabled(false);
    Services_.Messages->Show(Sjis("デスクトップ上に、「") + name + Sjis("」を作成しました！"),
                             Sjis("情報"), MessageStyle::IconInformation, Handle(this));
  } catch (const std::exception&) {
    Services_.Messages->Show(Sjis("作成しようとしたファイルのエクスポートエラーが発生しました！"),
                             Sjis("エラー"), MessageStyle::IconError, Handle(this));
  }
}

void TResultForm::Label2MouseMove(QLabel* sender) { SetTextColour(sender, Blue); }

void TResultForm::Label2MouseLeave(QLabel* sender) { SetTextColour(sender, Navy); }

void TResultForm::Label2Click(QLabel* sender) {
  const char* text = nullptr;
  if (sender == Label2) {
    text =
        "「診断結果」の「住所変換エラー！」に関して\n\n"
        "チェックプログラムにより、郵便番号データに誤りがあると思われる場合に表示されるメッセージ"
        "です。\n"
        "よって、このメッセージが表示された場合には、郵便番号データを確認していただく必要がありま"
        "す。";
  } else if (sender == Label3) {
    text =
        "「診断結果」の「住所アンマッチ！」に関して\n\n"
        "チェックプログラムにより、郵便番号データおよび住所データのどちらか一方、または両方に誤り"
        "があると思われる場合に表示されるメッセージです。\n"
        "よって、このメッセージが表示された場合には、郵便番号データおよび住所データを確認していた"
        "だく必要があります。";
  } else if (sender == Label4) {
    text =
        "「診断結果」の「一部を除きＯＫ！」に関して\n\n"
        "チェックプログラムにより、町域名の照合を除いては誤りがなかったと思われる場合に表示される"
        "メッセージです。\n"
        "このメッセージが表示された場合には、念のため郵便番号データおよび住所データの町域名部分を"
        "確認していただく事が望ましいでしょう。";
  }
  if (text == nullptr) return;
  Services_.Messages->Show(Sjis(text), Sjis("情報"), MessageStyle::IconInformation, Handle(this));
}

bool TResultForm::eventFilter(QObject* watched, QEvent* event) {
  auto* label = qobject_cast<QLabel*>(watched);
  if (label != nullptr && (label == Label2 || label == Label3 || label == Label4)) {
    switch (event->type()) {
      case QEvent::Enter:
      case QEvent::MouseMove:
        Label2MouseMove(label);
        break;
      case QEvent::Leave:
        Label2MouseLeave(label);
        break;
      case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
            label->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
          Label2Click(label);
        }
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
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
