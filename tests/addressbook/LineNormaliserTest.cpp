/*
 * Checks the line normaliser against what a CSV reader reads. ReadBookFields gives the fields a
 * reader sees in one line. NormaliseLine rewrites the line so the plain comma split SplitCommaText
 * yields those same fields. One table of read cases feeds both the reading test and a round-trip
 * test, which also joins troublesome pieces four at a time. A third test pins the exact rewritten
 * text, showing that lines the split already reads right come back as they were.
 */
#include "addressbook/LineNormaliser.h"

#include <gtest/gtest.h>

#include "addressbook/AddressBookText.h"
#include "stringlist/CommaText.h"
#include "support/TestSupport.h"

namespace sorano {
namespace {

using Items = std::vector<std::string>;
using test::Sj;

// One input line and the fields a CSV reader takes from it, in order; an empty line has no fields
// at all.
struct ReadCase {
  const char* name;
  std::string in;
  Items expect;
};

// What a CSV reader reads; every mended fault of the old normaliser has a line here.
const std::vector<ReadCase>& ReadCases() {
  // A function-local static, so the table is built once and shared by the reading and the
  // round-trip tests.
  static const std::vector<ReadCase> cases = {
      {"plain fields", "a,b,c", {"a", "b", "c"}},
      {"a space inside a field is text", Sj("山田 太郎,東京都"), {Sj("山田 太郎"), Sj("東京都")}},
      {"spaces around unquoted fields are kept", " a , b ", {" a ", " b "}},
      {"a line of spaces is one field", "   ", {"   "}},
      {"an empty quoted field stays empty", "a,\"\",b,c", {"a", "", "b", "c"}},
      {"an empty quoted field does not swallow what follows", "\"\",x y,z", {"", "x y", "z"}},
      {"escaped quotes inside a quoted field", "\"say \"\"hi\"\" now\",x", {"say \"hi\" now", "x"}},
      {"a quoted field that begins with an escaped quote", "\"\"\"x\"\" y\",z", {"\"x\" y", "z"}},
      {"a quoted field of one escaped quote", "\"\"\"\"\"\",a b", {"\"\"", "a b"}},
      {"sentinel texts are plain text",
       "(c)_Sorano_2009_S x,(c)_Sorano_2009_Q \"\"",
       {"(c)_Sorano_2009_S x", "(c)_Sorano_2009_Q \"\""}},
      {"a quote inside an unquoted field is a character", "a\"b c,d", {"a\"b c", "d"}},
      {"a doubled quote inside an unquoted field is two characters", "a\"\"b,c", {"a\"\"b", "c"}},
      {"an escaped quote in a quoted field without a space", "\"a\"\"b\",c", {"a\"b", "c"}},
      {"blanks before an opening quote are padding", "a, \t\"b c\" ,d", {"a", "b c", "d"}},
      {"text after a closing quote continues the field", "\"a\"b c,d", {"ab c", "d"}},
      {"a quoted comma", "\"a, b\",c", {"a, b", "c"}},
      {"a tab still separates unquoted items", "a\tb c", {"a", "b c"}},
      {"a tab inside quotes is text", "\"a\tb\",c d", {"a\tb", "c d"}},
      {"a trailing comma adds an empty field", "a b,", {"a b", ""}},
      {"a comma then only a tab adds nothing", "a b,\t", {"a b"}},
      {"an unclosed quote takes the rest", "x,\"a, b", {"x", "a, b"}},
      {"empty line", "", {}},
      {"two-byte characters pass whole", Sj("\"ソ 表\",能"), {Sj("ソ 表"), Sj("能")}},
  };
  return cases;
}

TEST(LineNormaliserTest, ReadBookFieldsReadsAsACsvReader) {
  for (const ReadCase& c : ReadCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadBookFields(c.in), c.expect);
  }
}

TEST(LineNormaliserTest, SplittingTheRewrittenLineGivesTheFieldsOfTheOriginal) {
  // Every read-case line is checked first, then 10 × 10 × 10 × 10 = 10,000 lines made of four
  // pieces each.
  std::vector<std::string> lines;
  for (const ReadCase& c : ReadCases()) lines.push_back(c.in);
  // Lines built from every troublesome piece in turn, so pieces also meet each other.
  const std::vector<std::string> pieces = {
      "\"\"", " ", "\"", "\"\"\"", "\t", ",", "a", "(c)_Sorano_2009_Q", "\"a b\"", " \"x\" "};
  for (const auto& p : pieces) {
    for (const auto& q : pieces) {
      for (const auto& r : pieces) {
        // Each piece is tried at each of four positions beside every other piece. For example, `"`
        // + `,` + `"a b"` + `"""` joins an unclosed quote, a separator and escaped quotes on one
        // line.
        for (const auto& s : pieces) lines.push_back(p + q + r + s);
      }
    }
  }
  for (const std::string& line : lines) {
    SCOPED_TRACE("line: [" + line + "]");
    // Whatever NormaliseLine writes, the comma split of it must give exactly the reader's fields
    // for the original line.
    EXPECT_EQ(SplitCommaText(NormaliseLine(line)), ReadBookFields(line));
    // A file of that one line is prepared the same way.
    EXPECT_EQ(PrepareAddressBookText(line), line.empty() ? "" : NormaliseLine(line) + "\r\n");
  }
}

// Pins the text NormaliseLine writes. Lines the split would already read right must come back byte
// for byte, and rewritten fields are quoted only when they hold a space or a quote.
TEST(LineNormaliserTest, RewritesOnlyWhatTheSplitWouldReadWrong) {
  struct Case {
    const char* name;
    std::string in;
    std::string expect;
  };
  // The tab case shows a tab turned into a comma while the field with a space is quoted: "a\tb c"
  // becomes a,"b c". The last case is rewritten even though the split would agree: "a" followed by
  // a tab becomes a,b.
  const Case cases[] = {
      {"no space and no quote: unchanged", "a,b,\t,c", "a,b,\t,c"},
      {"quoted fields without spaces: unchanged", "\"a,b\",\"c\"", "\"a,b\",\"c\""},
      {"an empty quoted field: unchanged", "a,\"\",b", "a,\"\",b"},
      {"a quoted field with a space and escaped quotes: unchanged", "\"x \"\"y\"\" z\",w",
       "\"x \"\"y\"\" z\",w"},
      {"a field with a space is quoted", Sj("山田 太郎,東京都"), Sj("\"山田 太郎\",東京都")},
      {"leading and trailing spaces are kept", " a , b ", "\" a \",\" b \""},
      {"a line of spaces", "   ", "\"   \""},
      {"a sentinel text stays as it is", "(c)_Sorano_2009_S x", "\"(c)_Sorano_2009_S x\""},
      {"a tab separates, the space stays", "a\tb c", "a,\"b c\""},
      {"a field beginning with an escaped quote keeps it", "\"\"\"x\"\"\",y z",
       "\"\"\"x\"\"\",\"y z\""},
      {"a stray quote is kept as a character", "a\"b c,d", "\"a\"\"b c\",d"},
      {"an empty quoted field beside a rewritten one", "a,\"\",b c", "a,,\"b c\""},
      {"text after a closing quote: written anew though the split agrees", "\"a\"\tb", "a,b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NormaliseLine(c.in), c.expect);
  }
}

}  // namespace
}  // namespace sorano
