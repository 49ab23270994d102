// Installing an edition, going back to the previous one, and an install cut off at any point:
// the data folder always holds one complete edition that the engine can build from.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>

#include "PostalDataFixture.h"
#include "platform/RecordingMessageBox.h"
#include "postal/CheckProgram.h"
#include "postaldata/PostalDataError.h"
#include "postaldata/PostalDataStore.h"
#include "support/TestSupport.h"

namespace sorano {
namespace {

// What a kill does: stops everything at once, tidies nothing.
struct Killed {};

class PostalDataStoreTest : public ::testing::Test {
 protected:
  // An edition of the 47 prefectures whose code 1000001 reads `town`, dated 2026-05-`day`.
  PostalSource Edition(const char* town, int day) {
    const std::string path = Dir / (std::string(town) + ".csv");
    test::WriteBytes(
        path, test::EveryPrefecture(test::KenAllLine("1000001", "東京都", "千代田区", town)));
    ValidationRules rules;
    rules.MinimumRecords = 1;
    PostalSource source = ReadPostalSource(path, rules);
    source.Edition = {2026, 5, day};
    return source;
  }

  // The address the engine finds for 1000001 in the data folder (UTF-8), built as the window
  // builds it (with a work folder) or in memory.
  std::string Lookup(bool inMemory = true) {
    RecordingMessageBox messages;
    CheckProgramOptions options;
    options.InMemory = inMemory;
    options.KenAllPath = Data + "/KEN_ALL.CSV";
    options.WorkDir = Dir / "work";
    options.FixedMatchMode = MatchMode::MatchAll;
    options.WatchForChanges = false;
    CheckProgram engine(Dir.Path(), {&messages, {}, {}}, options);
    EXPECT_FALSE(engine.BuildFailed());
    EXPECT_TRUE(engine.FromPrepared());
    return test::Show(engine.ConvertPostalCode("1000001", nullptr));
  }

  // The names in the data folder, folders with a "/".
  std::set<std::string> Entries() {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Data)) {
      names.insert(e.path().filename().string() + (e.is_directory() ? "/" : ""));
    }
    return names;
  }

  test::TempDir Dir;
  std::string Data = Dir / "data";
  PostalDataStore Store{Data};
  const std::set<std::string> Complete = {"KEN_ALL.CSV", "KEN_ALL.edition", "KEN_ALL.prepared",
                                          "KEN_ALL.previous/"};
};

TEST_F(PostalDataStoreTest, InstallKeepsThePreviousEditionAndRollbackSwapsThem) {
  Store.Install(Edition("千代田", 1));
  EXPECT_EQ(Lookup(), "東京都千代田区千代田");
  EXPECT_FALSE(Store.Previous(PostalKind::KenAll));

  Store.Install(Edition("一ツ橋", 2));
  EXPECT_EQ(Lookup(), "東京都千代田区一ツ橋");
  EXPECT_EQ(Store.Current(PostalKind::KenAll)->Date, (EditionDate{2026, 5, 2}));
  EXPECT_EQ(Store.Previous(PostalKind::KenAll)->Date, (EditionDate{2026, 5, 1}));
  EXPECT_EQ(Entries(), Complete);

  Store.Rollback(PostalKind::KenAll);
  EXPECT_EQ(Lookup(false), "東京都千代田区千代田");
  EXPECT_EQ(Store.Current(PostalKind::KenAll)->Date, (EditionDate{2026, 5, 1}));
  EXPECT_EQ(Store.Previous(PostalKind::KenAll)->Date, (EditionDate{2026, 5, 2}));
  // One step back and forth: rolling back again returns to the newer edition.
  Store.Rollback(PostalKind::KenAll);
  EXPECT_EQ(Lookup(), "東京都千代田区一ツ橋");
  EXPECT_EQ(Entries(), Complete);
}

TEST_F(PostalDataStoreTest, TheShippedEditionStandsUntilTheFirstUpdateAndIsKeptAsThePrevious) {
  // An installation: the shipped folder is only read; the user's folder is empty.
  const std::string shipped = Dir / "share/data";
  PostalDataStore(shipped).Install(Edition("千代田", 1));
  const std::string shippedBytes = test::ReadBytes(shipped + "/KEN_ALL.CSV");
  PostalDataStore user(Data, shipped);
  EXPECT_EQ(user.Current(PostalKind::KenAll)->Date, (EditionDate{2026, 5, 1}));
  EXPECT_EQ(user.CurrentCsvPath(PostalKind::KenAll), shipped + "/KEN_ALL.CSV");
  EXPECT_FALSE(user.Current(PostalKind::Jigyosyo));
  EXPECT_FALSE(user.HasPrevious(PostalKind::KenAll));

  user.Install(Edition("一ツ橋", 2));
  EXPECT_EQ(Lookup(), "東京都千代田区一ツ橋");
  EXPECT_EQ(user.CurrentCsvPath(PostalKind::KenAll), Data + "/KEN_ALL.CSV");
  EXPECT_EQ(user.Previous(PostalKind::KenAll)->Date, (EditionDate{2026, 5, 1}));
  EXPECT_EQ(Entries(), Complete);
  // Back to the shipped edition, with its prepared form; the shipped folder is untouched.
  user.Rollback(PostalKind::KenAll);
  EXPECT_EQ(Lookup(), "東京都千代田区千代田");
  EXPECT_EQ(user.Current(PostalKind::KenAll)->Date, (EditionDate{2026, 5, 1}));
  EXPECT_EQ(test::ReadBytes(shipped + "/KEN_ALL.CSV"), shippedBytes);
  EXPECT_FALSE(std::filesystem::exists(shipped + "/KEN_ALL.previous"));
}

TEST_F(PostalDataStoreTest, AFileCopiedOverByHandIsNotTakenForTheRecordedEdition) {
  Store.Install(Edition("千代田", 1));
  EXPECT_EQ(InstalledEdition(Data + "/KEN_ALL.CSV"), (EditionDate{2026, 5, 1}));
  test::WriteBytes(Data + "/KEN_ALL.CSV",
                   test::EveryPrefecture(test::KenAllLine("1000001", "東京都", "千代田区", "x")));
  const EditionDate today = LocalDate(std::time(nullptr));
  EXPECT_EQ(InstalledEdition(Data + "/KEN_ALL.CSV"), today);
  EXPECT_EQ(Store.Current(PostalKind::KenAll)->Date, today);
  EXPECT_TRUE(Store.Current(PostalKind::KenAll)->Source.empty());
}

TEST_F(PostalDataStoreTest, TheBusinessOfficesFileIsAKindOfItsOwn) {
  Store.Install(Edition("千代田", 1));
  std::string offices;
  for (const std::string& prefecture : test::PrefectureNamesUtf8()) {
    offices += test::JigyosyoLine("0608621", prefecture, "株式会社　見本");
  }
  test::WriteBytes(Dir / "JIGYOSYO.CSV", offices);
  ValidationRules rules;
  rules.MinimumRecords = 1;
  const PostalSource source = ReadPostalSource(Dir / "JIGYOSYO.CSV", rules);
  EXPECT_EQ(source.Kind, PostalKind::Jigyosyo);
  Store.Install(source);
  EXPECT_EQ(test::ReadBytes(Data + "/JIGYOSYO.CSV"), offices);
  EXPECT_EQ(Store.Current(PostalKind::Jigyosyo)->Records, 47);
  EXPECT_FALSE(Store.Previous(PostalKind::Jigyosyo));
  // The postal data itself is untouched.
  EXPECT_EQ(Lookup(), "東京都千代田区千代田");
  EXPECT_FALSE(Store.Previous(PostalKind::KenAll));
}

TEST_F(PostalDataStoreTest, NothingToRollBackToIsSaidAndChangesNothing) {
  EXPECT_THROW(Store.Rollback(PostalKind::KenAll), PostalDataError);
  Store.Install(Edition("千代田", 1));
  try {
    Store.Rollback(PostalKind::KenAll);
    FAIL();
  } catch (const PostalDataError& e) {
    EXPECT_EQ(test::Show(e.Message()), "戻せる前の版の郵便番号データがありません。");
  }
  EXPECT_EQ(Lookup(), "東京都千代田区千代田");
}

TEST_F(PostalDataStoreTest, AFailedWriteLeavesTheInstalledEditionAsItWas) {
  Store.Install(Edition("千代田", 1));
  Store.Install(Edition("一ツ橋", 2));
  const std::string before = test::ReadBytes(Data + "/KEN_ALL.CSV");
  for (InstallStep failAt : {InstallStep::Staged, InstallStep::PreviousKept}) {
    SCOPED_TRACE(static_cast<int>(failAt));
    Store.AfterStep = [failAt](InstallStep step) {
      if (step == failAt) throw FileCreateError("data/.KEN_ALL.CSV.new", ENOSPC);
    };
    try {
      Store.Install(Edition("丸の内", 3));
      FAIL();
    } catch (const FileCreateError& e) {
      EXPECT_NE(test::Show(e.Message()).find("ディスクの空き容量が足りません"), std::string::npos);
    }
    EXPECT_EQ(test::ReadBytes(Data + "/KEN_ALL.CSV"), before);
    EXPECT_EQ(Store.Previous(PostalKind::KenAll)->Date, (EditionDate{2026, 5, 1}));
    EXPECT_EQ(Entries(), Complete);
  }
}

TEST_F(PostalDataStoreTest, AnInstallKilledAtAnyPointLeavesOneWholeEdition) {
  const struct {
    InstallStep KilledAfter;
    const char* Current;
    int Previous;  // the day of the previous edition
  } cases[] = {
      {InstallStep::Staged, "東京都千代田区一ツ橋", 1},
      {InstallStep::PreviousKept, "東京都千代田区一ツ橋", 1},
      {InstallStep::Committed, "東京都千代田区丸の内", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.KilledAfter));
    std::filesystem::remove_all(Data);
    PostalDataStore store(Data);
    store.Install(Edition("千代田", 1));
    store.Install(Edition("一ツ橋", 2));
    store.AfterStep = [&](InstallStep step) {
      if (step == c.KilledAfter) throw Killed{};
    };
    EXPECT_THROW(store.Install(Edition("丸の内", 3)), Killed);
    // The next start finds the pieces and finishes or undoes the install.
    PostalDataStore next(Data);
    EXPECT_TRUE(next.Recover());
    EXPECT_EQ(Entries(), Complete);
    EXPECT_EQ(Lookup(false), c.Current);
    EXPECT_EQ(next.Previous(PostalKind::KenAll)->Date, (EditionDate{2026, 5, c.Previous}));
    EXPECT_FALSE(next.Recover());
  }
}

TEST_F(PostalDataStoreTest, AFolderThatCannotBeMadeIsRefusedClearly) {
  test::WriteBytes(Dir / "file", "not a folder");
  PostalDataStore underAFile(Dir / "file/data");
  try {
    underAFile.Install(Edition("千代田", 1));
    FAIL();
  } catch (const PostalDataError& e) {
    EXPECT_NE(test::Show(e.Message()).find("を作れないため、郵便番号データを更新できません"),
              std::string::npos);
  }
}

TEST_F(PostalDataStoreTest, AFolderWithoutWritePermissionIsRefusedAndKept) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  Store.Install(Edition("千代田", 1));
  std::filesystem::permissions(
      Data, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  EXPECT_THROW(Store.Install(Edition("一ツ橋", 2)), PostalDataError);
  std::filesystem::permissions(Data, std::filesystem::perms::owner_all);
  EXPECT_EQ(Lookup(), "東京都千代田区千代田");
}

}  // namespace
}  // namespace sorano
