/*
 * Tests the survey of a book file into blocks of lines and the later reading of those blocks
 * through a file descriptor. Each book is surveyed at several block sizes and checked against
 * LoadAddressBook. The checks cover the same status, encoding and line count, and blocks that
 * follow each other without a gap. The lines read by block and by index must equal the whole read,
 * and the first record short of fields must match. Further tests cover the column-name line, empty
 * and unreadable files, which heads allow block reading, and a file changed after its survey.
 */
#include "addressbook/BookBlocks.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "stringlist/CommaText.h"
#include "support/TestSupport.h"

namespace sorano {
namespace {

using test::ReadOnlyFile;
using test::Show;
using test::Sj;
using test::TempDir;
using test::WriteBytes;

// Books whose records a block could cut wrongly: quoted line breaks of every kind, empty lines,
// spaces and quotes that make a record be read field by field, lines without a final break.
struct BookCase {
  const char* name;
  std::string bytes;
};

// Each generated book has 40 records. `mixed` adds an empty line before every third record, ends
// lines with lone CR and LF, and puts a doubled quote and quoted breaks in each record.
std::vector<BookCase> Books() {
  std::string quoted, mixed;
  for (int k = 0; k < 40; ++k) {
    quoted += Sj("山田" + std::to_string(k) + ",\"東京都\r\n千代田区\",100000" +
                 std::to_string(k % 10) + "\r\n");
    mixed += k % 3 == 0 ? "\r\n" : "";
    mixed += Sj("\"a\nb\" , c d,\"e\"\"f\r\ng\"h\r" + std::to_string(k) + "\n");
  }
  return {
      {"quoted line breaks", quoted},
      {"empty lines, lone CR and LF, padding", mixed},
      {"no final line break", quoted + "last,1000001"},
      {"a quote left open to the end", quoted + "\"open,1000001\r\nmore\r\n"},
      {"UTF-8 with a mark",
       "\xEF\xBB\xBF\"名前\r\n続き\",1000001,東京都\r\n"
       "鈴木,1600022,東京都新宿区\r\n"},
      {"UTF-8 without a mark", "\"名前\",1000001,東京都\r\n鈴木,1600022,\"新宿\r\n区\"\r\n"},
      {"a mark alone", "\xEF\xBB\xBF"},
      {"line breaks alone", "\r\n\n\r\r\n"},
  };
}

// The lines of every block, read again, one after the other.
std::vector<std::string> BlockLines(int fd, const BookSurvey& survey) {
  std::vector<std::string> lines;
  // Blocks are read in order and their lines concatenated, so that the result can be compared with
  // the whole book's lines.
  for (std::size_t b = 0; b < survey.Blocks.size(); ++b) {
    PackedLines part;
    int err = 0;
    EXPECT_EQ(ReadBookBlock(fd, survey, b, part, err), BlockRead::Read) << "block " << b;
    // Each block must hold exactly the line count the survey recorded for it.
    EXPECT_EQ(part.Count(), survey.Blocks[b].Lines);
    for (int k = 0; k < part.Count(); ++k) lines.emplace_back(part.Line(k));
  }
  return lines;
}

TEST(BookBlocksTest, BlocksOfAnySizeHoldTheLinesOfTheWholeBook) {
  TempDir dir;
  const std::string path = dir / "book.csv";
  for (const BookCase& book : Books()) {
    WriteBytes(path, book.bytes);
    const BookLoad whole = LoadAddressBook(path);
    std::vector<std::string> wholeLines;
    for (int k = 0; k < whole.Book.Count(); ++k) wholeLines.emplace_back(whole.Book.Line(k));
    // Blocks of 16 and 23 bytes are shorter than most records here, so a boundary is sought at
    // many places within records, quotes included; DefaultBookBlockBytes gives the ordinary case.
    for (const std::size_t blockBytes : {std::size_t{16}, std::size_t{23}, std::size_t{100},
                                         DefaultBookBlockBytes}) {
      SCOPED_TRACE(std::string(book.name) + ", blocks of " + std::to_string(blockBytes));
      ReadOnlyFile file(path);
      // 3 is the field count below which a line counts as short (compare fields < 3 below); 0 is
      // the index of the first record.
      const BookSurvey survey = SurveyBook(file.Fd, path, 3, 0, blockBytes);
      ASSERT_EQ(survey.Status, whole.Status);
      EXPECT_EQ(survey.Encoding.Encoding, whole.Encoding.Encoding);
      EXPECT_EQ(survey.Encoding.MarkLength, whole.Encoding.MarkLength);
      EXPECT_EQ(survey.Lines, whole.Book.Count());
      // The blocks follow each other without a gap, from after the mark to the end.
      std::uint64_t at = survey.Encoding.MarkLength;
      // Lines are numbered across blocks: each block's FirstLine is the sum of the Lines of the
      // blocks before it.
      int line = 0;
      for (const BookBlock& block : survey.Blocks) {
        EXPECT_EQ(block.Begin, at);
        EXPECT_EQ(block.FirstLine, line);
        at = block.End;
        line += block.Lines;
      }
      // With no blocks, `at` stays at the mark length and is not compared with the file size.
      if (!survey.Blocks.empty()) {
        EXPECT_EQ(at, book.bytes.size());
      }
      // Only the larger books must be cut into more than five blocks at the small sizes.
      if (blockBytes < 50 && book.bytes.size() > 200) {
        EXPECT_GT(survey.Blocks.size(), 5u);
      }
      EXPECT_EQ(BlockLines(file.Fd, survey), wholeLines);
      std::vector<int> all;
      for (int k = 0; k < survey.Lines; ++k) all.push_back(k);
      // ReadBookLines takes line indices; asking for all of them in order must give the whole book
      // again.
      EXPECT_EQ(ReadBookLines(file.Fd, survey, all), wholeLines);
      // The first line without a third field, as the split of the whole book's lines finds it.
      int shortLine = -1;
      std::size_t shortFields = 0;
      // Stops at the first line with fewer than 3 fields; shortLine stays -1 when every line has 3
      // or more.
      for (int k = 0; k < whole.Book.Count() && shortLine < 0; ++k) {
        const std::size_t fields = SplitCommaText(whole.Book.Line(k)).size();
        if (fields < 3) {
          shortLine = k;
          shortFields = fields;
        }
      }
      EXPECT_EQ(survey.ShortLine, shortLine);
      // ShortFields is compared only when a short line exists.
      if (shortLine >= 0) {
        EXPECT_EQ(survey.ShortFields, shortFields);
      }
    }
  }
}

TEST(BookBlocksTest, TheColumnNamesAreNoRecordThatLacksAField) {
  TempDir dir;
  const std::string path = dir / "book.csv";
  WriteBytes(path, "name,zip\r\na,1000001,x\r\nb,1000002\r\n");
  ReadOnlyFile file(path);
  const struct {
    int firstRecord;
    int shortLine;
  } cases[] = {{0, 0}, {1, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.firstRecord);
    const BookSurvey survey = SurveyBook(file.Fd, path, 3, c.firstRecord);
    EXPECT_EQ(survey.ShortLine, c.shortLine);
    EXPECT_EQ(survey.ShortFields, 2u);
  }
}

TEST(BookBlocksTest, EmptyAndUnreadableBooksAreToldAsAWholeReadTellsThem) {
  TempDir dir;
  WriteBytes(dir / "empty.csv", "");
  ReadOnlyFile empty(dir / "empty.csv");
  EXPECT_EQ(SurveyBook(empty.Fd, dir / "empty.csv", 1, 0).Status, BookLoadStatus::Empty);
  // A directory opened as a file: the survey must report Unreadable with a reason, as
  // LoadAddressBook does.
  ReadOnlyFile folder(dir.Path());
  const BookSurvey unreadable = SurveyBook(folder.Fd, dir.Path(), 1, 0);
  EXPECT_EQ(unreadable.Status, BookLoadStatus::Unreadable);
  EXPECT_FALSE(unreadable.Reason.empty());
}

TEST(BookBlocksTest, Utf16BooksAreReadWhole) {
  // Heads that begin with a UTF-16 mark cannot be read in blocks, while a UTF-8 mark or plain
  // bytes can. The literals are split so that "a" is not read as part of the \x escape before it.
  const struct {
    const char* head;
    bool blocks;
  } cases[] = {{"\xFF\xFE" "a", false},
               {"\xFE\xFF", false},
               {"\xEF\xBB\xBF" "a,b", true},
               {"a,b\r\n", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(Show(c.head));
    EXPECT_EQ(CanReadInBlocks(c.head), c.blocks);
  }
}

TEST(BookBlocksTest, ABlockWhoseBytesChangedIsNotRead) {
  TempDir dir;
  const std::string path = dir / "book.csv";
  std::string bytes;
  // 50 records of 19 bytes make 950 bytes, so blocks of 64 bytes give far more than three.
  for (int k = 0; k < 50; ++k) bytes += "name,100000" + std::to_string(k % 10) + ",addr\r\n";
  WriteBytes(path, bytes);
  ReadOnlyFile file(path);
  const BookSurvey survey = SurveyBook(file.Fd, path, 3, 0, 64);
  ASSERT_GT(survey.Blocks.size(), 3u);
  EXPECT_TRUE(BookUnchanged(file.Fd, survey));
  // The same size and times, another byte at the start: only the first block tells.
  ASSERT_TRUE(test::RewriteInPlace(path, "Name"));
  PackedLines lines;
  int err = 0;
  // Changed for block 0 while size and times match shows that a block's bytes are compared when it
  // is read.
  EXPECT_EQ(ReadBookBlock(file.Fd, survey, 0, lines, err), BlockRead::Changed);
  EXPECT_EQ(ReadBookBlock(file.Fd, survey, 1, lines, err), BlockRead::Read);
  // A shorter file: its last block is no longer there, and its size tells.
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(bytes.size() - 10)), 0);
  EXPECT_FALSE(BookUnchanged(file.Fd, survey));
  // The last block now reaches past the file's end, so reading it reports Changed.
  EXPECT_EQ(ReadBookBlock(file.Fd, survey, survey.Blocks.size() - 1, lines, err),
            BlockRead::Changed);
}

}  // namespace
}  // namespace sorano
