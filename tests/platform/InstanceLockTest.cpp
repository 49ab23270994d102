#include "platform/InstanceLock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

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
  FileInstanceLock lock(dir / "missing/Sorano.lock");
  EXPECT_EQ(lock.Acquire(), LockOutcome::Failed);
  FileInstanceLock unnamed("");
  EXPECT_EQ(unnamed.Acquire(), LockOutcome::Failed);
}

TEST(FileInstanceLock, DefaultPathIsPrivateToTheUser) {
  test::TempDir runtime;
  ::setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
  EXPECT_EQ(FileInstanceLock::DefaultPath("Sorano"), runtime / "Sorano.lock");

  ::unsetenv("XDG_RUNTIME_DIR");
  test::TempDir temp;
  ::setenv("TMPDIR", temp.Path().c_str(), 1);
  EXPECT_EQ(FileInstanceLock::DefaultPath("Sorano"),
            temp / ("Sorano-" + std::to_string(::geteuid()) + ".lock"));
  ::unsetenv("TMPDIR");
}

}  // namespace
}  // namespace sorano
