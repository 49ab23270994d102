#pragma once
// The folders the program takes from the user's session, and the private folders it makes in
// them: each is looked up afresh, from the environment and the file system.

#include <memory>
#include <optional>
#include <string>

namespace sorano {

// The system's temporary folder: $TMPDIR when it names a folder, else /tmp; nullopt when
// neither is a folder. No trailing "/".
std::optional<std::string> TemporaryFolder();

// The user's private runtime folder, $XDG_RUNTIME_DIR, when it is set and names a folder.
std::optional<std::string> UserRuntimeFolder();

// The user's desktop folder: $XDG_DESKTOP_DIR, else XDG_DESKTOP_DIR of the user-dirs.dirs file
// in $XDG_CONFIG_HOME (or ~/.config), else ~/Desktop; the home folder itself when the result is
// not a folder; nullopt without a home.
std::optional<std::string> DesktopFolder();

// Where the user's desktop folder belongs, whether or not it exists yet: $XDG_DESKTOP_DIR,
// else XDG_DESKTOP_DIR of the user-dirs.dirs file, else ~/Desktop; nullopt without a home.
std::optional<std::string> DesktopFolderPath();

// What stands at a path that should be a folder private to this user.
enum class FolderOwnership { Missing, OwnFolder, Foreign };

// Inspects `path` without following a link: Missing when nothing is there, OwnFolder for a
// folder owned by this user, Foreign for anything else (a link, a file, another user's folder).
FolderOwnership InspectPrivateFolder(const std::string& path);

// Creates the folder `path` with mode 0700. False when anything is already there or the folder
// cannot be made.
bool MakePrivateFolder(const std::string& path);

// True when any entry stands at `path`; a link counts itself and is not followed.
bool EntryExists(const std::string& path);

// A folder this process made, private to the user, followed through open handles of it and of
// its parent folder: only that very folder counts, so a folder that anyone makes later under the
// same name (in a shared temporary folder, say) is never taken for it.
class MadeFolder {
 public:
  // Makes the folder `path` (mode 0700) and holds it; nullptr when anything stands there
  // already, the parent folder cannot be opened or the folder cannot be made.
  static std::unique_ptr<MadeFolder> Make(const std::string& path);
  ~MadeFolder();
  MadeFolder(const MadeFolder&) = delete;
  MadeFolder& operator=(const MadeFolder&) = delete;

  // True while the entry of the folder's name in its parent, not followed if a link, is the
  // folder made: the same device, inode and owner.
  bool StillThere() const;

  // True when a folder `name`, owned by this user, stands inside the folder made (looked up
  // through its own handle, so nothing else of that name counts).
  bool HoldsOwnFolder(const std::string& name) const;

  // Removes the folder made with everything in it, when it is still there; true when it is gone.
  bool Remove();

 private:
  MadeFolder(std::string path, int parent, int self);
  std::string Path_;
  std::string Name_;
  int Parent_ = -1;
  int Self_ = -1;
  unsigned long long Device_ = 0, Inode_ = 0;
};

}  // namespace sorano
