// Where the program finds its parts: beside it in the build folder, or under share/sorano after
// an installation, with the user's own folders for what it writes.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Installation.h"
#include "platform/UserFolders.h"
#include "support/TestSupport.h"

namespace sorano {
namespace {

TEST(InstallationTest, TheBuildFolderKeepsEverythingBesideTheProgram) {
  test::TempDir root;
  std::filesystem::create_directories(root / "sorano/data");
  const InstallationLayout layout = FindInstallation(root / "sorano");
  EXPECT_FALSE(layout.Installed);
  EXPECT_EQ(layout.AppDir, root / "sorano");
  EXPECT_EQ(layout.DataDir, root / "sorano/data");
  EXPECT_EQ(layout.SetupRoot, root / "sorano");
  EXPECT_EQ(layout.WorkDir, root / "sorano/work");
  EXPECT_EQ(PostalDataFolder(layout), root / "sorano/data");
  // The shipped data are the updated ones; no folder of the user's is made.
  EXPECT_EQ(ShippedDataFolder(layout), "");
  EXPECT_TRUE(MakeUserFolders(layout));
  EXPECT_FALSE(std::filesystem::exists(root / "sorano/work"));
}

TEST(InstallationTest, ANewAccountsFoldersAreMadeAsTheProgramsNeedThem) {
  test::TempDir root;
  std::filesystem::create_directories(root / "usr/bin");
  std::filesystem::create_directories(root / "usr/share/sorano/data");
  // A home with nothing of the program's in it yet, not even ~/.local.
  std::filesystem::create_directories(root / "home");
  test::ScopedVariable home("HOME", root / "home");
  test::ScopedVariable data("XDG_DATA_HOME", "");
  test::ScopedVariable state("XDG_STATE_HOME", "");
  const InstallationLayout layout = FindInstallation(root / "usr/bin");
  ASSERT_TRUE(layout.Installed);
  EXPECT_TRUE(MakeUserFolders(layout));
  EXPECT_TRUE(std::filesystem::is_directory(root / "home/.local/share/sorano/data"));
  EXPECT_TRUE(std::filesystem::is_directory(root / "home/.local/state/sorano"));
  // The work folder itself is the window's to make and remove.
  EXPECT_FALSE(std::filesystem::exists(layout.WorkDir));
  EXPECT_TRUE(MakeUserFolders(layout));
}

TEST(InstallationTest, AnInstallationWritesToTheUsersFoldersAndReadsThemFirst) {
  test::TempDir root;
  std::filesystem::create_directories(root / "usr/bin");
  std::filesystem::create_directories(root / "usr/share/sorano/data");
  test::ScopedVariable data("XDG_DATA_HOME", root / "home/.local/share");
  test::ScopedVariable state("XDG_STATE_HOME", root / "home/.local/state");
  const InstallationLayout layout = FindInstallation(root / "usr/bin");
  EXPECT_TRUE(layout.Installed);
  EXPECT_EQ(layout.AppDir, root / "usr/share/sorano");
  EXPECT_EQ(layout.DataDir, root / "home/.local/share/sorano/data");
  EXPECT_EQ(layout.SetupRoot, root / "home/.local/share/sorano");
  EXPECT_EQ(layout.WorkDir, root / "home/.local/state/sorano/work");
  // The shipped data until the user installs an edition of their own.
  EXPECT_EQ(PostalDataFolder(layout), layout.AppDir + "/data");
  ASSERT_TRUE(MakeFolders(layout.DataDir));
  test::WriteBytes(layout.DataDir + "/KEN_ALL.CSV", "x");
  EXPECT_EQ(PostalDataFolder(layout), layout.DataDir);

  // Each data file is looked for on its own.
  EXPECT_EQ(DataFileFolder(layout, "JIGYOSYO.CSV"), layout.AppDir + "/data");
  test::WriteBytes(layout.DataDir + "/JIGYOSYO.CSV", "x");
  EXPECT_EQ(DataFileFolder(layout, "JIGYOSYO.CSV"), layout.DataDir);
  EXPECT_EQ(ShippedDataFolder(layout), layout.AppDir + "/data");

  // Without the XDG variables, the home folder's defaults.
  test::ScopedVariable home("HOME", root / "home");
  test::ScopedVariable noData("XDG_DATA_HOME", "");
  test::ScopedVariable noState("XDG_STATE_HOME", "relative/is/ignored");
  const InstallationLayout plain = FindInstallation(root / "usr/bin");
  EXPECT_EQ(plain.DataDir, root / "home/.local/share/sorano/data");
  EXPECT_EQ(plain.WorkDir, root / "home/.local/state/sorano/work");
}

TEST(InstallationTest, WithoutAUsableHomeTheUsersFoldersAreInTheDatabasesHomeNeverInTmp) {
  // Nothing is made here: the layout is only where the folders belong.
  test::TempDir root;
  std::filesystem::create_directories(root / "usr/bin");
  std::filesystem::create_directories(root / "usr/share/sorano/data");
  test::ScopedVariable noData("XDG_DATA_HOME", "");
  test::ScopedVariable noState("XDG_STATE_HOME", "");
  const auto own = DatabaseHomeFolder();
  ASSERT_TRUE(own);
  for (const char* value : {"", "relative"}) {
    SCOPED_TRACE(value);
    test::ScopedVariable home("HOME", value);
    const InstallationLayout layout = FindInstallation(root / "usr/bin");
    EXPECT_EQ(layout.DataDir, *own + "/.local/share/sorano/data");
    EXPECT_EQ(layout.SetupRoot, *own + "/.local/share/sorano");
    EXPECT_EQ(layout.WorkDir, *own + "/.local/state/sorano/work");
  }
}

}  // namespace
}  // namespace sorano
