#pragma once
// The result window: the grid of the last completed run coloured by verdict, with each row's
// judgement at its right end, judged in the background once the window shows; the choice to see
// only the rows that need the user; why the selected row got its verdict with the postal codes
// its address points to; the three explanation labels; the export of all rows, of chosen
// verdicts or of the rows that need the user to the desktop; and the fixing of the book: codes
// taken from the suggestions or typed, each record checked again at once, undone and redone,
// and saved as a corrected copy of the book with its change list.

#include <QRect>
#include <QWidget>
#include <memory>
#include <optional>

#include "explain/ExplainSetup.h"
#include "explain/RecordExplainer.h"
#include "fix/CorrectedBook.h"
#include "fix/TakenCodes.h"
#include "run/ResultList.h"
#include "settings/MatchMode.h"
#include "ui/ResultGridModel.h"
#include "ui/WindowServices.h"

class QAction;
class QCheckBox;
class QCloseEvent;
class QUndoStack;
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
  // The book the run read, and its postal-code column (from 1), for its corrected copy.
  BookOrigin Origin;
  int PostalColumn = 0;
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

  // The engine whose records the explanations come from, and which checks a record again with
  // a taken code; from now on the address index and the business offices' codes
  // (data/JIGYOSYO.CSV) are prepared in the background. Call again when the engine's data has
  // changed; nullptr stops explaining. The engine must outlive the window or be set back.
  void SetExplainSource(CheckProgram* engine);
  // Why grid row `row` got its verdict and the codes its address points to; empty for an "ＯＫ！"
  // row or when nothing can be explained. The first call waits for the preparation and says
  // once, in a message box, when business codes cannot be recognised. A row with a taken code
  // is explained as it is checked with it.
  Explanation RowExplanation(int row);
  // RowExplanation of the row's own line, whatever code was taken for it: its suggestions are
  // the ones the user chooses from.
  Explanation OwnExplanation(int row);

  // Takes `code` (seven ASCII digits) for model row `row`, decided `by`: the row is checked
  // again with it at once and the grid shows it; one step of UndoStack. False (nothing done)
  // without an explainer, for a row that does not exist, or a code the row holds already.
  bool TakeCode(int row, const std::string& code, TakenBy by);
  // Gives model row `row` its own code back, as one step of UndoStack; false when it had none
  // taken.
  bool PutBack(int row);
  // Takes every sure suggestion (judged 修正が必要, the first suggestion the only one) of the rows
  // without a taken code, after a question that says how many they are; waits for the judging
  // first. Returns the number taken (0 when the user says No or there are none).
  int TakeSureCodes();
  // Asks for a code for the current row in the dialog "CodeDialog", which looks each code up as
  // it is typed and takes only one KEN_ALL holds.
  void TypeCode();
  // Asks where to save the corrected book ("SaveDialog2", proposing CorrectedBookPath beside
  // the book) and saves it there (SaveFixTo). True when saved.
  bool SaveFixAs();
  // Saves the corrected book with the codes taken to `path` and its change list beside it, and
  // says so; a refusal or failure is told in a message box naming the file. True when saved.
  bool SaveFixTo(const std::string& path);
  // True while codes are taken that no save holds.
  bool HasUnsavedCodes() const;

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
  // "確実な候補をすべて採用..." (TakeSureCodes) and "修正した住所録を保存..." (SaveFixAs).
  QPushButton* Button3 = nullptr;
  QPushButton* Button4 = nullptr;
  // The codes taken for the rows of the last completed run.
  TakenCodes Taken;
  // The steps of taking and putting back codes.
  QUndoStack* UndoStack = nullptr;
  // The window's commands, in the grid's context menu and on their keys: the current row's
  // first suggestion (Ctrl+T), a typed code (Ctrl+E), its own code back (Ctrl+Backspace), every
  // sure suggestion (Ctrl+Shift+T), the save (Ctrl+S), undo (Ctrl+Z) and redo (Ctrl+Y).
  QAction* TakeFirstAction = nullptr;
  QAction* TypeCodeAction = nullptr;
  QAction* PutBackAction = nullptr;
  QAction* TakeSureAction = nullptr;
  QAction* SaveFixAction = nullptr;
  QAction* UndoAction = nullptr;
  QAction* RedoAction = nullptr;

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
  // A link of the detail line: a code is copied, "take:CODE" takes it, "type:" asks for one,
  // "back:" gives the row its own code back.
  void DetailLinkActivated(const QString& link);
  // Shows every row, or only those that need the user.
  void CheckBox2Click(bool only);

 protected:
  // Runs FormShow each time the window becomes visible.
  void showEvent(QShowEvent* event) override;
  // With taken codes that no save holds, asks first: Yes saves (the window stays when the save
  // does not happen), No forgets them, Cancel keeps the window open.
  void closeEvent(QCloseEvent* event) override;
  // Keeps the grid following all four edges, the labels the lower left corner, the export
  // group and the close button the lower right corner.
  void resizeEvent(QResizeEvent* event) override;
  // The labels' mouse events.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Judging;
  class TakeStep;

  // Puts the taken codes of `rows` as `codes` says (nullopt: the row's own), and shows them.
  void ApplyTaken(const std::vector<int>& rows, const std::vector<std::optional<TakenCode>>& codes);
  // Pushes one undo step that gives `taken` their rows (any code taken there before is kept for
  // the undo).
  void PushTaken(std::vector<TakenCode> taken, const QString& text);
  // The common form of the run's postal codes (CommonPostalForm), found once per run.
  const std::string& BookForm();
  // `change` checked again for its row, and explained.
  std::optional<TakenCode> CheckChange(BookChange change);
  // The current row of the grid in the model, or -1.
  int CurrentRow() const;
  // Enables the commands that fit the current row and the codes taken.
  void UpdateFixActions();
  void CreateFixActions();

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
  CheckProgram* Engine_ = nullptr;
  RunFacts Facts_;
  std::optional<std::string> BookForm_;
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
