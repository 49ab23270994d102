#pragma once
// What one town-area text of KEN_ALL.CSV says about the addresses it holds: its name as the
// address index looks it up, and the part of the town it covers, read from Japan Post's
// parenthesised remarks. For example
//   大通西（２０～２８丁目）      -> key 大通西, 丁目 20 to 28
//   丸の内ＪＰタワー（１階）      -> key 丸の内ＪＰタワー, floor 1
//   以下に掲載がない場合          -> the city's code for towns not listed
//   下前７地割～下前１４地割      -> key 下前, 地割 7 to 14

#include <string>
#include <string_view>
#include <vector>

#include "explain/Notation.h"

namespace sorano {

// The kinds of town-area texts.
enum class TownKind : std::uint8_t {
  Plain,           // the whole town (also "（次のビルを除く）")
  Other,           // "（その他）": the rest of a town split by remarks
  Numbers,         // a part given by numbers: 丁目, 番地 or 地割 ranges
  Names,           // a part given by the names of its districts
  Floor,           // one floor of a building
  FloorUnknown,    // "（地階・階層不明）": a building's basement or unknown floor
  CityNoListing,   // "以下に掲載がない場合": towns of the city not listed
  CityWhole,       // "…一円": the whole city or village
  CityNumberNext,  // "…の次に番地がくる場合": a number right after the city
};

// A range of numbers with their unit; High is LONG_MAX for "以上". A range of 番 within one
// 丁目 ("１丁目１～５番") has that 丁目 as Low and High, and the 番 as SubLow to SubHigh.
struct NumberRange {
  long Low = 0;
  long High = 0;
  BlockUnit Unit = BlockUnit::None;
  long SubLow = 0;
  long SubHigh = 0;  // 0: the whole of each number
};

// One town area as the index holds it.
struct TownArea {
  // The town's name folded with IndexFolds, without a trailing number and unit (empty for the
  // city-level kinds).
  std::string Key;
  TownKind Kind = TownKind::Plain;
  std::vector<NumberRange> Ranges;  // for Numbers
  std::vector<std::string> Names;   // for Names and Numbers: folded district names
  long Floor = 0;                   // for Floor
};

// Reads a town-area text (code page 932, the lines of a split town already joined; the
// unidentifiable marker stands for "以下に掲載がない場合"). A text listing several towns
// ("穴明２２地割、穴明２３地割") gives one area each; every text gives at least one. The areas
// replace the content of `areas`.
void ReadTownArea(std::string_view town, std::vector<TownArea>& areas);

// True when a town area's parentheses are still open: it goes on in the next line.
bool TownAreaContinues(std::string_view town);

}  // namespace sorano
