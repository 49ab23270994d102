/*
 * Derives a document's folder from its path and hands the stored text to the launcher: web
 * addresses directly, files watched in their folder.
 */
#include "startup/VariousFilesOpen.h"

#include <vector>

namespace sorano {

std::optional<std::string> DocumentFolder(std::string_view path) {
  std::vector<std::string_view> components;
  std::size_t start = 0;
  // The `<=` test lets a last component with no slash after it be taken, and min turns npos into
  // the end.
  while (start <= path.size()) {
    const std::size_t slash = std::min(path.find('/', start), path.size());
    if (slash > start) components.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  if (components.size() < 2) return std::nullopt;
  std::string folder = path.front() == '/' ? "/" : "";
  // For "/opt/manual.pdf" the components are {opt, manual.pdf}: "/" plus "opt/" gives "/opt/", and
  // the loop below never runs.
  folder += std::string(components.front()) + "/";
  for (std::size_t i = 1; i + 1 < components.size(); ++i) {
    if (i > 1) folder += "/";
    folder += components[i];
  }
  return folder;
}

bool VariousFilesOpen::Open() { return OpenWatched() != nullptr; }

std::unique_ptr<ProgramRun> VariousFilesOpen::OpenWatched() {
  if (FileName_.empty()) return nullptr;
  if (FileName_.compare(0, 7, "http://") == 0) {
    return Launcher_.OpenWebAddress(FileName_) ? FinishedRun(0) : nullptr;
  }
  const auto folder = DocumentFolder(FileName_);
  if (!folder) return nullptr;
  return Launcher_.OpenFileWatched(FileName_, *folder);
}

}  // namespace sorano
