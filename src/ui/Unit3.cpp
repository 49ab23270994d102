/*
 * Shows a run's results in a grid and lets the user fix postal codes in it. Model feeds
 * GridFilter, which feeds StringGrid1, so view rows must be mapped back through SourceRow; model
 * row r is ResultListCopy's line r + 1. After the window is shown, two threads judge every row,
 * and the judgements drive the "needs the user" filter and its count. The current row's
 * explanation appears in Label5 with links to copy, take or type a code or to put the row back.
 * Taken codes change only through TakeStep commands on UndoStack, so every change can be undone. A
 * save writes a corrected book, and an export writes a CSV or workbook file to the desktop.
 */
#include "ui/Unit3.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QToolTip>
#include <QUndoStack>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "explain/ExplainColumns.h"
#include "explain/JudgementColumn.h"
#include "platform/FileSystem.h"
#include "platform/UserFolders.h"
#include "postal/CheckProgram.h"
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

// The width the control geometries below are laid out for; resizeEvent shifts and stretches the
// controls by how far the window differs from this and DesignHeight.
constexpr int DesignWidth = 632;
// The design's 360 pixels and a row for the export's file kind.
constexpr int DesignHeight = 384;

// An export with explanations, and the judging of the grid's rows, use both processor cores.
constexpr int ExplainThreads = 2;
// The rows a judging thread takes at a time.
constexpr int JudgingBlock = 512;

// The colour of the three help labels at rest; Blue is their colour under the mouse.
const QColor Navy(0, 0, 128);
const QColor Blue(0, 0, 255);

// A QLabel paints its text with the WindowText role, so only that role changes; the label's other
// colours stay as they were.
void SetTextColour(QLabel* label, const QColor& colour) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
}

// The count goes in at %1. The constructor passes an empty string, so the brackets stay empty
// until ShowNeedsUserCount fills them.
QString NeedsUserCaption(const QString& count) {
  return QStringLiteral("「修正が必要」「要確認」の行だけを表示（%1）").arg(count);
}

// A seven-digit code as the suggestions write it: NNN-NNNN.
std::string Hyphenated(const std::string& code) { return code.substr(0, 3) + "-" + code.substr(3); }

}  // namespace

// One step of taking codes or giving them back: the rows' codes before and after it.
class TResultForm::TakeStep : public QUndoCommand {
 public:
  // rows, before and after are parallel: index k of each belongs to the same row, and nullopt
  // means the row holds no taken code in that state.
  TakeStep(TResultForm& form, const QString& text, std::vector<int> rows,
           std::vector<std::optional<TakenCode>> before,
           std::vector<std::optional<TakenCode>> after)
      : QUndoCommand(text),
        Form_(form),
        Rows_(std::move(rows)),
        Before_(std::move(before)),
        After_(std::move(after)) {}
  // QUndoStack::push calls redo at once, so pushing a step is what applies its After_ codes.
  void redo() override { Form_.ApplyTaken(Rows_, After_); }
  // Puts back exactly what each row held before the step, including no taken code at all.
  void undo() override { Form_.ApplyTaken(Rows_, Before_); }

 private:
  // The stack that holds the steps is a child of the form, so no step outlives the form it refers
  // to.
  TResultForm& Form_;
  std::vector<int> Rows_;
  std::vector<std::optional<TakenCode>> Before_, After_;
};

// The rows of one run judged on threads of their own, into a list only they touch until they
// have ended.
struct TResultForm::Judging {
  // Each job gets a new number, so JudgingDone can ignore a queued completion from a job that was
  // stopped and replaced.
  unsigned Generation = 0;
  // One entry per model row. The blocks are dealt out between the threads, so each index is
  // written by one thread alone. The GUI thread reads it only after Join.
  std::vector<Judgement> Judged;
  // Set by StopJudging; the threads look at it only between blocks, so a stop waits for at most
  // one block of JudgingBlock rows per thread.
  std::atomic<bool> Stop{false};
  // Set by any thread that throws; JudgingDone then discards every judgement instead of showing a
  // partial set.
  std::atomic<bool> Failed{false};
  // The threads still working. The thread whose decrement reaches zero is the one that posts
  // JudgingDone.
  std::atomic<int> Running{0};
  std::vector<std::thread> Threads;

  // Threads already joined are skipped, so Join can be called twice, as WaitForJudgements followed
  // by JudgingDone does.
  void Join() {
    for (std::thread& t : Threads) {
      if (t.joinable()) t.join();
    }
  }
};

// Example: a 1024×768 screen gets 921×691 at (51, 22), maximised. A 1920×1080 screen gets 1024×768
// at (448, 140). The 32 pixels come off the height before centring, which places the window that
// much higher.
ResultWindowPlacement PlaceResultWindow(int screenWidth, int screenHeight) {
  ResultWindowPlacement placement;
  int width = 0;
  int height = 0;
  // Only a screen no bigger than 1024×768 in both directions is maximised. A 1024×900 screen takes
  // the other branch: the window is 1024 wide at x 0 and 768 high.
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

// Builds every control at its design geometry, hidden. The grid shows the filter's rows, not the
// model's. Judging and the explainer wait until a run is filled in and the window is shown.
TResultForm::TResultForm(QWidget* owner, const WindowServices& services)
    : QWidget(owner, Qt::Window), Services_(services) {
  setObjectName("ResultForm");
  setWindowTitle(QStringLiteral("処理結果"));
  setFont(JapaneseFont(12));
  resize(DesignWidth, DesignHeight);

  Label1 = Place(new QLabel(QStringLiteral("結果表示："), this), "Label1", {8, 8, 120, 12});
  CheckBox2 =
      Place(new QCheckBox(NeedsUserCaption(QString()), this), "CheckBox2", {136, 4, 488, 17});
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
  // The starting widths of the first ten columns, in design pixels; the user can drag them
  // afterwards.
  const int widths[10] = {88, 88, 80, 120, 120, 120, 120, 120, 120, 136};
  for (int c = 0; c < 10; ++c) StringGrid1->setColumnWidth(c, widths[c]);
  StringGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(StringGrid1, &QWidget::customContextMenuRequested, this, &TResultForm::ShowGridMenu);
  connect(StringGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          &TResultForm::ShowRowExplanation);
  // Uses RowExplanation, so a row with a taken code shows the explanation after the change. An
  // empty explanation gives no tooltip.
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
  connect(Label5, &QLabel::linkActivated, this, &TResultForm::DetailLinkActivated);
  // The model reads the taken codes straight from this member, so the grid shows them without
  // copying.
  Model->SetTaken(&Taken);
  UndoStack = new QUndoStack(this);
  UndoStack->setObjectName("UndoStack");

  const QString labels[3] = {QStringLiteral("「診断結果」の「住所変換エラー！」に関して.."),
                             QStringLiteral("「診断結果」の「住所アンマッチ！」に関して..."),
                             QStringLiteral("「診断結果」の「一部を除きＯＫ！」に関して...")};
  QLabel** targets[3] = {&Label2, &Label3, &Label4};
  // Each label is written into its member through targets. It starts at width 0 and is sized to
  // its text afterwards. Its hover colour and click are handled in eventFilter.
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
  // Items are added in ExportFilter order and Button1Click casts the index back, so this order
  // must match the enum. The first item keeps Button1 disabled (ComboBox1Change).
  for (int i = 0; i < ExportFilterCount; ++i) {
    ComboBox1->addItem(Qs(ExportFilterText(static_cast<ExportFilter>(i))));
  }
  Button1 = Place(new QPushButton(QStringLiteral("実行"), GroupBox1), "Button1", {176, 24, 80, 20});
  CheckBox1 =
      Place(new QCheckBox(QStringLiteral("「説明」「候補」「判定」の列を加える"), GroupBox1),
            "CheckBox1", {8, 50, 248, 17});
  Label6 = Place(new QLabel(QStringLiteral("形式："), GroupBox1), "Label6", {8, 76, 44, 12});
  ComboBox2 = Place(new QComboBox(GroupBox1), "ComboBox2", {56, 72, 200, 20});
  // Button1Click takes index 1 to mean a workbook and any other index a CSV file.
  ComboBox2->addItem(QStringLiteral("CSVファイル(*.csv)"));
  ComboBox2->addItem(QStringLiteral("Excelブック(*.xlsx)"));
  Button1->setEnabled(false);
  Button2 = Place(new QPushButton(QStringLiteral("閉じる"), this), "Button2", {542, 340, 82, 20});
  Button3 = Place(new QPushButton(QStringLiteral("確実な候補をすべて採用..."), this), "Button3",
                  {8, 276, 220, 20});
  Button4 = Place(new QPushButton(QStringLiteral("修正した住所録を保存..."), this), "Button4",
                  {8, 298, 220, 20});
  // The actions must exist before ShowRowExplanation below: it calls UpdateFixActions, which skips
  // its work while TakeFirstAction is still null.
  CreateFixActions();
  connect(Button3, &QPushButton::clicked, this, [this] { TakeSureCodes(); });
  connect(Button4, &QPushButton::clicked, this, [this] { SaveFixAs(); });
  ShowRowExplanation();
  connect(ComboBox1, &QComboBox::activated, this, &TResultForm::ComboBox1Change);
  connect(Button1, &QPushButton::clicked, this, &TResultForm::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TResultForm::Button2Click);
}

// The judging threads capture this and read ResultListCopy and the explainer, so they are stopped
// and joined before any member is destroyed.
TResultForm::~TResultForm() {
  StopJudging();
  // The stack clears itself as it goes, after the widgets its signal would update.
  UndoStack->disconnect(this);
}

// StopJudging comes first because the threads read ResultListCopy, which is replaced here. Judging
// is only marked pending. ShowResults starts it, or SetExplainSource while the window is visible,
// or WaitForJudgements.
void TResultForm::FillFromRun(ResultList results, const RunFacts& facts) {
  StopJudging();
  // The codes taken belong to the rows of the run before.
  UndoStack->clear();
  Taken.Clear();
  Facts_ = facts;
  // The book's common postal form is computed again, lazily, from the new list.
  BookForm_.reset();
  ResultListCopy = std::move(results);
  // The line of the file that model row 0 stands for: 2 when the first line holds the column
  // names, otherwise 1.
  FirstRecordLine = facts.FirstLineHoldsNames ? 2 : 1;
  RunMode_ = ExplainedMatchMode(facts.Mode, WindowLayout(Services_).SetupRoot);
  // Forgets the cached explanation, which belonged to a row of the old list.
  ExplainedRow_ = -1;
  Model->Fill(ResultListCopy);
  JudgingPending_ = true;
  JudgingFailed_ = false;
  ShowNeedsUserCount();
  ShowRowExplanation();
  UpdateFixActions();
}

// Without an explainer nothing can be judged, so the caption says so for good. Otherwise rows are
// cut into blocks of JudgingBlock dealt round-robin. With 1200 rows, thread 0 takes 0–511 and
// 1024–1199, and thread 1 takes 512–1023.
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
  // Set before any thread starts, so no early finisher can count down to zero while another thread
  // has not yet begun.
  job->Running = ExplainThreads;
  Judging* j = job.get();
  for (int t = 0; t < ExplainThreads; ++t) {
    // The explainer is captured as a raw pointer, so Explainer_ must not be reset until these
    // threads are joined; SetExplainSource keeps that order. The mode is copied.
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
      // The atomic decrement reaches zero in the last thread only. A stopped job posts nothing,
      // and a late post from a replaced job fails the generation check.
      if (--j->Running == 0 && !j->Stop) {
        QMetaObject::invokeMethod(
            this, [this, generation = j->Generation] { JudgingDone(generation); },
            Qt::QueuedConnection);
      }
    });
  }
  // The threads use j, which stays valid because Judging_ is reset only after Join.
  Judging_ = std::move(job);
}

// Blocks until both threads have finished their current block, then discards the job and its
// judgements.
void TResultForm::StopJudging() {
  if (!Judging_) return;
  Judging_->Stop = true;
  Judging_->Join();
  Judging_.reset();
}

// Join is needed even here: the last thread posts this call before its function returns, and
// destroying a joinable std::thread would terminate the program. A failed job leaves the rows
// unjudged and the caption reports it.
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
  UpdateFixActions();
}

// Judges now instead of in the background: starts pending work, waits for it and applies the
// result. A queued JudgingDone arriving later finds no job and returns.
void TResultForm::WaitForJudgements() {
  if (JudgingPending_) StartJudging();
  if (!Judging_) return;
  Judging_->Join();
  JudgingDone(Judging_->Generation);
}

// The filter box is enabled only once the model holds judgements. Until then its caption says that
// judging is under way or that it cannot be done. adjustSize fits the box to the new caption.
void TResultForm::ShowNeedsUserCount() {
  if (Model->Judged()) {
    CheckBox2->setText(NeedsUserCaption(QStringLiteral("%1件").arg(Model->NeedsUserCount())));
    CheckBox2->setEnabled(true);
  } else {
    CheckBox2->setText(NeedsUserCaption(JudgingFailed_ ? QStringLiteral("判定できません")
                                                       : QStringLiteral("判定中…")));
    CheckBox2->setEnabled(false);
  }
  CheckBox2->adjustSize();
}

// The filter can hide or move the current row, so the explanation is read again for whatever row
// is current now.
void TResultForm::CheckBox2Click(bool only) {
  GridFilter->ShowOnlyNeedsUser(only);
  ShowRowExplanation();
}

// Maps a view index through the filter to the model row; -1 for an invalid index, which every
// caller treats as no row.
int TResultForm::SourceRow(const QModelIndex& index) const {
  if (!index.isValid()) return -1;
  return GridFilter->mapToSource(index).row();
}

// Judging is stopped before Explainer_ is reset because the threads hold a raw pointer to it. The
// new setup only starts its index here; Explainer() finishes it when first needed. A null engine
// leaves no explainer at all.
void TResultForm::SetExplainSource(CheckProgram* engine) {
  Engine_ = engine;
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
  // Restarts only when visible; otherwise ShowResults starts the pending judging when the window
  // is shown.
  if (JudgingPending_ && isVisible()) StartJudging();
}

// Finishes the setup on the first call only: ExplainSetup_ is dropped whether Finish succeeds or
// throws, so a failure lasts until the next SetExplainSource. A message from Finish is shown as
// information.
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

// A taken code's recorded explanation, made after the change, replaces the row's own.
Explanation TResultForm::RowExplanation(int row) {
  if (const TakenCode* taken = Taken.Find(row)) return taken->Now;
  return OwnExplanation(row);
}

// Caches the explanation of one row, because the grid's tooltip and the detail label ask for the
// same row again and again. Rows outside the list, including -1, give an empty explanation.
Explanation TResultForm::OwnExplanation(int row) {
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

// Builds rich text whose links DetailLinkActivated acts on: "back:", "take:" plus a code, "type:",
// and a bare code, which is copied. Every text taken from the data is HTML-escaped.
void TResultForm::ShowRowExplanation() {
  UpdateFixActions();
  const int row = CurrentRow();
  if (row < 0) {
    Label5->setText(
        QStringLiteral("<span style=\"color: gray\">行を選ぶと、その行の診断結果の説明と"
                       "郵便番号の候補がここに表示されます。</span>"));
    return;
  }
  const Explanation e = RowExplanation(row);
  const TakenCode* taken = Taken.Find(row);
  QString text;
  if (taken != nullptr) {
    text = QStringLiteral("<b>採用：%1</b>（元：%2、%3）<a href=\"back:\">元に戻す</a>　")
               .arg(Qs(taken->NewField).toHtmlEscaped(),
                    Qs(ResultPostalField(ResultListCopy, row)).toHtmlEscaped(),
                    Qs(TakenByText(taken->Change.By)));
  }
  // Without an explainer nothing is judged.
  if (Explainer() != nullptr) {
    // A taken row shows the judgement recorded after its change, because e comes from
    // RowExplanation.
    text += QStringLiteral("判定：") + Qs(JudgementText(e.Judged)) + QStringLiteral("　");
  }
  // The suggestions to choose from are those of the row's own code.
  const Explanation own = taken != nullptr ? OwnExplanation(row) : e;
  // With no explanation and no suggestions, the row's address matches its code, and no suggestion
  // links are offered.
  if (e.Text.empty() && own.Codes.empty()) {
    Label5->setText(text + QStringLiteral("説明：なし（住所は郵便番号と合っています）"));
    return;
  }
  text += QStringLiteral("説明：") +
          (e.Text.empty() ? QStringLiteral("なし（住所は郵便番号と合っています）")
                          : Qs(e.Text).toHtmlEscaped()) +
          QStringLiteral("<br>候補：");
  if (own.Codes.empty()) text += QStringLiteral("なし");
  for (std::size_t i = 0; i < own.Codes.size(); ++i) {
    const QString code = Qs(own.Codes[i]).toHtmlEscaped();
    if (i > 0) text += QStringLiteral("／");
    // Each suggestion appears twice: the code itself copies it, and the "take:" link after it
    // takes it for the row.
    text += QStringLiteral("<a href=\"%1\">%1</a>").arg(code);
    text += QStringLiteral("<a href=\"take:%1\">［採用］</a>").arg(code);
  }
  if (!own.Codes.empty()) text += QStringLiteral("（番号のクリックでコピー）");
  text += QStringLiteral("　<a href=\"type:\">番号を入力...</a>");
  Label5->setText(text);
}

// Any link that is not one of the three prefixes is a code to copy. A "take:" link whose text is
// not a valid code does nothing.
void TResultForm::DetailLinkActivated(const QString& link) {
  const int row = CurrentRow();
  if (link.startsWith(QStringLiteral("take:"))) {
    if (const auto code = CodeDigits(Sjis(link.mid(5).toStdString()))) {
      TakeCode(row, *code, TakenBy::Chosen);
    }
  } else if (link == QStringLiteral("type:")) {
    TypeCode();
  } else if (link == QStringLiteral("back:")) {
    PutBack(row);
  } else {
    CopyCode(link);
  }
}

void TResultForm::CopyCode(const QString& code) {
  QGuiApplication::clipboard()->setText(code);
  QToolTip::showText(QCursor::pos(), QStringLiteral("「%1」をコピーしました").arg(code), Label5);
}

// Making the clicked cell current first means the shared actions, which work on CurrentRow, act on
// the clicked row. The first suggestion uses TakeFirstAction so that the menu shows its Ctrl+T
// shortcut.
void TResultForm::ShowGridMenu(const QPoint& at) {
  const QModelIndex index = StringGrid1->indexAt(at);
  if (!index.isValid()) return;
  StringGrid1->setCurrentIndex(index);
  const int row = SourceRow(index);
  const Explanation e = RowExplanation(row);
  const Explanation own = OwnExplanation(row);
  QMenu menu(this);
  menu.setObjectName("GridMenu");
  for (std::size_t i = 0; i < own.Codes.size(); ++i) {
    if (i == 0) {
      menu.addAction(TakeFirstAction);
      continue;
    }
    const std::string code = own.Codes[i];
    // The code is captured by value, so the action still holds it after the loop has moved on.
    menu.addAction(QStringLiteral("候補「%1」を採用").arg(Qs(code)), this, [this, row, code] {
      if (const auto digits = CodeDigits(code)) TakeCode(row, *digits, TakenBy::Chosen);
    });
  }
  menu.addAction(TypeCodeAction);
  if (Taken.Find(row) != nullptr) menu.addAction(PutBackAction);
  menu.addSeparator();
  for (const std::string& code : own.Codes) {
    const QString shown = Qs(code);
    menu.addAction(QStringLiteral("候補「%1」をコピー").arg(shown), this,
                   [this, shown] { CopyCode(shown); });
  }
  if (!e.Text.empty()) {
    menu.addAction(QStringLiteral("説明をコピー"), this,
                   [text = Qs(e.Text)] { QGuiApplication::clipboard()->setText(text); });
  }
  menu.addSeparator();
  menu.addAction(TakeSureAction);
  menu.addAction(UndoAction);
  menu.addAction(RedoAction);
  menu.addAction(SaveFixAction);
  menu.exec(StringGrid1->viewport()->mapToGlobal(at));
}

int TResultForm::CurrentRow() const { return SourceRow(StringGrid1->currentIndex()); }

// The actions are added to the window with WindowShortcut, so their keys work anywhere in it, and
// the grid menu reuses the same objects. The undo and redo actions follow the stack's state and
// texts by themselves.
void TResultForm::CreateFixActions() {
  auto make = [this](QAction*& action, const char* name, const QString& text,
                     const QKeySequence& key, auto slot) {
    action = new QAction(text, this);
    action->setObjectName(name);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, slot);
    addAction(action);
  };
  // Takes the first suggestion of the row's own code, even when the row already holds a taken one.
  make(TakeFirstAction, "TakeFirstAction", QStringLiteral("第一候補を採用"),
       QKeySequence(Qt::CTRL | Qt::Key_T), [this] {
         const int row = CurrentRow();
         const Explanation own = OwnExplanation(row);
         if (own.Codes.empty()) return;
         if (const auto code = CodeDigits(own.Codes.front())) {
           TakeCode(row, *code, TakenBy::Chosen);
         }
       });
  make(TypeCodeAction, "TypeCodeAction", QStringLiteral("郵便番号を入力して採用..."),
       QKeySequence(Qt::CTRL | Qt::Key_E), [this] { TypeCode(); });
  make(PutBackAction, "PutBackAction", QStringLiteral("元の郵便番号に戻す"),
       QKeySequence(Qt::CTRL | Qt::Key_Backspace), [this] { PutBack(CurrentRow()); });
  make(TakeSureAction, "TakeSureAction", QStringLiteral("確実な候補をすべて採用..."),
       QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T), [this] { TakeSureCodes(); });
  make(SaveFixAction, "SaveFixAction", QStringLiteral("修正した住所録を保存..."),
       QKeySequence(Qt::CTRL | Qt::Key_S), [this] { SaveFixAs(); });
  UndoAction = UndoStack->createUndoAction(this, QStringLiteral("元に戻す"));
  UndoAction->setObjectName("UndoAction");
  UndoAction->setShortcut(QKeySequence::Undo);
  addAction(UndoAction);
  RedoAction = UndoStack->createRedoAction(this, QStringLiteral("やり直し"));
  RedoAction->setObjectName("RedoAction");
  // Ctrl+Y as well as the platform's redo key: on Linux that is Ctrl+Shift+Z alone.
  QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
  if (!redoKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_Y))) {
    redoKeys.prepend(QKeySequence(Qt::CTRL | Qt::Key_Y));
  }
  RedoAction->setShortcuts(redoKeys);
  addAction(RedoAction);
  // Undo and redo change Taken, and with it whether saving or putting back is possible.
  connect(UndoStack, &QUndoStack::indexChanged, this, [this] { UpdateFixActions(); });
}

// Returns early when called before CreateFixActions has run. Taking counts as possible while there
// is an engine and the explainer has not failed, even before the explainer is built. Button3 and
// Button4 follow their actions.
void TResultForm::UpdateFixActions() {
  if (TakeFirstAction == nullptr) return;
  const int row = CurrentRow();
  const bool explaining = Engine_ != nullptr && !ExplainFailed_;
  TakeFirstAction->setEnabled(explaining && row >= 0);
  TypeCodeAction->setEnabled(explaining && row >= 0);
  PutBackAction->setEnabled(row >= 0 && Taken.Find(row) != nullptr);
  TakeSureAction->setEnabled(explaining && Model->rowCount() > 0);
  Button3->setEnabled(TakeSureAction->isEnabled());
  SaveFixAction->setEnabled(Taken.Count() > 0);
  Button4->setEnabled(SaveFixAction->isEnabled());
}

// Computed once per result list; FillFromRun drops it when the list changes.
const std::string& TResultForm::BookForm() {
  if (!BookForm_) BookForm_ = CommonPostalForm(ResultListCopy);
  return *BookForm_;
}

// Checks the changed record with the engine in the run's own matching mode, then clears that mode
// again so that other calls use the stored setting. The explanation after the change goes into
// Now.
std::optional<TakenCode> TResultForm::CheckChange(BookChange change) {
  const RecordExplainer* explainer = Explainer();
  if (explainer == nullptr || Engine_ == nullptr) return std::nullopt;
  const std::string& bookForm = BookForm();
  // The record is checked as the run checked it: in the run's matching mode.
  Engine_->SetRunMatchMode(Facts_.Mode);
  TakenCode taken =
      CheckTaken(ResultListCopy, std::move(change), bookForm, [this](const DiagnosisInput& input) {
        return Engine_->DiagnoseAddress(input, Handle(this));
      });
  Engine_->SetRunMatchMode(std::nullopt);
  taken.Now = ExplainResult(*explainer, taken.Line, RunMode_);
  return taken;
}

// Refuses a row outside the list, a code that is not seven characters, and the code the row
// already holds as taken; none of these pushes a step.
bool TResultForm::TakeCode(int row, const std::string& code, TakenBy by) {
  if (row < 0 || row + 1 >= ResultListCopy.Count() || code.size() != 7) return false;
  const TakenCode* before = Taken.Find(row);
  if (before != nullptr && before->Change.Code == code) return false;
  // The row's own code needs nothing taken: that is putting it back.
  if (CodeDigits(ResultPostalField(ResultListCopy, row)) == code) return PutBack(row);
  std::optional<TakenCode> taken = CheckChange({row, code, by, OwnExplanation(row).Text});
  if (!taken) return false;
  std::vector<TakenCode> one;
  one.push_back(std::move(*taken));
  PushTaken(
      std::move(one),
      QStringLiteral("%1 行目に %2 を採用").arg(row + FirstRecordLine).arg(Qs(Hyphenated(code))));
  return true;
}

// One step whose after state is nullopt removes the taken code. Its before state keeps the code,
// so an undo brings it back.
bool TResultForm::PutBack(int row) {
  const TakenCode* taken = Taken.Find(row);
  if (taken == nullptr) return false;
  UndoStack->push(
      new TakeStep(*this, QStringLiteral("%1 行目を元の郵便番号に戻す").arg(row + FirstRecordLine),
                   {row}, {*taken}, {std::nullopt}));
  return true;
}

// Records what Taken holds for each row now, so undoing the step restores the earlier taken code
// or none. Pushing runs redo, which applies the new codes at once.
void TResultForm::PushTaken(std::vector<TakenCode> taken, const QString& text) {
  std::vector<int> rows;
  std::vector<std::optional<TakenCode>> before, after;
  rows.reserve(taken.size());
  before.reserve(taken.size());
  after.reserve(taken.size());
  for (TakenCode& t : taken) {
    rows.push_back(t.Change.Row);
    const TakenCode* was = Taken.Find(t.Change.Row);
    before.push_back(was != nullptr ? std::optional<TakenCode>(*was) : std::nullopt);
    after.push_back(std::move(t));
  }
  UndoStack->push(new TakeStep(*this, text, std::move(rows), std::move(before), std::move(after)));
}

// Returns on an empty list before minmax_element, whose result would then be end(). Only the span
// from the smallest to the largest row is refreshed: rows {5, 40, 12} refresh rows 5–40.
void TResultForm::ApplyTaken(const std::vector<int>& rows,
                             const std::vector<std::optional<TakenCode>>& codes) {
  if (rows.empty()) return;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    if (codes[k]) {
      Taken.Set(*codes[k]);
    } else {
      Taken.Remove(rows[k]);
    }
  }
  const auto [first, last] = std::minmax_element(rows.begin(), rows.end());
  Model->TakenChanged(*first, *last);
  // A taken code changes what a row shows, so the needs-user filter looks at the rows again.
  GridFilter->JudgementsChanged();
  ShowNeedsUserCount();
  ShowRowExplanation();
}

// Waits for the judgements, then offers only rows without a taken code that are judged NeedsFix.
// SureChanges keeps those with a single sure suggestion. After the user confirms, every change is
// checked and explained and pushed as one step, so one undo reverses them all. Returns how many
// were taken; 0 when none or declined.
int TResultForm::TakeSureCodes() {
  const RecordExplainer* explainer = Explainer();
  if (explainer == nullptr || Engine_ == nullptr) return 0;
  WaitForJudgements();
  std::vector<int> rows;
  for (int r = 0; r < Model->rowCount(); ++r) {
    if (Taken.Find(r) == nullptr && Model->JudgementOf(r) == Judgement::NeedsFix) rows.push_back(r);
  }
  std::vector<BookChange> changes;
  if (!rows.empty()) {
    changes = SureChanges(*explainer, ResultListCopy, RunMode_, ExplainThreads, rows);
  }
  if (changes.empty()) {
    Services_.Messages->Show(Sjis("確実な候補（判定が「修正が必要」で候補が一つだけ）のある行は"
                                  "ありません。"),
                             Sjis("情報"), MessageStyle::IconInformation, Handle(this));
    return 0;
  }
  const std::string question = Sjis("判定が「修正が必要」で候補が一つだけの ") +
                               std::to_string(changes.size()) +
                               Sjis(" 件の郵便番号を、その候補に書き換えます。\nよろしいですか？");
  if (Services_.Messages->Show(question, Sjis("確認"),
                               MessageStyle::IconQuestion | MessageStyle::YesNo,
                               Handle(this)) != MessageAnswer::Yes) {
    return 0;
  }
  const std::string& bookForm = BookForm();
  std::vector<TakenCode> taken;
  taken.reserve(changes.size());
  Engine_->SetRunMatchMode(Facts_.Mode);
  // The engine runs on this thread, so these checks go one after another. Only the explaining
  // below uses ExplainThreads threads.
  for (BookChange& change : changes) {
    taken.push_back(CheckTaken(ResultListCopy, std::move(change), bookForm,
                               [this](const DiagnosisInput& input) {
                                 return Engine_->DiagnoseAddress(input, Handle(this));
                               }));
  }
  Engine_->SetRunMatchMode(std::nullopt);
  std::vector<std::string_view> lines;
  lines.reserve(taken.size());
  // The views point into the lines held by taken, which is not changed or moved until ExplainLines
  // has returned.
  for (const TakenCode& t : taken) lines.push_back(t.Line);
  std::vector<Explanation> now = ExplainLines(*explainer, lines, RunMode_, ExplainThreads);
  for (std::size_t k = 0; k < taken.size(); ++k) taken[k].Now = std::move(now[k]);
  const int count = static_cast<int>(taken.size());
  PushTaken(std::move(taken), QStringLiteral("確実な候補をすべて採用（%1 件）").arg(count));
  return count;
}

// Opens a modal dialog whose OK button is enabled only while the typed text is a code that the
// engine converts to an address. Accepting takes that code for the row through TakeCode, so it
// becomes one undoable step like any other.
void TResultForm::TypeCode() {
  const int row = CurrentRow();
  if (row < 0 || Engine_ == nullptr) return;
  QDialog dialog(this);
  dialog.setObjectName("CodeDialog");
  dialog.setWindowTitle(QStringLiteral("郵便番号を入力"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* prompt = new QLabel(
      QStringLiteral("%1 行目の新しい郵便番号（7 桁）：").arg(row + FirstRecordLine), &dialog);
  auto* edit = new QLineEdit(&dialog);
  edit->setObjectName("CodeEdit");
  auto* found = new QLabel(&dialog);
  found->setObjectName("CodeAddress");
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  buttons->setObjectName("CodeButtons");
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("採用"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
  for (QWidget* w : std::initializer_list<QWidget*>{prompt, edit, found, buttons}) {
    layout->addWidget(w);
  }
  // Shared by the lookup and the check after exec. The lookup leaves it set only for a code the
  // engine knows.
  std::optional<std::string> code;
  // Each code is looked up in KEN_ALL as it is typed: only one it holds can be taken.
  auto lookUp = [&, this] {
    code = CodeDigits(Sjis(edit->text().toStdString()));
    std::string address;
    if (code) address = Engine_->ConvertPostalCode(*code, Handle(&dialog));
    // An empty address or the engine's exception text both count as an unknown code.
    const bool known = code && !address.empty() && address != Sjis("例外発生！");
    if (!code) {
      found->setText(QStringLiteral("7 桁の郵便番号を入力してください。"));
    } else if (!known) {
      found->setText(QStringLiteral("郵便番号 %1 はありません。").arg(Qs(Hyphenated(*code))));
    } else {
      found->setText(QStringLiteral("%1：%2").arg(Qs(Hyphenated(*code)), Qs(address)));
    }
    if (!known) code.reset();
    buttons->button(QDialogButtonBox::Ok)->setEnabled(known);
  };
  // Connected with the dialog as context, so the connection ends with the dialog at the end of
  // this function.
  connect(edit, &QLineEdit::textChanged, &dialog, lookUp);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // Run once before the dialog opens, so OK starts disabled and the hint is already shown.
  lookUp();
  if (dialog.exec() != QDialog::Accepted || !code) return;
  TakeCode(row, *code, TakenBy::Typed);
}

// Saving marks the stack clean, so undoing back to the saved state counts as saved. With no taken
// codes there is nothing to save, whatever the stack says.
bool TResultForm::HasUnsavedCodes() const { return Taken.Count() > 0 && !UndoStack->isClean(); }

// A book loaded from a workbook is refused with the usual save message. Otherwise a path derived
// from the loaded book is proposed, and the chosen path is turned back into local 8-bit form for
// SaveFixTo.
bool TResultForm::SaveFixAs() {
  if (Taken.Count() == 0) return false;
  const FixSource source{Facts_.Origin, Facts_.PostalColumn, Facts_.FirstLineHoldsNames,
                         &ResultListCopy};
  if (Facts_.Origin.IsWorkbook) {
    FixSaveResult refused;
    refused.Status = FixSaveStatus::Refused;
    refused.Refusal = FixRefusal::Workbook;
    Services_.Messages->Show(FixSaveMessage(refused, source, FixReader::Window), Sjis("エラー"),
                             MessageStyle::IconError, Handle(this));
    return false;
  }
  const QString proposed = QFile::decodeName(CorrectedBookPath(Facts_.Origin.Path).c_str());
  QFileDialog dialog(this, QStringLiteral("修正した住所録を保存"));
  dialog.setObjectName("SaveDialog2");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // An existing file is never written over: the save itself says so.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilter(QStringLiteral("CSVファイル(*.csv)"));
  dialog.setDefaultSuffix(QStringLiteral("csv"));
  dialog.setDirectory(QFileInfo(proposed).absolutePath());
  dialog.selectFile(proposed);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  return SaveFixTo(QFile::encodeName(dialog.selectedFiles().front()).toStdString());
}

// Writes the corrected book and a change list at a path derived from it. Only a successful save
// marks the stack clean; a failure shows the save's own message and returns false.
bool TResultForm::SaveFixTo(const std::string& path) {
  const FixSource source{Facts_.Origin, Facts_.PostalColumn, Facts_.FirstLineHoldsNames,
                         &ResultListCopy};
  const std::string listPath = ChangeListPath(path);
  const FixSaveResult saved = SaveCorrectedBook(source, Taken.Changes(), path, listPath);
  if (saved.Status != FixSaveStatus::Saved) {
    Services_.Messages->Show(FixSaveMessage(saved, source, FixReader::Window), Sjis("エラー"),
                             MessageStyle::IconError, Handle(this));
    return false;
  }
  UndoStack->setClean();
  Services_.Messages->Show(
      FromUtf8("修正した住所録「" + path + "」（" + std::to_string(Taken.Count()) +
               " 件の変更）と変更一覧「" + listPath + "」を保存しました！"),
      Sjis("情報"), MessageStyle::IconInformation, Handle(this));
  return true;
}

// Yes saves, and a save that fails or is cancelled keeps the window open; Cancel keeps it open
// too. No throws away every taken code and the undo history, then refreshes every row.
void TResultForm::closeEvent(QCloseEvent* event) {
  if (HasUnsavedCodes()) {
    const MessageAnswer answer = Services_.Messages->Show(
        Sjis("採用した郵便番号を、まだ修正した住所録に保存していません。\n"
             "保存しますか？（「いいえ」で採用した郵便番号を破棄します）"),
        Sjis("確認"), MessageStyle::IconQuestion | MessageStyle::YesNoCancel, Handle(this));
    if (answer == MessageAnswer::Cancel || (answer == MessageAnswer::Yes && !SaveFixAs())) {
      event->ignore();
      return;
    }
    if (answer == MessageAnswer::No) {
      const int rows = Model->rowCount();
      UndoStack->clear();
      Taken.Clear();
      Model->TakenChanged(0, rows - 1);
      GridFilter->JudgementsChanged();
      ShowNeedsUserCount();
      ShowRowExplanation();
    }
  }
  QWidget::closeEvent(event);
}

// A minimised window is placed again first. Judging starts only here, once the window is shown,
// unless SetExplainSource has started it already.
void TResultForm::ShowResults() {
  if (isMinimized()) FormShow();
  show();
  raise();
  activateWindow();
  if (JudgingPending_) StartJudging();
}

// The placement is applied to a normal window and then maximised again when PlaceResultWindow asks
// for it. Nothing happens when the window has no screen.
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

// Only a show made by the program places the window. A show from the window system, such as a
// restore, is spontaneous and keeps the user's geometry.
void TResultForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

// Resets the export choice, then closes through closeEvent, which still asks about unsaved codes.
void TResultForm::Button2Click() {
  StringGrid1->setFocus();
  ComboBox1->setCurrentIndex(0);
  Button1->setEnabled(false);
  close();
}

// Exporting is possible only for a filter after the first item.
void TResultForm::ComboBox1Change(int index) { Button1->setEnabled(index != 0); }

// The explainer is used when the explanation columns are wanted or when rows are chosen by their
// judgement. Every failure, including a missing explainer or desktop folder, ends in the single
// export error message below. The desktop folder is created if it is missing.
void TResultForm::Button1Click() {
  const auto filter = static_cast<ExportFilter>(ComboBox1->currentIndex());
  try {
    std::string text;
    // The rows that need the user are chosen by their judgement, which only the explainer makes.
    if (CheckBox1->isChecked() || filter == ExportFilter::NeedsUser) {
      const RecordExplainer* explainer = Explainer();
      // Thrown only to reach the common error message; no file has been written yet.
      if (explainer == nullptr) throw FileCreateError(ExportFileName(1), EINVAL);
      text = ExplainedExportText(*explainer, ResultListCopy, filter, RunMode_, ExplainThreads,
                                 CheckBox1->isChecked());
    } else {
      text = ExportText(ResultListCopy, filter);
    }
    const bool workbook = ComboBox2->currentIndex() == 1;
    // The workbook holds the same rows and fields, coloured as the grid shows them.
    if (workbook)
      text = ResultsWorkbook(text, ExportFilterText(filter),
                             ResultColouring({JudgementColumnColouring()}));
    const std::string extension = workbook ? ".xlsx" : ".csv";
    const auto desktop = DesktopFolderPath();
    if (!desktop) throw FileCreateError(ExportFileName(1, extension), ENOENT);
    std::error_code ec;
    std::filesystem::create_directories(*desktop, ec);
    if (ec) throw FileCreateError(*desktop, ec.value());
    const std::string name = WriteExportFile(*desktop, text, extension);
    // Success puts the combo back on its first item, which disables the export button again.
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

// Picks the help text by the label that was clicked; any other sender shows nothing.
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

// Gives the three help labels their hover colour and their click. A click counts only on a
// left-button release inside the label, so pressing and dragging off does nothing. Events are
// always passed on.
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

// The grid and Label5 grow with the window, and the controls below them move by its growth. For an
// 832×484 window, dx is 200 and dy is 100, so the grid becomes 816×308 and Label5 moves to y 336.
// max keeps sizes non-negative below the design size.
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
  Button3->move(8, 276 + dy);
  Button4->move(8, 298 + dy);
}

}  // namespace sorano
