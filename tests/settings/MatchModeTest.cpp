/*
 * Checks how the match mode is kept as one line in data/setup.dat under the app folder.
 * LoadMatchMode reads the file into a StringList and writes the default MatchAll line back when
 * the file is missing or its first line is no stored line. SaveMatchMode writes a mode through the
 * same list. PeekMatchMode reads the same way but never writes or creates anything. Failures come
 * out as the string-list, file-create and file-open errors.
 */
#include "settings/MatchMode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "stringlist/Cp932.h"
#include "stringlist/Errors.h"
#include "support/TestSupport.h"

namespace sorano {
namespace {

using test::ReadBytes;
using test::Sj;
using test::WriteBytes;

// Each test gets a new app folder made inside its own temporary root. Path is the setting file in
// that folder's data subfolder.
class MatchModeTest : public ::testing::Test {
 protected:
  test::TempDir Root;
  std::string App = test::MakeAppDir(Root);
  std::string Path = App + "/data/setup.dat";
  StringList Lines;
};

TEST_F(MatchModeTest, StoredLinesHaveTheirByteSizes) {
  EXPECT_EQ(StoredLine(MatchMode::MatchAll).size(), 40u);
  EXPECT_EQ(StoredLine(MatchMode::MatchSkipPrefecture).size(), 48u);
  EXPECT_EQ(StoredLine(MatchMode::MatchNone).size(), 36u);
}

TEST_F(MatchModeTest, SaveThenLoadGivesEachValueBack) {
  struct Case {
    MatchMode mode;
    std::size_t bytes;
  };
  for (const Case& c : {Case{MatchMode::MatchAll, 42}, Case{MatchMode::MatchSkipPrefecture, 50},
                        Case{MatchMode::MatchNone, 38}}) {
    // The saved file is the stored line plus a two-byte CR LF, for example 40 + 2 = 42. Lines is
    // reused from one save to the next.
    SaveMatchMode(App, Lines, c.mode);
    EXPECT_EQ(ReadBytes(Path).size(), c.bytes);
    StringList fresh;
    // Loading into a new list shows the mode comes from the file, not from what the saved list
    // held.
    EXPECT_EQ(LoadMatchMode(App, fresh), c.mode);
  }
}

TEST_F(MatchModeTest, LoadWritesTheDefaultWhereTheFileIsMissingOrUnrecognised) {
  struct Case {
    const char* name;
    std::string content;  // empty: no file
    bool rewritten;
    MatchMode expect;
  };
  const std::string none = StoredLine(MatchMode::MatchNone);
  // Only the first line counts. Further lines and a bare LF ending are accepted and leave the file
  // as it was. A trailing space, a half-width colon or an empty line matches no stored line, and
  // the file is replaced by the default line with CR LF.
  const Case cases[] = {
      {"no file", "", true, MatchMode::MatchAll},
      {"MatchNone with further lines", none + "\r\nmore\r\n", false, MatchMode::MatchNone},
      {"trailing space", StoredLine(MatchMode::MatchSkipPrefecture) + " \r\n", true,
       MatchMode::MatchAll},
      {"half-width colon", Sj("住所照合チェック処理:照合を行わない\r\n"), true,
       MatchMode::MatchAll},
      {"only CR LF", "\r\n", true, MatchMode::MatchAll},
      {"LF line end", none + "\n", false, MatchMode::MatchNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(Path);
    if (!c.content.empty()) WriteBytes(Path, c.content);
    StringList lines;
    EXPECT_EQ(LoadMatchMode(App, lines), c.expect);
    EXPECT_EQ(ReadBytes(Path), c.rewritten ? StoredLine(MatchMode::MatchAll) + "\r\n" : c.content);
  }
}

TEST_F(MatchModeTest, AByteOrderMarkIsReadAndWrittenBack) {
  WriteBytes(Path,
             "\xEF\xBB\xBF"
             "住所照合チェック処理：照合を行わない\r\n");
  EXPECT_EQ(LoadMatchMode(App, Lines), MatchMode::MatchNone);
  // The mark read by the load stays in Lines, so the save writes it again in front of the new
  // line.
  SaveMatchMode(App, Lines, MatchMode::MatchAll);
  EXPECT_EQ(ReadBytes(Path),
            "\xEF\xBB\xBF"
            "住所照合チェック処理：すべての照合を行う\r\n");
}

TEST_F(MatchModeTest, APeekReadsAsALoadWouldAndWritesNothing) {
  struct Case {
    const char* name;
    std::optional<std::string> file;  // nullopt: no file
    std::optional<MatchMode> expect;
  };
  const Case cases[] = {
      {"no file: the default", std::nullopt, MatchMode::MatchAll},
      {"each stored line", StoredLine(MatchMode::MatchSkipPrefecture) + "\r\n",
       MatchMode::MatchSkipPrefecture},
      {"with a byte-order mark", "\xEF\xBB\xBF住所照合チェック処理：照合を行わない\r\n",
       MatchMode::MatchNone},
      {"a line that is no setting: the default", "something else\r\n", MatchMode::MatchAll},
      {"no line: unreadable", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(Path);
    if (c.file) WriteBytes(Path, *c.file);
    EXPECT_EQ(PeekMatchMode(App), c.expect);
    // The file exists afterwards only if the case wrote it.
    EXPECT_EQ(std::filesystem::exists(Path), c.file.has_value());
    if (c.file) {
      EXPECT_EQ(ReadBytes(Path), *c.file);
    }
  }
  // Neither a missing data folder nor a folder in the file's place is made or changed.
  std::filesystem::remove_all(App + "/data");
  EXPECT_EQ(PeekMatchMode(App), MatchMode::MatchAll);
  EXPECT_FALSE(std::filesystem::exists(App + "/data"));
  // A folder in the file's place cannot be read, so the peek gives no mode rather than the
  // default.
  std::filesystem::create_directories(Path);
  EXPECT_EQ(PeekMatchMode(App), std::nullopt);
}

TEST_F(MatchModeTest, Failures) {
  // A zero-byte file has no line: the index error, and the file stays as it was.
  WriteBytes(Path, "");
  EXPECT_THROW(LoadMatchMode(App, Lines), StringListError);
  EXPECT_EQ(ReadBytes(Path), "");
  // No data folder: the default cannot be written, and no folder is made.
  std::filesystem::remove_all(App + "/data");
  EXPECT_THROW(LoadMatchMode(App, Lines), FileCreateError);
  EXPECT_FALSE(std::filesystem::exists(App + "/data"));
  // A folder where the file should be cannot be read.
  std::filesystem::create_directories(Path);
  EXPECT_THROW(LoadMatchMode(App, Lines), FileOpenError);
}

}  // namespace
}  // namespace sorano
