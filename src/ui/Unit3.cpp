#include "ui/Unit3.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QToolTip>
#include <filesystem>

#include "explain/ExplainColumns.h"
#include "platform/FileSystem.h"
#include "platform/UserFolders.h"
#include "run/Export.h"
#include "run/ExportFile.h"
#include "stringlist/Cp932.h"
#include "stringlist/Errors.h"
#include "ui/QtText.h"
#include "ui/WindowEngine.h"
#include "ui/WindowStyle.h"

namespace sorano {
namespace {

constexpr int DesignWidth = 632;
constexpr int DesignHeight = 360;

// An export with explanations explains its rows on both processor cores.
constexpr int ExplainThreads = 2;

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
  StringGrid1 = Place(new QTableView(this), "StringGrid1", {8, 24, 616, 208});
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
  StringGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(StringGrid1, &QWidget::customContextMenuRequested, this, &TResultForm::ShowGridMenu);
  connect(StringGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          &TResultForm::ShowRowExplanation);
  Model->RowToolTip = [this](int row) {
    const Explanation e = RowExplanation(row);
    if (e.Text.empty()) return QString();
    QString tip = QStringLiteral("説明：") + Qs(e.Text);
    if (!e.Codes.empty()) tip += QStringLiteral("\n候補：") + Qs(JoinCodes(e.Codes));
    return tip;
  };

  Label5 = Place(new QLabel(this), "Label5", {8, 236, 616, 36});
  Label5->setWordWrap(true);
  Label5->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Label5->setTextFormat(Qt::RichText);
  Label5->setTextInteractionFlags(Qt::TextBrowserInteraction);
  connect(Label5, &QLabel::linkActivated, this, &TResultForm::CopyCode);
  ShowRowExplanation();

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
                    "GroupBox1", {262, 276, 264, 76});
  ComboBox1 = Place(new QComboBox(GroupBox1), "ComboBox1", {8, 24, 160, 20});
  for (int i = 0; i < ExportFilterCount; ++i) {
    ComboBox1->addItem(Qs(ExportFilterText(static_cast<ExportFilter>(i))));
  }
  Button1 = Place(new QPushButton(QStringLiteral("実行"), GroupBox1), "Button1", {176, 24, 80, 20});
  CheckBox1 = Place(new QCheckBox(QStringLiteral("「説明」と「候補」の列を加える"), GroupBox1),
                    "CheckBox1", {8, 50, 248, 17});
  Button1->setEnabled(false);
  Button2 = Place(new QPushButton(QStringLiteral("閉じる"), this), "Button2", {542, 316, 82, 20});
  connect(ComboBox1, &QComboBox::activated, this, &TResultForm::ComboBox1Change);
  connect(Button1, &QPushButton::clicked, this, &TResultForm::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TResultForm::Button2Click);
}

TResultForm::~TResultForm() = default;

void TResultForm::FillFromRun(ResultList results, const RunFacts& facts) {
  ResultListCopy = std::move(results);
  FirstRecordLine = facts.FirstLineHoldsNames ? 2 : 1;
  RunMode_ = ExplainedMatchMode(facts.Mode, WindowLayout(Services_).SetupRoot);
  ExplainedRow_ = -1;
  Model->Fill(ResultListCopy);
  ShowRowExplanation();
}

void TResultForm::SetExplainSource(const CheckProgram* engine) {
  Explainer_.reset();
  ExplainSetup_.reset();
  ExplainFailed_ = false;
  ExplainedRow_ = -1;
  if (engine == nullptr) return;
  // The offices' file may have been updated on its own, or only the postal codes may have been.
  const InstallationLayout layout = WindowLayout(Services_);
  ExplainSetup_ = std::make_unique<ExplainSetup>(true, DataFileFolder(layout, "JIGYOSYO.CSV"));
  ExplainSetup_->StartIndex(*engine);
}

const RecordExplainer* TResultForm::Explainer() {
  if (ExplainSetup_) {
    std::string message;
    try {
      Explainer_ = ExplainSetup_->Finish(message);
    } catch (const std::exception&) {
      ExplainFailed_ = true;
    }
    ExplainSetup_.reset();
    if (!message.empty()) {
      Services_.Messages->Show(FromUtf8(message), Sjis("情報"), MessageStyle::IconInformation,
                               Handle(this));
    }
  }
  return ExplainFailed_ ? nullptr : Explainer_.get();
}

Explanation TResultForm::RowExplanation(int row) {
  if (row < 0 || row + 1 >= ResultListCopy.Count()) return {};
  if (row != ExplainedRow_) {
    const RecordExplainer* explainer = Explainer();
    Explained_ = explainer != nullptr
                     ? ExplainResult(*explainer, ResultListCopy.Line(row + 1), RunMode_)
                     : Explanation{};
    ExplainedRow_ = row;
  }
  return Explained_;
}

void TResultForm::ShowRowExplanation() {
  const QModelIndex current = StringGrid1->currentIndex();
  if (!current.isValid()) {
    Label5->setText(
        QStringLiteral("<span style=\"color: gray\">行を選ぶと、その行の診断結果の説明と"
                       "郵便番号の候補がここに表示されます。</span>"));
    return;
  }
  const Explanation e = RowExplanation(current.row());
  if (e.Text.empty()) {
    Label5->setText(QStringLiteral("説明：なし（住所は郵便番号と合っています）"));
    return;
  }
  QString text =
      QStringLiteral("説明：") + Qs(e.Text).toHtmlEscaped() + QStringLiteral("<br>候補：");
  if (e.Codes.empty()) text += QStringLiteral("なし");
  for (std::size_t i = 0; i < e.Codes.size(); ++i) {
    const QString code = Qs(e.Codes[i]).toHtmlEscaped();
    if (i > 0) text += QStringLiteral("／");
    text += QStringLiteral("<a href=\"%1\">%1</a>").arg(code);
  }
  if (!e.Codes.empty()) text += QStringLiteral("（クリックでコピー）");
  Label5->setText(text);
}

void TResultForm::CopyCode(const QString& code) {
  QGuiApplication::clipboard()->setText(code);
  QToolTip::showText(QCursor::pos(), QStringLiteral("「%1」をコピーしました").arg(code), Label5);
}

void TResultForm::ShowGridMenu(const QPoint& at) {
  const QModelIndex index = StringGrid1->indexAt(at);
  if (!index.isValid()) return;
  StringGrid1->setCurrentIndex(index);
  const Explanation e = RowExplanation(index.row());
  if (e.Text.empty()) return;
  QMenu menu(this);
  menu.setObjectName("GridMenu");
  for (const std::string& code : e.Codes) {
    const QString shown = Qs(code);
    menu.addAction(QStringLiteral("候補「%1」をコピー").arg(shown), this,
                   [this, shown] { CopyCode(shown); });
  }
  menu.addAction(QStringLiteral("説明をコピー"), this,
                 [text = Qs(e.Text)] { QGuiApplication::clipboard()->setText(text); });
  menu.exec(StringGrid1->viewport()->mapToGlobal(at));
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
    std::string text;
    if (CheckBox1->isChecked()) {
      const RecordExplainer* explainer = Explainer();
      if (explainer == nullptr) throw FileCreateError(ExportFileName(1), EINVAL);
      text = ExplainedExportText(*explainer, ResultListCopy, filter, RunMode_, ExplainThreads);
    } else {
      text = ExportText(ResultListCopy, filter);
    }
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
  StringGrid1->setGeometry(8, 24, std::max(0, 616 + dx), std::max(0, 208 + dy));
  Label5->setGeometry(8, 236 + dy, std::max(0, 616 + dx), 36);
  Label2->move(24, 296 + dy);
  Label3->move(24, 316 + dy);
  Label4->move(24, 336 + dy);
  GroupBox1->move(262 + dx, 276 + dy);
  Button2->move(542 + dx, 316 + dy);
}

}  // namespace sorano
