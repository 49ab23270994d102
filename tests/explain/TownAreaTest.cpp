// Japan Post's town-area texts as the address index reads them.

#include <climits>

#include <gtest/gtest.h>

#include "explain/TownArea.h"
#include "postal/PostalTexts.h"
#include "support/TestSupport.h"

namespace sorano {
namespace {

using test::Show;
using test::Sj;

// Each row is one town text read alone. Key is the town with its parenthesised part removed and
// its notation folded, as 宮ノ森 giving 宮の森 shows. A range that is open above ends at LONG_MAX, as
// 430番地以上 does. A bare 丁目 reads as 0 to LONG_MAX. The 一円 and 次に番地がくる forms have an empty key.
TEST(TownAreaTest, ReadsEachFormOfTheRealFile) {
  struct Case {
    const char* Town;
    const char* Key;
    TownKind Kind;
    long Low, High;  // the first range, for Numbers; the floor (Low) for Floor
  };
  const Case cases[] = {
      {"大通西（１～１９丁目）", "大通西", TownKind::Numbers, 1, 19},
      {"大通西（２０～２８丁目）", "大通西", TownKind::Numbers, 20, 28},
      {"葛巻（第４０地割「５７番地１２５、１７６を除く」～第４５地割）", "葛巻", TownKind::Numbers,
       40, 45},
      {"南山（４３０番地以上）", "南山", TownKind::Numbers, 430, LONG_MAX},
      {"下前７地割～下前１４地割", "下前", TownKind::Numbers, 7, 14},
      {"上野々３９地割", "上野々", TownKind::Numbers, 39, 39},
      {"本町（丁目）", "本町", TownKind::Numbers, 0, LONG_MAX},
      {"丸の内（次のビルを除く）", "丸の内", TownKind::Plain, 0, 0},
      {"丸の内サンプルタワー（地階・階層不明）", "丸の内サンプルタワー", TownKind::FloorUnknown, 0,
       0},
      {"丸の内サンプルタワー（３５階）", "丸の内サンプルタワー", TownKind::Floor, 35, 0},
      {"常盤（その他）", "常盤", TownKind::Other, 0, 0},
      {"南山（大谷地、折渡）", "南山", TownKind::Names, 0, 0},
      {"利島村一円", "", TownKind::CityWhole, 0, 0},
      {"境町の次に番地がくる場合", "", TownKind::CityNumberNext, 0, 0},
      {"宮ノ森", "宮の森", TownKind::Plain, 0, 0},
  };
  // One vector serves every row. The size check of 1 after each call requires ReadTownArea to
  // replace what the vector held, not append to it.
  std::vector<TownArea> areas;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Town);
    ReadTownArea(Sj(c.Town), areas);
    ASSERT_EQ(areas.size(), 1u);
    const TownArea& a = areas[0];
    EXPECT_EQ(Show(a.Key), c.Key);
    EXPECT_EQ(a.Kind, c.Kind);
    // Ranges are checked only for Numbers. For Floor, the table reuses its Low column for the
    // floor number.
    if (c.Kind == TownKind::Numbers) {
      ASSERT_FALSE(a.Ranges.empty());
      EXPECT_EQ(a.Ranges[0].Low, c.Low);
      EXPECT_EQ(a.Ranges[0].High, c.High);
    }
    if (c.Kind == TownKind::Floor) {
      EXPECT_EQ(a.Floor, c.Low);
    }
  }
}

// The unidentifiable-town marker reads as one area of kind CityNoListing. A comma-separated list
// yields one area per item, so the second area is 穴明 with its range starting at 23.
TEST(TownAreaTest, TheMarkerIsTheCitysCodeAndAListGivesOneAreaEach) {
  std::vector<TownArea> areas;
  ReadTownArea(UnidentifiableTownMarker(), areas);
  ASSERT_EQ(areas.size(), 1u);
  EXPECT_EQ(areas[0].Kind, TownKind::CityNoListing);

  ReadTownArea(Sj("穴明２２地割、穴明２３地割"), areas);
  ASSERT_EQ(areas.size(), 2u);
  EXPECT_EQ(Show(areas[1].Key), "穴明");
  EXPECT_EQ(areas[1].Ranges.at(0).Low, 23);
}

// In 1、2丁目、5番地, the bare 1 has no unit of its own and takes 丁目 from the item after it. This gives
// three ranges, the last in 番地.
TEST(TownAreaTest, NumbersWithoutTheirUnitTakeTheNextOnesUnit) {
  std::vector<TownArea> areas;
  ReadTownArea(Sj("大江（１、２丁目、５番地）"), areas);
  ASSERT_EQ(areas.at(0).Ranges.size(), 3u);
  EXPECT_EQ(areas[0].Ranges[0].Unit, BlockUnit::Chome);
  EXPECT_EQ(areas[0].Ranges[2].Unit, BlockUnit::Banchi);
}

// A town text that spans several lines of the file stays open while its parenthesis is unclosed. A
// text without a parenthesis never continues.
TEST(TownAreaTest, ATownContinuesWhileItsParenthesisIsOpen) {
  EXPECT_TRUE(TownAreaContinues(Sj("大江（１丁目、２丁目")));
  EXPECT_FALSE(TownAreaContinues(Sj("大江（１丁目、２丁目）")));
  EXPECT_FALSE(TownAreaContinues(Sj("大江")));
}

}  // namespace
}  // namespace sorano
