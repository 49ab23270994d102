/*
 * Tests PrepareAddressBookText, which turns raw book text into CR LF lines, and
 * PrepareAddressBookLines, which must give the same lines wherever the input is split in two. The
 * first test states the rules case by case: empty lines are dropped, quoted line breaks are
 * removed without a joining character, and a field with spaces is quoted. The second test compares
 * every split with the serial result, both as whole text and line by line.
 */
#include "addressbook/AddressBookText.h"

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace sorano {
namespace {

using test::Sj;

TEST(AddressBookTextTest, JoinsQuotedLineBreaksDropsEmptyLinesAndNormalises) {
  struct Case {
    const char* name;
    std::string in;
    std::string expect;
  };
  // A quote opens a field only at the field's start, after optional blanks; elsewhere it is an
  // ordinary character and joins no lines. An unclosed quote gets no closing quote.
  const Case cases[] = {
      {"empty text", "", ""},
      {"only line breaks", "\r\n\n\r\r\n", ""},
      {"every line ends in CR LF, also the last", "a\rb\nc", "a\r\nb\r\nc\r\n"},
      {"empty lines anywhere are dropped", "\r\na\r\n\r\n\nb\r\n\r\n", "a\r\nb\r\n"},
      {"a line break inside quotes joins the pieces directly", Sj("\"山田\r\n太郎\",1\r\nx,2\r\n"),
       Sj("\"山田太郎\",1\r\nx,2\r\n")},
      {"a lone CR or LF inside quotes is dropped too", "\"a\rb\nc\",1\r\n", "\"abc\",1\r\n"},
      {"a stray quote in an unquoted field joins nothing", "a\"b,1\r\nc,2\r\nd,3\r\n",
       "a\"b,1\r\nc,2\r\nd,3\r\n"},
      {"an empty quoted field does not hold the next line", "a,\"\",b\r\nc,d\r\n",
       "a,\"\",b\r\nc,d\r\n"},
      {"a quote after blanks at a field's start opens it", "a, \"x\r\ny\",z\r\nw\r\n",
       "a, \"xy\",z\r\nw\r\n"},
      {"an escaped quote before a break stays inside", "\"a\"\"\r\nb\",c\r\n", "\"a\"\"b\",c\r\n"},
      {"a line of spaces stays as one quoted field", "   \r\nx\r\n", "\"   \"\r\nx\r\n"},
      {"a name with a space is quoted", Sj("山田 太郎,1000001\r\n"),
       Sj("\"山田 太郎\",1000001\r\n")},
      {"an unclosed quote runs to the end", "\"a\r\nb\r\nc", "\"abc\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case is checked alone, so one failure does not hide the others.
    EXPECT_EQ(PrepareAddressBookText(c.in), c.expect);
  }
}

TEST(AddressBookTextTest, TwoPartsGiveTheLinesOfOneAtEverySplit) {
  struct Case {
    const char* name;
    std::string in;
  };
  // About 15 000 bytes: one quote held open across 3000 line breaks, then two ordinary lines.
  std::string longQuote = "x,\"";
  for (int i = 0; i < 3000; ++i) longQuote += "a,b\r\n";
  longQuote += "\",y\r\nc,d\r\n";
  const Case cases[] = {
      {"plain lines", "a,1\r\nb,2\r\nc,3\r\n"},
      {"line breaks inside quotes", "\"a\r\nb\",1\r\n\"c\nd\re\",2\r\nf,3\r\n\"g\r\nh\"\r\n"},
      {"lines that open a quote", "\"a,1\r\n\"b,2\"\r\n\"c\r\n,3\r\nd,\"4\r\n5\"\r\n"},
      {"escaped quotes before breaks", "\"a\"\"\r\nb\",c\r\n\"\"\"\",d\r\n\"e\"\"\"\r\nf\r\n"},
      {"CR and LF alone, empty lines", "a\rb\n\r\n\n\"c\r\"\r\rd\n\ne"},
      {"spaces and stray quotes", "a b,c\"d\r\n  \r\n x \"y\r\nz\",w\r\n"},
      {"an unclosed quote", "a,1\r\nb,\"2\r\nc,3\r\nd,4\r\n"},
      {"no line break at all", "a,\"b c\",d"},
      // Every later line start lies inside the quote: more than the second part notes.
      {"a quote over more lines than the second part notes", longQuote},
  };
  for (const Case& c : cases) {
    const std::string serial = PrepareAddressBookText(c.in);
    // The long case is checked at every fiftieth byte and at those around the middle.
    const bool long_ = c.in.size() > 1000;
    // Splits run from 0 to one past the size, covering an empty first part, an empty second part
    // and a split index beyond the text.
    for (std::size_t split = 0; split <= c.in.size() + 1; ++split) {
      // For the long case this keeps every fiftieth split, about 300, plus those within 8 bytes of
      // the middle.
      if (long_ && split % 50 != 0 && (split < c.in.size() / 2 - 8 || split > c.in.size() / 2 + 8))
        continue;
      SCOPED_TRACE(std::string(c.name) + ", split at " + std::to_string(split));
      const PackedLines lines = PrepareAddressBookLines(c.in, split);
      ASSERT_EQ(lines.Text(), serial);
      const PackedLines expect = PackedLines::FromText(serial);
      ASSERT_EQ(lines.Count(), expect.Count());
      // Equal text alone is not enough: Count and each Line check that the line index built across
      // the split matches one built from the serial text.
      for (int k = 0; k < lines.Count(); ++k) ASSERT_EQ(lines.Line(k), expect.Line(k));
    }
  }
}

}  // namespace
}  // namespace sorano
