// The main window's commands for the postal data: the update from a downloaded file with what it
// changes shown first, the way back to the edition before, and the suggestion to update data
// that have grown old.

#include <QAction>
#include <QApplication>
#include <QFileDialog>

#include "postaldata/PostalDataError.h"
#include "postaldata/PostalDataStore.h"
#include "postaldata/PostalUpdate.h"
#include "stringlist/Cp932.h"
#include "stringlist/Errors.h"
#include "ui/About.h"
#include "ui/FileSelect.h"
#include "ui/PostalUpdateForm.h"
#include "ui/QtText.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/WindowEngine.h"

namespace sorano {
namespace {

// Shows the wait cursor while it lives: reading and checking a whole file takes a moment.
class BusyCursor {
 public:
  // Each constructor sets one override cursor and the destructor restores it, so the normal cursor
  // comes back when the block ends, including when the work inside the try block throws an Error.
  BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

// Builds UTF-8 text such as 「<era date>更新版」; callers join it into a message and convert the whole
// message with Sjis.
std::string EditionWords(const EditionDate& date) {
  return "「" + ToUtf8(EraDateText(date)) + "更新版」";
}

}  // namespace

// Only a kept previous edition of the KenAll data enables the rollback command; a previous edition
// of the other kind does not.
void TMainForm::UpdateRollbackState() {
  const PostalDataStore store(WindowLayout(Services_).DataDir);
  PostalRollback1->setEnabled(store.HasPrevious(PostalKind::KenAll));
}

// Without a progress window there is no engine to reload, so this returns true at once and the
// About box and rollback command are not refreshed either.
bool TMainForm::TakeNewPostalData() {
  if (ProgressForm_ == nullptr) return true;
  std::string failure;
  // The engine always rebuilds from KEN_ALL.CSV, whichever kind was installed. `failure` can also
  // be filled when the rebuild succeeds, and the second message below reports that case.
  const bool rebuilt = ProgressForm_->Engine().RebuildDatabase(
      failure, WindowPostalDataDir(Services_) + "/KEN_ALL.CSV");
  // These three refreshes run whether or not the rebuild succeeded, so the result window, About
  // box and rollback command follow the engine before any failure is shown.
  if (ResultForm_ != nullptr) ResultForm_->SetExplainSource(&ProgressForm_->Engine());
  if (AboutBox_ != nullptr) AboutBox_->ShowEdition();
  UpdateRollbackState();
  if (!rebuilt) {
    Services_.Messages->Show(
        Sjis("新しい郵便番号データを読み込めなかったため、これまでのデータで照合を続けます。\n\n") +
            failure,
        Sjis("エラー"), MessageStyle::IconError, Handle(this));
    return false;
  }
  if (!failure.empty()) {
    Services_.Messages->Show(Sjis("作業用のファイルを作成できなかったため、新しい郵便番号データは"
                                  "メモリー上でのみ使います。\n\n") +
                                 failure,
                             Sjis("情報"), MessageStyle::IconInformation, Handle(this));
  }
  return true;
}

void TMainForm::PostalUpdate1Click() {
  // Never while a check runs: the engine must not change under it.
  if (ProgressForm_ != nullptr && ProgressForm_->isVisible()) return;
  FileSelect_BCB select;
  select.Filter = QStringLiteral("郵便番号データ(*.zip *.csv)");
  select.Title = QStringLiteral("郵便番号データの選択");
  // A cancelled dialog ends the command with nothing read.
  if (!select.SelectFile(*OpenDialog2)) return;

  const InstallationLayout layout = WindowLayout(Services_);
  const std::string shipped = ShippedDataFolder(layout);
  UpdatePreview preview;
  try {
    BusyCursor busy;
    // Nothing is installed yet: the file is only read and compared with the installed data. A
    // refused file throws Error and leaves the data as they were.
    preview = PreviewUpdate(select.SelectedPath, WindowPostalDataDir(Services_), layout.DataDir,
                            Services_.PostalRules, shipped);
  } catch (const Error& e) {
    Services_.Messages->Show(Sjis("このファイルでは郵便番号データを更新できません。これまでのデータ"
                                  "はそのままです。\n\n") +
                                 e.Message(),
                             Sjis("エラー"), MessageStyle::IconError, Handle(this));
    return;
  }
  static const ResultList noResults;
  TPostalUpdateForm form(this, Services_, preview,
                         ResultForm_ != nullptr ? ResultForm_->ResultListCopy : noResults,
                         ResultForm_ != nullptr ? ResultForm_->FirstRecordLine : 1);
  // Closing the preview without accepting leaves the installed data untouched.
  if (form.exec() != QDialog::Accepted) return;
  // A file older than the installed edition asks once more, with No as the default answer.
  const bool older = preview.Older();
  if (older) {
    const MessageAnswer answer = Services_.Messages->Show(
        Sjis("選んだファイルの版" + EditionWords(preview.Source.Edition) + "は、今お使いの版" +
             EditionWords(preview.Installed->Date) +
             "より古い版です。\n郵便番号データを古い版に戻しますか？"),
        Sjis("確認"),
        MessageStyle::IconQuestion | MessageStyle::YesNo | MessageStyle::DefaultSecond,
        Handle(this));
    if (answer != MessageAnswer::Yes) return;
  }

  EditionRecord installed;
  try {
    BusyCursor busy;
    installed = ApplyUpdate(preview, layout.DataDir, shipped);
  } catch (const Error& e) {
    Services_.Messages->Show(
        Sjis("郵便番号データを更新できませんでした。これまでのデータはそのままです。\n\n") +
            e.Message(),
        Sjis("エラー"), MessageStyle::IconError, Handle(this));
    return;
  }
  // When the engine cannot read the new files, TakeNewPostalData has already told the user, so no
  // success message follows even though the files are installed.
  if (!TakeNewPostalData()) return;
  const std::string what = preview.Source.Kind == PostalKind::KenAll
                               ? "郵便番号データを" + EditionWords(installed.Date)
                               : "事業所の個別郵便番号データを" + EditionWords(installed.Date);
  Services_.Messages->Show(Sjis(what + (older ? "に戻しました！" : "に更新しました！")),
                           Sjis("情報"), MessageStyle::IconInformation, Handle(this));
}

void TMainForm::PostalRollback1Click() {
  if (ProgressForm_ != nullptr && ProgressForm_->isVisible()) return;
  PostalDataStore store(WindowLayout(Services_).DataDir);
  const auto previous = store.Previous(PostalKind::KenAll);
  // Without a kept edition nothing is asked, and the command is disabled again.
  if (!previous) {
    UpdateRollbackState();
    return;
  }
  const MessageAnswer answer = Services_.Messages->Show(
      Sjis("郵便番号データを前の版（" + EditionWords(previous->Date) +
           "）に戻します。よろしいですか？"),
      Sjis("確認"), MessageStyle::IconQuestion | MessageStyle::YesNo, Handle(this));
  if (answer != MessageAnswer::Yes) return;
  EditionRecord current;
  try {
    BusyCursor busy;
    // Rollback returns the edition that is current afterwards, and the message names that edition.
    current = store.Rollback(PostalKind::KenAll);
  } catch (const Error& e) {
    Services_.Messages->Show(
        Sjis("郵便番号データを戻せませんでした。これまでのデータはそのままです。\n\n") +
            e.Message(),
        Sjis("エラー"), MessageStyle::IconError, Handle(this));
    return;
  }
  if (!TakeNewPostalData()) return;
  Services_.Messages->Show(Sjis("郵便番号データを" + EditionWords(current.Date) + "に戻しました！"),
                           Sjis("情報"), MessageStyle::IconInformation, Handle(this));
}

void TMainForm::SuggestPostalUpdate(const EditionDate& today) {
  // The edition is read once: reading it fingerprints the whole file.
  const auto edition = InstalledEdition(WindowPostalDataDir(Services_) + "/KEN_ALL.CSV");
  // No notice is shown when the installed edition cannot be determined or when it is not yet old.
  if (!edition || !IsEditionOld(*edition, today)) return;
  Services_.Messages->ShowNotice(
      Sjis("お使いの郵便番号データ" + EditionWords(*edition) +
           "は、作られてから 90 日以上たっています。\n"
           "日本郵便のホームページで最新の郵便番号データ（ken_all.zip）を入手し、\n"
           "メニューの「ヘルプ」→「郵便番号データの更新」で更新されることをお勧めします。"),
      Sjis("情報"), MessageStyle::IconInformation, Handle(this));
}

}  // namespace sorano
