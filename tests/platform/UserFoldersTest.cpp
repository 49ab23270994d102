/*
 * Tests the user-folder helpers against real folders and environment variables. MadeFolder
 * remembers the folder it created and no later one of the same name. TemporaryFolder,
 * DesktopFolder and HomeFolder pick a folder from variables with fallbacks. InspectPrivateFolder,
 * MakePrivateFolder, GroupHoldsOthers and InspectTrust judge mode-0700 folders and who besides the
 * owner may write. ScopedVariable and UnsetVariable restore each variable when their scope ends,
 * so no test leaks changes into the next.
 */
#include "platform/UserFolders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "support/TestSupport.h"

namespace sorano {
namespace {

using test::ScopedVariable;

TEST(MadeFolder, OnlyTheFolderMadeCountsNotOneMadeLaterUnderItsName) {
  test::TempDir root;
  const std::string path = root / "handover";
  test::WriteBytes(root / "taken", "x");
  // Make fails on a name already taken by a file and on a path whose parent is missing.
  EXPECT_EQ(MadeFolder::Make(root / "taken"), nullptr);
  EXPECT_EQ(MadeFolder::Make(root / "missing/handover"), nullptr);
  const auto folder = MadeFolder::Make(path);
  ASSERT_NE(folder, nullptr);
  struct stat st {};
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(folder->StillThere());
  // HoldsOwnFolder is true only for a subfolder: nothing of that name, or a file, gives false.
  EXPECT_FALSE(folder->HoldsOwnFolder("update"));
  test::WriteBytes(path + "/update", "a file is no signal");
  EXPECT_FALSE(folder->HoldsOwnFolder("update"));
  std::filesystem::remove(path + "/update");
  std::filesystem::create_directory(path + "/update");
  EXPECT_TRUE(folder->HoldsOwnFolder("update"));
  // Removed and made again by someone: not the same folder, and its content is not looked at.
  std::filesystem::remove_all(path);
  std::filesystem::create_directories(path + "/update");
  EXPECT_FALSE(folder->StillThere());
  EXPECT_FALSE(folder->HoldsOwnFolder("update"));
  // Remove still reports success but leaves the new folder and its content in place, as it is not
  // the one Make created.
  EXPECT_TRUE(folder->Remove());
  EXPECT_TRUE(std::filesystem::exists(path + "/update"));
}

TEST(UserFolders, TemporaryFolderFollowsTmpdirAndFallsBackToTmp) {
  test::TempDir dir;
  {
    // The trailing slash is dropped from the answer.
    ScopedVariable tmp("TMPDIR", dir.Path() + "/");
    EXPECT_EQ(TemporaryFolder(), dir.Path());
  }
  ScopedVariable tmp("TMPDIR", dir / "missing");
  // A TMPDIR naming no existing folder falls back to /tmp.
  EXPECT_EQ(TemporaryFolder(), "/tmp");
}

TEST(UserFolders, DesktopFromUserDirsFileElseHomeDesktopElseHome) {
  test::TempDir home;
  ScopedVariable homeVar("HOME", home.Path());
  ScopedVariable config("XDG_CONFIG_HOME", home / "config");
  ::unsetenv("XDG_DESKTOP_DIR");
  // With no user-dirs file and no Desktop folder, the home itself is the desktop.
  EXPECT_EQ(DesktopFolder(), home.Path());

  std::filesystem::create_directories(home / "Desktop");
  EXPECT_EQ(DesktopFolder(), home / "Desktop");

  std::filesystem::create_directories(home / "config");
  std::filesystem::create_directories(home / "デスクトップ");
  // An entry in user-dirs.dirs under the config folder, with $HOME expanded, wins over ~/Desktop
  // even though both exist.
  test::WriteBytes(home / "config/user-dirs.dirs",
                   "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/デスクトップ\"\n");
  EXPECT_EQ(DesktopFolder(), home / "デスクトップ");
}

TEST(UserFolders, PrivateFolderIsMadeWithMode0700AndOnlyOnce) {
  test::TempDir dir;
  const std::string path = dir / "sorano";
  EXPECT_EQ(InspectPrivateFolder(path), FolderOwnership::Missing);
  ASSERT_TRUE(MakePrivateFolder(path));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(InspectPrivateFolder(path), FolderOwnership::OwnFolder);
  // A second call returns false because the folder already exists, even though this test made it.
  EXPECT_FALSE(MakePrivateFolder(path));
}

TEST(UserFolders, LinksAndFilesAreForeign) {
  test::TempDir dir;
  std::filesystem::create_directories(dir / "real");
  ASSERT_EQ(::symlink((dir / "real").c_str(), (dir / "link").c_str()), 0);
  test::WriteBytes(dir / "file", "");
  // A link to a real folder is Foreign, though EntryExists still sees the link itself.
  EXPECT_EQ(InspectPrivateFolder(dir / "link"), FolderOwnership::Foreign);
  EXPECT_EQ(InspectPrivateFolder(dir / "file"), FolderOwnership::Foreign);
  EXPECT_TRUE(EntryExists(dir / "link"));
  EXPECT_FALSE(EntryExists(dir / "none"));
}

// Unsets an environment variable for the object's life and puts the old value back.
class UnsetVariable {
 public:
  explicit UnsetVariable(const char* name) : Name_(name) {
    // Old_ stays empty when the variable was not set, so the destructor leaves it unset.
    if (const char* old = std::getenv(name)) Old_ = old;
    ::unsetenv(name);
  }
  ~UnsetVariable() {
    if (Old_) ::setenv(Name_, Old_->c_str(), 1);
  }
  UnsetVariable(const UnsetVariable&) = delete;
  UnsetVariable& operator=(const UnsetVariable&) = delete;

 private:
  const char* Name_;
  std::optional<std::string> Old_;
};

TEST(UserFolders, AHomeNotGivenOrNotAbsoluteIsTheUserDatabasesNeverTmp) {
  // cron, env -i and some service managers start programs without a usable $HOME: a folder
  // under /tmp in its place could be made first by any local user.
  const auto own = DatabaseHomeFolder();
  ASSERT_TRUE(own) << "this user has no home in the user database";
  EXPECT_EQ(own->front(), '/');
  // An empty, relative or dot HOME is passed over for the database's home.
  for (const char* value : {"", "relative/home", "."}) {
    SCOPED_TRACE(value);
    ScopedVariable home("HOME", value);
    EXPECT_EQ(HomeFolder(), own);
  }
  {
    UnsetVariable home("HOME");
    EXPECT_EQ(HomeFolder(), own);
  }
  test::TempDir dir;
  // An absolute HOME is taken, with its trailing slash dropped.
  ScopedVariable home("HOME", dir.Path() + "/");
  EXPECT_EQ(HomeFolder(), dir.Path());
}

TEST(UserFolders, AGroupIsPrivateWhenItHoldsItsOwnerAlone) {
  const struct {
    std::vector<std::string> Members;
    const char* Owner;
    bool Others;
  } cases[] = {
      {{"alice"}, "alice", false},
      {{"alice", "alice"}, "alice", false},  // her primary group, which also lists her
      {{"alice", "bob"}, "alice", true},
      {{"bob"}, "alice", true},
      {{}, "alice", true},  // a group of no user, which programs write through
      {{"alice"}, "", true},
  };
  // Others is true unless the owner is the group's only member: a repeated owner name still counts
  // as one, while an empty member list or an empty owner counts as others.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Members.size());
    EXPECT_EQ(GroupHoldsOthers(c.Members, c.Owner), c.Others);
  }
}

TEST(UserFolders, TrustGoesByOwnerAndWhoElseMayWrite) {
  test::TempDir dir;
  const std::string folder = dir / "data";
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  const std::string file = folder + "/KEN_ALL.CSV";
  test::WriteBytes(file, "x");
  const struct {
    const char* What;
    std::string Path;
    mode_t Mode;
    Trust Expect;
  } cases[] = {
      {"a private folder", folder, 0700, Trust::Trusted},
      {"a folder all may read", folder, 0755, Trust::Trusted},
      {"a folder all may write", folder, 0777, Trust::OthersMayWrite},
      {"even with the sticky bit", folder, 01777, Trust::OthersMayWrite},
      {"a file all may write", file, 0646, Trust::OthersMayWrite},
      {"a file", file, 0644, Trust::Trusted},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    ASSERT_EQ(::chmod(c.Path.c_str(), c.Mode), 0);
    // The sticky bit does not lift OthersMayWrite, since anyone may still add entries to such a
    // folder.
    EXPECT_EQ(InspectTrust(c.Path), c.Expect);
  }
  ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
  EXPECT_EQ(InspectTrust(dir / "missing"), Trust::Missing);
  // A link counts as what it leads to.
  std::filesystem::create_symlink(file, dir / "link");
  ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
  // InspectTrust follows the link, so the file's mode 0666 decides.
  EXPECT_EQ(InspectTrust(dir / "link"), Trust::OthersMayWrite);
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);

  // Giving the folder to another owner or group needs root, so the rest is skipped for other
  // users.
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user or group";
  // The group nogroup is no owner's own: nobody, and on Debian other system users, are in it.
  ASSERT_EQ(::chown(folder.c_str(), 0, 65534), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0770), 0);
  // Group write in a group that holds others counts as others writing.
  EXPECT_EQ(InspectTrust(folder), Trust::OthersMayWrite);
  ASSERT_EQ(::chown(folder.c_str(), 65534, 0), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
  // Owned by another user, the folder is ForeignOwner even at mode 0700.
  EXPECT_EQ(InspectTrust(folder), Trust::ForeignOwner);
}

}  // namespace
}  // namespace sorano
