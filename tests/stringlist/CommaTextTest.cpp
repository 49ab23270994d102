/*
 * Checks the comma-text rules. SplitCommaText and SplitCommaTextViews must split a line into the
 * same items, and a limited split stops after the count it is given. JoinCommaText quotes only the
 * items that would not read back unquoted, and SplitLines breaks text at CR LF, a lone CR or a
 * lone LF.
 */
#include "stringlist/CommaText.h"

#include <gtest/gtest.h>

namespace sorano {
namespace {

using Items = std::vector<std::string>;

TEST(CommaTextTest, SplitFollowsTheItemRules) {
  struct Case {
    const char* name;
    std::string in;
    Items expect;
  };
  // A blank outside quotes ends an item, and blanks around items are dropped. A comma always ends
  // an item, so a trailing comma adds an empty item unless only blanks follow it. A quote is
  // special only at the start of an item.
  const Case cases[] = {
      {"empty text gives no items", "", {}},
      {"blanks only give no items", " \t ", {}},
      {"plain items", "a,b,c", {"a", "b", "c"}},
      {"a space splits an unquoted item", "a b", {"a", "b"}},
      {"a tab splits an unquoted item", "a\tb", {"a", "b"}},
      {"leading and trailing blanks are dropped", "  a ,  b  ", {"a", "b"}},
      {"adjacent commas enclose an empty item", "a,,b", {"a", "", "b"}},
      {"eight commas give nine empty items", ",,,,,,,,", Items(9, "")},
      {"a trailing comma adds an empty item", "a,", {"a", ""}},
      {"a comma followed by a blank adds nothing", "a, ", {"a"}},
      {"a quoted item keeps commas and blanks", "\"a, b\",c", {"a, b", "c"}},
      {"a doubled quote inside quotes is one quote", "\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"an unclosed quote takes the rest", "\"abc,def", {"abc,def"}},
      {"a quoted item followed by letters yields two items", "\"ab\"cd", {"ab", "cd"}},
      {"an empty quoted item", "\"\",x", {"", "x"}},
      {"a quote inside an unquoted item is a character", "a\"b,c", {"a\"b", "c"}},
      {"a leading comma gives an empty first item", ",a", {"", "a"}},
      {"several escaped items", "\"a\"\"b\",\"\"\"\",\"c\"\"", {"a\"b", "\"", "c\""}},
  };
  // The view form gets the same views and scratch buffer for every case, so each split must leave
  // only its own items.
  std::vector<std::string_view> views;
  std::string scratch;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SplitCommaText(c.in), c.expect);
    SplitCommaTextViews(c.in, views, scratch);
    EXPECT_EQ(Items(views.begin(), views.end()), c.expect);
  }
}

TEST(CommaTextTest, ALimitedSplitGivesTheFirstItems) {
  Items items;
  // A limit of 2 keeps the quoted comma within the second item and drops the rest. On "a," the
  // empty item after the comma is counted only when the limit reaches it.
  SplitCommaText("a,\"b,c\",d,e", items, 2);
  EXPECT_EQ(items, (Items{"a", "b,c"}));
  SplitCommaText("a,", items, 1);
  EXPECT_EQ(items, Items{"a"});
  SplitCommaText("a,", items, 2);
  EXPECT_EQ(items, (Items{"a", ""}));
}

TEST(CommaTextTest, SplitReusesTheVectorWithoutLeftovers) {
  Items items = {"x", "y", "z", "w"};
  // Reusing a vector that holds more items than the new split must shrink it to exactly the new
  // items.
  SplitCommaText("a,b", items);
  EXPECT_EQ(items, (Items{"a", "b"}));
}

TEST(CommaTextTest, JoinQuotesOnlyWhatNeedsIt) {
  struct Case {
    const char* name;
    Items in;
    std::string expect;
  };
  const Case cases[] = {
      {"no items", {}, ""},
      {"one empty item reads as two quotes", {""}, "\"\""},
      {"two empty items", {"", ""}, ","},
      {"plain items", {"a", "b"}, "a,b"},
      {"space, comma, tab and quote are quoted", {"a b", "c,d", "e\tf", "g\"h"},
       "\"a b\",\"c,d\",\"e\tf\",\"g\"\"h\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(JoinCommaText(c.in), c.expect);
  }
}

TEST(CommaTextTest, JoinThenSplitGivesTheItemsBack) {
  const Items items = {" lead", "trail ", "in\"side", "x,y", "", "\x82\xa0"};
  // Blanks at either end, a quote inside, a comma, an empty item and a two-byte item all survive a
  // join followed by a split.
  EXPECT_EQ(SplitCommaText(JoinCommaText(items)), items);
}

TEST(CommaTextTest, LinesEndAtCrLfCrOrLf) {
  EXPECT_EQ(SplitLines(""), Items{});
  EXPECT_EQ(SplitLines("a\r\nb\rc\nd"), (Items{"a", "b", "c", "d"}));
  EXPECT_EQ(SplitLines("a\r\n"), Items{"a"});
  EXPECT_EQ(SplitLines("\r\n"), Items{""});
  EXPECT_EQ(SplitLines("a\n\nb\n"), (Items{"a", "", "b"}));
  // The LF ends the first line and the lone CR ends an empty second one. A line ending at the very
  // end adds no empty line after it.
  EXPECT_EQ(SplitLines("a\n\r"), (Items{"a", ""}));
}

}  // namespace
}  // namespace sorano
