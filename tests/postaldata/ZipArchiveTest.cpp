// Reading Japan Post's zip files: the one CSV inside, its date, and the archives that are
// refused whole (crafted names, links, damage).

#include <gtest/gtest.h>

#include <filesystem>

#include "PostalDataFixture.h"
#include "postaldata/PostalDataError.h"
#include "postaldata/PostalSource.h"
#include "postaldata/ZipArchive.h"
#include "support/TestSupport.h"

namespace sorano {
namespace {

using test::MakeZip;
using test::ZipItem;

class ZipTest : public ::testing::Test {
 protected:
  // Writes `bytes` as a file and reads its CSV; the refusal's message (UTF-8) or "".
  std::string Refusal(const std::string& bytes) {
    test::WriteBytes(Dir / "in.zip", bytes);
    try {
      std::string entry;
      EditionDate date;
      ReadPostalBytes(Dir / "in.zip", entry, date);
    } catch (const PostalDataError& e) {
      return test::Show(e.Message());
    }
    return {};
  }
  test::TempDir Dir;
};

TEST_F(ZipTest, TheOneCsvInsideIsReadStoredOrDeflatedWithItsDate) {
  const std::string csv = test::EveryPrefecture();
  for (bool deflate : {true, false}) {
    SCOPED_TRACE(deflate ? "deflated" : "stored");
    test::WriteBytes(Dir / "ken_all.zip",
                     MakeZip({{"readme/", "", false, 040755}, {"KEN_ALL.CSV", csv, deflate}}));
    std::string entry;
    EditionDate date;
    EXPECT_EQ(ReadPostalBytes(Dir / "ken_all.zip", entry, date), csv);
    EXPECT_EQ(entry, "KEN_ALL.CSV");
    EXPECT_EQ(date, (EditionDate{2026, 5, 26}));
  }
}

TEST_F(ZipTest, CraftedOrDamagedArchivesAreRefusedWhole) {
  const std::string csv = test::EveryPrefecture();
  std::string damaged = MakeZip({{"KEN_ALL.CSV", csv, true}});
  damaged[60] = static_cast<char>(damaged[60] ^ 0x55);
  const struct {
    const char* What;
    std::string Bytes;
    const char* Says;
  } cases[] = {
      {"a name climbing out", MakeZip({{"../KEN_ALL.CSV", csv}}), "安全でない名前"},
      {"a name climbing out in the middle", MakeZip({{"a/../../KEN_ALL.CSV", csv}}),
       "安全でない名前"},
      {"an absolute name", MakeZip({{"/etc/KEN_ALL.CSV", csv}}), "安全でない名前"},
      {"a drive", MakeZip({{"C:KEN_ALL.CSV", csv}}), "安全でない名前"},
      {"a backslash", MakeZip({{"..\\KEN_ALL.CSV", csv}}), "安全でない名前"},
      {"a link", MakeZip({{"KEN_ALL.CSV", "/etc/passwd", false, 0120777}}),
       "通常のファイルではありません"},
      {"two CSV files", MakeZip({{"KEN_ALL.CSV", csv}, {"b.csv", csv}}), "二つ以上"},
      {"no CSV file", MakeZip({{"readme.txt", "x"}}), "CSV ファイルがありません"},
      {"damaged data", damaged, "zip ファイルとして読めません"},
      {"cut short", MakeZip({{"KEN_ALL.CSV", csv}}).substr(0, 200), "zip ファイルとして読めません"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_NE(Refusal(c.Bytes).find(c.Says), std::string::npos) << Refusal(c.Bytes);
  }
}

TEST_F(ZipTest, ANameIsLookedAtNeverUsed) {
  const struct {
    const char* Name;
    bool Unsafe;
  } cases[] = {{"KEN_ALL.CSV", false}, {"dir/KEN_ALL.CSV", false},
               {"a..b.csv", false},    {"..", true},
               {"x/..", true},         {"", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(IsUnsafeEntryName(c.Name), c.Unsafe);
  }
  // Nothing is ever written where the name points.
  test::WriteBytes(Dir / "in.zip", MakeZip({{"../escaped.csv", test::EveryPrefecture()}}));
  EXPECT_THROW(ReadPostalSource(Dir / "in.zip"), PostalDataError);
  EXPECT_FALSE(std::filesystem::exists(Dir / "../escaped.csv"));
}

}  // namespace
}  // namespace sorano
