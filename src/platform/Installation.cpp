/*
 * Decides where the program's shared files, data, setup root and work folder live. When the
 * program runs in place, they sit beside the executable. When it is installed, shared files are
 * under share/sorano and per-user folders sit under the XDG data and state homes. The data-folder
 * helpers prefer a user's copy of a data file over the shipped one, and MakeUserFolders creates
 * the per-user folders an installed layout needs.
 */
#include "platform/Installation.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/FileSystem.h"
#include "platform/UserFolders.h"

namespace sorano {
namespace {

// An XDG base folder: the variable when it holds an absolute path, else ~/<fallback>; empty
// when there is no home (HomeFolder) to put it in.
std::string BaseFolder(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  // A relative or empty value is ignored and the home fallback is used.
  if (value != nullptr && value[0] == '/') return value;
  const auto home = HomeFolder();
  return home ? *home + "/" + fallback : std::string();
}

// `base` + `rest`, or empty without a base.
std::string Below(const std::string& base, const char* rest) {
  return base.empty() ? std::string() : base + rest;
}

}  // namespace

InstallationLayout FindInstallation(const std::string& executableDir) {
  InstallationLayout layout;
  // The executable's path has its links resolved, so "bin/.." is the prefix.
  const std::string shared =
      std::filesystem::path(executableDir + "/../share/sorano").lexically_normal().string();
  // A data or help folder beside the executable means running in place even when a share folder
  // exists; no share folder also means in place.
  const bool inPlace = IsDirectory(executableDir + "/data") || IsDirectory(executableDir + "/help");
  if (inPlace || !IsDirectory(shared)) {
    layout.AppDir = executableDir;
    layout.DataDir = executableDir + "/data";
    layout.SetupRoot = executableDir;
    layout.WorkDir = executableDir + "/work";
    return layout;
  }
  layout.Installed = true;
  layout.AppDir = shared;
  // Without a home, SetupRoot, DataDir and WorkDir stay empty; Below keeps them empty instead of
  // making paths that start at "/sorano".
  layout.SetupRoot = Below(BaseFolder("XDG_DATA_HOME", ".local/share"), "/sorano");
  layout.DataDir = Below(layout.SetupRoot, "/data");
  layout.WorkDir = Below(BaseFolder("XDG_STATE_HOME", ".local/state"), "/sorano/work");
  return layout;
}

std::string PostalDataFolder(const InstallationLayout& layout) {
  return DataFileFolder(layout, "KEN_ALL.CSV");
}

std::string DataFileFolder(const InstallationLayout& layout, const std::string& fileName) {
  // The user's copy is used only when a regular file of that name is in DataDir; otherwise the
  // shipped folder is given, even when the file is missing there too.
  if (!layout.DataDir.empty() && IdentifyFile(layout.DataDir + "/" + fileName)) {
    return layout.DataDir;
  }
  return layout.AppDir + "/data";
}

std::string ShippedDataFolder(const InstallationLayout& layout) {
  const std::string shipped = layout.AppDir + "/data";
  // Empty in the in-place layout, where the shipped folder is the data folder, so the same folder
  // is never given twice.
  return shipped == layout.DataDir ? std::string() : shipped;
}

bool MakeUserFolders(const InstallationLayout& layout) {
  if (!layout.Installed) return true;
  // Only the work folder's parent is made here, such as ".../sorano" for ".../sorano/work". state
  // is computed first, so both folders are tried even when one fails.
  const std::size_t slash = layout.WorkDir.rfind('/');
  const bool state = slash == std::string::npos || MakeFolders(layout.WorkDir.substr(0, slash));
  return MakeFolders(layout.DataDir) && state;
}

bool MakeFolders(const std::string& path) {
  // An empty path is false; an existing folder is true.
  if (path.empty() || IsDirectory(path)) return !path.empty();
  const std::size_t slash = path.find_last_of('/');
  // Parents are made first by recursion, stopping at the root (slash at 0); each folder gets mode
  // 0700, not MakeDirectory's 0777.
  if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash))) return false;
  if (::mkdir(path.c_str(), 0700) == 0) return true;
  return errno == EEXIST && IsDirectory(path);
}

}  // namespace sorano
