/*
 * Checks ChangeWatch against a real temporary folder tree. A watch over one existing absolute
 * folder hands out a generation number. The number grows when a file inside is written, touched or
 * removed. It stays the same on reads and on changes elsewhere under the same root. Once the
 * folder or one of its parents is renamed, the watch turns inactive and answers a new, larger
 * number on every call, and watches on missing or relative paths are inactive from the start.
 */
#include "platform/ChangeWatch.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/TestSupport.h"

namespace sorano {
namespace {

namespace fs = std::filesystem;

TEST(ChangeWatchTest, AChangeInAFolderStartsANewGeneration) {
  test::TempDir root;
  fs::create_directories(root / "a/work");
  test::WriteBytes(root / "a/work/f.dat", "1");
  ChangeWatch watch({root / "a/work"});
  ASSERT_TRUE(watch.Active());
  const auto g = watch.Generation();
  // Asking twice with no change in between gives the same number, so calling Generation does not
  // itself advance the count.
  EXPECT_EQ(watch.Generation(), g);
  // Reading changes nothing; writing, touching, creating and deleting do.
  (void)test::ReadBytes(root / "a/work/f.dat");
  EXPECT_EQ(watch.Generation(), g);
  test::WriteBytes(root / "a/work/f.dat", "2");
  const auto g2 = watch.Generation();
  EXPECT_GT(g2, g);
  // Only the modification time changes here; the content stays "2".
  fs::last_write_time(root / "a/work/f.dat", fs::file_time_type::clock::now());
  const auto g3 = watch.Generation();
  EXPECT_GT(g3, g2);
  fs::remove(root / "a/work/f.dat");
  EXPECT_GT(watch.Generation(), g3);
  EXPECT_TRUE(watch.Active());
}

TEST(ChangeWatchTest, OtherEntriesOnThePathDoNotCount) {
  test::TempDir root;
  fs::create_directories(root / "a/work");
  ChangeWatch watch({root / "a/work"});
  const auto g = watch.Generation();
  test::WriteBytes(root / "a/other.txt", "x");
  fs::create_directories(root / "b");
  EXPECT_EQ(watch.Generation(), g);
  EXPECT_TRUE(watch.Active());
}

TEST(ChangeWatchTest, AMovedFolderOrParentEndsTheWatch) {
  for (const char* moved : {"a/work", "a"}) {
    SCOPED_TRACE(moved);
    test::TempDir root;
    fs::create_directories(root / "a/work");
    ChangeWatch watch({root / "a/work"});
    const auto g = watch.Generation();
    fs::rename(root / moved, root / (std::string(moved) + ".old"));
    EXPECT_GT(watch.Generation(), g);
    EXPECT_FALSE(watch.Active());
    // An inactive watch never answers the same generation twice.
    EXPECT_NE(watch.Generation(), watch.Generation());
  }
}

TEST(ChangeWatchTest, AMissingOrRelativeFolderIsNotWatched) {
  test::TempDir root;
  EXPECT_FALSE(ChangeWatch({root / "missing"}).Active());
  EXPECT_FALSE(ChangeWatch({"relative/path"}).Active());
}

}  // namespace
}  // namespace sorano
