#include "platform/InstanceLock.h"

#include <gtest/gtest.h>
#include <pwd.h>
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

// This user's home folder as the user database has it.
std::string DatabaseHome() {
  const passwd* entry = ::getpwuid(::geteuid());
  return entry != nullptr ? entry->pw_dir : "";
}

// The host's name as the lock's name carries it.
std::string HostName() {
  char name[256] = {};
  ::gethostname(name, sizeof name - 1);
  return name;
}

TEST(FileInstanceLock, DefaultPathIsTheSameInEverySessionOfThisMachine) {
  // A home shared by several machines holds one lock per host.
  const std::string expected = DatabaseHome() + "/.sorano/Sorano-" + HostName() + ".lock";
  EXPECT_EQ(FileInstanceLock::DefaultPath("Sorano"), expected);
  // ssh, su and cron set these otherwise, or not at all.
  test::TempDir runtime, temp, home;
  test::ScopedVariable runtimeVar("XDG_RUNTIME_DIR", runtime.Path());
  test::ScopedVariable tmpVar("TMPDIR", temp.Path());
  test::ScopedVariable homeVar("HOME", home.Path());
  EXPECT_EQ(FileInstanceLock::DefaultPath("Sorano"), expected);
}

TEST(FileInstanceLock, NoOtherUserCanWriteOnTheWayToTheDefaultLock) {
  // Where another user may make entries (a shared /tmp, even with its sticky bit) they could make
  // the lock's folder or file first and block every start for good.
  std::filesystem::path folder =
      std::filesystem::path(FileInstanceLock::DefaultPath("Sorano")).parent_path();
  ASSERT_FALSE(folder.empty());
  for (auto p = folder; !p.empty(); p = p.parent_path()) {
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0) {
      SCOPED_TRACE(p.string());
      EXPECT_TRUE(st.st_uid == ::geteuid() || st.st_uid == 0);
      EXPECT_EQ(st.st_mode & S_IWOTH, 0u);
    }
    if (p == p.root_path()) break;
  }
}

}  // namespace
}  // namespace sorano
