#include "run/Export.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "run/ExportFile.h"
#include "stringlist/Errors.h"
#include "support/TestSupport.h"

namespace sorano {
namespace {

using test::ReadBytes;
using test::Show;
using test::Sj;
using test::TempDir;
using test::WriteBytes;

const char* const Header =
    "氏名,氏名（２）,郵便番号,住所,住所（２),住所（３）,住所（４）,変換後住所,診断結果\r\n";

// One row of each verdict; the empty fields and the name with a space show how fields are
// written whatever the choice.
ResultList SampleResults() {
  ResultList results = NewResultList();
  results.Add(Sj("\"a b\",,1000001,,,,,東京都千代田区千代田,ＯＫ！"));
  results.Add(Sj("\"c,d\",,9999999,,,,,？,住所変換エラー！"));
  results.Add(Sj("\"e\"\"f\",,1600022,,,,,東京都新宿区新宿,住所アンマッチ！"));
  results.Add(Sj("g,,1000999,,,,,東京都千代田区以下に掲載がない場合,一部を除きＯＫ！"));
  return results;
}

TEST(ExportTest, EveryChoiceWritesTheHeaderAndTheRowsItKeeps) {
  const std::string ok = "a b,,1000001,,,,,東京都千代田区千代田,ＯＫ！\r\n";
  const std::string error = "\"c,d\",,9999999,,,,,？,住所変換エラー！\r\n";
  const std::string unmatched = "\"e\"\"f\",,1600022,,,,,東京都新宿区新宿,住所アンマッチ！\r\n";
  const std::string partly =
      "g,,1000999,,,,,東京都千代田区以下に掲載がない場合,一部を除きＯＫ！\r\n";
  struct Case {
    ExportFilter filter;
    std::string rows;
  };
  const Case cases[] = {
      {ExportFilter::NotSelected, ""},
      {ExportFilter::All, ok + error + unmatched + partly},
      {ExportFilter::ConversionError, error},
      {ExportFilter::Unmatched, unmatched},
      {ExportFilter::PartlyOk, partly},
      {ExportFilter::Ok, ok},
      {ExportFilter::ErrorOrUnmatched, error + unmatched},
      {ExportFilter::NotOk, error + unmatched + partly},
  };
  const ResultList results = SampleResults();
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(ExportFilterText(c.filter)));
    EXPECT_EQ(Show(ExportText(results, c.filter)), Header + c.rows);
  }
}

TEST(ExportTest, AChoiceThatMatchesNoRowWritesTheHeaderAlone) {
  EXPECT_EQ(Show(ExportText(NewResultList(), ExportFilter::All)), Header);
}

TEST(ExportTest, FreeNamesAreTakenInOrderAndNothingIsOverwritten) {
  TempDir dir;
  const std::string plain = dir / "Soranoエクスポートファイル.csv";
  EXPECT_EQ(Show(WriteExportFile(dir.Path(), "one")), "Soranoエクスポートファイル.csv");
  EXPECT_EQ(Show(WriteExportFile(dir.Path(), "two")), "Soranoエクスポートファイル(2).csv");
  // Anything at a name makes it taken: a folder, or a link that leads nowhere.
  ::mkdir((dir / "Soranoエクスポートファイル(3).csv").c_str(), 0700);
  ::symlink("nowhere", (dir / "Soranoエクスポートファイル(4).csv").c_str());
  EXPECT_EQ(Show(WriteExportFile(dir.Path(), "five")), "Soranoエクスポートファイル(5).csv");
  EXPECT_EQ(ReadBytes(plain), "one");
  EXPECT_EQ(ReadBytes(dir / "Soranoエクスポートファイル(2).csv"), "two");
  // A gap is filled before higher numbers.
  ::unlink(plain.c_str());
  EXPECT_EQ(Show(WriteExportFile(dir.Path(), "again")), "Soranoエクスポートファイル.csv");
  EXPECT_EQ(ReadBytes(plain), "again");
}

TEST(ExportTest, AFolderThatCannotBeWrittenIsAnError) {
  TempDir dir;
  EXPECT_THROW(WriteExportFile(dir / "missing", "x"), FileCreateError);
}

// The names in `folder`, hidden ones included.
std::vector<std::string> Names(const TempDir& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// Lets this process write no file beyond `bytes` (for a child of a death test).
void LimitFileSize(rlim_t bytes) {
  rlimit limit{};
  limit.rlim_cur = limit.rlim_max = bytes;
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

TEST(ExportTest, AWriteStoppedMidwayLeavesNoExportFile) {
  TempDir dir;
  const std::string text(64 * 1024, 'x');
  // A file-size limit kills the writer halfway through: only a hidden temporary file of the
  // folder's own may stay, never a cut export file.
  EXPECT_EXIT(
      {
        LimitFileSize(4096);
        WriteExportFile(dir.Path(), text);
        std::_Exit(0);
      },
      testing::KilledBySignal(SIGXFSZ), "");
  for (const std::string& name : Names(dir)) EXPECT_EQ(name.rfind(".sorano-", 0), 0u) << name;
}

TEST(ExportTest, AWriteThatFailsLeavesNothing) {
  TempDir dir;
  const std::string text(64 * 1024, 'x');
  // Where the limit is a failure, not an end (the desktop program ignores SIGXFSZ), the write
  // fails with the file's error and takes its temporary file away.
  EXPECT_EXIT(
      {
        std::signal(SIGXFSZ, SIG_IGN);
        LimitFileSize(4096);
        try {
          WriteExportFile(dir.Path(), text);
        } catch (const FileCreateError&) {
          std::_Exit(Names(dir).empty() ? 0 : 2);
        }
        std::_Exit(1);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_TRUE(Names(dir).empty());
}

}  // namespace
}  // namespace sorano
