/*
 * Runs the whole build against a real nationwide postal archive, when test::KenAllZip finds one,
 * and checks what it leaves behind. The build must produce 47 prefecture files in the work folder,
 * and each index entry's code range must match the codes in its file. The test then looks up codes
 * that reach unusual records: one code with many towns, the unidentifiable-town record and a
 * building note. With no archive the test is skipped rather than failed.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/RecordingMessageBox.h"
#include "postal/CheckProgram.h"
#include "stringlist/CommaText.h"
#include "support/TestSupport.h"

namespace sorano {
namespace {

using test::Show;
using test::Sj;

TEST(RealDataTest, BuildsTheNationwideFile) {
  const std::string zip = test::KenAllZip();
  if (zip.empty()) GTEST_SKIP() << "Japan Post's ken_all.zip is absent; set SORANO_KEN_ALL_ZIP";
  test::TempDir root;
  const std::string app = test::MakeAppDir(root);
  ASSERT_TRUE(test::UnpackKenAll(zip, app + "/data")) << "unzip failed";
  RecordingMessageBox messages;
  // The engine builds in its constructor. The recording box keeps every box it would show, so an
  // empty record means the build raised nothing.
  CheckProgram engine(app, {&messages, {}, {}});
  ASSERT_FALSE(engine.BuildFailed());
  EXPECT_TRUE(messages.Boxes.empty());

  // 47 files, 124,825 lines together; every index range is exactly its file's codes.
  const auto& index = engine.PrefectureIndex();
  ASSERT_EQ(index.Count(), 47);
  std::size_t files = 0, lines = 0;
  // Only entries are counted, not their names, so any other file left in the work folder breaks
  // the count of 47.
  for (const auto& entry : std::filesystem::directory_iterator(app + "/work")) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 47u);
  for (const std::string& entry : index.Lines()) {
    const auto fields = SplitCommaText(entry);
    ASSERT_EQ(fields.size(), 3u) << Show(entry);
    StringList file;
    file.LoadFromFile(engine.PrefectureFilePath(fields[2]));
    // The bounds start past both ends of a seven-digit code, so the first line replaces both. A
    // file with no lines keeps them and fails the checks below.
    std::string min = "9999999", max = "0000000";
    for (const std::string& line : file.Lines()) {
      // Equal-length digit strings compare as their numbers do, so string min and max give the
      // lowest and highest code.
      const std::string code = line.substr(0, 7);
      min = std::min(min, code);
      max = std::max(max, code);
    }
    EXPECT_EQ(fields[0], min) << Show(entry);
    EXPECT_EQ(fields[1], max) << Show(entry);
    lines += file.Lines().size();
  }
  EXPECT_EQ(lines, 124825u);
  // The first entry is the lowest range. Cutting at 16 keeps both codes and the comma, but not the
  // file field.
  EXPECT_EQ(Show(index.Strings(0)).substr(0, 16), "0010000,0996509,");

  // A code with many records, the unidentifiable town, and a building note.
  const std::string many = Show(engine.ConvertPostalCode("4520961", nullptr));
  // CandidateCount belongs to the last ConvertPostalCode call.
  EXPECT_EQ(engine.CandidateCount(), 66);
  // Candidates are joined by ／, so only the first one is compared.
  EXPECT_EQ(many.substr(0, many.find("／")), "愛知県清須市春日明河原");
  EXPECT_EQ(Show(engine.ConvertPostalCode("0600000", nullptr)),
            "北海道札幌市中央区≪町域名の特定不可≫");
  EXPECT_EQ(Show(engine.ConvertPostalCode("9800021", nullptr)), "宮城県仙台市青葉区中央");
  // The candidate keeps the town's note in brackets, while the converted address above drops it.
  EXPECT_EQ(Show(engine.CandidateTowns()[0]), "中央（次のビルを除く）");
  EXPECT_EQ(Show(engine.DiagnoseAddress(
                {Sj("９８０－００２１"), Sj("宮城県仙台市青葉区中央１－１"), "", "", ""}, nullptr)),
            "宮城県仙台市青葉区中央,ＯＫ！");
}

}  // namespace
}  // namespace sorano
