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
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "explain/ExplainColumns.h"
#include "explain/JudgementColumn.h"
#include "platform/FileSystem.h"
#include "platform/UserFolders.h"
#include "run/Export.h"
#include "run/ExportFile.h"
#include "stringlist/Cp932.h"
#include "stringlist/Errors.h"
#include "ui/QtText.h"
#include "ui/WindowEngine.h"
#include "ui/WindowStyle.h"
#include "workbook/WorkbookWriter.h"

namespace sorano {
namespace {

constexpr int DesignWidth = 632;
// The design's 360 pixels and a row for the export's file kind.
constexpr int DesignHeight = 384;

// An export with explanations, and the judging of the grid's rows, use both processor cores.
constexpr int ExplainThreads = 2;
// The rows a judging thread takes at a time.
constexpr int JudgingBlock = 512;

const QColor Navy(0, 0, 128);
const QColor Blue(0, 0, 255);

void SetTextColour(QLabel* label, const QColor& colour) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
}

QString NeedsUserCaption(const QString& count) {
  return QStringLiteral("「修正が必要」「要確認」の行だけを表示（%1）").arg(count);
}

}  // namespace

// The rows of one run judged on threads of their own, into a list only they touch until they
// have ended.
struct TResultForm::Judging {
  unsigned Generation = 0;
  std::vector<Judgement> Judged;
  std::atomic<bool> Stop{false};
  std::atomic<bool> Failed{false};
  std::atomic<int> Running{0};
  std::vector<std::thread> Threads;

  void Join() {
    for (std::thread& t : Threads) {
      if (t.joinable()) t.join();
    }
  }
};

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
  CheckBox2 = Place(new QCheckBox(NeedsUserCaption(QString()), this), "CheckBox2",
                    {136, 4, 488, 17});
  CheckBox2->setEnabled(false);
  connect(CheckBox2, &QCheckBox::toggled, this, &TResultForm::CheckBox2Click);

  Model = new ResultGridModel(this);
  Model->setObjectName("ResultGridModel");
  GridFilter = new NeedsUserFilter(this);
  GridFilter->setObjectName("GridFilter");
  GridFilter->setSourceModel(Model);
  StringGrid1 = Place(new QTableView(this), "StringGrid1", {8, 24, 616, 208});
  StringGrid1->setModel(GridFilter);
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
  const int widths[10] = {88, 88, 80, 120, 120, 120, 120, 120, 120, 136};
  for (int c = 0; c < 10; ++c) StringGrid1->setColumnWidth(c, widths[c]);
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
                        {24, 320 + 20 * i, 0, 12});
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
                    "GroupBox1", {262, 276, 264, 100});
  ComboBox1 = Place(new QComboBox(GroupBox1), "ComboBox1", {8, 24, 160, 20});
  for (int i = 0; i < ExportFilterCount; ++i) {
    ComboBox1->addItem(Qs(ExportFilterText(static_cast<ExportFilter>(i))));
  }
  Button1 = Place(new QPushButton(QStringLiteral("実行"), GroupBox1), "Button1", {176, 24, 80, 20});
  CheckBox1 = Place(new QCheckBox(QStringLiteral("「説明」「候補」「判定」の列を加える"), GroupBox1),
                    "CheckBox1", {8, 50, 248, 17});
  Label6 = Place(new QLabel(QStringLiteral("形式："), GroupBox1), "Label6", {8, 76, 44, 12});
  ComboBox2 = Place(new QComboBox(GroupBox1), "ComboBox2", {56, 72, 200, 20});
  ComboBox2->addItem(QStringLiteral("CSVファイル(*.csv)"));
  ComboBox2->addItem(QStringLiteral("Excelブック(*.xlsx)"));
  Button1->setEnabled(false);
  Button2 = Place(new QPushButton(QStringLiteral("閉じる"), this), "Button2", {542, 340, 82, 20});
  connect(ComboBox1, &QComboBox::activated, this, &TResultForm::ComboBox1Change);
  connect(Button1, &QPushButton::clicked, this, &TResultForm::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TResultForm::Button2Click);
}

TResultForm::~TResultForm() { StopJudging(); }

void TResultForm::FillFromRun(ResultList results, const RunFacts& facts) {
  StopJudging();
  ResultListCopy = std::move(results);
  FirstRecordLine = facts.FirstLineHoldsNames ? 2 : 1;
  RunMode_ = ExplainedMatchMode(facts.Mode, WindowLayout(Services_).SetupRoot);
  ExplainedRow_ = -1;
  Model->Fill(ResultListCopy);
  JudgingPending_ = true;
  JudgingFailed_ = false;
  ShowNeedsUserCount();
  ShowRowExplanation();
}

void TResultForm::StartJudging() {
  JudgingPending_ = false;
  const RecordExplainer* explainer = Explainer();
  if (explainer == nullptr) {
    JudgingFailed_ = true;
    ShowNeedsUserCount();
    return;
  }
  auto job = std::make_unique<Judging>();
  job->Generation = ++JudgingGeneration_;
  const int rows = Model->rowCount();
  job->Judged.assign(static_cast<std::size_t>(rows), Judgement::NoProblem);
  job->Running = ExplainThreads;
  Judging* j = job.get();
  for (int t = 0; t < ExplainThreads; ++t) {
    j->Threads.emplace_back([this, j, t, rows, explainer, mode = RunMode_] {
      try {
        for (int first = t * JudgingBlock; first < rows && !j->Stop;
             first += ExplainThreads * JudgingBlock) {
          const int end = std::min(rows, first + JudgingBlock);
          for (int r = first; r < end; ++r) {
            j->Judged[static_cast<std::size_t>(r)] =
                ExplainResult(*explainer, ResultListCopy.Line(r + 1), mode).Judged;
          }
        }
      } catch (const std::exception&) {
        j->Failed = true;
      }
      if (--j->Running == 0 && !j->Stop) {
        QMetaObject::invokeMethod(
            this, [this, generation = j->Generation] { JudgingDone(generation); },
            Qt::QueuedConnection);
      }
    });
  }
  Judging_ = std::move(job);
}

void TResultForm::StopJudging() {
  if (!Judging_) return;
  Judging_->Stop = true;
  Judging_->Join();
  Judging_.reset();
}

void TResultForm::JudgingDone(unsigned generation) {
  if (!Judging_ || Judging_->Generation != generation) return;
  Judging_->Join();
  if (Judging_->Failed) {
    JudgingFailed_ = true;
  } else {
    Model->SetJudgements(std::move(Judging_->Judged));
    GridFilter->JudgementsChanged();
  }
  Judging_.reset();
  ShowNeedsUserCount();
}

void TResultForm::WaitForJudgements() {
  if (JudgingPending_) StartJudging();
  if (!Judging_) return;
  Judging_->Join();
  JudgingDone(Judging_->Generation);
}

void TResultForm::ShowNeedsUserCount() {
  if (Model->Judged()) {
    CheckBox2->setText(NeedsUserCaption(QStringLiteral("%1件").arg(Model->NeedsUserCount())));
    CheckBox2->setEnabled(true);
  } else {
    CheckBox2->setText(NeedsUserCaption(
        JudgingFailed_ ? QStringLiteral("判定できません") : QStringLiteral("判定中…")));
    CheckBox2->setEnabled(false);
  }
  CheckBox2->adjustSize();
}

void TResultForm::CheckBox2Click(bool only) {
  GridFilter->ShowOnlyNeedsUser(only);
  ShowRowExplanation();
}

int TResultForm::SourceRow(const QModelIndex& index) const {
  if (!index.isValid()) return -1;
  return GridFilter->mapToSource(index).row();
}

void TResultForm::SetExplainSource(const CheckProgram* engine) {
  // The judging threads use the explainer about to go; they judge again with the new one.
  const bool judging = Judging_ != nullptr;
  StopJudging();
  if (judging) JudgingPending_ = true;
  Explainer_.reset();
  ExplainSetup_.reset();
  ExplainFailed_ = false;
  ExplainedRow_ = -1;
  if (engine == nullptr) return;
  // The offices' file may have been updated on its own, or only the postal codes may have been.
  const InstallationLayout layout = WindowLayout(Services_);
  ExplainSetup_ = std::make_unique<ExplainSetup>(true, DataFileFolder(layout, "JIGYOSYO.CSV"));
  ExplainSetup_->StartIndex(*engine);
  if (JudgingPending_ && isVisible()) StartJudging();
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
  const int row = SourceRow(StringGrid1->currentIndex());
  if (row < 0) {
    Label5->setText(
        QStringLiteral("<span style=\"color: gray\">行を選ぶと、その行の診断結果の説明と"
                       "郵便番号の候補がここに表示されます。</span>"));
    return;
  }
  const Explanation e = RowExplanation(row);
  // Without an explainer nothing is judged.
  const QString judged = Explainer() != nullptr
                             ? QStringLiteral("判定：") + Qs(JudgementText(e.Judged)) +
                                   QStringLiteral("　")
                             : QString();
  if (e.Text.empty()) {
    Label5->setText(judged + QStringLiteral("説明：なし（住所は郵便番号と合っています）"));
    return;
  }
  QString text = judged + QStringLiteral("説明：") + Qs(e.Text).toHtmlEscaped() +
                 QStringLiteral("<br>候補：");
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
  const Explanation e = RowExplanation(SourceRow(index));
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
  if (JudgingPending_) StartJudging();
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
    // The rows that need the user are chosen by their judgement, which only the explainer makes.
    if (CheckBox1->isChecked() || filter == ExportFilter::NeedsUser) {
      const RecordExplainer* explainer = Explainer();
      if (explainer == nullptr) throw FileCreateError(ExportFileName(1), EINVAL);
      text = ExplainedExportText(*explainer, ResultListCopy, filter, RunMode_, ExplainThreads,
                                 CheckBox1->isChecked());
    } else {
      text = ExportText(ResultListCopy, filter);
    }
    const bool workbook = ComboBox2->currentIndex() == 1;
    // The workbook holds the same rows and fields, coloured as the grid shows them.
    if (workbook) text = ResultsWorkbook(text, ExportFilterText(filter),
                                                ResultColouring({JudgementColumnColouring()}));
    const std::string extension = workbook ? ".xlsx" : ".csv";
    const auto desktop = DesktopFolderPath();
    if (!desktop) throw FileCreateError(ExportFileName(1, extension), ENOENT);
    std::error_code ec;
    std::filesystem::create_directories(*desktop, ec);
    if (ec) throw FileCreateError(*desktop, ec.value());
    const std::string name = WriteExportFile(*desktop, text, extension);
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
  Label2->move(24, 320 + dy);
  Label3->move(24, 340 + dy);
  Label4->move(24, 360 + dy);
  GroupBox1->move(262 + dx, 276 + dy);
  Button2->move(542 + dx, 340 + dy);
}

}  // namespace sorano
