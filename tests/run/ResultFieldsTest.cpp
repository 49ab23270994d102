/*
 * Checks that quoting for result lines matches what SplitCommaText would otherwise cut:
 * QuoteResultField and AppendResultField wrap a field only when a blank, comma or quote would
 * split or change it, so a built line reads back as its fields. FormatExportLine takes a
 * split-ready result line and writes it again for export, quoting only commas and quotes.
 */
#include "run/ResultFields.h"

#include <gtest/gtest.h>

#include "stringlist/CommaText.h"
#include "support/TestSupport.h"

namespace sorano {
namespace {

using test::Sj;

// One named case, shared by the quoting table and the export-line table: the input text and the
// exact text the function must return.
struct Case {
  const char* name;
  std::string in;
  std::string expect;
};

TEST(ResultFieldsTest, QuoteResultFieldQuotesWhatTheSplitWouldCut) {
  const Case cases[] = {
      {"empty stays empty", "", ""},
      {"plain text", Sj("山田"), Sj("山田")},
      {"a second byte 0x5C or 0x7C is no reason", Sj("表ポ"), Sj("表ポ")},
      {"a single space", " ", "\" \""},
      {"a space between words", "a b", "\"a b\""},
      {"a comma", "a,b", "\"a,b\""},
      {"a quote alone is doubled and wrapped", "a\"b", "\"a\"\"b\""},
      {"a tab", "a\tb", "\"a\tb\""},
      {"a blank below the tab",
       "a\x01"
       "b",
       "\"a\x01"
       "b\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(QuoteResultField(c.in), c.expect);
  }
}

TEST(ResultFieldsTest, AResultLineReadsBackAsItsNineFields) {
  // Seven fields that each test one rule: a tab, a lone space, a plain code, a comma, quotes, an
  // empty field and a control byte below the space.
  const std::vector<std::string> mapped = {"a\tb", " ", "100-0001", "x,y", "\"q\"", "", "\x1f"};
  std::string line;
  for (const auto& f : mapped) {
    AppendResultField(line, f);
    line += ',';
  }
  line += Sj("東京都千代田区千代田,ＯＫ！");
  std::vector<std::string> expect = mapped;
  expect.push_back(Sj("東京都千代田区千代田"));
  expect.push_back(Sj("ＯＫ！"));
  // Nine items back proves that no appended field was cut at a blank or comma and that none kept
  // or lost a quote it should not have.
  EXPECT_EQ(SplitCommaText(line), expect);
}

// The input is a line as the split reads it, so quoted spaces in the input come out bare.
TEST(ResultFieldsTest, FormatExportLineQuotesOnlyCommasAndQuotes) {
  const Case cases[] = {
      {"nine empty fields", ",,,,,,,,", ",,,,,,,,"},
      {"a space needs no quotes", "\"a b\",,1,,,,,c,d", "a b,,1,,,,,c,d"},
      {"a single space is written as it is", "\" \",,1,,,,,c,d", " ,,1,,,,,c,d"},
      {"a comma is quoted", "\"a,b\",,1,,,,,c,d", "\"a,b\",,1,,,,,c,d"},
      {"a quote is doubled", "\"a\"\"b\",,1,,,,,c,d", "\"a\"\"b\",,1,,,,,c,d"},
      // Long items are looked at eight bytes at a time.
      {"a comma past the first eight bytes", "\"abcdefghij,k\",,1,,,,,c,d",
       "\"abcdefghij,k\",,1,,,,,c,d"},
      {"a quote as the last of sixteen bytes", "\"abcdefghijklmno\"\"\",,1,,,,,c,d",
       "\"abcdefghijklmno\"\"\",,1,,,,,c,d"},
      {"low bytes that are neither", "(a+b)*c!#$%&'-12345,,1,,,,,c,d",
       "(a+b)*c!#$%&'-12345,,1,,,,,c,d"},
      {"a long text without either", Sj("東京都千代田区千代田一丁目,,1,,,,,c,d"),
       Sj("東京都千代田区千代田一丁目,,1,,,,,c,d")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FormatExportLine(c.in), c.expect);
  }
}

}  // namespace
}  // namespace sorano
