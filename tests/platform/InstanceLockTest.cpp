#include "platform/InstanceLock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/TestSupport.h"

namespace sorano {
namespace {

TEST(FileInstanceLock, SecondHolderIsTurnedAwayUntilTheFirstGoes) {
  test::TempDir dir;
  const std::string path = dir / "Sorano.lock";
  auto first = std::make_unique<FileInstanceLock>(path);
  ASSERT_EQ(first->Acquire(), LockOutcome::Acquired);

  FileInstanceLock second(path);
  EXPECT_EQ(second.Acquire(), LockOutcome::AlreadyHeld);

  first.reset();
  EXPECT_EQ(second.Acquire(), LockOutcome::Acquired);
}

TEST(FileInstanceLock, RefusesALinkPlantedInItsPlace) {
  test::TempDir dir;
  test::WriteBytes(dir / "target", "x");
  ASSERT_EQ(::symlink((dir / "target").c_str(), (dir / "Sorano.lock").c_str()), 0);
  FileInstanceLock lock(dir / "Sorano.lock");
  EXPECT_EQ(lock.Acquire(), LockOutcome::Failed);
  EXPECT_EQ(test::ReadBytes(dir / "target"), "x");
}

TEST(FileInstanceLock, FailsWhereNoFileCanBeMade) {
  test::TempDir dir;
  FileInstanceLock lock(dir / "missing/deeper/Sorano.lock");
  EXPECT_EQ(lock.Acquire(), LockOutcome::Failed);
  FileInstanceLock unnamed("");
  EXPECT_EQ(unnamed.Acquire(), LockOutcome::Failed);
}

TEST(FileInstanceLock, MakesItsFolderPrivate) {
  test::TempDir dir;
  FileInstanceLock lock(dir / "Sorano-lock/Sorano.lock");
  ASSERT_EQ(lock.Acquire(), LockOutcome::Acquired);
  struct stat st {};
  ASSERT_EQ(::lstat((dir / "Sorano-lock").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(FileInstanceLock, RefusesAFolderThatIsALinkOrAFile) {
  test::TempDir dir;
  std::filesystem::create_directory(dir / "elsewhere");
  ASSERT_EQ(::symlink((dir / "elsewhere").c_str(), (dir / "linked").c_str()), 0);
  FileInstanceLock linked(dir / "linked/Sorano.lock");
  EXPECT_EQ(linked.Acquire(), LockOutcome::Failed);
  EXPECT_TRUE(std::filesystem::is_empty(dir / "elsewhere"));

  test::WriteBytes(dir / "file", "x");
  FileInstanceLock inFile(dir / "file/Sorano.lock");
  EXPECT_EQ(inFile.Acquire(), LockOutcome::Failed);
}

TEST(FileInstanceLock, DefaultPathIsTheSameInEverySession) {
  const std::string expected = "/tmp/Sorano-lock-" + std::to_string(::geteuid()) + "/Sorano.lock";
  EXPECT_EQ(FileInstanceLock::DefaultPath("Sorano"), expected);
  test::TempDir runtime, temp, home;
  test::ScopedVariable runtimeVar("XDG_RUNTIME_DIR", runtime.Path());
  test::ScopedVariable tmpVar("TMPDIR", temp.Path());
  test::ScopedVariable homeVar("HOME", home.Path());
  EXPECT_EQ(FileInstanceLock::DefaultPath("Sorano"), expected);
}

}  // namespace
}  // namespace sorano
