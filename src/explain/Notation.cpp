/*
 * Folds code page 932 address text into one comparable byte form in two passes, then reads
 * numbers, floors, 字 and counties from that form. The first pass reads each character as a 16-bit
 * code, with the lead byte high. It widens narrow characters, joins voiced marks, upper-cases wide
 * letters and applies the variant and small-kana folds. The second pass writes bytes and applies
 * the numeral, hyphen, ordinal, block, space, 字 and の rules in that order; it is skipped when no
 * code is marked in Special. ReadLeadingNumber and FindFloor expect text already folded this way.
 */
#include "explain/Notation.h"

#include <algorithm>
#include <array>
#include <string>

#include "postal/TextNormalisation.h"
#include "stringlist/Cp932.h"

namespace sorano {
namespace {

// Each constant is a two-byte character as CodeAt reads it and put writes it: lead byte in the
// high eight bits, trail byte in the low ones.
constexpr std::uint16_t WideZero = 0x824F, WideNine = 0x8258;
constexpr std::uint16_t Ten = 0x8F5C, Hundred = 0x9553, Thousand = 0x90E7;
constexpr std::uint16_t Space = 0x8140, Ke = 0x8350, No = 0x82CC, Ordinal = 0x91E6;
constexpr std::uint16_t Cho = 0x929A, Me = 0x96DA, Ban = 0x94D4, Chi = 0x926E, Wari = 0x8A84;
constexpr std::uint16_t Go = 0x8D86, Kai = 0x8A4B, WideF = 0x8265, Dai = 0x91E5, Aza = 0x8E9A;
constexpr std::uint16_t County = 0x8C53, Large = 0x91E5, Small = 0x8FAC;
constexpr std::uint16_t KatakanaGa = 0x834B, MiddleDot = 0x8145;

// A small kana's big one (the next code), or 0.
constexpr std::uint16_t BigKana(std::uint16_t c) {
  // Codes outside the checked ranges return 0 without scanning the list; each listed code maps to
  // the code one above it.
  if (c < 0x829F || c > 0x838E || (c > 0x82EC && c < 0x8340)) return 0;
  for (std::uint16_t small : {0x8340, 0x8342, 0x8344, 0x8346, 0x8348, 0x8362, 0x8383, 0x8385,
                              0x8387, 0x838E, 0x829F, 0x82A1, 0x82A3, 0x82A5, 0x82A7, 0x82C1,
                              0x82E1, 0x82E3, 0x82E5, 0x82EC}) {
    if (c == small) return static_cast<std::uint16_t>(c + 1);
  }
  return 0;
}

#include "postal/WidthTables.inc"
#include "VariantTable.inc"

// The kanji that FoldVariants changes, one bit each.
constexpr std::array<std::uint64_t, 1024> MakeVariants() {
  std::array<std::uint64_t, 1024> bits{};
  // One bit per code: word code >> 6, bit code & 63, so 1024 words of 64 bits cover every 16-bit
  // code; code 130 sets bit 2 of word 2.
  for (const auto& fold : VariantFolds) bits[fold[0] >> 6] |= std::uint64_t{1} << (fold[0] & 63);
  return bits;
}
constexpr std::array<std::uint64_t, 1024> Variants = MakeVariants();

// The common form of `c`, which FoldVariants changes.
std::uint16_t CommonForm(std::uint16_t c) {
  const auto* end = std::end(VariantFolds);
  // lower_bound needs VariantFolds sorted ascending by its first element; a code it does not list
  // comes back unchanged.
  const auto* at = std::lower_bound(std::begin(VariantFolds), end, c,
                                    [](const auto& fold, std::uint16_t v) { return fold[0] < v; });
  return at != end && (*at)[0] == c ? (*at)[1] : c;
}

// The characters some fold reads or changes; all others are copied as they are.
constexpr std::array<std::uint64_t, 1024> MakeSpecial() {
  std::array<std::uint64_t, 1024> bits{};
  auto mark = [&bits](std::uint16_t c) { bits[c >> 6] |= std::uint64_t{1} << (c & 63); };
  // The second pass copies every unmarked code untouched, so a new rule in FoldNotationInto fires
  // only if its characters are also marked here.
  for (std::uint16_t c = WideZero; c <= WideNine; ++c) mark(c);
  for (std::uint16_t c : KanjiNumeralsCp932) mark(c);
  for (std::uint16_t c : {Ten, Hundred, Thousand, Space, Ordinal, Cho, Ban, Go, Aza, No}) mark(c);
  for (std::uint16_t c : {0x817C, 0x815D, 0x815C, 0x849F, 0x815B, 0x8396, 0x8395, 0x82AA, 0x9456,
                          0x836D, 0x20, 0x2D, 0x834B, 0x9454, 0x8145}) {
    mark(c);
  }
  return bits;
}
constexpr std::array<std::uint64_t, 1024> Special = MakeSpecial();

// Same bit layout as Variants.
bool IsSpecial(std::uint16_t c) { return ((Special[c >> 6] >> (c & 63)) & 1) != 0; }

std::uint16_t CodeAt(std::string_view s, std::size_t i) {
  // A one-byte character reads as its byte, a two-byte one as lead << 8 | trail; the caller keeps
  // i inside the text.
  if (CharLength(s, i) != 2) return static_cast<unsigned char>(s[i]);
  return static_cast<std::uint16_t>((static_cast<unsigned char>(s[i]) << 8) |
                                    static_cast<unsigned char>(s[i + 1]));
}

// The position in KanjiNumeralsCp932 is the digit, so that table's order gives the values; any
// other code gives -1.
int KanjiDigit(std::uint16_t c) {
  for (int d = 0; d < 10; ++d) {
    if (KanjiNumeralsCp932[d] == c) return d;
  }
  return -1;
}

int Multiplier(std::uint16_t c) {
  // Only these three units are read; any other character ends a numeral run.
  return c == Ten ? 10 : c == Hundred ? 100 : c == Thousand ? 1000 : 0;
}

bool IsHyphenLike(std::uint16_t c) {
  // －, ‐, ―, ─, ー (the long-vowel sign people type for a hyphen).
  return c == 0x817C || c == 0x815D || c == 0x815C || c == 0x849F || c == 0x815B;
}

// Lets the ordinal rule drop 第 only before a number; kanji numerals count only while FoldNumerals
// is on.
bool StartsNumber(std::uint16_t c, unsigned folds) {
  if (c >= WideZero && c <= WideNine) return true;
  return (folds & FoldNumerals) != 0 && (KanjiDigit(c) >= 0 || Multiplier(c) != 0);
}

}  // namespace

std::vector<NotationFold> FoldsOf(unsigned mask) {
  std::vector<NotationFold> folds;
  // Walks the bits from 1 up to FoldNoLeftOut, so the result follows the enumeration and bits
  // above it are ignored.
  for (unsigned bit = 1; bit <= FoldNoLeftOut; bit <<= 1) {
    if ((mask & bit) != 0) folds.push_back(static_cast<NotationFold>(bit));
  }
  return folds;
}

const std::string& FoldName(NotationFold fold) {
  // Entry k names bit 1 << k, so this order must follow the enumeration.
  static const std::array<std::string, 12> names = {
      FromUtf8("空白の有無"),
      FromUtf8("「ヶ・ケ・が」"),
      FromUtf8("「之・乃・の・ノ」"),
      FromUtf8("「大字・字」の有無"),
      FromUtf8("郡名の有無"),
      FromUtf8("漢数字と算用数字"),
      FromUtf8("丁目・番地とハイフン"),
      FromUtf8("全角と半角"),
      FromUtf8("「第」の有無"),
      FromUtf8("旧字体・異体字"),
      FromUtf8("小書きの仮名（ッ・ツなど）"),
      FromUtf8("「の・ノ」の有無"),
  };
  // A value that is no single known bit stops at the last name.
  std::size_t k = 0;
  while (k + 1 < names.size() && (1u << k) != static_cast<unsigned>(fold)) ++k;
  return names[k];
}

void FoldNotationInto(std::string_view text, unsigned folds, std::string& out, unsigned* fired) {
  // Folds that altered some character; they reach *fired only at the end, on either return path.
  unsigned changed = 0;
  // The characters of ToFullWidth(text), each as CodeAt would read it there: the width fold is
  // done while the text is read, and every rule below sees whole characters. Short texts (most)
  // are worked on the stack.
  constexpr std::size_t ShortText = 256;
  std::uint16_t shortCodes[ShortText];
  char shortFolded[4 * ShortText];
  // thread_local vectors only grow and are kept for later calls on the same thread; out copies
  // from them, so they can be reused at once.
  thread_local std::vector<std::uint16_t> longCodes;
  thread_local std::vector<char> longFolded;
  std::uint16_t* codes = shortCodes;
  char* begin = shortFolded;
  if (text.size() > ShortText) {
    if (longCodes.size() < text.size()) longCodes.resize(text.size());
    if (longFolded.size() < 4 * text.size()) longFolded.resize(4 * text.size());
    codes = longCodes.data();
    begin = longFolded.data();
  }
  // No character gives more than four bytes (千 gives 1000).
  char* p = begin;
  // Codes up to 0xFF are written as one byte, others as lead then trail.
  auto put = [&p](std::uint16_t c) {
    if (c > 0xFF) *p++ = static_cast<char>(c >> 8);
    *p++ = static_cast<char>(c & 0xFF);
  };
  std::size_t n = 0;
  // Stays true while every code read is unmarked in Special, checked after the first-pass folds.
  bool plain = true;
  // The text ends before its first NUL, as ToFullWidth's does, even one that would be the
  // second byte of a character.
  const std::size_t size = text.size();
  for (std::size_t i = 0; i < size && text[i] != '\0';) {
    const auto b = static_cast<unsigned char>(text[i]);
    std::uint16_t c;
    // A lead byte forms a pair only with a following non-NUL byte; a lead byte at the end or
    // before a NUL is read alone below.
    if (IsLeadByte(b) && i + 1 < size && text[i + 1] != '\0') {
      c = static_cast<std::uint16_t>((b << 8) | static_cast<unsigned char>(text[i + 1]));
      i += 2;
    } else {
      const unsigned char next = i + 1 < size ? static_cast<unsigned char>(text[i + 1]) : 0;
      // A narrow character followed by a voiced or semi-voiced mark becomes one wide character
      // when the table has an entry; otherwise the mark is read on its own next time.
      const std::uint16_t combined =
          next == 0xDE ? VoicedOf[b] : (next == 0xDF ? SemiVoicedOf[b] : 0);
      if (combined != 0) {
        c = combined;
        i += 2;
      } else {
        // A narrow byte without a wide form stays as it is.
        c = WideOfNarrow[b] != 0 ? WideOfNarrow[b] : b;
        ++i;
      }
    }
    // Letters of either case are one letter: ＢＩＺ and Ｂｉｚ.
    if (c >= 0x8281 && c <= 0x829A) c = static_cast<std::uint16_t>(c - 0x21);
    // The variant fold is tested first, so a code Variants lists never reaches BigKana.
    if ((folds & FoldVariants) != 0 && ((Variants[c >> 6] >> (c & 63)) & 1) != 0) {
      const std::uint16_t common = CommonForm(c);
      if (common != c) changed |= FoldVariants;
      c = common;
    } else if ((folds & FoldSmallKana) != 0) {
      if (const std::uint16_t big = BigKana(c); big != 0) {
        c = big;
        changed |= FoldSmallKana;
      }
    }
    plain = plain && !IsSpecial(c);
    codes[n++] = c;
  }
  // When no character needs a rule, the result is the characters themselves.
  if (plain) {
    // Even here the width, case, variant and small-kana folds of the first pass are kept.
    for (std::size_t i = 0; i < n; ++i) put(codes[i]);
    out.assign(begin, p);
    if (fired != nullptr) *fired |= changed;
    return;
  }
  // Looks at the last byte already written, so the block and hyphen rules see digits produced by
  // earlier steps, including a folded numeral run.
  auto endsWithDigit = [&] { return p != begin && p[-1] >= '0' && p[-1] <= '9'; };
  // False past the end or for one-byte codes, which ends a numeral run.
  auto wide = [&](std::size_t k) { return k < n && codes[k] > 0xFF; };
  for (std::size_t i = 0; i < n;) {
    const std::uint16_t c = codes[i];
    if (!IsSpecial(c)) {
      put(c);
      ++i;
      continue;
    }
    if (c >= WideZero && c <= WideNine) {
      *p++ = static_cast<char>('0' + (c - WideZero));
      ++i;
      continue;
    }
    if ((folds & FoldNumerals) != 0 && (KanjiDigit(c) >= 0 || Multiplier(c) != 0)) {
      // A run of kanji numerals: digits alone are read digit by digit, with 十, 百 or 千 as a
      // value.
      long total = 0, current = -1;
      bool positional = false;
      // Start of the run's bytes, so a run with a unit overwrites the digits it wrote one by one.
      char* const digits = p;
      std::size_t j = i;
      for (; wide(j); ++j) {
        const std::uint16_t k = codes[j];
        const int d = KanjiDigit(k);
        const int m = Multiplier(k);
        if (d >= 0) {
          current = (current < 0 ? 0 : current) * 10 + d;
          *p++ = static_cast<char>('0' + d);
        } else if (m != 0) {
          total += (current < 0 ? 1 : current) * m;
          current = -1;
          positional = true;
        } else {
          break;
        }
      }
      if (positional) {
        const std::string value = std::to_string(total + (current < 0 ? 0 : current));
        p = std::copy(value.begin(), value.end(), digits);
      }
      changed |= FoldNumerals;
      i = j;
      continue;
    }
    // Only after a digit does a hyphen-like sign become '-'; elsewhere it is kept, and an ASCII
    // '-' becomes the first sign IsHyphenLike lists.
    if (IsHyphenLike(c) || c == '-') {
      if (endsWithDigit()) {
        *p++ = '-';
      } else {
        put(c == '-' ? 0x817C : c);
      }
      ++i;
      continue;
    }
    if ((folds & FoldOrdinal) != 0 && c == Ordinal && i + 1 < n &&
        StartsNumber(codes[i + 1], folds)) {
      changed |= FoldOrdinal;
      ++i;
      continue;
    }
    // The block rules apply only after a digit; 丁 without 目 and 地 alone fall through unchanged.
    if ((folds & FoldBlocks) != 0 && endsWithDigit()) {
      const std::uint16_t next = i + 1 < n ? codes[i + 1] : 0;
      if ((c == Cho && next == Me) || (c == Ban && next == Chi)) {
        *p++ = '-';
        changed |= FoldBlocks;
        i += 2;
        continue;
      }
      if (c == Ban) {
        *p++ = '-';
        changed |= FoldBlocks;
        ++i;
        continue;
      }
      if (c == Go) {
        changed |= FoldBlocks;
        ++i;
        continue;
      }
    }
    if ((folds & FoldSpaces) != 0 && (c == Space || c == ' ' || c == MiddleDot)) {
      changed |= FoldSpaces;
      ++i;
      continue;
    }
    if ((folds & FoldAza) != 0 && c == Aza) {
      // 大字 and 小字 go whole: the 大 or 小 was put just before.
      if (p - begin >= 2 && i > 0 && (codes[i - 1] == Large || codes[i - 1] == Small)) p -= 2;
      changed |= FoldAza;
      ++i;
      continue;
    }
    // Tested before FoldNo, so with both folds on these characters are dropped, not written as の.
    if ((folds & FoldNoLeftOut) != 0 && (c == 0x9456 || c == 0x836D || c == 0x9454 || c == No)) {
      changed |= FoldNoLeftOut;
      ++i;
      continue;
    }
    if ((folds & FoldSmallKe) != 0 && (c == 0x8396 || c == 0x8395 || c == 0x82AA || c == KatakanaGa)) {
      put(Ke);
      changed |= FoldSmallKe;
    } else if ((folds & FoldNo) != 0 && (c == 0x9456 || c == 0x836D || c == 0x9454)) {
      put(No);
      changed |= FoldNo;
    } else {
      put(c);
    }
    ++i;
  }
  // assign replaces out's content and keeps its storage.
  out.assign(begin, p);
  if (fired != nullptr) *fired |= changed;
}

std::string FoldNotation(std::string_view text, unsigned folds) {
  std::string out;
  FoldNotationInto(text, folds, out);
  return out;
}

LeadingNumber ReadLeadingNumber(std::string_view folded) {
  LeadingNumber number;
  std::size_t i = 0;
  // At most nine digits are read, so Value fits in a long; a tenth digit is then seen as c,
  // matches no unit, and Length stays 9.
  while (i < folded.size() && folded[i] >= '0' && folded[i] <= '9' && i < 9) {
    number.Value = number.Value * 10 + (folded[i] - '0');
    ++i;
  }
  if (i == 0) return number;
  number.Found = true;
  // Unit characters are taken as two bytes each, so next is read at i + 2; "3丁目" gives Value 3,
  // Unit Chome, Length 5.
  const std::uint16_t c = i < folded.size() ? CodeAt(folded, i) : 0;
  const std::uint16_t next = i + 2 < folded.size() ? CodeAt(folded, i + 2) : 0;
  std::size_t unit = 0;
  if (c == Cho && next == Me) {
    number.Unit = BlockUnit::Chome;
    unit = 4;
  } else if (c == Ban && next == Chi) {
    number.Unit = BlockUnit::Banchi;
    unit = 4;
  } else if (c == Ban) {
    number.Unit = BlockUnit::Banchi;
    unit = 2;
  } else if (c == Chi && next == Wari) {
    number.Unit = BlockUnit::Chiwari;
    unit = 4;
  } else if (c == Go) {
    number.Unit = BlockUnit::Go;
    unit = 2;
  } else if (c == Kai || c == WideF) {
    number.Unit = BlockUnit::Floor;
    unit = 2;
  } else if (c == 0x8FF0) {
    number.Unit = BlockUnit::Jo;
    unit = 2;
  } else if (c == 0x90FC) {
    number.Unit = BlockUnit::Sen;
    unit = 2;
  }
  number.Length = i + unit;
  return number;
}

FloorMention FindFloor(std::string_view folded) {
  static const std::string underground = FromUtf8("地下"), wideB = FromUtf8("Ｂ");
  FloorMention floor;
  // 地下 anywhere makes the result a basement, whatever else the text names.
  if (FindCharacters(folded, underground) != std::string_view::npos) return {true, 0};
  for (std::size_t i = 0; i < folded.size();) {
    if (folded[i] >= '0' && folded[i] <= '9') {
      // A wide Ｂ right before the digits marks a basement.
      const bool basement = i >= 2 && folded.substr(i - 2, 2) == wideB;
      const LeadingNumber n = ReadLeadingNumber(folded.substr(i));
      if (basement) return {true, 0};
      // A later floor number overwrites an earlier one.
      if (n.Unit == BlockUnit::Floor) floor = {true, n.Value};
      // Steps over the number and unit, then over any digits beyond the ninth that
      // ReadLeadingNumber left.
      i += std::max<std::size_t>(n.Length, 1);
      while (i < folded.size() && folded[i] >= '0' && folded[i] <= '9') ++i;
    } else {
      i += CharLength(folded, i);
    }
  }
  return floor;
}

std::string_view DropAza(std::string_view text) {
  // A match at offset 0 is two bytes long, so offset 2 starts the next character.
  if (text.size() >= 4 && CodeAt(text, 0) == Dai && CodeAt(text, 2) == Aza) return text.substr(4);
  if (text.size() >= 2 && CodeAt(text, 0) == Aza) return text.substr(2);
  return text;
}

std::string_view CityWithoutCounty(std::string_view city) {
  for (std::size_t i = 0; i < city.size(); i += CharLength(city, i)) {
    if (CharLength(city, i) == 2 && CodeAt(city, i) == County) {
      // A county character at the very end gives an empty view, the same as naming no county.
      return i + 2 < city.size() ? city.substr(i + 2) : std::string_view();
    }
  }
  return {};
}

}  // namespace sorano
