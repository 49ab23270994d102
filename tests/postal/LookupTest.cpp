#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "PostalFixture.h"

namespace sorano {
namespace {

using test::PostalFixture;
using test::Show;
using test::Sj;

std::vector<std::string> Shown(const std::vector<std::string>& list, int count) {
  std::vector<std::string> out;
  for (int k = 0; k < count; ++k) out.push_back(Show(list[static_cast<std::size_t>(k)]));
  return out;
}

class LookupTest : public test::WatchedOrChecked {
 protected:
  std::string Convert(const std::string& code) {
    return Show(F.Engine().ConvertPostalCode(code, nullptr));
  }
};

TEST_P(LookupTest, OverlappingRangesGiveTheOneRecordThatBearsTheCode) {
  // 2100001 lies in the ranges of 東京都 and 神奈川県 but only in the second's file.
  EXPECT_EQ(Convert("2100001"), "神奈川県川崎市川崎区本町");
  EXPECT_EQ(F.Engine().CandidateCount(), 1);
}

TEST_P(LookupTest, EveryRecordOfACodeBecomesACandidateInFileOrder) {
  EXPECT_EQ(Convert("6038999"), "京都府京都市北区紫野／京都府京都市北区紫竹／京都府京都市北区大宮");
  const CheckProgram& e = F.Engine();
  ASSERT_EQ(e.CandidateCount(), 3);
  EXPECT_EQ(Shown(e.CandidatePrefectures(), 3), std::vector<std::string>(3, "京都府"));
  EXPECT_EQ(Shown(e.CandidateCities(), 3), std::vector<std::string>(3, "京都市北区"));
  EXPECT_EQ(Shown(e.CandidateTowns(), 3), (std::vector<std::string>{"紫野", "紫竹", "大宮"}));
}

TEST_P(LookupTest, SpecialTownAreaTexts) {
  EXPECT_EQ(Convert("1000999"), "東京都千代田区≪町域名の特定不可≫");
  EXPECT_EQ(Show(F.Engine().CandidateTowns()[0]), "≪町域名の特定不可≫");
  EXPECT_EQ(Convert("1000005"), "東京都千代田区丸の内");
  EXPECT_EQ(Show(F.Engine().CandidateTowns()[0]), "丸の内（次のビルを除く）");
  EXPECT_EQ(Convert("0600042"), "北海道札幌市中央区大通西（１～１９丁目）");
}

TEST_P(LookupTest, ACodeFoundNowhereLeavesNoCandidates) {
  Convert("6038999");
  EXPECT_EQ(Convert("6038998"), "");
  EXPECT_EQ(F.Engine().CandidateCount(), 0);
  // A code below every range reads no file: not even a missing one.
  std::filesystem::remove_all(F.AppDir() + "/work");
  EXPECT_EQ(Convert("0000001"), "");
  EXPECT_TRUE(F.Messages().Boxes.empty());
}

TEST_P(LookupTest, AMissingPrefectureFileIsReported) {
  std::filesystem::remove(F.WorkFile("神奈川県"));
  EXPECT_EQ(Convert("2310023"), "例外発生！");
  ASSERT_EQ(F.Messages().Boxes.size(), 1u);
  EXPECT_NE(Show(F.Messages().Boxes[0].Text).find("（EFOpenError）が発生したため"),
            std::string::npos);
  // 2100001 lies in 東京都's range too, whose file is still there, but 神奈川県's is read as
  // well and is missing.
  EXPECT_EQ(Convert("2100001"), "例外発生！");
}

TEST_P(LookupTest, AChangedPrefectureFileIsSeenByTheNextLookup) {
  const std::string path = F.WorkFile("神奈川県");
  EXPECT_EQ(Convert("2310023"), "神奈川県横浜市中区山下町");
  // Same size, other content, replaced under the same name.
  test::WriteBytes(path + ".new", Sj("2310023,横浜市中区,山上町\r\n2100001,川崎市川崎区,本町\r\n"
                                     "1990299,相模原市緑区,以下に掲載がない場合\r\n"));
  std::filesystem::rename(path + ".new", path);
  EXPECT_EQ(Convert("2310023"), "神奈川県横浜市中区山上町");
  // Rewritten in place with more lines.
  test::WriteBytes(path, Sj("2310023,横浜市中区,山下町\r\n2310023,横浜市中区,日本大通\r\n"));
  EXPECT_EQ(Convert("2310023"), "神奈川県横浜市中区山下町／神奈川県横浜市中区日本大通");
  // Written through another link, from outside the work folder.
  std::filesystem::create_hard_link(path, F.AppDir() + "/other-link");
  EXPECT_EQ(Convert("2310023"), "神奈川県横浜市中区山下町／神奈川県横浜市中区日本大通");
  test::WriteBytes(F.AppDir() + "/other-link", Sj("2310023,横浜市中区,海岸通\r\n"));
  EXPECT_EQ(Convert("2310023"), "神奈川県横浜市中区海岸通");
  // Replaced by a link to a file elsewhere, which then changes.
  test::WriteBytes(F.AppDir() + "/elsewhere", Sj("2310023,横浜市中区,元町\r\n"));
  std::filesystem::remove(path);
  std::filesystem::create_symlink(F.AppDir() + "/elsewhere", path);
  EXPECT_EQ(Convert("2310023"), "神奈川県横浜市中区元町");
  test::WriteBytes(F.AppDir() + "/elsewhere", Sj("2310023,横浜市中区,山手町\r\n"));
  EXPECT_EQ(Convert("2310023"), "神奈川県横浜市中区山手町");
  std::filesystem::remove(path);
  // A line of too few fields is an error whenever the file is read.
  test::WriteBytes(path, Sj("2310023,横浜市中区\r\n"));
  EXPECT_EQ(Convert("2310023"), "例外発生！");
  EXPECT_EQ(Convert("2310023"), "例外発生！");
  EXPECT_EQ(F.Messages().Boxes.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Watch, LookupTest, ::testing::Values(true, false), test::WatchName);

}  // namespace
}  // namespace sorano
