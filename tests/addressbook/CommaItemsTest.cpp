#include "addressbook/CommaItems.h"

#include <gtest/gtest.h>

namespace sorano {
namespace {

// Long items are tested eight bytes at a time, so every byte that asks for quotes is tried at
// every position of two words, beside the harmless bytes just below 0x2D.
TEST(CommaItemsTest, QuotesAnItemWhereverItsQuoteCommaOrBlankStands) {
  const std::string filler = "#+!*abcdefghijklm";
  for (char special : {'"', ',', ' ', '\t', '\x01', '\r'}) {
    for (std::size_t at = 0; at < filler.size(); ++at) {
      std::string item = filler;
      item[at] = special;
      SCOPED_TRACE(item);
      EXPECT_TRUE(NeedsCommaTextQuotes(item));
    }
  }
  EXPECT_FALSE(NeedsCommaTextQuotes(filler));
  EXPECT_FALSE(NeedsCommaTextQuotes(""));
}

TEST(CommaItemsTest, AppendsQuotedItemsWithTheirQuotesDoubled) {
  std::string out;
  AppendCommaTextItem(out, "plain");
  AppendCommaTextItem(out, "\"a\"\"b\"");
  AppendCommaTextItem(out, "");
  EXPECT_EQ(out, "plain\"\"\"a\"\"\"\"b\"\"\"");
}

}  // namespace
}  // namespace sorano
