// sorano-data run as users run it: a refused file, an install, what it shows, a diff for a book,
// and a rollback; and the edition in sorano-check --version.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "PostalDataFixture.h"
#include "postaldata/PostalDataStore.h"
#include "postaldata/PostalSource.h"
#include "support/ProgramRun.h"
#include "support/TestSupport.h"

namespace sorano {
namespace {

using test::KenAllLine;

class DataToolTest : public ::testing::Test {
 protected:
  // Runs sorano-data with `--data DataDir` appended, so every call works on this fixture's own
  // folder and never on the account's default data.
  test::Outcome Data(std::vector<std::string> args) {
    args.push_back("--data");
    args.push_back(DataDir);
    return test::RunProgram(Dir, args, SORANO_DATA_PROGRAM);
  }

  // A KEN_ALL of the 47 prefectures where 1000001 reads `town`, as Japan Post's zip of that day.
  std::string Edition(const char* town, unsigned day) {
    const std::string path = Dir / (std::string(town) + ".zip");
    test::WriteBytes(
        path,
        test::MakeZip({{"KEN_ALL.CSV",
                        test::EveryPrefecture(KenAllLine("1000001", "東京都", "千代田区", town)),
                        true, 0, static_cast<std::uint16_t>((46u << 9) | (5u << 5) | day)}}));
    return path;
  }

  test::TempDir Dir;
  // DataDir is built from Dir, so it must stay declared after Dir. The folder itself is not
  // created here; the refusal test relies on it still not existing afterwards.
  std::string DataDir = Dir / "data";
};

TEST_F(DataToolTest, ARefusedFileSaysWhichLineAndWhyAndChangesNothing) {
  test::WriteBytes(Dir / "KEN_ALL.CSV", test::EveryPrefecture(test::Sj("1,2,3\r\n")));
  const auto refused = Data({"install", Dir / "KEN_ALL.CSV"});
  EXPECT_EQ(refused.Exit, 2);
  EXPECT_NE(refused.Err.find("48 行目：項目が 3 個あります（15 個のはずです）"), std::string::npos)
      << refused.Err;
  EXPECT_NE(refused.Err.find("インストールされているデータはそのままです。"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(DataDir));

  // A real file holds every prefecture and at least 100,000 records; only the build's sample is
  // let through with fewer.
  const auto small = Data({"install", Edition("千代田", 1)});
  EXPECT_EQ(small.Exit, 2);
  EXPECT_NE(small.Err.find("レコードが 48 件しかありません"), std::string::npos) << small.Err;
}

TEST_F(DataToolTest, InstallInfoDiffAndRollback) {
  // Day 1 is installed, then day 2. The second install reports one changed record, because only
  // the town of 1000001 differs.
  ASSERT_EQ(Data({"install", "--allow-small", Edition("千代田", 1)}).Exit, 0);
  const auto second = Data({"install", "--allow-small", Edition("一ツ橋", 2)});
  ASSERT_EQ(second.Exit, 0) << second.Err;
  EXPECT_NE(second.Err.find("追加 0 件、廃止 0 件、変更 1 件"), std::string::npos) << second.Err;

  // The info output shows the zip's date as the edition, the zip's file name and the record count.
  // It also shows the day-1 edition as the previous one.
  const auto info = Data({"info"});
  EXPECT_EQ(info.Exit, 0);
  EXPECT_NE(info.Err.find("版：2026-05-02（令和8年5月2日更新版）、一ツ橋.zip から、48 件"),
            std::string::npos)
      << info.Err;
  EXPECT_NE(info.Err.find("準備済みの形：あり"), std::string::npos);
  EXPECT_NE(info.Err.find("前の版：2026-05-01（令和8年5月1日更新版）"), std::string::npos);

  // Diff output is CSV with CRLF line ends and quoted addresses, one row per differing postal
  // code.
  const auto diff = Data({"diff", "previous", "installed"});
  EXPECT_EQ(diff.Exit, 0);
  EXPECT_EQ(test::Show(diff.Out),
            "区分,郵便番号,旧住所,新住所\r\n"
            "変更,1000001,\"東京都千代田区千代田\",\"東京都千代田区一ツ橋\"\r\n");

  test::WriteBytes(Dir / "book.csv",
                   test::Sj("氏名,郵便番号\r\n山田,100-0001\r\n鈴木,160-0022\r\n"));
  const auto book = Data(
      {"diff", "previous", "installed", "--book", Dir / "book.csv", "--postal", "2", "--header"});
  EXPECT_EQ(book.Exit, 0);
  EXPECT_EQ(test::Show(book.Out),
            "行,郵便番号,区分,旧住所,新住所\r\n"
            "2,1000001,変更,\"東京都千代田区千代田\",\"東京都千代田区一ツ橋\"\r\n");
  EXPECT_NE(book.Err.find("住所録の 2 件のうち 1 件"), std::string::npos) << book.Err;
  // A workbook's first sheet is read as the same book would be from CSV.
  const auto workbook =
      Data({"diff", "previous", "installed", "--book",
            std::string(SORANO_SOURCE_DIR) + "/tests/workbook/fixtures/plain.xlsx", "--postal", "2",
            "--header"});
  EXPECT_EQ(workbook.Exit, 0) << workbook.Err;
  EXPECT_EQ(test::Show(workbook.Out),
            "行,郵便番号,区分,旧住所,新住所\r\n"
            "2,1000001,変更,\"東京都千代田区千代田\",\"東京都千代田区一ツ橋\"\r\n");

  // sorano-check reports the installed edition from the same data folder.
  const auto version =
      test::RunProgram(Dir, {"--data", DataDir, "--version"}, SORANO_CHECK_PROGRAM);
  EXPECT_NE(version.Out.find("郵便番号データ 2026-05-02（令和8年5月2日更新版）"), std::string::npos)
      << version.Out;

  // Rollback swaps the two editions: day 1 becomes current and day 2 becomes the previous one.
  const auto back = Data({"rollback"});
  EXPECT_EQ(back.Exit, 0) << back.Err;
  EXPECT_NE(back.Err.find("前の版に戻しました：2026-05-01"), std::string::npos) << back.Err;
  EXPECT_NE(Data({"info"}).Err.find("前の版：2026-05-02"), std::string::npos);
}

// An older edition is refused with exit 2 and a hint to use --allow-older. The installed edition
// stays as it was and no previous edition is recorded.
TEST_F(DataToolTest, AnOlderEditionGoesInOnlyWhenAskedForAndIsSaidAsGoingBack) {
  ASSERT_EQ(Data({"install", "--allow-small", Edition("一ツ橋", 2)}).Exit, 0);
  const std::string older = Edition("千代田", 1);
  const auto refused = Data({"install", "--allow-small", older});
  EXPECT_EQ(refused.Exit, 2);
  EXPECT_NE(refused.Err.find("インストールされている版（2026-05-02"), std::string::npos)
      << refused.Err;
  EXPECT_NE(refused.Err.find("--allow-older"), std::string::npos) << refused.Err;
  EXPECT_NE(Data({"info"}).Err.find("版：2026-05-02"), std::string::npos);
  EXPECT_NE(Data({"info"}).Err.find("前の版：なし"), std::string::npos);

  // With --check, the install only reports that it would go back to an older edition, and exits 0.
  const auto checked = Data({"install", "--allow-small", "--check", older});
  EXPECT_EQ(checked.Exit, 0);
  EXPECT_NE(checked.Err.find("古い版に戻ります"), std::string::npos) << checked.Err;

  const auto back = Data({"install", "--allow-small", "--allow-older", older});
  EXPECT_EQ(back.Exit, 0) << back.Err;
  EXPECT_NE(back.Err.find("古い版に戻しました："), std::string::npos) << back.Err;
  EXPECT_NE(Data({"info"}).Err.find("版：2026-05-01"), std::string::npos);
}

// A missing previous edition is reported as such, not as a file that cannot be opened. This holds
// both with no data at all and after a single install.
TEST_F(DataToolTest, ADiffWithAnEditionThatIsNotThereSaysSo) {
  const auto none = Data({"diff", "previous", "installed"});
  EXPECT_EQ(none.Exit, 2);
  EXPECT_NE(none.Err.find("前の版はありません"), std::string::npos) << none.Err;
  EXPECT_EQ(none.Err.find("開けません"), std::string::npos) << none.Err;
  ASSERT_EQ(Data({"install", "--allow-small", Edition("千代田", 1)}).Exit, 0);
  const auto first = Data({"diff", "previous", "installed"});
  EXPECT_EQ(first.Exit, 2);
  EXPECT_NE(first.Err.find("前の版はありません"), std::string::npos) << first.Err;
  // A diff against a path that does not exist fails with exit 2.
  const auto installed = Data({"diff", "installed", Dir / "nothing"});
  EXPECT_EQ(installed.Exit, 2);
}

// Only the offices' file is installed. Info then exits 3 because KEN_ALL.CSV is absent, but it
// still lists the offices' data.
TEST_F(DataToolTest, TheOfficesFileIsShownWithoutAnyKenAllEdition) {
  test::WriteBytes(Dir / "JIGYOSYO.CSV", test::JigyosyoLine("1008926", "東京都", "総務省"));
  const auto installed = Data({"install", "--allow-small", Dir / "JIGYOSYO.CSV"});
  ASSERT_EQ(installed.Exit, 0) << installed.Err;
  const auto info = Data({"info"});
  EXPECT_EQ(info.Exit, 3);
  EXPECT_NE(info.Err.find("KEN_ALL.CSV がありません"), std::string::npos) << info.Err;
  EXPECT_NE(info.Err.find("事業所の個別郵便番号データ："), std::string::npos) << info.Err;
}

// An installation (bin/ and share/sorano/ as cmake --install lays them out) used by an account
// that has never run any of the programs.
class InstalledForANewAccount : public DataToolTest {
 protected:
  // The two programs are copied under Prefix/bin, so they are run from an install-like tree rather
  // than from the build.
  void SetUp() override {
    std::filesystem::create_directories(Prefix / "bin");
    for (const char* program : {SORANO_DATA_PROGRAM, SORANO_CHECK_PROGRAM}) {
      std::filesystem::copy_file(program,
                                 Prefix / "bin" / std::filesystem::path(program).filename());
    }
    // The shipped edition and offices' file, as the build stages and installs them.
    const std::string shipped = Prefix / "share/sorano/data";
    // Both installs go into Prefix's share/sorano/data, as a build would stage the shipped edition
    // (day 1) and the offices' file.
    ASSERT_EQ(
        test::RunProgram(Dir, {"install", "--allow-small", Edition("千代田", 1), "--data", shipped},
                         SORANO_DATA_PROGRAM)
            .Exit,
        0);
    test::WriteBytes(Dir / "JIGYOSYO.CSV",
                     test::Sj("13101,\"ｿｳﾑｼｮｳ\",\"総務省\",\"東京都\",\"千代田区\",\"霞が関\","
                              "\"２丁目１－２\",\"1008926\",\"100  \",\"銀座\",0,0,0\r\n"));
    ASSERT_EQ(
        test::RunProgram(Dir, {"install", "--allow-small", Dir / "JIGYOSYO.CSV", "--data", shipped},
                         SORANO_DATA_PROGRAM)
            .Exit,
        0);
    // The home folder starts empty, so any per-user folder found later was made by the programs.
    std::filesystem::create_directories(Home);
  }

  test::Outcome Installed(const char* program, const std::vector<std::string>& args) {
    return test::RunProgram(Dir, args, Prefix / "bin" / program);
  }

  // This is built from Dir, which the base class has already constructed before these members are
  // initialised.
  std::filesystem::path Prefix = std::filesystem::path(Dir.Path()) / "usr";
  std::string Home = Dir / "home";
  // HOME points at the empty home and both XDG variables are set empty. The programs must then
  // fall back to paths under HOME, which the tests check as ~/.local/share and ~/.local/state.
  test::ScopedVariable HomeVariable{"HOME", Home};
  test::ScopedVariable DataHome{"XDG_DATA_HOME", ""};
  test::ScopedVariable StateHome{"XDG_STATE_HOME", ""};
};

// With no --data, sorano-check finds the shipped data and the shipped offices' file. It does not
// mention JIGYOSYO on stderr.
TEST_F(InstalledForANewAccount, TheCheckRunsWithTheDefaultSettingAndFindsTheOfficesFile) {
  test::WriteBytes(Dir / "book.csv",
                   test::Sj("氏名,郵便番号,住所\r\n山田,100-0001,東京都千代田区千代田\r\n"
                            "総務,1008926,東京都千代田区霞が関2-1-2\r\n"));
  const auto run = Installed("sorano-check", {"--postal", "2", "--address", "3", "--header",
                                              "--explain", Dir / "book.csv"});
  EXPECT_EQ(run.Exit, 0) << run.Err;
  EXPECT_NE(test::Show(run.Out).find("東京都千代田区千代田,ＯＫ！"), std::string::npos)
      << test::Show(run.Out);
  EXPECT_NE(test::Show(run.Out).find("事業所の個別番号です（総務省"), std::string::npos)
      << test::Show(run.Out);
  EXPECT_EQ(run.Err.find("JIGYOSYO"), std::string::npos) << run.Err;
  // The user's folders are made; no setting is written until the window writes one.
  EXPECT_TRUE(std::filesystem::is_directory(Home + "/.local/share/sorano/data"));
  EXPECT_TRUE(std::filesystem::is_directory(Home + "/.local/state/sorano"));
  EXPECT_FALSE(std::filesystem::exists(Home + "/.local/share/sorano/data/setup.dat"));
}

// The shipped edition is labelled as such. After the user's first install of day 2, the shipped
// day 1 becomes the previous edition, so diff and rollback both work.
TEST_F(InstalledForANewAccount, TheFirstUpdateKeepsTheShippedEditionToGoBackTo) {
  const auto shipped = Installed("sorano-data", {"info"});
  EXPECT_EQ(shipped.Exit, 0) << shipped.Err;
  EXPECT_NE(shipped.Err.find("（同梱の版）"), std::string::npos) << shipped.Err;
  EXPECT_NE(shipped.Err.find("事業所の個別郵便番号データ："), std::string::npos) << shipped.Err;

  const auto update = Installed("sorano-data", {"install", "--allow-small", Edition("一ツ橋", 2)});
  ASSERT_EQ(update.Exit, 0) << update.Err;
  EXPECT_NE(update.Err.find("変更 1 件"), std::string::npos) << update.Err;
  const auto info = Installed("sorano-data", {"info"});
  EXPECT_NE(info.Err.find("版：2026-05-02"), std::string::npos) << info.Err;
  EXPECT_NE(info.Err.find("前の版：2026-05-01"), std::string::npos) << info.Err;
  // The offices' file shipped is still found beside the user's own edition.
  EXPECT_NE(info.Err.find("事業所の個別郵便番号データ："), std::string::npos) << info.Err;

  const auto diff = Installed("sorano-data", {"diff", "previous", "installed"});
  EXPECT_EQ(diff.Exit, 0) << diff.Err;
  EXPECT_NE(test::Show(diff.Out).find("変更,1000001"), std::string::npos);

  const auto back = Installed("sorano-data", {"rollback"});
  EXPECT_EQ(back.Exit, 0) << back.Err;
  EXPECT_NE(back.Err.find("前の版に戻しました：2026-05-01"), std::string::npos) << back.Err;
}

// Each string must appear somewhere in the help text, including the example heading.
TEST_F(DataToolTest, HelpNamesEveryOption) {
  const auto help = test::RunProgram(Dir, {"--help"}, SORANO_DATA_PROGRAM);
  EXPECT_EQ(help.Exit, 0);
  for (const char* option :
       {"install FILE", "--check", "--allow-older", "--allow-small", "diff OLD NEW", "--book",
        "rollback", "--jigyosyo", "--data DIR", "--encoding", "例:"}) {
    EXPECT_NE(help.Out.find(option), std::string::npos) << option;
  }
}

// Each of these argument lists must end with exit 1, the usage error. A rollback with nothing
// installed is not a usage error and exits 3.
TEST_F(DataToolTest, WrongCommandsAreUsageErrors) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {}, {"frobnicate"}, {"install"}, {"diff", "a"}, {"diff", "a", "b", "--book", "x.csv"}}) {
    SCOPED_TRACE(args.empty() ? "" : args[0]);
    EXPECT_EQ(test::RunProgram(Dir, args, SORANO_DATA_PROGRAM).Exit, 1);
  }
  EXPECT_EQ(Data({"rollback"}).Exit, 3);
}

// The data of a folder where an install of the 3rd was cut off right after its file was put in
// place, the 2nd being the previous edition.
void CutOffAfterCommit(test::TempDir& dir, const std::string& dataDir) {
  // An exception thrown from the AfterStep hook unwinds Install right after the Committed step.
  // That leaves the folder as a killed process would.
  struct Killed {};
  PostalDataStore store(dataDir);
  for (int day = 1; day <= 3; ++day) {
    const std::string path = dir / ("day" + std::to_string(day) + ".csv");
    test::WriteBytes(path, test::EveryPrefecture(KenAllLine("1000001", "東京都", "千代田区",
                                                            day == 3 ? "丸の内" : "千代田")));
    // MinimumRecords is lowered to 1 so the 48-record sample is accepted without the tool's
    // --allow-small.
    ValidationRules rules;
    rules.MinimumRecords = 1;
    PostalSource source = ReadPostalSource(path, rules);
    // A bare CSV carries no zip date, so each day's edition is set explicitly.
    source.Edition = {2026, 5, day};
    if (day == 3) {
      // The hook is set only for day 3, so days 1 and 2 complete and day 2 becomes the current
      // edition before the cut-off.
      store.AfterStep = [](InstallStep step) {
        if (step == InstallStep::Committed) throw Killed{};
      };
    }
    try {
      store.Install(source);
    } catch (const Killed&) {
      // Stopped as a kill would stop it: nothing tidied.
    }
  }
}

TEST_F(DataToolTest, AnInstallCutOffAfterItsFileWasPutInPlaceIsSeenWholeAndFinished) {
  CutOffAfterCommit(Dir, DataDir);
  // The staged edition record left behind shows the install was not finished.
  const std::string staged = DataDir + "/.KEN_ALL.edition.new";
  ASSERT_TRUE(std::filesystem::exists(staged));
  // sorano-check writes nothing, and reads the new edition through what was left.
  const auto version =
      test::RunProgram(Dir, {"--version", "--data", DataDir}, SORANO_CHECK_PROGRAM);
  EXPECT_NE(version.Out.find("郵便番号データ 2026-05-03（令和8年5月3日更新版）"), std::string::npos)
      << version.Out;
  EXPECT_TRUE(std::filesystem::exists(staged));
  // Any sorano-data command finishes the install first.
  const auto info = Data({"info"});
  EXPECT_EQ(info.Exit, 0) << info.Err;
  EXPECT_NE(info.Err.find("版：2026-05-03（令和8年5月3日更新版）"), std::string::npos) << info.Err;
  EXPECT_NE(info.Err.find("準備済みの形：あり"), std::string::npos) << info.Err;
  EXPECT_NE(info.Err.find("前の版：2026-05-02"), std::string::npos) << info.Err;
  EXPECT_FALSE(std::filesystem::exists(staged));
}

TEST_F(DataToolTest, AnEditionRecordThatIsAPipeIsPassedOverAtOnce) {
  ASSERT_EQ(Data({"install", "--allow-small", Edition("千代田", 1)}).Exit, 0);
  const std::string edition = DataDir + "/KEN_ALL.edition";
  // The edition record is replaced by a FIFO. Opening it for reading would block with no writer,
  // so both programs must pass over it and still exit 0.
  std::filesystem::remove(edition);
  ASSERT_EQ(::mkfifo(edition.c_str(), 0600), 0);
  // Without a record the file's own date stands in; a wait for the pipe would be killed.
  const auto info = Data({"info"});
  EXPECT_EQ(info.Exit, 0) << info.Err;
  EXPECT_NE(info.Err.find("準備済みの形：あり"), std::string::npos) << info.Err;
  const auto version =
      test::RunProgram(Dir, {"--version", "--data", DataDir}, SORANO_CHECK_PROGRAM);
  EXPECT_EQ(version.Exit, 0);
}

TEST_F(DataToolTest, VersionShowsTheEditionOfTheDataNamedInEitherOrder) {
  ASSERT_EQ(Data({"install", "--allow-small", Edition("千代田", 1)}).Exit, 0);
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--version", "--data", DataDir}, {"--data", DataDir, "--version"}}) {
    SCOPED_TRACE(args[0]);
    const auto version = test::RunProgram(Dir, args, SORANO_CHECK_PROGRAM);
    EXPECT_EQ(version.Exit, 0);
    EXPECT_NE(version.Out.find("郵便番号データ 2026-05-01（令和8年5月1日更新版）"),
              std::string::npos)
        << version.Out;
  }
}

TEST_F(DataToolTest, AnotherUpdateOfTheFolderIsWaitedForThenTold) {
  ASSERT_EQ(Data({"install", "--allow-small", Edition("千代田", 1)}).Exit, 0);
  ASSERT_EQ(Data({"install", "--allow-small", Edition("一ツ橋", 2)}).Exit, 0);
  // Held as an install or rollback holds it, here by the test.
  const int fd = ::open((DataDir + "/.sorano.lock").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  const auto install = Data({"install", "--allow-small", Edition("丸の内", 3)});
  const auto rollback = Data({"rollback"});
  ::close(fd);
  // Both runs exit 3 with the same message. Info afterwards still shows day 2, so neither one
  // changed anything.
  for (const test::Outcome* run : {&install, &rollback}) {
    EXPECT_EQ(run->Exit, 3);
    EXPECT_NE(run->Err.find("では別の郵便番号データの更新が実行中です。それが終わってから、もう一度"
                            "実行してください。"),
              std::string::npos)
        << run->Err;
  }
  EXPECT_NE(Data({"info"}).Err.find("版：2026-05-02"), std::string::npos);
}

TEST_F(DataToolTest, AFolderOthersMayWriteOrOfAnotherUserIsNeitherWrittenNorRead) {
  std::filesystem::create_directories(DataDir);
  // A world-writable data folder is refused before anything is written, which is why the folder
  // stays empty.
  ASSERT_EQ(::chmod(DataDir.c_str(), 0777), 0);
  const auto install = Data({"install", "--allow-small", Edition("千代田", 1)});
  EXPECT_EQ(install.Exit, 3);
  const std::string says = "データのフォルダー「" + DataDir +
                           "」は他のユーザーも書き込めるため、使いません。chmod go-w '" + DataDir +
                           "' で自分だけが書き込めるようにしてください。";
  EXPECT_NE(install.Err.find(says), std::string::npos) << install.Err;
  EXPECT_TRUE(std::filesystem::is_empty(DataDir));

  // Data put there is not read either.
  test::WriteBytes(DataDir + "/KEN_ALL.CSV",
                   test::EveryPrefecture(KenAllLine("1000001", "東京都", "千代田区", "千代田")));
  test::WriteBytes(Dir / "book.csv", test::Sj("1000001,東京都千代田区千代田\r\n"));
  // sorano-check also refuses to read data placed in that folder. It prints the same sentence
  // after its own prefix and writes nothing to stdout.
  const auto check = test::RunProgram(
      Dir,
      {"--postal", "1", "--address", "2", "--match", "all", "--data", DataDir, Dir / "book.csv"},
      SORANO_CHECK_PROGRAM);
  EXPECT_EQ(check.Exit, 3);
  EXPECT_NE(check.Err.find("郵便番号データを読み込めません。" + says), std::string::npos)
      << check.Err;
  EXPECT_TRUE(check.Out.empty());
  const auto info = Data({"info"});
  EXPECT_EQ(info.Exit, 3);
  EXPECT_NE(info.Err.find(says), std::string::npos) << info.Err;

  // Only root can hand the folder to another uid. The mode is made 0755 first, so this part tests
  // ownership alone.
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
  ASSERT_EQ(::chmod(DataDir.c_str(), 0755), 0);
  ASSERT_EQ(::chown(DataDir.c_str(), 65534, 65534), 0);
  const auto foreign = Data({"install", "--allow-small", Edition("一ツ橋", 2)});
  EXPECT_EQ(foreign.Exit, 3);
  EXPECT_NE(foreign.Err.find("は他のユーザーのものなので、使いません。"), std::string::npos)
      << foreign.Err;
  EXPECT_FALSE(std::filesystem::exists(DataDir + "/KEN_ALL.edition"));
}

// Root is skipped because 0555 would not stop it from writing.
TEST_F(DataToolTest, AFolderThatCannotBeWrittenIsSaidOnce) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  ASSERT_EQ(Data({"install", "--allow-small", Edition("千代田", 1)}).Exit, 0);
  ASSERT_EQ(::chmod(DataDir.c_str(), 0555), 0);
  const auto install = Data({"install", "--allow-small", Edition("一ツ橋", 2)});
  // The write bit is restored before any assertion can end the test, so the folder is writable
  // again afterwards.
  ASSERT_EQ(::chmod(DataDir.c_str(), 0755), 0);
  EXPECT_EQ(install.Exit, 3);
  const std::string kept = "インストールされているデータはそのままです。";
  const std::size_t first = install.Err.find(kept);
  ASSERT_NE(first, std::string::npos) << install.Err;
  // The "data unchanged" sentence is searched for again after its first match, to check that it is
  // not printed a second time.
  EXPECT_EQ(install.Err.find(kept, first + 1), std::string::npos) << install.Err;
}

}  // namespace
}  // namespace sorano
