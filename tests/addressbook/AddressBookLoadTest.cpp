#include "addressbook/AddressBook.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "stringlist/Errors.h"
#include "support/TestSupport.h"

namespace sorano {
namespace {

using test::Sj;
using test::TempDir;
using test::WriteBytes;

TEST(AddressBookLoadTest, RefusesWhatCannotBeListed) {
  TempDir dir;
  WriteBytes(dir / "empty.csv", "");
  WriteBytes(dir / "breaks.csv", "\r\n\n\r\n");
  WriteBytes(dir / "mark.csv", "\xEF\xBB\xBF");
  ::mkdir((dir / "folder.csv").c_str(), 0700);
  struct Case {
    const char* name;
    std::string file;
    BookLoadStatus expect;
  };
  const Case cases[] = {
      {"missing", "none.csv", BookLoadStatus::Unreadable},
      {"a folder", "folder.csv", BookLoadStatus::Unreadable},
      {"0 bytes", "empty.csv", BookLoadStatus::Empty},
      {"only line breaks", "breaks.csv", BookLoadStatus::NoLine},
      {"only a byte-order mark", "mark.csv", BookLoadStatus::NoLine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BookLoad load = LoadAddressBook(dir / c.file);
    EXPECT_EQ(load.Status, c.expect);
    EXPECT_EQ(load.Book.Count(), 0);
    EXPECT_EQ(load.Reason.empty(), c.expect != BookLoadStatus::Unreadable);
  }
}

TEST(AddressBookLoadTest, DecodesByTheByteOrderMarkAndPreparesTheLines) {
  TempDir dir;
  WriteBytes(dir / "utf8.csv",
             "\xEF\xBB\xBF"
             "氏名,〒\r\n\"山田\n太郎\",100-0001\r\n\r\n");
  WriteBytes(dir / "sjis.csv", Sj("氏名,〒\n\"山田\r\n太郎\",100-0001"));
  for (const char* file : {"utf8.csv", "sjis.csv"}) {
    SCOPED_TRACE(file);
    const BookLoad load = LoadAddressBook(dir / file);
    ASSERT_EQ(load.Status, BookLoadStatus::Loaded);
    EXPECT_EQ(load.Book.Text(), Sj("氏名,〒\r\n\"山田太郎\",100-0001\r\n"));
    EXPECT_EQ(FirstLineFields(load.Book), (std::vector<std::string>{Sj("氏名"), Sj("〒")}));
  }
}

TEST(AddressBookLoadTest, PackedLinesAreLinesWithoutTheirBreaks) {
  PackedLines lines = PackedLines::FromText("a\r\n\r\nb c\r\n");
  ASSERT_EQ(lines.Count(), 3);
  EXPECT_EQ(lines.Line(1), "");
  EXPECT_EQ(lines.Line(2), "b c");
  lines.Add("d");
  EXPECT_EQ(lines.Line(3), "d");
  EXPECT_EQ(lines.Text(), "a\r\n\r\nb c\r\nd\r\n");
  EXPECT_THROW(lines.Line(4), StringListError);
  EXPECT_THROW(lines.Line(-1), StringListError);
}

}  // namespace
}  // namespace sorano
