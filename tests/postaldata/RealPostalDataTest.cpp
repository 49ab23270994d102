// Japan Post's real files (skipped when they are absent): the UTF-8 form gives the same lookups
// as the code page 932 form, an install's prepared form the same as the file, and two real
// editions differ as Japan Post's changes say.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "platform/RecordingMessageBox.h"
#include "postal/CheckProgram.h"
#include "postaldata/EditionDiff.h"
#include "postaldata/PostalDataStore.h"
#include "postaldata/PostalSource.h"
#include "stringlist/CommaText.h"
#include "support/TestSupport.h"

namespace sorano {
namespace {

// A real `KEN_ALL` zip must be at hand for any test here to run. The other real files are looked
// for in the same folder.
class RealPostalDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string zip = test::KenAllZip();
    // Skipping in `SetUp` skips the test body too.
    if (zip.empty()) GTEST_SKIP() << "Japan Post's files are not at hand";
    Shared = std::filesystem::path(zip).parent_path().string();
    KenAll = zip;
  }

  // An empty path tells the caller the file is absent, so it can skip its test.
  std::string Path(const char* name) {
    const std::string path = Shared + "/" + name;
    if (!std::filesystem::exists(path)) return {};
    return path;
  }

  // Both engines of a comparison read the same CSV. `usePrepared` chooses whether the prepared
  // form may be used or the CSV is parsed.
  std::unique_ptr<CheckProgram> Engine(const std::string& csv, bool usePrepared) {
    CheckProgramOptions options;
    options.InMemory = true;
    options.KenAllPath = csv;
    options.UsePrepared = usePrepared;
    options.FixedMatchMode = MatchMode::MatchAll;
    auto engine =
        std::make_unique<CheckProgram>(Dir.Path(), CheckProgramHost{&Messages, {}, {}}, options);
    EXPECT_FALSE(engine->BuildFailed());
    return engine;
  }

  // Every code of a KEN_ALL text.
  static std::set<std::string> Codes(const std::string& text) {
    std::set<std::string> codes;
    // The third field holds the postal code. `at` throws if a line has fewer than three fields.
    for (const std::string& line : SplitLines(text)) codes.insert(SplitCommaText(line).at(2));
    return codes;
  }

  // Expects both engines to answer every code alike.
  static void ExpectSameLookups(CheckProgram& a, CheckProgram& b,
                                const std::set<std::string>& codes) {
    int differing = 0;
    for (const std::string& code : codes) {
      const std::string left = a.ConvertPostalCode(code, nullptr);
      const std::string right = b.ConvertPostalCode(code, nullptr);
      // Every differing code is counted, but only the first five are reported, so a wholesale
      // mismatch does not flood the output.
      if (left != right && ++differing <= 5) {
        ADD_FAILURE() << code << ": " << test::Show(left) << " / " << test::Show(right);
      }
    }
    EXPECT_EQ(differing, 0);
  }

  test::TempDir Dir;
  RecordingMessageBox Messages;
  std::string Shared, KenAll;
};

TEST_F(RealPostalDataTest, TheUtf8FormLooksUpAsTheCodePage932Form) {
  const std::string utf = Path("utf_ken_all.zip");
  if (utf.empty()) GTEST_SKIP() << "utf_ken_all.zip is not at hand";
  const PostalSource fromCp932 = ReadPostalSource(KenAll);
  const PostalSource fromUtf8 = ReadPostalSource(utf);
  EXPECT_EQ(fromUtf8.Encoding, "utf-8");
  // Both encodings must yield the same number of records before their lookups are compared.
  EXPECT_EQ(fromCp932.Records, fromUtf8.Records);
  test::WriteBytes(Dir / "cp932.csv", fromCp932.Text);
  test::WriteBytes(Dir / "utf8.csv", fromUtf8.Text);
  auto a = Engine(Dir / "cp932.csv", false);
  auto b = Engine(Dir / "utf8.csv", false);
  // The codes of both texts are merged, so a code that appears in only one of them is compared
  // too.
  std::set<std::string> codes = Codes(fromCp932.Text);
  codes.merge(Codes(fromUtf8.Text));
  ExpectSameLookups(*a, *b, codes);
}

TEST_F(RealPostalDataTest, AnInstalledEditionLoadsItsPreparedFormWithTheSameAnswers) {
  PostalDataStore store(Dir / "data");
  store.Install(ReadPostalSource(KenAll));
  const std::string csv = store.CsvPath(PostalKind::KenAll);
  // Both engines load the installed copy. Only whether the prepared form is used differs.
  auto prepared = Engine(csv, true);
  auto parsed = Engine(csv, false);
  EXPECT_TRUE(prepared->FromPrepared());
  EXPECT_FALSE(parsed->FromPrepared());
  // Beyond single lookups, the prefecture index must read identically either way.
  EXPECT_EQ(prepared->PrefectureIndex().Text(), parsed->PrefectureIndex().Text());
  ExpectSameLookups(*prepared, *parsed, Codes(test::ReadBytes(csv)));
}

TEST_F(RealPostalDataTest, TwoRealEditionsDiffer) {
  const std::string older = Path("ken_all-2025-03-24.zip");
  if (older.empty()) GTEST_SKIP() << "the older edition is not at hand";
  const PostalSource before = ReadPostalSource(older);
  const PostalSource after = ReadPostalSource(KenAll);
  EXPECT_EQ(before.Edition, (EditionDate{2025, 3, 24}));
  EXPECT_EQ(after.Edition, (EditionDate{2026, 5, 26}));
  const EditionDiff diff = DiffEditions(before.Text, after.Text);
  EXPECT_GT(diff.Added, 0);
  EXPECT_GT(diff.Retired, 0);
  EXPECT_GT(diff.Changed, 0);
  // Each change falls into exactly one of the three counts.
  EXPECT_EQ(diff.Changes.size(),
            static_cast<std::size_t>(diff.Added + diff.Retired + diff.Changed));
  // Unchanged codes make up nearly all of it.
  EXPECT_LT(diff.Changes.size(), 1000u);
}

}  // namespace
}  // namespace sorano
