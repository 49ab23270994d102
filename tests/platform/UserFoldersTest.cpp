#include "platform/UserFolders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "support/TestSupport.h"

namespace sorano {
namespace {

using test::ScopedVariable;

TEST(MadeFolder, OnlyTheFolderMadeCountsNotOneMadeLaterUnderItsName) {
  test::TempDir root;
  const std::string path = root / "handover";
  test::WriteBytes(root / "taken", "x");
  EXPECT_EQ(MadeFolder::Make(root / "taken"), nullptr);
  EXPECT_EQ(MadeFolder::Make(root / "missing/handover"), nullptr);
  const auto folder = MadeFolder::Make(path);
  ASSERT_NE(folder, nullptr);
  struct stat st {};
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(folder->StillThere());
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
  EXPECT_TRUE(folder->Remove());
  EXPECT_TRUE(std::filesystem::exists(path + "/update"));
}

TEST(UserFolders, TemporaryFolderFollowsTmpdirAndFallsBackToTmp) {
  test::TempDir dir;
  {
    ScopedVariable tmp("TMPDIR", dir.Path() + "/");
    EXPECT_EQ(TemporaryFolder(), dir.Path());
  }
  ScopedVariable tmp("TMPDIR", dir / "missing");
  EXPECT_EQ(TemporaryFolder(), "/tmp");
}

TEST(UserFolders, DesktopFromUserDirsFileElseHomeDesktopElseHome) {
  test::TempDir home;
  ScopedVariable homeVar("HOME", home.Path());
  ScopedVariable config("XDG_CONFIG_HOME", home / "config");
  ::unsetenv("XDG_DESKTOP_DIR");
  EXPECT_EQ(DesktopFolder(), home.Path());

  std::filesystem::create_directories(home / "Desktop");
  EXPECT_EQ(DesktopFolder(), home / "Desktop");

  std::filesystem::create_directories(home / "config");
  std::filesystem::create_directories(home / "デスクトップ");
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
  EXPECT_FALSE(MakePrivateFolder(path));
}

TEST(UserFolders, LinksAndFilesAreForeign) {
  test::TempDir dir;
  std::filesystem::create_directories(dir / "real");
  ASSERT_EQ(::symlink((dir / "real").c_str(), (dir / "link").c_str()), 0);
  test::WriteBytes(dir / "file", "");
  EXPECT_EQ(InspectPrivateFolder(dir / "link"), FolderOwnership::Foreign);
  EXPECT_EQ(InspectPrivateFolder(dir / "file"), FolderOwnership::Foreign);
  EXPECT_TRUE(EntryExists(dir / "link"));
  EXPECT_FALSE(EntryExists(dir / "none"));
}

}  // namespace
}  // namespace sorano
