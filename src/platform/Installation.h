#pragma once
// Where the program's parts are. Run from its build folder, everything sits beside the
// executable, as it always has: data/, help/, sub_program/ and, while the window runs, work/.
// Installed (cmake --install), the executables are in <prefix>/bin and the shipped parts in
// <prefix>/share/sorano, which the user may not be able to write: what the program writes (the
// work folder, setup.dat, updated postal data) then goes to the user's own folders,
// $XDG_DATA_HOME/sorano (~/.local/share/sorano) and $XDG_STATE_HOME/sorano
// (~/.local/state/sorano), and postal data found there is used before the shipped one. The home
// folder is the user's own (HomeFolder), never a shared one.

#include <string>

namespace sorano {

// The folders of one installation (or build folder) and of its user.
struct InstallationLayout {
  // The folder holding help/, sub_program/ and the shipped data/.
  std::string AppDir;
  // Where the postal data is installed and updated: AppDir + "/data" in the build folder,
  // else $XDG_DATA_HOME/sorano/data.
  std::string DataDir;
  // The folder whose data/setup.dat holds the matching setting: AppDir in the build folder,
  // else $XDG_DATA_HOME/sorano.
  std::string SetupRoot;
  // The window's work folder: AppDir + "/work" in the build folder, else
  // $XDG_STATE_HOME/sorano/work.
  // In an installation whose user has no home folder, the user's folders are empty: nothing is
  // read or written in their place.
  std::string WorkDir;
  // True for an installation under <prefix>/share/sorano.
  bool Installed = false;
};

// The layout for an executable in `executableDir`: the build folder's when that folder holds
// data/ or help/; an installation's when ../share/sorano exists beside it; otherwise the build
// folder's (so a bare copy behaves as it always did). Reads the environment and the file
// system; creates nothing.
InstallationLayout FindInstallation(const std::string& executableDir);

// The folder whose postal data the program reads: DataDir when it holds KEN_ALL.CSV, else the
// shipped AppDir + "/data".
std::string PostalDataFolder(const InstallationLayout& layout);

// The folder whose data file `fileName` ("KEN_ALL.CSV", "JIGYOSYO.CSV") the program reads:
// DataDir when it holds that file, else the shipped AppDir + "/data". Each file is looked for
// on its own, so an update of one leaves the other where it was found.
std::string DataFileFolder(const InstallationLayout& layout, const std::string& fileName);

// The shipped data folder, AppDir + "/data", when it is not the folder updates go to (an
// installation); empty in a build folder, where the two are one.
std::string ShippedDataFolder(const InstallationLayout& layout);

// Makes the user's own folders of an installation that are still missing, as every program of
// it does before it reads or writes anything there: DataDir (which holds setup.dat) and the
// folder above WorkDir. Does nothing in a build folder. True when they are folders afterwards.
bool MakeUserFolders(const InstallationLayout& layout);

// Creates `path` and the folders above it that are missing (mode 0700 for the new ones); true
// when it is a folder afterwards.
bool MakeFolders(const std::string& path);

}  // namespace sorano
