// sorano-data run as users run it: a refused file, an install, what it shows, a diff for a book,
// and a rollback; and the edition in sorano-check --version.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "PostalDataFixture.h"
#include "support/ProgramRun.h"
#include "support/TestSupport.h"

namespace sorano {
namespace {

using test::KenAllLine;

class DataToolTest : public ::testing::Test {
 protected:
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
  ASSERT_EQ(Data({"install", "--allow-small", Edition("千代田", 1)}).Exit, 0);
  const auto second = Data({"install", "--allow-small", Edition("一ツ橋", 2)});
  ASSERT_EQ(second.Exit, 0) << second.Err;
  EXPECT_NE(second.Err.find("追加 0 件、廃止 0 件、変更 1 件"), std::string::npos) << second.Err;

  const auto info = Data({"info"});
  EXPECT_EQ(info.Exit, 0);
  EXPECT_NE(info.Err.find("版：2026-05-02（令和8年5月2日更新版）、一ツ橋.zip から、48 件"),
            std::string::npos)
      << info.Err;
  EXPECT_NE(info.Err.find("準備済みの形：あり"), std::string::npos);
  EXPECT_NE(info.Err.find("前の版：2026-05-01（令和8年5月1日更新版）"), std::string::npos);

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

  const auto version =
      test::RunProgram(Dir, {"--data", DataDir, "--version"}, SORANO_CHECK_PROGRAM);
  EXPECT_NE(version.Out.find("郵便番号データ 2026-05-02（令和8年5月2日更新版）"), std::string::npos)
      << version.Out;

  const auto back = Data({"rollback"});
  EXPECT_EQ(back.Exit, 0) << back.Err;
  EXPECT_NE(back.Err.find("前の版に戻しました：2026-05-01"), std::string::npos) << back.Err;
  EXPECT_NE(Data({"info"}).Err.find("前の版：2026-05-02"), std::string::npos);
}

TEST_F(DataToolTest, WrongCommandsAreUsageErrors) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {}, {"frobnicate"}, {"install"}, {"diff", "a"}, {"diff", "a", "b", "--book", "x.csv"}}) {
    SCOPED_TRACE(args.empty() ? "" : args[0]);
    EXPECT_EQ(test::RunProgram(Dir, args, SORANO_DATA_PROGRAM).Exit, 1);
  }
  EXPECT_EQ(Data({"rollback"}).Exit, 3);
}

TEST_F(DataToolTest, AnEditionRecordThatIsAPipeIsPassedOverAtOnce) {
  ASSERT_EQ(Data({"install", "--allow-small", Edition("千代田", 1)}).Exit, 0);
  const std::string edition = DataDir + "/KEN_ALL.edition";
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

}  // namespace
}  // namespace sorano
