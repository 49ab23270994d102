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

TEST_F(ZipTest, AnEntryWhoseModeNamesNoKindIsARegularFile) {
  // Several zip writers store the permissions alone; a stream's numbers follow its data.
  const std::string csv = test::EveryPrefecture();
  for (const ZipItem& item :
       {ZipItem{.Name = "KEN_ALL.CSV", .Content = csv, .UnixMode = 0644},
        ZipItem{.Name = "KEN_ALL.CSV", .Content = csv, .UnixMode = 0100644},
        ZipItem{.Name = "KEN_ALL.CSV", .Content = csv, .Streamed = true},
        ZipItem{.Name = "KEN_ALL.CSV", .Content = csv, .Deflate = false, .Streamed = true}}) {
    SCOPED_TRACE(std::to_string(item.UnixMode) + (item.Streamed ? " streamed" : "") +
                 (item.Deflate ? "" : " stored"));
    EXPECT_EQ(Refusal(MakeZip({item})), "");
  }
}

TEST_F(ZipTest, ALocalHeaderThatSaysOtherThanTheDirectoryIsRefused) {
  // An unpacker goes by the local header: what it says must be what was checked.
  const std::string csv = test::EveryPrefecture();
  const std::string good = MakeZip({{"KEN_ALL.CSV", csv, true}});
  auto changed = [&](std::size_t at, char by, std::string zip) {
    zip[at] = static_cast<char>(zip[at] ^ by);
    return zip;
  };
  const std::string streamed = MakeZip({{.Name = "KEN_ALL.CSV", .Content = csv, .Streamed = true}});
  const std::size_t descriptor = streamed.find("PK\x07\x08");
  ASSERT_NE(descriptor, std::string::npos);
  const struct {
    const char* What;
    std::string Bytes;
  } cases[] = {
      {"another name", changed(30, 0x01, good)},
      {"another method", changed(8, 0x08, good)},
      {"encrypted there only", changed(6, 0x01, good)},
      {"another CRC", changed(14, 0x01, good)},
      {"another packed size", changed(18, 0x01, good)},
      {"another size", changed(22, 0x01, good)},
      {"a stream whose numbers after the data differ", changed(descriptor + 8, 0x01, streamed)},
      {"a stream whose header holds other numbers", changed(14, 0x01, streamed)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(Refusal(c.Bytes),
              "zip の中の「KEN_ALL.CSV」のローカルヘッダーが中央ディレクトリと食い違っています"
              "（壊れているか、作り替えられた zip です）。");
  }
  EXPECT_EQ(Refusal(good), "");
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
      {"a device", MakeZip({{.Name = "KEN_ALL.CSV", .Content = csv, .UnixMode = 0020644}}),
       "通常のファイルではありません"},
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
    std::string Name;
    bool Utf8;
    bool Unsafe;
  } cases[] = {
      {"KEN_ALL.CSV", false, false},
      {"dir/KEN_ALL.CSV", false, false},
      {"a..b.csv", false, false},
      {"..", false, true},
      {"x/..", false, true},
      {"", false, true},
      {"..\\KEN_ALL.CSV", true, true},
      {"a\\b.csv", false, true},
      // Code page 932, judged by its characters: 0x5C is the second half of ソ, 表 and 能.
      {test::Sj("ソ.csv"), false, false},
      {test::Sj("表/能力.CSV"), false, false},
      {test::Sj("ソ\\..\\x.csv"), false, true},
      {test::Sj("表/../x.csv"), false, true},
      // UTF-8 bytes without the flag: read either way, they must be safe both ways.
      {"\xE3\x81\x82\\x.csv", false, true},
      {"ソ.csv", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(test::Show(c.Name));
    EXPECT_EQ(IsUnsafeEntryName(c.Name, c.Utf8), c.Unsafe);
  }
  // A name of Japan Post's own code page is read like any other.
  const std::string named = test::Sj("表ソ能/KEN_ALL.CSV");
  test::WriteBytes(Dir / "jp.zip", MakeZip({{named, test::EveryPrefecture()}}));
  std::string entry;
  EditionDate date;
  EXPECT_EQ(ReadPostalBytes(Dir / "jp.zip", entry, date), test::EveryPrefecture());
  EXPECT_EQ(entry, "KEN_ALL.CSV");
  // Nothing is ever written where the name points.
  test::WriteBytes(Dir / "in.zip", MakeZip({{"../escaped.csv", test::EveryPrefecture()}}));
  EXPECT_THROW(ReadPostalSource(Dir / "in.zip"), PostalDataError);
  EXPECT_FALSE(std::filesystem::exists(Dir / "../escaped.csv"));
}

}  // namespace
}  // namespace sorano
