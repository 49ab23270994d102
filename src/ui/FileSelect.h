#pragma once
// File selection through an open-file dialog that starts on the user's desktop.

#include <QString>
#include <string>

class QFileDialog;

namespace sorano {

class FileSelect_BCB {
 public:
  // The caller's filter in Qt's form, e.g. "CSVファイル(*.csv)"; empty gives the filter
  // "すべてのファイル(*.*)". Kept here because a QFileDialog always reports a filter of its own.
  QString Filter;
  // The caller's dialog title; empty gives "ファイルの参照".
  QString Title;

  // Shows `dialog` modally on the desktop folder with an empty file name, under Filter and
  // Title (or their defaults). True when a file was chosen; SelectedPath then holds its path
  // (native file-system bytes, any length). The process's current folder is the same afterwards.
  bool SelectFile(QFileDialog& dialog);

  std::string SelectedPath;
};

}  // namespace sorano
