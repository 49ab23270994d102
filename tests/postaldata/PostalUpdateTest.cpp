// An update as the window carries it out: look at the file and what it changes, install it,
// rebuild the running engine, find the touched rows of the last result; and the age notice.

#include <gtest/gtest.h>

#include <filesystem>

#include "PostalDataFixture.h"
#include "platform/RecordingMessageBox.h"
#include "postal/CheckProgram.h"
#include "postaldata/PostalDataError.h"
#include "postaldata/PostalUpdate.h"
#include "support/TestSupport.h"

namespace sorano {
namespace {

class PostalUpdateTest : public ::testing::Test {
 protected:
  // A zip of the 47 prefectures plus `extra` lines (UTF-8 town of 1000001 and 1000002).
  std::string Edition(const char* name, const std::string& extra, unsigned day) {
    const std::string path = Dir / name;
    test::WriteBytes(path,
                     test::MakeZip({{"KEN_ALL.CSV", test::EveryPrefecture(extra), true, 0,
                                     static_cast<std::uint16_t>((46u << 9) | (5u << 5) | day)}}));
    return path;
  }

  test::TempDir Dir;
  std::string Shipped = Dir / "share/data";
  std::string User = Dir / "user/data";
};

TEST_F(PostalUpdateTest, PreviewInstallRebuildAndTheTouchedRows) {
  // The shipped edition, read from a folder the update does not write.
  std::filesystem::create_directories(Shipped);
  PostalDataStore(Shipped).Install(
      ReadPostalSource(Edition("old.zip",
                               test::KenAllLine("1000001", "東京都", "千代田区", "千代田") +
                                   test::KenAllLine("1000002", "東京都", "千代田区", "皇居外苑"),
                               1),
                       ValidationRules{1, true}));
  const std::string shipped = test::ReadBytes(Shipped + "/KEN_ALL.CSV");
  RecordingMessageBox messages;
  CheckProgramOptions options;
  options.KenAllPath = Shipped + "/KEN_ALL.CSV";
  options.WorkDir = Dir / "work";
  options.SetupRoot = Dir.Path();
  std::filesystem::create_directories(Dir / "data");
  CheckProgram engine(Dir.Path(), {&messages, {}, {}}, options);
  ASSERT_FALSE(engine.BuildFailed());

  // A file that cannot be installed is refused before anything changes.
  test::WriteBytes(Dir / "bad.csv", "x\r\n");
  EXPECT_THROW(PreviewUpdate(Dir / "bad.csv", Shipped, User), PostalDataError);

  // The real minimum of 100,000 records holds for the window's update.
  const std::string next =
      Edition("new.zip", test::KenAllLine("1000001", "東京都", "千代田区", "千代田一丁目"), 2);
  EXPECT_THROW(PreviewUpdate(next, Shipped, User), PostalDataError);

  const UpdatePreview preview = PreviewUpdate(next, Shipped, User, ValidationRules{1, true});
  EXPECT_FALSE(preview.Installed);  // nothing in the user's folder yet
  EXPECT_EQ(preview.Changes.Changed, 1);
  EXPECT_EQ(preview.Changes.Retired, 1);
  EXPECT_EQ(test::Show(DiffCsv(preview.Changes)),
            "区分,郵便番号,旧住所,新住所\r\n"
            "変更,1000001,\"東京都千代田区千代田\",\"東京都千代田区千代田一丁目\"\r\n"
            "廃止,1000002,\"東京都千代田区皇居外苑\",\"\"\r\n");
  EXPECT_FALSE(std::filesystem::exists(User));

  ApplyUpdate(preview, User);
  EXPECT_EQ(PostalDataStore(User).Current(PostalKind::KenAll)->Date, (EditionDate{2026, 5, 2}));
  EXPECT_EQ(test::ReadBytes(Shipped + "/KEN_ALL.CSV"), shipped);
  std::string failure;
  ASSERT_TRUE(engine.RebuildDatabase(failure, User + "/KEN_ALL.CSV")) << test::Show(failure);
  EXPECT_TRUE(failure.empty());
  EXPECT_TRUE(engine.FromPrepared());
  EXPECT_EQ(test::Show(engine.ConvertPostalCode("1000001", nullptr)), "東京都千代田区千代田一丁目");
  EXPECT_EQ(engine.ConvertPostalCode("1000002", nullptr), "");
  EXPECT_TRUE(messages.Boxes.empty());
}

TEST_F(PostalUpdateTest, TheRowsOfAResultTouchedByAChange) {
  const EditionDiff diff =
      DiffEditions(test::KenAllLine("1000001", "東京都", "千代田区", "千代田") +
                       test::KenAllLine("1000002", "東京都", "千代田区", "皇居外苑"),
                   test::KenAllLine("1000001", "東京都", "千代田区", "千代田一丁目"));
  PackedLines results;
  results.Add(",,,,,,,,");
  results.Add(test::Sj("山田,,100-0001,東京都千代田区千代田,,,,東京都千代田区千代田,ＯＫ！"));
  results.Add(test::Sj("鈴木,,1600022,東京都新宿区新宿,,,,東京都新宿区新宿,ＯＫ！"));
  results.Add(test::Sj("田中,,\"〒100 0002\",,,,,東京都千代田区皇居外苑,住所アンマッチ！"));
  const auto touched = AffectedResultLines(diff, results);
  ASSERT_EQ(touched.size(), 2u);
  EXPECT_EQ(touched[0].Row, 1);
  EXPECT_EQ(touched[0].Change->Kind, ChangeKind::Changed);
  EXPECT_EQ(touched[1].Row, 3);
  EXPECT_EQ(touched[1].Change->Kind, ChangeKind::Retired);
}

TEST_F(PostalUpdateTest, TheAgeNoticeAfterNinetyDays) {
  std::filesystem::create_directories(User);
  EXPECT_FALSE(ShouldSuggestUpdate(User, {2026, 9, 1}));  // no data: nothing to tell
  test::WriteBytes(User + "/KEN_ALL.CSV", test::EveryPrefecture());
  test::WriteBytes(User + "/KEN_ALL.edition", "edition=2026-05-26\n");
  EXPECT_FALSE(ShouldSuggestUpdate(User, {2026, 8, 24}));
  EXPECT_TRUE(ShouldSuggestUpdate(User, {2026, 8, 25}));
}

}  // namespace
}  // namespace sorano
