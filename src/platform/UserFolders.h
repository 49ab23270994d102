#pragma once
// The folders the program takes from the user's session, and the private folders it makes in
// them: each is looked up afresh, from the environment and the file system.

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sorano {

// This user's home folder as the user database gives it (never the environment); nullopt when
// the database has none for this user.
std::optional<std::string> DatabaseHomeFolder();

// This user's home folder: $HOME when it holds an absolute path, else the user database's (for
// sessions without one: cron, env -i, some service managers); nullopt when there is neither.
// Never a shared folder such as /tmp in its place, where another user could make it first.
std::optional<std::string> HomeFolder();

// How far what stands at a path can be relied on not to be changed by another user.
enum class Trust {
  Trusted,         // owned by this user or by root, and writable by no one else
  Missing,         // nothing there
  ForeignOwner,    // owned by another user
  OthersMayWrite,  // writable by all, or by a group that holds another user
};

// What stands at `path` (links followed: what counts is where they lead), looked at through a
// handle of it: Trusted when it is owned by this user or by root and no one else may write it:
// not writable by all, and writable by its group only when that group holds its owner alone (a
// private group, as Debian's umask 002 gives). Missing also when the path cannot be looked at.
Trust InspectTrust(const std::string& path);

// The same for what the open descriptor `fd` stands for.
Trust InspectTrust(int fd);

// True when a group whose users are `members` (those whose primary group it is and those it
// lists; a name may come twice) holds someone other than `owner`, or no one at all (a group of
// no user is one that programs write through).
bool GroupHoldsOthers(const std::vector<std::string>& members, const std::string& owner);

// The system's temporary folder: $TMPDIR when it names a folder, else /tmp; nullopt when
// neither is a folder. No trailing "/".
std::optional<std::string> TemporaryFolder();

// The user's private runtime folder, $XDG_RUNTIME_DIR, when it is set and names a folder.
std::optional<std::string> UserRuntimeFolder();

// The user's desktop folder: $XDG_DESKTOP_DIR, else XDG_DESKTOP_DIR of the user-dirs.dirs file
// in $XDG_CONFIG_HOME (or ~/.config), else ~/Desktop; the home folder itself when the result is
// not a folder; nullopt without a home (HomeFolder).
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
