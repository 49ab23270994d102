#pragma once
// The result window: the grid of the last completed run coloured by verdict, with each row's
// judgement at its right end, judged in the background once the window shows; the choice to see
// only the rows that need the user; why the selected row got its verdict with the postal codes
// its address points to; the three explanation labels; and the export of all rows, of chosen
// verdicts or of the rows that need the user to the desktop.

#include <QRect>
#include <QWidget>
#include <memory>
#include <optional>

#include "explain/ExplainSetup.h"
#include "explain/RecordExplainer.h"
#include "run/ResultList.h"
#include "settings/MatchMode.h"
#include "ui/ResultGridModel.h"
#include "ui/WindowServices.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTableView;

namespace sorano {

// Where the result window goes on a screen of `screenWidth` × `screenHeight` pixels: up to
// 1024 × 768 it takes nine tenths of the screen and is then maximised; on a larger screen it is
// 1024 wide and 768 high (nine tenths of the height up to a height of 800), centred
// horizontally and placed (height − 32 − its height) / 2 from the top.
struct ResultWindowPlacement {
  QRect Geometry;
  bool Maximise = false;
};
ResultWindowPlacement PlaceResultWindow(int screenWidth, int screenHeight);

// How a completed run was made, as far as the result window tells of it.
struct RunFacts {
  // The matching mode the run used; nullopt: the stored setting (a run without records).
  std::optional<MatchMode> Mode;
  // Line 1 of the book held the column names: result row r is then the book's line r + 1.
  bool FirstLineHoldsNames = false;
};

class NeedsUserFilter;

class TResultForm : public QWidget {
  Q_OBJECT

 public:
  // Builds the window (hidden, a top-level window of its own) with an empty grid.
  TResultForm(QWidget* owner, const WindowServices& services);
  ~TResultForm() override;

  // Takes the result list of a completed run made as `facts` say: it becomes ResultListCopy and
  // fills the grid, replacing every row of the run before.
  void FillFromRun(ResultList results, const RunFacts& facts = {});
  // Shows the window after a completed run, not modally; a minimised window is placed anew
  // first. The rows of a new run are then judged in the background.
  void ShowResults();
  // Waits until the judging of the rows shown has ended and puts the judgements into the grid.
  void WaitForJudgements();

  // The engine whose records the explanations come from; from now on the address index and the
  // business offices' codes (data/JIGYOSYO.CSV) are prepared in the background. Call again when
  // the engine's data has changed; nullptr stops explaining. The engine must outlive the
  // window or be set back.
  void SetExplainSource(const CheckProgram* engine);
  // Why grid row `row` got its verdict and the codes its address points to; empty for an "ＯＫ！"
  // row or when nothing can be explained. The first call waits for the preparation and says
  // once, in a message box, when business codes cannot be recognised.
  Explanation RowExplanation(int row);

  // The grid's rows, owned by the window; empty until a completed run fills it.
  ResultGridModel* Model = nullptr;
  // What the grid shows of Model: every row, or those that need the user (CheckBox2).
  NeedsUserFilter* GridFilter = nullptr;
  // The whole result list of the last completed run, line 0 ",,,,,,,," included, as the export
  // reads it; empty until then.
  ResultList ResultListCopy;
  // The book's line (1-based, a column-name line counted) of ResultListCopy's line 1.
  int FirstRecordLine = 1;
  // The controls, named as on the form and owned by the window.
  QLabel* Label1 = nullptr;
  // Shows only the rows judged 修正が必要 or 要確認, and says how many they are; enabled once the
  // rows are judged.
  QCheckBox* CheckBox2 = nullptr;
  QTableView* StringGrid1 = nullptr;
  // The selected row's explanation and suggested codes; a code is copied by a click.
  QLabel* Label5 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QComboBox* ComboBox1 = nullptr;
  // Adds the columns "説明", "候補" and "判定" to the export; off by default.
  QCheckBox* CheckBox1 = nullptr;
  // The kind of file the export writes, under its caption Label6: item 0 "CSVファイル(*.csv)"
  // (the default), item 1 "Excelブック(*.xlsx)".
  QLabel* Label6 = nullptr;
  QComboBox* ComboBox2 = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;

 public slots:
  // Sizes and places the window from its screen (PlaceResultWindow).
  void FormShow();
  // Puts the export choice back to item 0, disables the export button and hides the window.
  void Button2Click();
  // The export choice: item 0 disables the export button, any other enables it.
  void ComboBox1Change(int index);
  // Writes the chosen rows to a new file on the desktop, CSV or a workbook as ComboBox2 says,
  // and says its name; a failure is reported and leaves the choice and the button as they were.
  void Button1Click();
  // The explanation labels: blue under the mouse, navy again when it leaves, and a click
  // explains the label's verdict in a message box.
  void Label2MouseMove(QLabel* sender);
  void Label2MouseLeave(QLabel* sender);
  void Label2Click(QLabel* sender);
  // Shows the explanation of the row that became current.
  void ShowRowExplanation();
  // Puts a suggested code on the clipboard.
  void CopyCode(const QString& code);
  // Shows every row, or only those that need the user.
  void CheckBox2Click(bool only);

 protected:
  // Runs FormShow each time the window becomes visible.
  void showEvent(QShowEvent* event) override;
  // Keeps the grid following all four edges, the labels the lower left corner, the export
  // group and the close button the lower right corner.
  void resizeEvent(QResizeEvent* event) override;
  // The labels' mouse events.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Judging;

  // The explainer, once prepared; nullptr when there is no engine or it failed.
  const RecordExplainer* Explainer();
  void ShowGridMenu(const QPoint& at);
  // The model's row of the grid's `index`, or -1.
  int SourceRow(const QModelIndex& index) const;
  void StartJudging();
  // Ends the judging under way, if any, without using what it found.
  void StopJudging();
  // Puts the judgements of judging `generation` into the grid, if it is still the current one.
  void JudgingDone(unsigned generation);
  // CheckBox2's text and state from the grid's judgements.
  void ShowNeedsUserCount();

  const WindowServices& Services_;
  std::unique_ptr<ExplainSetup> ExplainSetup_;
  std::unique_ptr<RecordExplainer> Explainer_;
  bool ExplainFailed_ = false;
  MatchMode RunMode_ = MatchMode::MatchAll;
  int ExplainedRow_ = -1;
  Explanation Explained_;
  std::unique_ptr<Judging> Judging_;
  unsigned JudgingGeneration_ = 0;
  bool JudgingPending_ = false;
  bool JudgingFailed_ = false;
};

}  // namespace sorano
