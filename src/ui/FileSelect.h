#pragma once
// File selection through an open-file dialog that starts on the user's desktop.

#include <string>

class QFileDialog;

namespace sorano {

class FileSelect_BCB {
 public:
  // Shows `dialog` modally on the desktop folder with an empty file name, giving it the filter
  // "すべてのファイル(*.*)" and the title "ファイルの参照" when it has none. True when a file
  // was chosen; SelectedPath then holds its path (native file-system bytes, any length). The
  // process's current folder is the same afterwards.
  bool SelectFile(QFileDialog& dialog);

  std::string SelectedPath;
};

}  // namespace sorano
