// Installing an edition, going back to the previous one, and an install cut off at any point:
// the data folder always holds one complete edition that the engine can build from.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <set>
#include <thread>

#include "PostalDataFixture.h"
#include "explain/AddressIndex.h"
#include "platform/RecordingMessageBox.h"
#include "postal/CheckProgram.h"
#include "postal/PreparedDatabase.h"
#include "postaldata/PostalDataError.h"
#include "postaldata/PostalDataStore.h"
#include "support/TestSupport.h"

namespace sorano {
namespace {

// What a kill does: stops everything at once, tidies nothing.
struct Killed {};

// Each test gets its own temporary folder `Dir`; the data folder under test is `Data` inside it,
// and `Store` works on `Data`. The source CSVs that `Edition` writes and the engine's work folder
// both sit in `Dir`, outside `Data`, so they never appear in `Entries()`.
class PostalDataStoreTest : public ::testing::Test {
 protected:
  // An edition of the 47 prefectures whose code 1000001 reads `town`, dated 2026-05-`day`.
  PostalSource Edition(const char* town, int day) {
    // The source file is named after the town, so each edition read in one test has its own file.
    const std::string path = Dir / (std::string(town) + ".csv");
    test::WriteBytes(
        path, test::EveryPrefecture(test::KenAllLine("1000001", "東京都", "千代田区", town)));
    // The default rules would refuse this file: it has only 48 records, and PostalTextTest shows
    // the default minimum is 100000. A minimum of 1 lets it through while still checking its lines
    // and prefectures.
    ValidationRules rules;
    rules.MinimumRecords = 1;
    PostalSource source = ReadPostalSource(path, rules);
    // The date is set after reading, so editions with the same content can still be told apart.
    // For example, `Edition("一ツ橋", 2)` is dated 2026-05-02.
    source.Edition = {2026, 5, day};
    return source;
  }

  // The address the engine finds for 1000001 in the data folder (UTF-8), built as the window
  // builds it (with a work folder) or in memory.
  std::string Lookup(bool inMemory = true) {
    // A new engine is built on every call, so each lookup sees the data folder as it is now, not
    // as an earlier engine cached it.
    RecordingMessageBox messages;
    CheckProgramOptions options;
    options.InMemory = inMemory;
    options.KenAllPath = Data + "/KEN_ALL.CSV";
    options.WorkDir = Dir / "work";
    options.FixedMatchMode = MatchMode::MatchAll;
    options.WatchForChanges = false;
    CheckProgram engine(Dir.Path(), {&messages, {}, {}}, options);
    EXPECT_FALSE(engine.BuildFailed());
    // Every lookup also requires that the engine loaded the prepared form. Any test that calls
    // Lookup therefore also checks that the prepared file matches the CSV currently in place.
    EXPECT_TRUE(engine.FromPrepared());
    return test::Show(engine.ConvertPostalCode("1000001", nullptr));
  }

  // The names in the data folder, folders with a "/".
  std::set<std::string> Entries() {
    std::set<std::string> names;
    // Only the top level is listed, so the files inside `KEN_ALL.previous/` never show up. Folders
    // get a trailing "/" so a file and a folder with the same name stay distinct.
    for (const auto& e : std::filesystem::directory_iterator(Data)) {
      names.insert(e.path().filename().string() + (e.is_directory() ? "/" : ""));
    }
    return names;
  }

  // `Data` is built from `Dir`, and `Store` from `Data`. Members are initialised in declaration
  // order, so these three must stay in this order.
  test::TempDir Dir;
  std::string Data = Dir / "data";
  PostalDataStore Store{Data};
  // This is the exact top-level set after a finished install that kept a previous edition. Any
  // leftover staged file, such as one ending in `.new`, makes `Entries()` differ from it.
  const std::set<std::string> Complete = {".sorano.lock", "KEN_ALL.CSV", "KEN_ALL.edition",
                                          "KEN_ALL.prepared", "KEN_ALL.previous/"};
};

// The first install has nothing to keep, so it has no previous edition. The second install keeps
// the first as the previous one. A rollback swaps current and previous rather than discarding
// either.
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
  // `false` builds through the work folder. The rolled-back edition is checked both ways: here
  // with a work folder, and in memory at the next lookup.
  EXPECT_EQ(Lookup(false), "東京都千代田区千代田");
  EXPECT_EQ(Store.Current(PostalKind::KenAll)->Date, (EditionDate{2026, 5, 1}));
  EXPECT_EQ(Store.Previous(PostalKind::KenAll)->Date, (EditionDate{2026, 5, 2}));
  // One step back and forth: rolling back again returns to the newer edition.
  Store.Rollback(PostalKind::KenAll);
  EXPECT_EQ(Lookup(), "東京都千代田区一ツ橋");
  EXPECT_EQ(Entries(), Complete);
}

TEST_F(PostalDataStoreTest, AnInstallKeepsTheAddressIndexBesideTheRecords) {
  Store.Install(Edition("千代田", 1));
  RecordingMessageBox messages;
  CheckProgramOptions options;
  options.InMemory = true;
  options.KenAllPath = Data + "/KEN_ALL.CSV";
  options.FixedMatchMode = MatchMode::MatchAll;
  const CheckProgram engine(Dir.Path(), {&messages, {}, {}}, options);
  ASSERT_TRUE(engine.FromPrepared());
  ASSERT_NE(engine.PreparedExtra(), nullptr);
  const auto index = AddressIndex::LoadFrom(*engine.PreparedExtra(), engine.BuiltRecords(),
                                            PrefectureNames(engine));
  ASSERT_TRUE(index.has_value());
  EXPECT_EQ(index->Resolve(test::Sj("東京都千代田区千代田")).Codes,
            std::vector<std::string>{"1000001"});
}

// The shipped folder is filled by a separate store object. The user's store is given the shipped
// folder as a second argument and reads the edition from there until the user's own folder has
// one.
TEST_F(PostalDataStoreTest, TheShippedEditionStandsUntilTheFirstUpdateAndIsKeptAsThePrevious) {
  // An installation: the shipped folder is only read; the user's folder is empty.
  const std::string shipped = Dir / "share/data";
  PostalDataStore(shipped).Install(Edition("千代田", 1));
  // This is a snapshot of the shipped file. The rollback below must leave it byte for byte the
  // same.
  const std::string shippedBytes = test::ReadBytes(shipped + "/KEN_ALL.CSV");
  PostalDataStore user(Data, shipped);
  EXPECT_EQ(user.Current(PostalKind::KenAll)->Date, (EditionDate{2026, 5, 1}));
  EXPECT_EQ(user.CurrentCsvPath(PostalKind::KenAll), shipped + "/KEN_ALL.CSV");
  // No business-offices file was installed in either folder, so that kind has no current edition.
  EXPECT_FALSE(user.Current(PostalKind::Jigyosyo));
  // Before the user's first install there is nothing to step back to, because only the shipped
  // edition exists.
  EXPECT_FALSE(user.HasPrevious(PostalKind::KenAll));

  user.Install(Edition("一ツ橋", 2));
  EXPECT_EQ(Lookup(), "東京都千代田区一ツ橋");
  // After an install, the current CSV is the copy in the user's folder, and the shipped edition
  // becomes the previous one.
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

// After an install, the CSV's date comes from the recorded edition. Once the file's bytes change
// by hand, the record no longer applies.
TEST_F(PostalDataStoreTest, AFileCopiedOverByHandIsNotTakenForTheRecordedEdition) {
  Store.Install(Edition("千代田", 1));
  EXPECT_EQ(InstalledEdition(Data + "/KEN_ALL.CSV"), (EditionDate{2026, 5, 1}));
  test::WriteBytes(Data + "/KEN_ALL.CSV",
                   test::EveryPrefecture(test::KenAllLine("1000001", "東京都", "千代田区", "x")));
  // A file whose record does not match falls back to the local date of the check, and its source
  // is reported as empty.
  const EditionDate today = LocalDate(std::time(nullptr));
  EXPECT_EQ(InstalledEdition(Data + "/KEN_ALL.CSV"), today);
  EXPECT_EQ(Store.Current(PostalKind::KenAll)->Date, today);
  EXPECT_TRUE(Store.Current(PostalKind::KenAll)->Source.empty());
}

// The kind comes from the file's fields, not from its name. The source is read from `Dir` and then
// installed into `Data`.
TEST_F(PostalDataStoreTest, TheBusinessOfficesFileIsAKindOfItsOwn) {
  Store.Install(Edition("千代田", 1));
  std::string offices;
  // One line per prefecture satisfies the all-prefectures check, which stays on here. That makes
  // 47 records, the count checked below.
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
  // Installing one kind neither keeps a previous edition for it nor touches the other kind's
  // files.
  EXPECT_FALSE(Store.Previous(PostalKind::Jigyosyo));
  // The postal data itself is untouched.
  EXPECT_EQ(Lookup(), "東京都千代田区千代田");
  EXPECT_FALSE(Store.Previous(PostalKind::KenAll));
}

TEST_F(PostalDataStoreTest, NothingToRollBackToIsSaidAndChangesNothing) {
  // Rollback is refused both in an empty folder and after a single install.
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

// Two installs first, so there is a previous edition (day 1) whose survival can also be checked.
TEST_F(PostalDataStoreTest, AFailedWriteLeavesTheInstalledEditionAsItWas) {
  Store.Install(Edition("千代田", 1));
  Store.Install(Edition("一ツ橋", 2));
  const std::string before = test::ReadBytes(Data + "/KEN_ALL.CSV");
  for (InstallStep failAt : {InstallStep::Staged, InstallStep::PreviousKept}) {
    SCOPED_TRACE(static_cast<int>(failAt));
    // The hook runs after the step has finished, so that step's files already exist when the
    // exception is thrown. ENOSPC imitates a full disk. The install must remove what it staged and
    // restore what it moved.
    Store.AfterStep = [failAt](InstallStep step) {
      if (step == failAt) throw FileCreateError("data/.KEN_ALL.CSV.new", ENOSPC);
    };
    try {
      Store.Install(Edition("丸の内", 3));
      FAIL();
    } catch (const FileCreateError& e) {
      // The errno is turned into the disk-full reason in the message.
      EXPECT_NE(test::Show(e.Message()).find("ディスクの空き容量が足りません"), std::string::npos);
    }
    // The loop runs twice on the same store with the same state. Each failed install must leave
    // both the current and previous editions exactly as they were before it.
    EXPECT_EQ(test::ReadBytes(Data + "/KEN_ALL.CSV"), before);
    EXPECT_EQ(Store.Previous(PostalKind::KenAll)->Date, (EditionDate{2026, 5, 1}));
    EXPECT_EQ(Entries(), Complete);
  }
}

// `Killed` is thrown out of the hook like a process that stops at that point. Cut before
// `Committed`, the next start undoes the install: one-ツ橋 stays current and day 1 stays previous.
// Cut after it, the next start completes it: 丸の内 becomes current and day 2 becomes previous.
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
    // Each case starts from an empty folder with a store object of its own, so leftovers from one
    // case cannot carry into the next.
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
    // `true` means it found pieces of an install and acted on them. The second call at the end
    // returns `false` because nothing is left to do.
    EXPECT_TRUE(next.Recover());
    EXPECT_EQ(Entries(), Complete);
    EXPECT_EQ(Lookup(false), c.Current);
    EXPECT_EQ(next.Previous(PostalKind::KenAll)->Date, (EditionDate{2026, 5, c.Previous}));
    EXPECT_FALSE(next.Recover());
  }
}

TEST_F(PostalDataStoreTest, OneInstallOrRollbackAtATimeWorksInADataFolder) {
  Store.Install(Edition("千代田", 1));
  Store.Install(Edition("一ツ橋", 2));
  PostalDataStore second(Data);
  // A wait of zero makes the second store refuse at once instead of blocking inside the first
  // store's hook.
  second.LockWait = std::chrono::milliseconds(0);
  // This starts as `true`, so the check below passes only if the hook actually ran and `Recover`
  // returned `false`.
  bool recovered = true;
  std::vector<std::string> refusals;
  Store.AfterStep = [&](InstallStep step) {
    if (step != InstallStep::Staged) return;
    // Another program meets the first one's staged files: its start neither takes them for a
    // cut-off install nor installs or rolls back beside them.
    recovered = second.Recover();
    // The install is tried first, then the rollback. Each refusal message is collected.
    for (const bool rollback : {false, true}) {
      try {
        if (rollback) {
          second.Rollback(PostalKind::KenAll);
        } else {
          second.Install(Edition("有楽町", 9));
        }
        ADD_FAILURE() << "done beside the first";
      } catch (const PostalDataError& e) {
        refusals.push_back(test::Show(e.Message()));
      }
    }
  };
  Store.Install(Edition("丸の内", 3));
  // While the first install holds the folder, its staged files are not taken for a cut-off
  // install.
  EXPECT_FALSE(recovered);
  const std::string busy = "データのフォルダー「" + Data +
                           "」では別の郵便番号データの更新が実行中です。それが終わってから、もう一"
                           "度実行してください。";
  EXPECT_EQ(refusals, (std::vector<std::string>{busy, busy}));
  EXPECT_EQ(Lookup(), "東京都千代田区丸の内");
  // The refused attempts left no trace: the first install completed as if they had not happened.
  EXPECT_EQ(Store.Previous(PostalKind::KenAll)->Date, (EditionDate{2026, 5, 2}));
  EXPECT_EQ(Entries(), Complete);

  // One that comes while the first works waits for it, and then is done.
  std::optional<std::thread> waiting;
  // This store waits up to 60 seconds for the folder, enough for the first install to finish.
  PostalDataStore patient(Data);
  patient.LockWait = std::chrono::seconds(60);
  // The source is read before the first install starts, so the waiting thread only installs.
  const PostalSource fifth = Edition("有楽町", 5);
  std::string failure;
  Store.AfterStep = [&](InstallStep step) {
    if (step != InstallStep::Staged) return;
    // The thread is started inside the hook, while the first install holds the folder. It is kept
    // in an optional so it can be joined after `Install` returns.
    waiting.emplace([&] {
      try {
        patient.Install(fifth);
      } catch (const Error& e) {
        failure = test::Show(e.Message());
      }
    });
  };
  Store.Install(Edition("大手町", 4));
  // The thread must be joined before the results are checked, and before `failure` and `patient`
  // go out of scope.
  waiting->join();
  EXPECT_EQ(failure, "");
  EXPECT_EQ(Lookup(), "東京都千代田区有楽町");
  // `Store` reports the previous edition that `patient` left. The waiting install ran after the
  // first one, so day 4 was kept and day 5 is current.
  EXPECT_EQ(Store.Previous(PostalKind::KenAll)->Date, (EditionDate{2026, 5, 4}));
  EXPECT_EQ(Entries(), Complete);
}

TEST_F(PostalDataStoreTest, AnInstallCutOffAfterItsFileWasPutInPlaceIsReadThroughWithoutWriting) {
  // Until a program that may write finishes it, what readers see is the new edition whole: its
  // record and its prepared form, which wait beside it under their staged names.
  Store.Install(Edition("千代田", 1));
  Store.Install(Edition("一ツ橋", 2));
  Store.AfterStep = [](InstallStep step) {
    if (step == InstallStep::Committed) throw Killed{};
  };
  // At this point the CSV has been moved into place, but the edition record and the prepared form
  // still carry their staged names.
  EXPECT_THROW(Store.Install(Edition("丸の内", 3)), Killed);
  const std::set<std::string> left = Entries();
  ASSERT_TRUE(left.contains(".KEN_ALL.edition.new"));
  ASSERT_TRUE(left.contains(".KEN_ALL.prepared.new"));
  const std::string csv = Data + "/KEN_ALL.CSV";
  // The edition is read as day 3 through the staged record, because the CSV in place is already
  // the new one.
  EXPECT_EQ(InstalledEdition(csv), (EditionDate{2026, 5, 3}));
  // 47 prefecture lines plus the one extra line that `Edition` adds make 48 records.
  EXPECT_EQ(Store.Current(PostalKind::KenAll)->Records, 48);
  // This starts as `Missing`, so the check proves the load set it to `Current`.
  PreparedState state = PreparedState::Missing;
  EXPECT_TRUE(LoadPreparedDatabase(PreparedPathFor(csv), csv, &state));
  EXPECT_EQ(state, PreparedState::Current);
  EXPECT_EQ(Lookup(), "東京都千代田区丸の内");
  // Reading, including a full engine build, renamed nothing. The staged names are still there.
  EXPECT_EQ(Entries(), left);
  // Only a store's recovery moves the staged files into place.
  EXPECT_TRUE(PostalDataStore(Data).Recover());
  EXPECT_EQ(Entries(), Complete);
  EXPECT_EQ(InstalledEdition(csv), (EditionDate{2026, 5, 3}));
}

TEST_F(PostalDataStoreTest, AFailedWriteOfThePreparedFormIsToldOnceWithItsReason) {
  const std::string csv = Dir / "KEN_ALL.CSV";
  // The CSV is written to `Dir`. Only the destination of the prepared form differs between cases.
  test::WriteBytes(csv, test::EveryPrefecture());
  const struct {
    std::string To;
    const char* Reason;
  } cases[] = {
      {"/dev/full", "ディスクの空き容量が足りません"},
      {Dir / "missing/KEN_ALL.prepared", "ファイルまたはフォルダーが見つかりません"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.To);
    // On systems without `/dev/full`, the disk-full case is skipped; the missing-folder case still
    // runs.
    if (c.To == "/dev/full" && !std::filesystem::exists(c.To)) continue;
    try {
      WritePreparedForm(csv, c.To);
      FAIL() << "written";
    } catch (const PostalDataError& e) {
      // The window's report ("例外（EFCreateError）が発生したため…") is no part of it.
      EXPECT_EQ(test::Show(e.Message()), "ファイル「" + c.To + "」を作成できません。" + c.Reason);
    }
  }
}

TEST_F(PostalDataStoreTest, AFolderThatCannotBeMadeIsRefusedClearly) {
  // A regular file named `file` blocks creating `file/data`.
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
  // Root ignores folder permissions, so the refusal could not happen and the test is skipped.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  Store.Install(Edition("千代田", 1));
  // Read and search only: the existing files stay readable, but nothing can be created or renamed
  // in the folder.
  std::filesystem::permissions(
      Data, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  EXPECT_THROW(Store.Install(Edition("一ツ橋", 2)), PostalDataError);
  // Write access is given back before the lookup, so later steps, and cleanup, can write there
  // again.
  std::filesystem::permissions(Data, std::filesystem::perms::owner_all);
  EXPECT_EQ(Lookup(), "東京都千代田区千代田");
}

}  // namespace
}  // namespace sorano
