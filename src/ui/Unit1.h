#pragma once
// The main window: menu bar, toolbar, the instruction label that blinks after start, the import
// of the address book with its column mapping, the start of a check run, and the commands new,
// exit, options, manual, update check and About.

#include <QMainWindow>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "addressbook/AddressBook.h"
#include "fix/CorrectedBook.h"
#include "platform/Launcher.h"
#include "postaldata/Edition.h"
#include "settings/MatchMode.h"
#include "ui/WindowServices.h"
#include "workbook/BookSource.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class QToolBar;
class QToolButton;

namespace sorano {

class TAboutBox;
class TOptionForm;
class TProgressForm;
class TResultForm;

// Ticks of the instruction label's blink so far: 0 at program start and never reset, so the
// label blinks once per run of the program.
inline int BlinkCount = 0;

// How long a hint stays visible, in milliseconds.
inline constexpr int HintHidePause = 10000;

class TMainForm : public QMainWindow {
  Q_OBJECT

 public:
  // Builds the window (hidden) with empty import state, every import control disabled, and
  // starts Timer1. `services` must outlive the window.
  explicit TMainForm(const WindowServices& services);
  ~TMainForm() override;

  // The dialogs the Work and Help menus show; both must outlive the window or be set back.
  void SetDialogs(TOptionForm* optionForm, TAboutBox* aboutBox);
  // The windows of a check run: Continue1 shows the progress window, which hands a completed
  // run to the result window. Both must outlive the window or be set back to nullptr.
  void SetRunWindows(TProgressForm* progressForm, TResultForm* resultForm);

  // Enables a role combo box and gives its items the window-text colour, or disables it and
  // greys them.
  static void SetComboBoxOpen(QComboBox* comboBox, bool open);
  // Clears a combo box to the single item "［未選択］" and selects it.
  static void ResetComboBox(QComboBox* comboBox);

  // The menus, actions and controls, named as on the form and owned by the window.
  QMenu* File1 = nullptr;
  QMenu* Work1 = nullptr;
  QMenu* Help1 = nullptr;
  QAction* New1 = nullptr;
  QAction* Exit1 = nullptr;
  QAction* Continue1 = nullptr;
  QAction* Reset1 = nullptr;
  QAction* Option = nullptr;
  QAction* Manual1 = nullptr;
  QAction* LatestEdition1 = nullptr;
  QAction* PostalUpdate1 = nullptr;
  QAction* PostalRollback1 = nullptr;
  QAction* About1 = nullptr;
  QToolBar* ToolBar1 = nullptr;
  QToolButton* ToolButton1 = nullptr;
  QToolButton* ToolButton2 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  // "文字コード：" and the encoding the loaded book was read in (EncodingName); empty while no
  // book is loaded.
  QLabel* Label4 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QPushButton* Button1 = nullptr;
  // The sheets of a workbook book, beside their caption; empty and disabled for a CSV book.
  QLabel* Label5 = nullptr;
  QComboBox* ComboBox8 = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QLabel* Label3 = nullptr;
  // CheckBoxes[k] is CheckBox<k>, 2..7; ComboBoxes[k] is ComboBox<k>, 1..7 (index 0 unused).
  std::array<QCheckBox*, 8> CheckBoxes{};
  std::array<QComboBox*, 8> ComboBoxes{};
  QFileDialog* OpenDialog1 = nullptr;
  // The file dialog of the postal data update.
  QFileDialog* OpenDialog2 = nullptr;
  QTimer* Timer1 = nullptr;

  // The installation folder, the window's own copy.
  std::string AppDir;
  // The column of each role (name, name 2, postal code, address 1 to 4): 0 for none, k for the
  // k-th field of an AddressBook line. All 0 after construction.
  std::array<int, 7> ColumnMap{};
  // While set, the next path change does nothing but clear it (the reset's own clearing).
  int SuppressPathChange = 0;
  // The loaded address book, one record a line; empty after construction. Replaced only by a
  // successful load.
  sorano::AddressBook AddressBook;
  // The file AddressBook was read from, as a corrected copy needs it.
  BookOrigin LoadedOrigin;
  // The fields of AddressBook line 0, one a column; empty after construction.
  std::vector<std::string> FirstLineFields;

 public slots:
  // One blink step every 500 ms: nothing on the first tick, then Label1 hidden and shown in
  // turn six times, then Timer1 stopped.
  void Timer1Timer();
  // Resets the import and opens the browse dialog, after asking when a path has been entered.
  void New1Click();
  // Ends the program without the close confirmation.
  void Exit1Click();
  // Shows the options dialog modally.
  void OptionClick();
  // Opens help/manual.pdf with the desktop's viewer, or says that it could not.
  void Manual1Click();
  // Runs the update hand-over; LatestEdition1 stays disabled meanwhile.
  void LatestEdition1Click();
  // Shows the About box modally.
  void About1Click();
  // Updates the postal data from a file the user chooses (ken_all.zip, KEN_ALL.CSV, the UTF-8
  // form, jigyosyo.zip or JIGYOSYO.CSV): the whole file is checked, what it changes is shown,
  // and on the user's word it is installed and the engine works from it at once. A refused file
  // or a failed install is reported and leaves the installed data as they were.
  void PostalUpdate1Click();
  // Puts the postal data back to the edition before the last update, after asking.
  void PostalRollback1Click();
  // Says once, without blocking, that the postal data are more than 90 days older than `today`
  // and points to the update command; says nothing otherwise.
  void SuggestPostalUpdate(const EditionDate& today);
  // Empties the path, the mapping and every role control, and focuses the path field.
  void Reset1Execute();
  // Lets the user pick the address book; a chosen path becomes the text of Edit1.
  void Button1Click();
  // The path-change handling, run on every change of Edit1's text: empties the mapping, then
  // loads the file the path names when it is an existing .csv, .xlsx, .xlsm or .xls file (or
  // the same in capitals) and lists its columns; whether it is read as CSV or as a workbook
  // (its first sheet) its content decides. A file that cannot be read is reported and leaves
  // the loaded book as it was.
  void Edit1Change();
  // The user chose sheet `index` of the workbook: the path-change handling with that sheet.
  void ComboBox8Change(int index);
  // Lists the columns of the first line in every role combo box (the callers have reset them).
  // With Edit1 as sender, loads the file first; false, and nothing changed, when it cannot be
  // read or holds no line. With any other sender, lists FirstLineFields again.
  bool ListColumns(QObject* sender);
  // The user's toggle of the header check box: empties the mapping and lists the same first
  // line again in the other form.
  void CheckBox1Click();
  // A role check box toggled: checked opens the role's combo box, unchecked takes the column
  // from the role and from the roles behind it in its chain.
  void CheckBox2Click(QCheckBox* sender);
  // The user chose an item in the combo box of name, name 2 or address 1 to 4 (ComboBox1Change)
  // or of the postal code (ComboBox3Change): a column another role shows already is refused
  // with a message and the previous choice comes back; then the roles behind it follow.
  void ComboBox1Change(QComboBox* sender);
  void ComboBox3Change();
  // Shows what the book looks wrong in (CheckBookBeforeRun), then asks for confirmation and runs
  // the check behind the progress window.
  void Continue1Execute();
  // Sets Edit1 to `path` as the browse command does; the path-change handling runs once, also
  // when the text was already `path`.
  void SetPathText(const QString& path);

 protected:
  // Brings the window to the front each time it is shown.
  void showEvent(QShowEvent* event) override;
  // Asks "アプリケーションを終了してよろしいですか？"; Yes ends the program.
  void closeEvent(QCloseEvent* event) override;
  // A dragged local file the path field accepts may be dropped; its path goes into Edit1.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  // Edit1Exit and Button1Exit: the path field or the browse button loses the focus.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateActions();
  void CreateImportControls(QWidget* client);
  // CheckBox1, CheckBox2, Label3, ComboBox3 and CheckBox4, enabled or disabled together.
  void SetFirstLevelEnabled(bool enabled);
  // Empties the mapping and loads the book again, a workbook's sheet `sheet` (-1: the first).
  void ImportBook(int sheet);
  // Lists a workbook's sheets in ComboBox8 with the one read chosen, and enables it; anything
  // else empties and disables it.
  void ShowSheets(const LoadedBook& loaded);
  // The role behind ComboBox<k> takes its column back: its check box k' is unchecked and
  // disabled when `uncheck`, else only disabled; the combo box shows item 0 and is closed.
  void CloseRole(int role, bool uncheck);
  // Follows a role's new item index: the next role of its chain becomes reachable or not.
  void FollowUp(int role, int index);
  // The engine reads the installed postal data again; the explanations and the About box follow.
  // Reports a failure and returns false.
  bool TakeNewPostalData();
  // Enables the rollback command when a previous edition is kept.
  void UpdateRollbackState();
  // Tells the user, before a run, what the book and the mapping look wrong in: one warning box
  // listing the findings, and for addresses without prefectures under the strict setting the
  // question whether this run should leave the prefecture out. Returns the run's matching mode
  // when the user said yes to that, else nullopt (the stored setting).
  std::optional<MatchMode> WarnBeforeRun();
  // Shows the manual opener's failure once it has ended with a non-zero status.
  void WatchOpener(std::unique_ptr<ProgramRun> run);

  const WindowServices& Services_;
  // The sheet the next load reads (-1: the first), and why the last load of a workbook failed
  // (code page 932; empty when it did not).
  int RequestedSheet_ = -1;
  std::string ImportProblem_;
  TOptionForm* OptionForm_ = nullptr;
  TAboutBox* AboutBox_ = nullptr;
  TProgressForm* ProgressForm_ = nullptr;
  TResultForm* ResultForm_ = nullptr;
};

}  // namespace sorano
