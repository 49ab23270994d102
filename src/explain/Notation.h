#pragma once
// The ways one address is written differently without being another address, as folds that
// bring both writings to one comparable form (code page 932 byte text). For example
//   FoldNotation("自由ヶ丘二丁目３－５", AllFolds) == FoldNotation("自由が丘2-3-5", AllFolds)
// The width fold is always applied (as the diagnosis does), and a hyphen-like sign after a digit
// always becomes '-'.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sorano {

// One notation variant; a set of them is an or-ed mask.
enum NotationFold : unsigned {
  FoldSpaces = 1u << 0,     // spaces (and the middle dot ・) written or left out
  FoldSmallKe = 1u << 1,    // ヶ, ヵ, が and ケ
  FoldNo = 1u << 2,         // 之, 乃, ノ and の
  FoldAza = 1u << 3,        // 大字, 小字 or 字 written or left out
  FoldCounty = 1u << 4,     // the 郡 name written or left out
  FoldNumerals = 1u << 5,   // kanji numerals and arabic ones
  FoldBlocks = 1u << 6,     // 丁目, 番地, 番 and 号 written as hyphens
  FoldWidth = 1u << 7,      // full- and half-width forms (always applied)
  FoldOrdinal = 1u << 8,    // 第 before a number written or left out
  FoldVariants = 1u << 9,   // old and variant kanji (澤 and 沢, 﨑 and 崎)
  FoldSmallKana = 1u << 10,  // small kana and big ones (ッ and ツ, ェ and エ)
  FoldNoLeftOut = 1u << 11,  // の (or ノ, 之) written or left out
};

// Every fold.
inline constexpr unsigned AllFolds = 0xFFFu;
// The folds of the address index: all but FoldBlocks, whose units the index reads itself, and
// FoldNoLeftOut, which would make towns of one city one (中島 and 中の島).
inline constexpr unsigned IndexFolds = AllFolds & ~FoldBlocks & ~FoldNoLeftOut;

// The folds in `mask`, one bit each, in the order of the enumeration.
std::vector<NotationFold> FoldsOf(unsigned mask);

// The variant's name as the explanation shows it (code page 932), e.g. "ヶ・ケ・が".
const std::string& FoldName(NotationFold fold);

// `text` in comparable form under `folds`: full-width except that digits become ASCII digits
// (a run of kanji numerals with 十, 百 or 千 its value: 二十五 -> 25), a hyphen-like sign after
// a digit '-', and each fold in `folds` applied: FoldAza drops 大字, 小字 and 字 wherever they
// stand, FoldNoLeftOut drops 之, ノ and の, FoldVariants writes each kanji in its common form. FoldCounty
// is left to the callers, who know where the city stands. With FoldBlocks, 丁目, 番地 and 番 after
// a digit become '-' and 号 after a digit goes.
std::string FoldNotation(std::string_view text, unsigned folds);

// The same into `out` (its content replaced, its storage reused). With `fired`, or-s into it the
// folds that changed the text (FoldWidth and FoldCounty are never told).
void FoldNotationInto(std::string_view text, unsigned folds, std::string& out,
                      unsigned* fired = nullptr);

// The units a number of an address can carry.
enum class BlockUnit : std::uint8_t { None, Chome, Banchi, Chiwari, Go, Floor, Jo, Sen };

// A number that starts a folded text, and what follows it.
struct LeadingNumber {
  bool Found = false;
  long Value = 0;
  BlockUnit Unit = BlockUnit::None;
  std::size_t Length = 0;  // bytes of the number and its unit
};

// Reads the ASCII number that `folded` (a FoldNotation result without FoldBlocks) starts with,
// and its unit: 丁目, 番地 or 番, 地割, 号, 階 or Ｆ, 条, 線; a '-' or anything else is None.
LeadingNumber ReadLeadingNumber(std::string_view folded);

// The floor a folded address names, "１０階" or "10F"; a basement ("地下", "Ｂ1") is floor 0.
struct FloorMention {
  bool Found = false;
  long Value = 0;
};
FloorMention FindFloor(std::string_view folded);

// `text` without a leading "大字" or "字".
std::string_view DropAza(std::string_view text);

// The city without its county: "余市郡仁木町" -> "仁木町"; empty when it names no county.
std::string_view CityWithoutCounty(std::string_view city);

}  // namespace sorano
