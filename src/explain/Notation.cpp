#include "explain/Notation.h"

#include <array>

#include "postal/TextNormalisation.h"
#include "stringlist/Cp932.h"

namespace sorano {
namespace {

constexpr std::uint16_t WideZero = 0x824F, WideNine = 0x8258;
constexpr std::uint16_t KanjiDigits[10] = {0x815A, 0x88EA, 0x93F1, 0x8E4F, 0x8E6C,
                                           0x8CDC, 0x985A, 0x8EB5, 0x94AA, 0x8BE3};
constexpr std::uint16_t Ten = 0x8F5C, Hundred = 0x9553, Thousand = 0x90E7;
constexpr std::uint16_t Space = 0x8140, Ke = 0x8350, No = 0x82CC, Ordinal = 0x91E6;
constexpr std::uint16_t Cho = 0x929A, Me = 0x96DA, Ban = 0x94D4, Chi = 0x926E, Wari = 0x8A84;
constexpr std::uint16_t Go = 0x8D86, Kai = 0x8A4B, WideF = 0x8265, Dai = 0x91E5, Aza = 0x8E9A;
constexpr std::uint16_t County = 0x8C53;

std::uint16_t CodeAt(std::string_view s, std::size_t i) {
  if (CharLength(s, i) != 2) return static_cast<unsigned char>(s[i]);
  return static_cast<std::uint16_t>((static_cast<unsigned char>(s[i]) << 8) |
                                    static_cast<unsigned char>(s[i + 1]));
}

int KanjiDigit(std::uint16_t c) {
  for (int d = 0; d < 10; ++d) {
    if (KanjiDigits[d] == c) return d;
  }
  return -1;
}

int Multiplier(std::uint16_t c) {
  return c == Ten ? 10 : c == Hundred ? 100 : c == Thousand ? 1000 : 0;
}

bool IsHyphenLike(std::uint16_t c) {
  // －, ‐, ―, ─, ー (the long-vowel sign people type for a hyphen).
  return c == 0x817C || c == 0x815D || c == 0x815C || c == 0x849F || c == 0x815B;
}

bool EndsWithDigit(const std::string& s) {
  return !s.empty() && s.back() >= '0' && s.back() <= '9';
}

void AppendCode(std::string& out, std::uint16_t c) {
  if (c > 0xFF) out.push_back(static_cast<char>(c >> 8));
  out.push_back(static_cast<char>(c & 0xFF));
}

bool StartsNumber(std::string_view s, std::size_t i, unsigned folds) {
  if (i >= s.size()) return false;
  const std::uint16_t c = CodeAt(s, i);
  if (c >= WideZero && c <= WideNine) return true;
  return (folds & FoldNumerals) != 0 && (KanjiDigit(c) >= 0 || Multiplier(c) != 0);
}

}  // namespace

std::vector<NotationFold> FoldsOf(unsigned mask) {
  std::vector<NotationFold> folds;
  for (unsigned bit = 1; bit <= FoldOrdinal; bit <<= 1) {
    if ((mask & bit) != 0) folds.push_back(static_cast<NotationFold>(bit));
  }
  return folds;
}

const std::string& FoldName(NotationFold fold) {
  static const std::array<std::string, 9> names = {
      FromUtf8("空白の有無"),           FromUtf8("「ヶ・ケ・が」"), FromUtf8("「之・の・ノ」"),
      FromUtf8("「大字・字」の有無"),   FromUtf8("郡名の有無"),     FromUtf8("漢数字と算用数字"),
      FromUtf8("丁目・番地とハイフン"), FromUtf8("全角と半角"),     FromUtf8("「第」の有無"),
  };
  std::size_t k = 0;
  while (k + 1 < names.size() && (1u << k) != static_cast<unsigned>(fold)) ++k;
  return names[k];
}

std::string FoldNotation(std::string_view text, unsigned folds) {
  // Reused by every call on a thread: the index folds every town of the file.
  thread_local std::string full;
  ToFullWidthInto(text, full);
  const std::string_view s = full;
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t length = CharLength(s, i);
    const std::uint16_t c = CodeAt(s, i);
    if (c >= WideZero && c <= WideNine) {
      out.push_back(static_cast<char>('0' + (c - WideZero)));
      i += length;
      continue;
    }
    if ((folds & FoldNumerals) != 0 && (KanjiDigit(c) >= 0 || Multiplier(c) != 0)) {
      // A run of kanji numerals: digits alone are read digit by digit, with 十, 百 or 千 as a
      // value.
      long total = 0, current = -1;
      bool positional = false;
      std::string digits;
      std::size_t j = i;
      for (; j < s.size() && CharLength(s, j) == 2; j += 2) {
        const std::uint16_t k = CodeAt(s, j);
        const int d = KanjiDigit(k);
        const int m = Multiplier(k);
        if (d >= 0) {
          current = (current < 0 ? 0 : current) * 10 + d;
          digits.push_back(static_cast<char>('0' + d));
        } else if (m != 0) {
          total += (current < 0 ? 1 : current) * m;
          current = -1;
          positional = true;
        } else {
          break;
        }
      }
      out += positional ? std::to_string(total + (current < 0 ? 0 : current)) : digits;
      i = j;
      continue;
    }
    if (IsHyphenLike(c) || c == '-') {
      if (EndsWithDigit(out)) {
        out.push_back('-');
      } else {
        AppendCode(out, c == '-' ? 0x817C : c);
      }
      i += length;
      continue;
    }
    if ((folds & FoldOrdinal) != 0 && c == Ordinal && StartsNumber(s, i + length, folds)) {
      i += length;
      continue;
    }
    if ((folds & FoldBlocks) != 0 && EndsWithDigit(out)) {
      const std::uint16_t next = i + length < s.size() ? CodeAt(s, i + length) : 0;
      if ((c == Cho && next == Me) || (c == Ban && next == Chi)) {
        out.push_back('-');
        i += 4;
        continue;
      }
      if (c == Ban) {
        out.push_back('-');
        i += length;
        continue;
      }
      if (c == Go) {
        i += length;
        continue;
      }
    }
    if ((folds & FoldSpaces) != 0 && (c == Space || c == ' ')) {
      i += length;
      continue;
    }
    if ((folds & FoldSmallKe) != 0 && (c == 0x8396 || c == 0x8395 || c == 0x82AA)) {
      AppendCode(out, Ke);
    } else if ((folds & FoldNo) != 0 && (c == 0x9456 || c == 0x836D)) {
      AppendCode(out, No);
    } else {
      out.append(s.substr(i, length));
    }
    i += length;
  }
  return out;
}

LeadingNumber ReadLeadingNumber(std::string_view folded) {
  LeadingNumber number;
  std::size_t i = 0;
  while (i < folded.size() && folded[i] >= '0' && folded[i] <= '9' && i < 9) {
    number.Value = number.Value * 10 + (folded[i] - '0');
    ++i;
  }
  if (i == 0) return number;
  number.Found = true;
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
  }
  number.Length = i + unit;
  return number;
}

std::string_view DropAza(std::string_view text) {
  if (text.size() >= 4 && CodeAt(text, 0) == Dai && CodeAt(text, 2) == Aza) return text.substr(4);
  if (text.size() >= 2 && CodeAt(text, 0) == Aza) return text.substr(2);
  return text;
}

std::string_view CityWithoutCounty(std::string_view city) {
  for (std::size_t i = 0; i < city.size(); i += CharLength(city, i)) {
    if (CharLength(city, i) == 2 && CodeAt(city, i) == County) {
      return i + 2 < city.size() ? city.substr(i + 2) : std::string_view();
    }
  }
  return {};
}

}  // namespace sorano
