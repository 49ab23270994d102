/*
 * Builds the dialog that previews a postal-data update: four labels for the editions, counts and
 * touched results, two tab pages backed by read-only TextTable models, and Save, Update and Cancel
 * buttons. The constructor finds the touched result rows once and keeps them in Affected_, which
 * feeds both the second grid and SaveButtonClick. Update accepts the dialog and Cancel rejects it.
 * Save writes whichever list's tab is current at the moment of the click. The preview is held by
 * reference for the dialog's lifetime, while the results are read only during construction.
 */
#include "ui/PostalUpdateForm.h"

#include <QAbstractTableModel>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <array>

#include "postaldata/Edition.h"
#include "stringlist/CommaText.h"
#include "stringlist/Errors.h"
#include "stringlist/FileIo.h"
#include "ui/QtText.h"
#include "ui/WindowStyle.h"

namespace sorano {
namespace {

// A read-only table of texts under fixed headers.
class TextTable final : public QAbstractTableModel {
 public:
  // Headers and rows are moved in. The dialog is passed as parent, so Qt deletes the model
  // together with the dialog.
  TextTable(QStringList headers, std::vector<QStringList> rows, QObject* parent)
      : QAbstractTableModel(parent), Headers_(std::move(headers)), Rows_(std::move(rows)) {}

  int rowCount(const QModelIndex& parent) const override {
    // The model is a flat table: any valid parent, meaning a cell asking for children, gets zero
    // rows.
    return parent.isValid() ? 0 : static_cast<int>(Rows_.size());
  }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(Headers_.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    // QStringList::value returns an empty string for a column past the end of a short row, so such
    // a row shows blank cells instead of reading out of range.
    return Rows_[static_cast<std::size_t>(index.row())].value(index.column());
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return Headers_.value(section);
    // Row headers are numbered from 1, although MakeGrid hides the vertical header.
    return section + 1;
  }

 private:
  QStringList Headers_;
  std::vector<QStringList> Rows_;
};

// Widths go to the columns from left to right. Columns beyond the list keep their default width,
// and the last column stretches. For example, the changes grid gets three widths for four columns,
// so its new-address column fills the rest.
QTableView* MakeGrid(QWidget* parent, const char* name, QAbstractTableModel* model,
                     std::initializer_list<int> widths) {
  auto* grid = new QTableView(parent);
  grid->setObjectName(QString::fromLatin1(name));
  grid->setModel(model);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setWordWrap(false);
  grid->verticalHeader()->hide();
  grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid->verticalHeader()->setDefaultSectionSize(18);
  grid->horizontalHeader()->setStretchLastSection(true);
  int c = 0;
  for (int w : widths) grid->setColumnWidth(c++, w);
  return grid;
}

// Returns "なし" when nothing is installed. The count is appended only when it is above zero,
// formatted with %L1 so it carries the locale's digit grouping.
QString EditionText(const std::optional<EditionRecord>& record) {
  if (!record) return QStringLiteral("なし");
  QString text = Qs(EraDateText(record->Date)) + QStringLiteral("更新版");
  if (record->Records > 0) text += QStringLiteral("（%L1 件）").arg(record->Records);
  return text;
}

}  // namespace

TPostalUpdateForm::TPostalUpdateForm(QWidget* owner, const WindowServices& services,
                                     const UpdatePreview& preview, const ResultList& results,
                                     int firstRecordLine)
    : QDialog(owner), Services_(services), Preview_(preview), FirstRecordLine_(firstRecordLine) {
  setObjectName("PostalUpdateForm");
  setWindowTitle(QStringLiteral("郵便番号データの更新"));
  setFont(JapaneseFont(12));
  resize(720, 460);

  // Only the KenAll kind gets per-code counts and touched result rows. For any other kind,
  // Affected_ stays empty and Label3 shows a fixed sentence.
  const bool kenAll = preview.Source.Kind == PostalKind::KenAll;
  const EditionDiff& diff = preview.Changes;
  Label1 = new QLabel(QStringLiteral("現在のデータ：") + EditionText(preview.Installed), this);
  Label1->setObjectName("Label1");
  // Only the date is set here, so the new edition is formatted by the same EditionText as the
  // installed one.
  EditionRecord incoming;
  incoming.Date = preview.Source.Edition;
  Label2 =
      new QLabel(QStringLiteral("新しいデータ：") + EditionText(incoming) + QStringLiteral("　「") +
                     QString::fromStdString(preview.Source.Source) + QStringLiteral("」"),
                 this);
  Label2->setObjectName("Label2");
  // When the incoming edition is older, a warning is appended to Label2 and the default button
  // moves from Update to Cancel below.
  const bool older = preview.Older();
  if (older) {
    Label2->setText(Label2->text() + QStringLiteral("　※今お使いのデータより古い版です"));
  }
  Label3 = new QLabel(this);
  Label3->setObjectName("Label3");
  Label4 = new QLabel(this);
  Label4->setObjectName("Label4");

  std::vector<QStringList> changeRows;
  changeRows.reserve(diff.Changes.size());
  for (const CodeChange& change : diff.Changes) {
    changeRows.push_back({Qs(ChangeKindText(change.Kind)), Qs(change.Code), Qs(change.OldAddress),
                          Qs(change.NewAddress)});
  }
  Affected_ = kenAll ? AffectedResultLines(diff, results) : std::vector<AffectedRecord>{};
  std::vector<QStringList> affectedRows;
  affectedRows.reserve(Affected_.size());
  // The field buffer is reused for every touched row.
  std::vector<std::string> fields;
  for (const AffectedRecord& a : Affected_) {
    // After resize(3), fields[0] (the name) and fields[2] (the postal code) always exist, so a
    // line with fewer fields shows blanks.
    SplitCommaText(results.Line(a.Row), fields, 3);
    fields.resize(3);
    affectedRows.push_back({QString::number(a.Row - 1 + FirstRecordLine_), Qs(fields[0]),
                            Qs(fields[2]), Qs(ChangeKindText(a.Change->Kind)),
                            Qs(a.Change->OldAddress), Qs(a.Change->NewAddress)});
  }

  if (kenAll) {
    Label3->setText(QStringLiteral("郵便番号の追加 %L1 件、廃止 %L2 件、住所の変更 %L3 件")
                        .arg(diff.Added)
                        .arg(diff.Retired)
                        .arg(diff.Changed));
  } else {
    Label3->setText(QStringLiteral("事業所の個別郵便番号のデータを入れ替えます。"));
  }
  // This is tested before Affected_ so that a list holding only its header line (or nothing) reads
  // as having no results, rather than as having no touched rows.
  if (results.Count() <= 1) {
    Label4->setText(QStringLiteral("処理結果はまだありません。"));
  } else if (Affected_.empty()) {
    Label4->setText(QStringLiteral("現在の処理結果に、この更新で変わる郵便番号はありません。"));
  } else {
    Label4->setText(
        QStringLiteral("現在の処理結果のうち %L1 "
                       "行の郵便番号が、この更新で変わります（「処理結果の該当行」を参照）。")
            .arg(static_cast<qulonglong>(Affected_.size())));
  }

  // SaveButtonClick identifies the page by comparing currentWidget() with ChangesGrid.
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  ChangesGrid = MakeGrid(PageControl1, "ChangesGrid",
                         new TextTable({QStringLiteral("区分"), QStringLiteral("郵便番号"),
                                        QStringLiteral("旧住所"), QStringLiteral("新住所")},
                                       std::move(changeRows), this),
                         {48, 72, 280});
  AffectedGrid = MakeGrid(
      PageControl1, "AffectedGrid",
      new TextTable({QStringLiteral("行"), QStringLiteral("氏名"), QStringLiteral("郵便番号"),
                     QStringLiteral("区分"), QStringLiteral("旧住所"), QStringLiteral("新住所")},
                    std::move(affectedRows), this),
      {48, 96, 72, 48, 200});
  // The first tab is shown first, so Save defaults to the changes list.
  PageControl1->addTab(ChangesGrid, QStringLiteral("変更された郵便番号"));
  PageControl1->addTab(AffectedGrid, QStringLiteral("処理結果の該当行"));

  SaveButton = new QPushButton(QStringLiteral("一覧をCSVで保存(&S)..."), this);
  SaveButton->setObjectName("SaveButton");
  UpdateButton = new QPushButton(QStringLiteral("更新する(&U)"), this);
  UpdateButton->setObjectName("UpdateButton");
  // Going back to an older edition is never what a key press does unasked.
  UpdateButton->setDefault(!older);
  CancelButton = new QPushButton(QStringLiteral("キャンセル"), this);
  CancelButton->setObjectName("CancelButton");
  // With an older edition, Enter activates Cancel instead of Update.
  CancelButton->setDefault(older);
  connect(SaveButton, &QPushButton::clicked, this, &TPostalUpdateForm::SaveButtonClick);
  // Accepting means the caller installs the update.
  connect(UpdateButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(SaveButton);
  buttons->addStretch();
  buttons->addWidget(UpdateButton);
  buttons->addWidget(CancelButton);
  auto* layout = new QVBoxLayout(this);
  for (QLabel* label : {Label1, Label2, Label3, Label4}) layout->addWidget(label);
  // A stretch factor of 1 gives the tabs all the extra height when the window grows.
  layout->addWidget(PageControl1, 1);
  layout->addLayout(buttons);
}

TPostalUpdateForm::~TPostalUpdateForm() = default;

void TPostalUpdateForm::SaveButtonClick() {
  // The page is read when the button is clicked, so switching tabs changes which list is saved.
  const bool changes = PageControl1->currentWidget() == ChangesGrid;
  QFileDialog dialog(this, QStringLiteral("一覧の保存"));
  dialog.setObjectName("SaveDialog1");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilter(QStringLiteral("CSVファイル(*.csv)"));
  // A name typed without an extension gets ".csv" appended.
  dialog.setDefaultSuffix(QStringLiteral("csv"));
  dialog.selectFile(changes ? QStringLiteral("郵便番号データの変更.csv")
                            : QStringLiteral("処理結果の該当行.csv"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  // QFile::encodeName turns the chosen name into the file system's local byte encoding, which is
  // the form WriteWholeFile takes.
  const std::string path = QFile::encodeName(dialog.selectedFiles().front()).toStdString();
  try {
    WriteWholeFile(
        path, changes ? DiffCsv(Preview_.Changes) : AffectedCsv(Affected_, FirstRecordLine_ - 1),
        WriteMode::Replace);
  } catch (const Error& e) {
    // Only the core's Error is caught; its message is shown under a caption converted to code page
    // 932 for the message service. Any other exception passes on to the caller.
    Services_.Messages->Show(e.Message(), Sjis("エラー"), MessageStyle::IconError, Handle(this));
  }
}

}  // namespace sorano
