#include "ui/FileSelect.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>
#include <filesystem>

#include "platform/UserFolders.h"

namespace sorano {

bool FileSelect_BCB::SelectFile(QFileDialog& dialog) {
  std::error_code ec;
  const std::filesystem::path saved = std::filesystem::current_path(ec);
  if (const auto desktop = DesktopFolder()) dialog.setDirectory(QString::fromStdString(*desktop));
  dialog.selectFile(QString());
  dialog.setNameFilter(Filter.isEmpty() ? QStringLiteral("すべてのファイル(*.*)") : Filter);
  dialog.setWindowTitle(Title.isEmpty() ? QStringLiteral("ファイルの参照") : Title);
  const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
  // Enter in the name field accepts the dialog while its completion list may still be open; the
  // list would stay on screen and take the next keys.
  for (QCompleter* completer : dialog.findChildren<QCompleter*>()) {
    if (completer->popup() != nullptr) completer->popup()->hide();
  }
  if (chosen) SelectedPath = dialog.selectedFiles().front().toStdString();
  if (!saved.empty()) std::filesystem::current_path(saved, ec);
  return chosen;
}

}  // namespace sorano
