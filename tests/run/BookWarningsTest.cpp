/*
 * Tests CheckBookBeforeRun, which looks over an address book before a run, given its column map,
 * whether the first line is marked as column names, and a match mode, and returns warnings. It
 * also tests BookWarningText, which turns one warning into a message for the command line or for
 * the window. Each book is written as a UTF-8 literal and turned into an AddressBook by the Book
 * helper. The tests then compare only the kinds of warnings found, or single fields of a warning,
 * or search the message text.
 */
#include "run/BookWarnings.h"

#include <gtest/gtest.h>

#include "addressbook/AddressBookText.h"
#include "support/TestSupport.h"

namespace sorano {
namespace {

using test::Sj;

// Passes the UTF-8 literal through Sj and PrepareAddressBookText before building the book, so
// every book here reaches the checker the same way.
AddressBook Book(std::string_view utf8) {
  return AddressBook::FromText(PrepareAddressBookText(Sj(utf8)));
}

// The name is always in column 1. A column of 0 leaves that role unmapped, as the case with no
// address column shows.
ColumnMap Columns(int postal, int address1, int address2 = 0) {
  ColumnMap map;
  map[Role::Name] = 1;
  map[Role::PostalCode] = postal;
  map[Role::Address1] = address1;
  map[Role::Address2] = address2;
  return map;
}

// Reduces the warnings to their kinds, in the order the checker gave them, so one vector
// comparison checks both the count and the order.
std::vector<BookWarningKind> Kinds(const std::vector<BookWarning>& warnings) {
  std::vector<BookWarningKind> kinds;
  for (const BookWarning& w : warnings) kinds.push_back(w.Kind);
  return kinds;
}

// The three postal codes are written three ways: plain digits, with a hyphen, and in full-width
// with a mark in front. The checker must accept all three, since this book is expected to give no
// warning.
constexpr const char* GoodBook =
    "山田,1000001,東京都千代田区千代田\n"
    "佐藤,100-0005,東京都千代田区丸の内\n"
    "鈴木,〒１６０－００２２,東京都新宿区新宿\n";

TEST(BookWarningsTest, EachMistakeIsFoundAndAGoodBookGivesNone) {
  using K = BookWarningKind;
  struct Case {
    const char* name;
    const char* book;
    ColumnMap columns;
    bool header;
    MatchMode mode;
    std::vector<BookWarningKind> expect;
  };
  // The same good book with a line of column names in front. It gives no warning when the header
  // is marked, and HeaderNotMarked when it is not.
  const std::string withHeader = std::string("氏名,郵便番号,住所\n") + GoodBook;
  const Case cases[] = {
      {"a good book", GoodBook, Columns(2, 3), false, MatchMode::MatchAll, {}},
      {"a good book with its header marked",
       withHeader.c_str(),
       Columns(2, 3),
       true,
       MatchMode::MatchAll,
       {}},
      {"postal and address columns swapped",
       GoodBook,
       Columns(3, 2),
       false,
       MatchMode::MatchAll,
       {K::NoPostalCodes}},
      {"column names checked as a record",
       withHeader.c_str(),
       Columns(2, 3),
       false,
       MatchMode::MatchAll,
       {K::HeaderNotMarked}},
      {"addresses without the prefecture",
       "山田,1000001,千代田区千代田\n佐藤,1000005,千代田区丸の内\n鈴木,1600022,　新宿区新宿\n",
       Columns(2, 3),
       false,
       MatchMode::MatchAll,
       {K::PrefectureMissing}},
      {"the same addresses when the prefecture is not compared",
       "山田,1000001,千代田区千代田\n佐藤,1000005,千代田区丸の内\n",
       Columns(2, 3),
       false,
       MatchMode::MatchSkipPrefecture,
       {}},
      {"the same addresses when nothing is compared",
       "山田,1000001,千代田区千代田\n佐藤,1000005,千代田区丸の内\n",
       Columns(2, 3),
       false,
       MatchMode::MatchNone,
       {}},
      {"the prefecture in the first of two address columns",
       "山田,1000001,東京都,千代田区千代田\n佐藤,1000005,\"  東京都\",千代田区丸の内\n",
       Columns(2, 3, 4),
       false,
       MatchMode::MatchAll,
       {}},
      {"a prefecture written in half-width blanks before it",
       "山田,1000001,\" 東京都千代田区\"\n",
       Columns(2, 3),
       false,
       MatchMode::MatchAll,
       {}},
      {"no address column mapped",
       "山田,1000001,千代田区\n",
       Columns(2, 0),
       false,
       MatchMode::MatchAll,
       {}},
      {"empty addresses do not count",
       "山田,1000001,\n佐藤,1000005,\n鈴木,1600022,東京都新宿区\n",
       Columns(2, 3),
       false,
       MatchMode::MatchAll,
       {}},
      {"a header whose postal field is empty is no finding",
       ",,\n山田,1000001,東京都千代田区\n",
       Columns(2, 3),
       false,
       MatchMode::MatchAll,
       {}},
      {"a book of column names only",
       "氏名,郵便番号,住所\n",
       Columns(2, 3),
       true,
       MatchMode::MatchAll,
       {}},
      {"column names checked as a record and no prefectures",
       "氏名,郵便番号,住所\n山田,1000001,千代田区千代田\n佐藤,1000005,千代田区丸の内\n",
       Columns(2, 3),
       false,
       MatchMode::MatchAll,
       {K::HeaderNotMarked, K::PrefectureMissing}},
  };
  // SCOPED_TRACE puts the case name on any failure inside the loop.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Kinds(CheckBookBeforeRun(Book(c.book), c.columns, c.header, c.mode)), c.expect);
  }
}

TEST(BookWarningsTest, EightyPercentWithoutThePrefectureIsTheThreshold) {
  struct Case {
    int without;  // of ten addresses
    bool warned;
  };
  // Out of ten addresses, 7 without the prefecture (70 %) gives no warning, while 8 (80 %) and 10
  // (100 %) each give one.
  for (const Case c : {Case{7, false}, Case{8, true}, Case{10, true}}) {
    SCOPED_TRACE(c.without);
    std::string book;
    for (int k = 0; k < 10; ++k) {
      book += k < c.without ? "山田,1000001,千代田区千代田\n" : "山田,1000001,東京都千代田区\n";
    }
    const auto warnings = CheckBookBeforeRun(Book(book), Columns(2, 3), false, MatchMode::MatchAll);
    ASSERT_EQ(warnings.size(), c.warned ? 1u : 0u);
    if (c.warned) {
      // Percent is the share of addresses without a prefecture, so 8 of 10 gives 80.
      EXPECT_EQ(warnings[0].Percent, c.without * 10);
    }
  }
}

// The postal role is mapped to column 1, which holds names. The warning names column 2 as the one
// that looks like codes, and the message suggests "--postal 2".
TEST(BookWarningsTest, APostalColumnOfNamesPointsToTheColumnThatHoldsTheCodes) {
  const auto warnings =
      CheckBookBeforeRun(Book(GoodBook), Columns(1, 3), false, MatchMode::MatchAll);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].CodeColumn, 2);
  EXPECT_FALSE(warnings[0].LostZeros);
  const std::string text =
      test::Show(BookWarningText(warnings[0], Columns(1, 3), WarningReader::CommandLine));
  EXPECT_NE(text.find("2 列目にあるようです"), std::string::npos) << text;
  EXPECT_NE(text.find("--postal 2"), std::string::npos) << text;
}

// Both codes have six digits, which the checker reports as leading zeros lost rather than as a
// wrong column.
TEST(BookWarningsTest, SixDigitCodesAreToldAsLostLeadingZeros) {
  const auto warnings = CheckBookBeforeRun(
      Book("山田,600042,北海道札幌市中央区大通西\n佐藤,600001,北海道札幌市中央区北一条西\n"),
      Columns(2, 3), false, MatchMode::MatchAll);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].Kind, BookWarningKind::NoPostalCodes);
  EXPECT_TRUE(warnings[0].LostZeros);
  // CodeColumn is 0 here, unlike the case with names in the postal column, where it pointed at
  // column 2.
  EXPECT_EQ(warnings[0].CodeColumn, 0);
}

// Each reader must get only its own remedy: a flag for the command line, the checkbox wording for
// the window. Every message must also fit on one line.
TEST(BookWarningsTest, EachReaderIsToldItsOwnWayOut) {
  const ColumnMap columns = Columns(2, 3);
  struct Case {
    BookWarning warning;
    WarningReader reader;
    const char* names;
    const char* notNames;
  };
  BookWarning header;
  header.Kind = BookWarningKind::HeaderNotMarked;
  header.Field = Sj("郵便番号");
  BookWarning prefecture;
  prefecture.Kind = BookWarningKind::PrefectureMissing;
  prefecture.Percent = 92;
  const Case cases[] = {
      {header, WarningReader::CommandLine, "--header", "チェック"},
      {header, WarningReader::Window, "「先頭行に列名が入ったCSVファイルを使用する」", "--header"},
      {prefecture, WarningReader::CommandLine, "--match skip-prefecture", "はい"},
      {prefecture, WarningReader::Window, "住所の 92 % に都道府県名がありません", "--match"},
  };
  for (const Case& c : cases) {
    const std::string text = test::Show(BookWarningText(c.warning, columns, c.reader));
    SCOPED_TRACE(text);
    EXPECT_NE(text.find(c.names), std::string::npos);
    EXPECT_EQ(text.find(c.notNames), std::string::npos);
    EXPECT_EQ(text.find('\n'), std::string::npos);
  }
}

TEST(BookWarningsTest, ALongColumnNameIsQuotedShort) {
  BookWarning header;
  header.Kind = BookWarningKind::HeaderNotMarked;
  header.Field = Sj(std::string(30, 'x') + "郵便番号郵便番号郵便番号");
  const std::string text =
      test::Show(BookWarningText(header, Columns(2, 3), WarningReader::CommandLine));
  // The test expects the first 30 x's and five of the kanji, then an ellipsis, all inside 「」.
  EXPECT_NE(text.find("「" + std::string(30, 'x') + "郵便番号郵…」"), std::string::npos) << text;
}

TEST(BookWarningsTest, ALargeBookIsJudgedFromASpreadSample) {
  // 5,000 records: the first 4,500 without the prefecture, the rest with it. A sample that took
  // only the first thousand would see 100 %.
  std::string book;
  for (int k = 0; k < 5000; ++k) {
    book += k < 4500 ? "山田,1000001,千代田区千代田\n" : "山田,1000001,東京都千代田区\n";
  }
  const auto warnings = CheckBookBeforeRun(Book(book), Columns(2, 3), false, MatchMode::MatchAll);
  ASSERT_EQ(warnings.size(), 1u);
  // The true share is 4,500 of 5,000, that is 90 %. The check allows 88 to 92 so that a sample
  // spread across the whole book passes.
  EXPECT_GE(warnings[0].Percent, 88);
  EXPECT_LE(warnings[0].Percent, 92);
}

}  // namespace
}  // namespace sorano
