// The notation folds: two writings of one address come out the same, and each fold is needed.

#include <gtest/gtest.h>

#include "explain/Notation.h"
#include "support/TestSupport.h"

namespace sorano {
namespace {

using test::Show;
using test::Sj;

TEST(NotationTest, EachVariantFoldsToTheSameFormOnlyWithItsFold) {
  struct Case {
    const char* A;
    const char* B;
    unsigned Folds;  // the folds without which the two differ
  };
  const Case cases[] = {
      {"自由ヶ丘", "自由が丘", FoldSmallKe},
      {"自由ヵ丘", "自由ケ丘", FoldSmallKe},
      {"すみれガ丘", "すみれが丘", FoldSmallKe},
      {"三軒之茶屋", "三軒の茶屋", FoldNo | FoldNoLeftOut},
      {"滝ノ沢", "滝の沢", FoldNo | FoldNoLeftOut},
      {"日乃出町", "日之出町", FoldNo | FoldNoLeftOut},
      {"中の島", "中島", FoldNoLeftOut},
      {"北一条西", "北1条西", FoldNumerals},
      {"大通西二十五丁目", "大通西25丁目", FoldNumerals},
      {"緑町1丁目5番3号", "緑町1-5-3", FoldBlocks},
      {"南山430番地", "南山430-", FoldBlocks},
      {"葛巻第42地割", "葛巻42地割", FoldOrdinal},
      {"札幌市 中央区", "札幌市中央区", FoldSpaces},
      {"新所・岡崎・梅田入会地", "新所岡崎梅田入会地", FoldSpaces},
      {"大字猪尻字東分", "猪尻東分", FoldAza},
      {"小字花田", "花田", FoldAza},
      {"澤田", "沢田", FoldVariants},
      {"髙橋", "高橋", FoldVariants},
      {"﨑山", "崎山", FoldVariants},
      {"冨岡西", "富岡西", FoldVariants},
      {"邉見", "辺見", FoldVariants},
      {"六ッ川", "六ツ川", FoldSmallKana},
      {"又兵ェ新田", "又兵エ新田", FoldSmallKana},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.A) + " / " + c.B);
    EXPECT_EQ(Show(FoldNotation(Sj(c.A), AllFolds)), Show(FoldNotation(Sj(c.B), AllFolds)));
    EXPECT_NE(Show(FoldNotation(Sj(c.A), AllFolds & ~c.Folds)),
              Show(FoldNotation(Sj(c.B), AllFolds & ~c.Folds)));
  }
}

TEST(NotationTest, TwoCommonKanjiNeverBecomeOne) {
  // 予 and 余, 斉 and 斎 are variants in some dictionaries but different characters in Japanese:
  // the variant fold keeps them apart (余市郡 is no 予市郡).
  for (const auto& [a, b] : {std::pair{"予", "余"}, {"斉", "斎"}, {"芸", "云"}, {"九", "玖"}}) {
    SCOPED_TRACE(std::string(a) + " / " + b);
    EXPECT_NE(FoldNotation(Sj(a), AllFolds), FoldNotation(Sj(b), AllFolds));
  }
}

TEST(NotationTest, WidthAndHyphensAreAlwaysFolded) {
  EXPECT_EQ(Show(FoldNotation(Sj("大通西１ー２"), 0)), Show(FoldNotation(Sj("大通西1-2"), 0)));
  EXPECT_EQ(Show(FoldNotation(Sj("ﾀﾜｰ"), 0)), "タワー");
  // A long-vowel sign that is no hyphen stays.
  EXPECT_EQ(Show(FoldNotation(Sj("センター1"), 0)), "センター1");
  // Letters of either case and width are one letter.
  EXPECT_EQ(Show(FoldNotation(Sj("Ｂｉｚタワー"), 0)), Show(FoldNotation(Sj("BIZタワー"), 0)));
}

TEST(NotationTest, ReadsTheNumberThatStartsATextAndItsUnit) {
  struct Case {
    const char* In;
    bool Found;
    long Value;
    BlockUnit Unit;
  };
  const Case cases[] = {
      {"25丁目3", true, 25, BlockUnit::Chome}, {"430番地", true, 430, BlockUnit::Banchi},
      {"7番", true, 7, BlockUnit::Banchi},     {"42地割", true, 42, BlockUnit::Chiwari},
      {"10階", true, 10, BlockUnit::Floor},    {"3-5", true, 3, BlockUnit::None},
      {"2線167", true, 2, BlockUnit::Sen},     {"11条西", true, 11, BlockUnit::Jo},
      {"丁目", false, 0, BlockUnit::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.In);
    const LeadingNumber n = ReadLeadingNumber(FoldNotation(Sj(c.In), IndexFolds));
    EXPECT_EQ(n.Found, c.Found);
    EXPECT_EQ(n.Value, c.Value);
    EXPECT_EQ(n.Unit, c.Unit);
  }
}

TEST(NotationTest, DropsALeadingAzaAndTheCounty) {
  EXPECT_EQ(Show(DropAza(Sj("大字大江"))), "大江");
  EXPECT_EQ(Show(DropAza(Sj("字大江"))), "大江");
  EXPECT_EQ(Show(DropAza(Sj("大江字"))), "大江字");
  EXPECT_EQ(Show(CityWithoutCounty(Sj("余市郡仁木町"))), "仁木町");
  EXPECT_EQ(Show(CityWithoutCounty(Sj("札幌市中央区"))), "");
}

}  // namespace
}  // namespace sorano
