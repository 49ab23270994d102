#include "stringlist/Cp932.h"

#include <gtest/gtest.h>

namespace sorano {
namespace {

TEST(Cp932Test, UsesTheWindowsMappingBothWays) {
  // The wave dash and minus are the code points the Windows code page gives them.
  EXPECT_EQ(FromUtf8("～－"), "\x81\x60\x81\x7c");
  EXPECT_EQ(ToUtf8("\x81\x60\x81\x7c"), "～－");
  EXPECT_EQ(ToUtf8(FromUtf8("東京都千代田区ｶﾞ①")), "東京都千代田区ｶﾞ①");
  EXPECT_EQ(ToUtf16("\x82\xa0" "a"), u"あa");
  EXPECT_EQ(FromUtf16(u"あa"), "\x82\xa0" "a");
}

TEST(Cp932Test, WhatCannotBeConvertedIsReplacedNotDropped) {
  EXPECT_EQ(FromUtf8("a😀b"), "a?b");
  EXPECT_EQ(FromUtf8("a\xff" "b"), "a?b");
  EXPECT_EQ(ToUtf8("a\x81"), "a\xEF\xBF\xBD");
  EXPECT_EQ(ToUtf8("\xFD" "x"), "\xEF\xBF\xBDx");
}

TEST(Cp932Test, CharacterClasses) {
  EXPECT_TRUE(IsLeadByte(0x81));
  EXPECT_TRUE(IsLeadByte(0x9F));
  EXPECT_TRUE(IsLeadByte(0xE0));
  EXPECT_TRUE(IsLeadByte(0xFC));
  EXPECT_FALSE(IsLeadByte(0xA0));
  EXPECT_FALSE(IsLeadByte(0xB1));
  EXPECT_FALSE(IsLeadByte(0xFD));
  EXPECT_TRUE(IsHalfWidthKatakana(0xB1));
  EXPECT_EQ(CharLength("\x95\x5c" "a", 0), 2u);
  EXPECT_EQ(CharLength("\x95", 0), 1u);
}

}  // namespace
}  // namespace sorano
