#include "ui/FileSelect.h"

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
  if (chosen) SelectedPath = dialog.selectedFiles().front().toStdString();
  if (!saved.empty()) std::filesystem::current_path(saved, ec);
  return chosen;
}

}  // namespace sorano
