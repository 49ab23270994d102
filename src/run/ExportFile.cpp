#include "run/ExportFile.h"

#include <sys/stat.h>

#include "stringlist/Cp932.h"
#include "stringlist/Errors.h"
#include "stringlist/FileIo.h"

namespace sorano {

std::string ExportFileName(int n, std::string_view extension) {
  static const std::string stem = FromUtf8("Soranoエクスポートファイル");
  if (n <= 1) return stem + std::string(extension);
  return stem + "(" + std::to_string(n) + ")" + std::string(extension);
}

std::string WriteExportFile(const std::string& folder, std::string_view text,
                            std::string_view extension) {
  for (int n = 1;; ++n) {
    const std::string name = ExportFileName(n, extension);
    const std::string path = folder + "/" + ToUtf8(name);
    // A name already taken is passed over without writing; one taken while the text is written
    // is found when the file is named.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) continue;
    int err = 0;
    switch (WriteNewFile(path, text, err)) {
      case NewFileStatus::Written:
        return name;
      case NewFileStatus::Exists:
        continue;
      case NewFileStatus::Failed:
        throw FileCreateError(path, err);
    }
  }
}

}  // namespace sorano
