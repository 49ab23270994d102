// The main window's import of the address book and its column mapping: the path field, the
// header toggle, the role check boxes and combo boxes, the reset, and dropping a file.

#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include "addressbook/ColumnItems.h"
#include "platform/FileSystem.h"
#include "ui/FileSelect.h"
#include "ui/QtText.h"
#include "ui/Unit1.h"

namespace sorano {
namespace {

constexpr int Name2Role = 1;
constexpr int PostalRole = 2;
constexpr int Address4Role = 6;

// The check box of a role (CheckBox2..CheckBox7), 0 for the postal code, which has none.
int CheckBoxOfRole(int role) {
  if (role == PostalRole) return 0;
  return role < PostalRole ? role + 2 : role + 1;
}

int RoleOfCheckBox(int k) { return k <= 3 ? k - 2 : k - 1; }

// The last role of the chain a role belongs to: name 2 for the names, address 4 for the
// addresses.
int ChainEnd(int role) { return role <= Name2Role ? Name2Role : Address4Role; }

// The path as the file system takes it.
std::string NativePath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// From the last dot of the last path component; exact bytes, as the path field accepts each
// extension in small letters or in capitals only. The content decides how the file is read.
bool HasBookExtension(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  const std::string extension = path.substr(dot);
  for (const char* accepted :
       {".csv", ".CSV", ".xlsx", ".XLSX", ".xlsm", ".XLSM", ".xls", ".XLS"}) {
    if (extension == accepted) return true;
  }
  return false;
}

// The one local file of an accepted kind a drag carries, or an empty text.
QString DroppedBookPath(const QMimeData* mime) {
  if (mime == nullptr || !mime->hasUrls() || mime->urls().size() != 1) return {};
  const QUrl url = mime->urls().front();
  if (!url.isLocalFile()) return {};
  const QString path = url.toLocalFile();
  return HasBookExtension(NativePath(path)) ? path : QString();
}

}  // namespace

void TMainForm::SetFirstLevelEnabled(bool enabled) {
  CheckBox1->setEnabled(enabled);
  CheckBoxes[2]->setEnabled(enabled);
  Label3->setEnabled(enabled);
  SetComboBoxOpen(ComboBoxes[3], enabled);
  CheckBoxes[4]->setEnabled(enabled);
}

void TMainForm::CloseRole(int role, bool uncheck) {
  if (const int k = CheckBoxOfRole(role); k != 0) {
    if (uncheck) CheckBoxes[k]->setChecked(false);
    CheckBoxes[k]->setEnabled(false);
  }
  ComboBoxes[role + 1]->setCurrentIndex(0);
  SetComboBoxOpen(ComboBoxes[role + 1], false);
  ColumnMap[role] = 0;
}

void TMainForm::Edit1Change() {
  if (SuppressPathChange != 0) {
    SuppressPathChange = 0;
    return;
  }
  ImportBook(-1);
}

void TMainForm::ComboBox8Change(int index) { ImportBook(index); }

void TMainForm::ShowSheets(const LoadedBook& loaded) {
  ComboBox8->clear();
  const bool listed = loaded.IsWorkbook && !loaded.Sheets.empty();
  for (const std::string& name : loaded.Sheets) ComboBox8->addItem(Qs(name));
  if (listed) ComboBox8->setCurrentIndex(std::max(0, loaded.Sheet));
  ComboBox8->setEnabled(listed);
  Label5->setEnabled(listed);
}

void TMainForm::ImportBook(int sheet) {
  ColumnMap.fill(0);
  Continue1->setEnabled(false);
  Label4->clear();
  CheckBox1->setChecked(false);
  CheckBoxes[2]->setChecked(false);
  ResetComboBox(ComboBoxes[1]);
  SetComboBoxOpen(ComboBoxes[1], false);
  CheckBoxes[3]->setChecked(false);
  CheckBoxes[3]->setEnabled(false);
  ResetComboBox(ComboBoxes[2]);
  SetComboBoxOpen(ComboBoxes[2], false);
  ResetComboBox(ComboBoxes[3]);
  CheckBoxes[4]->setChecked(false);
  ResetComboBox(ComboBoxes[4]);
  SetComboBoxOpen(ComboBoxes[4], false);
  for (int k = 5; k <= 7; ++k) {
    CheckBoxes[k]->setChecked(false);
    CheckBoxes[k]->setEnabled(false);
    ResetComboBox(ComboBoxes[k]);
    SetComboBoxOpen(ComboBoxes[k], false);
  }
  if (Edit1->text().isEmpty()) {
    Reset1->setEnabled(false);
    SetFirstLevelEnabled(false);
    ShowSheets({});
    return;
  }
  Reset1->setEnabled(true);
  const std::string path = NativePath(Edit1->text());
  if (!PathExists(path) || IsDirectory(path) || !HasBookExtension(path)) {
    SetFirstLevelEnabled(false);
    ShowSheets({});
    return;
  }
  RequestedSheet_ = sheet;
  if (ListColumns(Edit1)) {
    SetFirstLevelEnabled(true);
  } else {
    SetFirstLevelEnabled(false);
    // A workbook's refusal says why and what to do; any other says what it always said.
    const std::string text =
        ImportProblem_.empty()
            ? Sjis("CSVファイルのインポートエラーが発生しました！")
            : Sjis("Excelブックのインポートエラーが発生しました！\n\n") + ImportProblem_;
    Services_.Messages->Show(text, Sjis("エラー"), MessageStyle::IconError, Handle(this));
  }
}

bool TMainForm::ListColumns(QObject* sender) {
  if (sender == Edit1) {
    LoadedBook loaded = LoadBook(NativePath(Edit1->text()), SheetChoice{RequestedSheet_, {}});
    ShowSheets(loaded);
    ImportProblem_ = loaded.Problem ? loaded.Load.Reason : std::string();
    // A file that holds no line is refused as one that cannot be read: there is nothing to list.
    if (loaded.Load.Status != BookLoadStatus::Loaded) return false;
    AddressBook = std::move(loaded.Load.Book);
    LoadedOrigin = {NativePath(Edit1->text()), loaded.IsWorkbook, loaded.Load.Encoding,
                    loaded.Load.Source};
    FirstLineFields = sorano::FirstLineFields(AddressBook);
    // A workbook's texts have no encoding of the user's choosing.
    if (loaded.IsWorkbook) {
      Label4->clear();
    } else {
      Label4->setText(QStringLiteral("文字コード：") + Qs(EncodingName(loaded.Load.Encoding)));
    }
  }
  const ColumnListing listing =
      CheckBox1->isChecked() ? ColumnListing::Names : ColumnListing::Samples;
  QStringList items;
  items.reserve(static_cast<int>(FirstLineFields.size()));
  for (const std::string& text : ColumnItemTexts(FirstLineFields, listing)) items << Qs(text);
  for (int k = 1; k <= 7; ++k) ComboBoxes[k]->addItems(items);
  return true;
}

void TMainForm::CheckBox1Click() {
  ColumnMap.fill(0);
  Continue1->setEnabled(false);
  ResetComboBox(ComboBoxes[1]);
  CheckBoxes[3]->setEnabled(false);
  ResetComboBox(ComboBoxes[2]);
  SetComboBoxOpen(ComboBoxes[2], false);
  ResetComboBox(ComboBoxes[3]);
  ResetComboBox(ComboBoxes[4]);
  for (int k = 5; k <= 7; ++k) {
    CheckBoxes[k]->setEnabled(false);
    ResetComboBox(ComboBoxes[k]);
    SetComboBoxOpen(ComboBoxes[k], false);
  }
  ListColumns(CheckBox1);
}

void TMainForm::CheckBox2Click(QCheckBox* sender) {
  int k = 2;
  while (k <= 7 && CheckBoxes[k] != sender) ++k;
  if (k > 7) return;
  const int role = RoleOfCheckBox(k);
  if (sender->isChecked()) {
    SetComboBoxOpen(ComboBoxes[role + 1], true);
    return;
  }
  ColumnMap[role] = 0;
  ComboBoxes[role + 1]->setCurrentIndex(0);
  SetComboBoxOpen(ComboBoxes[role + 1], false);
  for (int later = role + 1; later <= ChainEnd(role); ++later) CloseRole(later, true);
}

void TMainForm::ComboBox3Change() { ComboBox1Change(ComboBoxes[3]); }

void TMainForm::ComboBox1Change(QComboBox* sender) {
  int role = 0;
  while (role < 7 && ComboBoxes[role + 1] != sender) ++role;
  if (role == 7) return;
  const int index = sender->currentIndex();
  int duplicateOf = 0;
  for (int y = 1; y <= 7 && index != 0; ++y) {
    QComboBox* other = ComboBoxes[y];
    if (other == sender || other->currentIndex() == 0) continue;
    if (other->currentText() == sender->currentText()) {
      duplicateOf = y;
      break;
    }
  }
  if (duplicateOf != 0) {
    const bool sameColumn = ComboBoxes[duplicateOf]->currentIndex() == index;
    const char* text =
        sameColumn ? "選択した列は既に設定済みです！処理を中止して元の状態に戻します。"
                   : "選択した列名は、既に設定済みの列で使われています！処理を中止して元の状態に"
                     "戻します。\n\n※CSVファイル内に同一の列名が存在し、それぞれの列名を選択した事"
                     "が原因です。";
    Services_.Messages->Show(Sjis(text), Sjis("エラー"), MessageStyle::IconError, Handle(this));
    sender->setCurrentIndex(ColumnMap[role]);
  } else {
    ColumnMap[role] = index;
  }
  FollowUp(role, sender->currentIndex());
}

void TMainForm::FollowUp(int role, int index) {
  if (role == PostalRole) {
    Continue1->setEnabled(index != 0);
    return;
  }
  // Name 2 and address 4 end their chains; nothing stands behind them.
  if (role == ChainEnd(role)) return;
  const int next = role + 1;
  QCheckBox* nextBox = CheckBoxes[CheckBoxOfRole(next)];
  if (index != 0) {
    nextBox->setEnabled(true);
    if (nextBox->isChecked()) SetComboBoxOpen(ComboBoxes[next + 1], true);
    return;
  }
  for (int later = next; later <= ChainEnd(role); ++later) CloseRole(later, false);
}

void TMainForm::Reset1Execute() {
  SuppressPathChange = 1;
  ColumnMap.fill(0);
  Label4->clear();
  Continue1->setEnabled(false);
  Reset1->setEnabled(false);
  Edit1->setFocus();
  Edit1->clear();
  // Qt raises no change for a field that was already empty, so the flag is cleared here.
  SuppressPathChange = 0;
  CheckBox1->setChecked(false);
  CheckBox1->setEnabled(false);
  Label3->setEnabled(false);
  for (int k = 2; k <= 7; ++k) {
    CheckBoxes[k]->setChecked(false);
    CheckBoxes[k]->setEnabled(false);
  }
  for (int k = 1; k <= 7; ++k) {
    ResetComboBox(ComboBoxes[k]);
    SetComboBoxOpen(ComboBoxes[k], false);
  }
  ShowSheets({});
}

void TMainForm::Button1Click() {
  auto select = std::make_unique<FileSelect_BCB>();
  select->Filter = QStringLiteral(
      "住所録ファイル(*.csv *.xlsx *.xlsm);;CSVファイル(*.csv);;Excelブック(*.xlsx *.xlsm)");
  select->Title = QStringLiteral("CSVファイルの参照");
  if (select->SelectFile(*OpenDialog1))
    SetPathText(QFile::decodeName(select->SelectedPath.c_str()));
}

void TMainForm::SetPathText(const QString& path) {
  // Qt raises no change when the text stays the same; choosing the same file again must still
  // read it again, as typing it would.
  if (Edit1->text() == path) {
    Edit1Change();
  } else {
    Edit1->setText(path);
  }
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedBookPath(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event) {
  const QString path = DroppedBookPath(event->mimeData());
  if (path.isEmpty()) return;
  event->acceptProposedAction();
  SetPathText(path);
}

}  // namespace sorano
