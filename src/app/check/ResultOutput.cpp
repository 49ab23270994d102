/*
 * Checks paths with lstat and stat, and writes byte pieces either to standard output or, through
 * WriteNewFile, as a new file, mapping that function's results onto OutputStatus.
 */
#include "app/check/ResultOutput.h"

#include <sys/stat.h>
#include <unistd.h>

#include "stringlist/Errors.h"
#include "stringlist/FileIo.h"

namespace sorano {

bool OutputExists(const std::string& path) {
  struct stat st {};
  // lstat is used rather than stat, so a link pointing nowhere still counts as something in the
  // way.
  return ::lstat(path.c_str(), &st) == 0;
}

bool OutputFolderExists(const std::string& path) {
  struct stat st {};
  return ::stat(FolderOf(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

OutputStatus WriteStandardOutput(const std::vector<std::string>& pieces) {
  for (const std::string& bytes : pieces) {
    if (WriteAllTo(STDOUT_FILENO, bytes) != 0) return OutputStatus::Failed;
  }
  return OutputStatus::Written;
}

OutputStatus WriteOutputFile(const std::string& path, const std::vector<std::string>& pieces,
                             bool (*interrupted)(), std::string& reason) {
  int err = 0;
  const std::vector<std::string_view> views(pieces.begin(), pieces.end());
  switch (WriteNewFile(path, views, err, interrupted)) {
    case NewFileStatus::Written:
      return OutputStatus::Written;
    case NewFileStatus::Exists:
      return OutputStatus::Exists;
    case NewFileStatus::Failed:
      break;
  }
  // err is read only on Failed, where it becomes the reason text.
  reason = SystemErrorReason(err);
  return OutputStatus::Failed;
}

}  // namespace sorano
