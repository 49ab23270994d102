/*
 * Finds the user's folders from the environment and the user database, and judges or makes folders
 * by owner and mode. The home is $HOME when absolute, else the database entry for the effective
 * user; the desktop is XDG_DESKTOP_DIR, then user-dirs.dirs, then home/Desktop. InspectTrust
 * judges a file by its owner and who may write it, expanding a group-writable mode to the group's
 * users. MadeFolder creates a 0700 folder through its parent's descriptor and keeps both
 * descriptors plus device and inode, so later checks and Remove concern that same folder.
 */
#include "platform/UserFolders.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "platform/FileSystem.h"

namespace sorano {
namespace {

std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  // An empty variable counts as unset.
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// XDG_DESKTOP_DIR="$HOME/Desktop" as xdg-user-dirs writes it: quoted, $HOME as the only
// variable.
std::optional<std::string> DesktopFromUserDirs(const std::string& home) {
  const std::string config = Variable("XDG_CONFIG_HOME").value_or(home + "/.config");
  // A missing file reads no lines and gives nullopt.
  std::ifstream in(config + "/user-dirs.dirs");
  const std::string key = "XDG_DESKTOP_DIR=\"";
  for (std::string line; std::getline(in, line);) {
    // The first line starting with the key decides; the value runs to the last quote on that line.
    if (line.compare(0, key.size(), key) != 0) continue;
    std::string value = line.substr(key.size());
    const auto close = value.rfind('"');
    if (close == std::string::npos) return std::nullopt;
    value.resize(close);
    // With home "/home/u", "$HOME/Desktop" becomes "/home/u/Desktop"; any other variable stays
    // unexpanded and the value is refused below as not absolute.
    if (value.compare(0, 5, "$HOME") == 0) value = home + value.substr(5);
    if (value.empty() || value.front() != '/') return std::nullopt;
    return value;
  }
  return std::nullopt;
}

// The buffer the user and group database calls fill.
constexpr std::size_t DatabaseBuffer = 16384;

// The name of the user `uid`; empty when the database has none.
std::string UserName(uid_t uid) {
  std::vector<char> buffer(DatabaseBuffer);
  passwd entry{};
  passwd* found = nullptr;
  // A failed lookup and a missing entry both give an empty name.
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return {};
  }
  return found->pw_name;
}

// Every user of the group `gid`: those it lists and those whose primary group it is.
std::vector<std::string> GroupMembers(gid_t gid) {
  std::vector<std::string> members;
  std::vector<char> buffer(DatabaseBuffer);
  group entry{};
  group* found = nullptr;
  if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    // Explicit members first; the scan below adds users whose primary group it is, so a user may
    // appear twice.
    for (char** member = found->gr_mem; member != nullptr && *member != nullptr; ++member) {
      members.emplace_back(*member);
    }
  }
  ::setpwent();
  passwd user{};
  passwd* next = nullptr;
  // The scan runs over the whole user database, reusing the same buffer.
  while (::getpwent_r(&user, buffer.data(), buffer.size(), &next) == 0 && next != nullptr) {
    if (user.pw_gid == gid) members.emplace_back(user.pw_name);
  }
  ::endpwent();
  return members;
}

}  // namespace

std::optional<std::string> DatabaseHomeFolder() {
  std::vector<char> buffer(DatabaseBuffer);
  passwd entry{};
  passwd* found = nullptr;
  // An entry is used only when its home is an absolute path.
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') {
    return std::nullopt;
  }
  return WithoutTrailingSlash(found->pw_dir);
}

std::optional<std::string> HomeFolder() {
  // $HOME wins only when absolute; otherwise the database answers.
  if (const auto home = Variable("HOME"); home && home->front() == '/') {
    return WithoutTrailingSlash(*home);
  }
  return DatabaseHomeFolder();
}

bool GroupHoldsOthers(const std::vector<std::string>& members, const std::string& owner) {
  // An unknown membership or owner counts as holding others. Members {"u"} with owner "u" gives
  // false; {"u","v"} gives true.
  return members.empty() || owner.empty() ||
         std::any_of(members.begin(), members.end(),
                     [&](const std::string& member) { return member != owner; });
}

Trust InspectTrust(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Trust::Missing;
  // Root-owned files are accepted along with this user's own.
  if (st.st_uid != ::geteuid() && st.st_uid != 0) return Trust::ForeignOwner;
  if ((st.st_mode & S_IWOTH) != 0) return Trust::OthersMayWrite;
  // A group-writable file passes only when the group holds no user but the owner.
  if ((st.st_mode & S_IWGRP) != 0 &&
      GroupHoldsOthers(GroupMembers(st.st_gid), UserName(st.st_uid))) {
    return Trust::OthersMayWrite;
  }
  return Trust::Trusted;
}

Trust InspectTrust(const std::string& path) {
  // A handle that reads nothing: a pipe is not waited on, and what is looked at is one thing.
  const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) return Trust::Missing;
  const Trust trust = InspectTrust(fd);
  ::close(fd);
  return trust;
}

std::optional<std::string> TemporaryFolder() {
  // TMPDIR is used only when it names a folder; else /tmp; else nothing.
  if (const auto tmp = Variable("TMPDIR"); tmp && IsDirectory(*tmp)) {
    return WithoutTrailingSlash(*tmp);
  }
  if (IsDirectory("/tmp")) return std::string("/tmp");
  return std::nullopt;
}

std::optional<std::string> UserRuntimeFolder() {
  const auto runtime = Variable("XDG_RUNTIME_DIR");
  // Only presence and folder type are checked here, not owner or mode.
  if (!runtime || !IsDirectory(*runtime)) return std::nullopt;
  return WithoutTrailingSlash(*runtime);
}

std::optional<std::string> DesktopFolderPath() {
  const auto home = HomeFolder();
  if (!home) return std::nullopt;
  // The environment variable wins over the user-dirs file.
  auto chosen = Variable("XDG_DESKTOP_DIR");
  if (!chosen) chosen = DesktopFromUserDirs(*home);
  return WithoutTrailingSlash(chosen.value_or(*home + "/Desktop"));
}

std::optional<std::string> DesktopFolder() {
  const auto desktop = DesktopFolderPath();
  if (!desktop) return std::nullopt;
  // Reaching here means HomeFolder() already gave a value; a desktop that is not a folder falls
  // back to the home.
  return IsDirectory(*desktop) ? *desktop : *HomeFolder();
}

FolderOwnership InspectPrivateFolder(const std::string& path) {
  struct stat st {};
  // lstat, so a link, even to this user's folder, counts as Foreign; errors other than ENOENT are
  // Foreign too, so a caller does not try to make the folder.
  if (::lstat(path.c_str(), &st) != 0) {
    return errno == ENOENT ? FolderOwnership::Missing : FolderOwnership::Foreign;
  }
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() ? FolderOwnership::OwnFolder
                                                         : FolderOwnership::Foreign;
}

bool MakePrivateFolder(const std::string& path) {
  // Fails when anything already stands there, including a folder another start just made.
  if (::mkdir(path.c_str(), 0700) != 0) return false;
  // The umask can only have narrowed the mode; set it exactly all the same.
  return ::chmod(path.c_str(), 0700) == 0;
}

bool EntryExists(const std::string& path) {
  struct stat st {};
  // lstat, so a dangling link counts as existing.
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace sorano

namespace sorano {

std::unique_ptr<MadeFolder> MadeFolder::Make(const std::string& path) {
  const auto slash = path.rfind('/');
  // "a/b" splits into "a" and "b", "/x" into "/" and "x", "x" into "." and "x"; "a/" leaves an
  // empty name and is refused.
  const std::string parentPath =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return nullptr;
  const int parent = ::open(parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0) return nullptr;
  // Made and then opened through the parent's handle, never through the path again.
  if (::mkdirat(parent, name.c_str(), 0700) != 0) {
    ::close(parent);
    return nullptr;
  }
  // O_NOFOLLOW refuses a link put in the new folder's place between mkdirat and openat.
  const int self = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat st {};
  // fchmod sets exactly 0700, whatever the umask left.
  if (self < 0 || ::fstat(self, &st) != 0 || st.st_uid != ::geteuid() ||
      ::fchmod(self, 0700) != 0) {
    if (self >= 0) ::close(self);
    ::close(parent);
    return nullptr;
  }
  std::unique_ptr<MadeFolder> folder(new MadeFolder(path, parent, self));
  folder->Name_ = name;
  // Device and inode identify this folder for StillThere.
  folder->Device_ = st.st_dev;
  folder->Inode_ = st.st_ino;
  return folder;
}

MadeFolder::MadeFolder(std::string path, int parent, int self)
    : Path_(std::move(path)), Parent_(parent), Self_(self) {}

// Closes both descriptors; the folder itself stays.
MadeFolder::~MadeFolder() {
  ::close(Self_);
  ::close(Parent_);
}

bool MadeFolder::StillThere() const {
  struct stat st {};
  // Looked up by name in the held parent without following links; a different folder under the
  // same name fails the device and inode test.
  if (::fstatat(Parent_, Name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_dev == Device_ && st.st_ino == Inode_ &&
         st.st_uid == ::geteuid();
}

bool MadeFolder::HoldsOwnFolder(const std::string& name) const {
  struct stat st {};
  // `name` is resolved inside this folder, not followed when it is a link.
  if (::fstatat(Self_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

bool MadeFolder::Remove() {
  // A folder already gone or replaced counts as removed, and nothing is deleted.
  if (!StillThere()) return true;
  // Only this user can change what is inside a folder of mode 0700 of this user's, and no other
  // user can take its name away in a shared temporary folder while it stands.
  return DeleteTree(Path_);
}

}  // namespace sorano
