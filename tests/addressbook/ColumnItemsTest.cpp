/*
 * Checks the text shown for a column when choosing it. A field name is cut once it passes 16
 * bytes, and a sample value once it passes 12 bytes, marked with "...". A two-byte character that
 * straddles the limit is kept whole rather than split. Samples are wrapped with their column
 * number counted from 1, and an empty field gets a placeholder in both listings.
 */
#include "addressbook/ColumnItems.h"

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace sorano {
namespace {

using test::Show;
using test::Sj;

// Concatenates n copies of s; n of zero or less gives an empty string.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(ColumnItemsTest, NamesAndSamplesAreShownAndCutAsTheListingSays) {
  struct Case {
    const char* name;
    std::string field;
    int column;
    ColumnListing listing;
    std::string expect;
  };
  const std::string kanji = Sj("住");
  const std::string kana = Sj("ｱ");  // one byte
  // In the straddling cases a leading "a" shifts every two-byte character onto odd offsets. For
  // names, "a" plus seven characters fills bytes 1–15, and the eighth occupies bytes 16–17. Being
  // kept whole, it gives "a" plus eight characters (17 bytes) before "...". For samples, the sixth
  // character spans bytes 12–13.
  const Case cases[] = {
      {"empty name", "", 3, ColumnListing::Names, Sj("※空白")},
      {"16 characters are shown whole", Repeat("n", 16), 1, ColumnListing::Names, Repeat("n", 16)},
      {"16 two-byte characters are shown whole", Repeat(kanji, 16), 1, ColumnListing::Names,
       Repeat(kanji, 16)},
      {"17 characters are cut after 16 bytes", Repeat("n", 17), 1, ColumnListing::Names,
       Repeat("n", 16) + "..."},
      {"a two-byte character straddling byte 16 is kept whole",
       std::string("a") + Repeat(kanji, 16), 1, ColumnListing::Names,
       std::string("a") + Repeat(kanji, 8) + "..."},
      {"half-width katakana count one byte each", Repeat(kana, 17), 1, ColumnListing::Names,
       Repeat(kana, 16) + "..."},
      {"empty sample", "", 5, ColumnListing::Samples, Sj("5列目（※空白）")},
      {"12 characters are shown whole", Repeat(kanji, 12), 2, ColumnListing::Samples,
       Sj("2列目（") + Repeat(kanji, 12) + Sj("）")},
      {"13 characters are cut after 12 bytes", "abcdefghijklm", 2, ColumnListing::Samples,
       Sj("2列目（abcdefghijkl...）")},
      {"a two-byte character straddling byte 12 is kept whole",
       std::string("a") + Repeat(kanji, 12), 10, ColumnListing::Samples,
       Sj("10列目（a") + Repeat(kanji, 6) + Sj("...）")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Show(ColumnItemText(c.field, c.column, c.listing)), Show(c.expect));
  }
}

// Items follow field order and are numbered by position, so the empty second field is still item
// 2, shown with the placeholder.
TEST(ColumnItemsTest, OneItemPerFieldNumberedFromOne) {
  EXPECT_EQ(ColumnItemTexts({"a", "", "c"}, ColumnListing::Samples),
            (std::vector<std::string>{Sj("1列目（a）"), Sj("2列目（※空白）"), Sj("3列目（c）")}));
}

}  // namespace
}  // namespace sorano
