#include "explain/TownArea.h"

#include <climits>

#include "postal/PostalTexts.h"
#include "postal/TextNormalisation.h"
#include "stringlist/Cp932.h"

namespace sorano {
namespace {

struct Texts {
  std::string Open = FromUtf8("（"), Close = FromUtf8("）");
  std::string QuoteOpen = FromUtf8("「"), QuoteClose = FromUtf8("」");
  std::string Comma = FromUtf8("、"), Tilde = FromUtf8("～");
  std::string NotBuildings = FromUtf8("次のビルを除く"), UnknownFloor = FromUtf8("地階・階層不明");
  std::string Others = FromUtf8("その他"), Chome = FromUtf8("丁目"), Banchi = FromUtf8("番地");
  std::string Chiwari = FromUtf8("地割"), Floor = FromUtf8("階"), OrMore = FromUtf8("以上");
  std::string Whole = FromUtf8("一円"), NumberNext = FromUtf8("の次に番地がくる場合");
  std::string Except = FromUtf8("除く"), Besides = FromUtf8("以外");
};

const Texts& T() {
  static const Texts texts;
  return texts;
}

bool Contains(std::string_view text, std::string_view what) {
  return FindCharacters(text, what) != std::string_view::npos;
}

// The last occurrence of `what` at a character boundary.
std::size_t FindLast(std::string_view text, std::string_view what) {
  std::size_t last = std::string_view::npos;
  for (std::size_t at = FindCharacters(text, what); at != std::string_view::npos;
       at = FindCharacters(text, what, at + what.size())) {
    last = at;
  }
  return last;
}

std::vector<std::string_view> SplitAt(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> parts;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = FindCharacters(text, separator, from);
    if (at == std::string_view::npos) break;
    parts.push_back(text.substr(from, at - from));
    from = at + separator.size();
  }
  parts.push_back(text.substr(from));
  return parts;
}

// `text` without what stands between 「 and 」 (nested ones included).
std::string WithoutQuoted(std::string_view text) {
  std::string out;
  int depth = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = CharLength(text, i);
    const std::string_view c = text.substr(i, n);
    if (c == T().QuoteOpen) {
      ++depth;
    } else if (c == T().QuoteClose) {
      if (depth > 0) --depth;
    } else if (depth == 0) {
      out.append(c);
    }
    i += n;
  }
  return out;
}

std::size_t FirstDigit(std::string_view folded, std::size_t from = 0) {
  for (std::size_t i = from; i < folded.size(); ++i) {
    if (folded[i] >= '0' && folded[i] <= '9') return i;
  }
  return std::string_view::npos;
}

// A folded name that ends in a number and its unit, cut there: "緑町1丁目" -> "緑町", 1, 丁目.
bool CutTrailingNumber(std::string_view folded, std::string& key, LeadingNumber& number) {
  // Each unit is two characters and needs a digit before it: most names have none there.
  if (folded.size() < 5 || folded[folded.size() - 5] < '0' || folded[folded.size() - 5] > '9') {
    return false;
  }
  const Texts& t = T();
  for (const std::string* unit : {&t.Chome, &t.Banchi, &t.Chiwari}) {
    if (!folded.ends_with(*unit)) continue;
    std::size_t start = folded.size() - unit->size();
    while (start > 0 && folded[start - 1] >= '0' && folded[start - 1] <= '9') --start;
    if (start == folded.size() - unit->size() || start == 0) return false;
    number = ReadLeadingNumber(folded.substr(start));
    key.assign(folded.substr(0, start));
    return number.Found;
  }
  return false;
}

// A town written without remarks: its key, and a trailing number or a range of them as its part.
TownArea PlainArea(std::string_view part, bool mayHoldTilde = true) {
  TownArea area;
  FoldNotationInto(part, IndexFolds, area.Key);
  const std::string_view folded = area.Key;
  const std::size_t tilde =
      mayHoldTilde ? FindCharacters(folded, T().Tilde) : std::string_view::npos;
  LeadingNumber low, high;
  std::string key, highKey;
  if (tilde != std::string_view::npos) {
    // 下前7地割～下前14地割, or 下前7～14地割.
    const std::string_view left = std::string_view(folded).substr(0, tilde);
    const std::string_view right = std::string_view(folded).substr(tilde + T().Tilde.size());
    const std::size_t digit = FirstDigit(left);
    if (digit == std::string_view::npos || digit == 0) return area;
    key.assign(left.substr(0, digit));
    low = ReadLeadingNumber(left.substr(digit));
    const std::size_t rightDigit = FirstDigit(right);
    if (rightDigit == std::string_view::npos) return area;
    if (rightDigit != 0 && right.substr(0, rightDigit) != key) return area;
    high = ReadLeadingNumber(right.substr(rightDigit));
    if (!low.Found || !high.Found) return area;
    area.Key = key;
    area.Kind = TownKind::Numbers;
    area.Ranges.push_back(
        {low.Value, high.Value, low.Unit != BlockUnit::None ? low.Unit : high.Unit});
    return area;
  }
  if (CutTrailingNumber(folded, key, low)) {
    area.Key = key;
    area.Kind = TownKind::Numbers;
    area.Ranges.push_back({low.Value, low.Value, low.Unit});
  }
  return area;
}

// The remark's numbers and district names: "１～１９丁目", "１、２丁目", "４３０番地以上",
// "大谷地、折渡"; what stands in 「」 (exceptions to a number) is left out.
// True when what follows a number of a remark is no unit this reader knows and no range: the
// number is part of a district's name ("９区").
bool NamesDistrict(std::string_view afterNumber) {
  if (afterNumber.empty()) return false;
  const char c = afterNumber[0];
  return !(c >= '0' && c <= '9') && c != '-' && !afterNumber.starts_with(T().Tilde);
}

void ReadRemark(std::string_view remark, TownArea& area) {
  const std::string plain = WithoutQuoted(remark);
  const std::size_t firstRange = area.Ranges.size();
  // The 丁目 of the last token that named 番 within it: "２丁目１番、２番" is 2丁目2番.
  long lastChome = 0;
  for (std::string_view token : SplitAt(plain, T().Comma)) {
    const std::string folded = FoldNotation(token, IndexFolds);
    if (folded.empty()) continue;
    const std::size_t digit = FirstDigit(folded);
    if (digit == std::string_view::npos) {
      if (!Contains(folded, T().Except) && !Contains(folded, T().Besides) && folded != T().Others &&
          folded != T().Chome && folded != T().Banchi) {
        area.Names.push_back(folded);
      }
      continue;
    }
    const std::string_view rest = std::string_view(folded).substr(digit);
    const LeadingNumber low = ReadLeadingNumber(rest);
    NumberRange range{low.Value, low.Value, low.Unit};
    const std::string_view after = rest.substr(low.Length);
    if (low.Unit == BlockUnit::None && NamesDistrict(after)) {
      area.Names.push_back(folded);
      continue;
    }
    // 番 within a 丁目: "１丁目１番", "１丁目１～５番", and "２番" after such a token.
    const bool subOfLast = lastChome != 0 && low.Unit == BlockUnit::Banchi;
    if ((low.Unit == BlockUnit::Chome && !after.empty() && after[0] >= '0' && after[0] <= '9') ||
        subOfLast) {
      const std::string_view subText = subOfLast ? rest : after;
      const LeadingNumber sub = ReadLeadingNumber(subText);
      if (!subOfLast) lastChome = low.Value;
      range = {lastChome, lastChome, BlockUnit::Chome, sub.Value, sub.Value};
      const std::string_view next = subText.substr(sub.Length);
      if (next.starts_with(T().Tilde)) {
        const std::size_t highDigit = FirstDigit(next);
        if (highDigit != std::string_view::npos) {
          range.SubHigh = std::max(sub.Value, ReadLeadingNumber(next.substr(highDigit)).Value);
        }
      }
      area.Ranges.push_back(range);
      continue;
    }
    lastChome = 0;
    const std::size_t tilde = FindCharacters(rest, T().Tilde);
    if (tilde != std::string_view::npos) {
      const std::size_t highDigit = FirstDigit(rest, tilde);
      if (highDigit != std::string_view::npos) {
        const LeadingNumber high = ReadLeadingNumber(rest.substr(highDigit));
        range.High = high.Value;
        if (range.Unit == BlockUnit::None) range.Unit = high.Unit;
      }
    }
    if (Contains(rest, T().OrMore)) range.High = LONG_MAX;
    if (range.High < range.Low) range.High = range.Low;
    area.Ranges.push_back(range);
  }
  // "１、２丁目": a number without its unit takes that of the next one that has it.
  BlockUnit unit = BlockUnit::None;
  for (std::size_t k = area.Ranges.size(); k > firstRange; --k) {
    NumberRange& range = area.Ranges[k - 1];
    if (range.Unit == BlockUnit::None) {
      range.Unit = unit;
    } else {
      unit = range.Unit;
    }
  }
  area.Kind = !area.Ranges.empty()  ? TownKind::Numbers
              : !area.Names.empty() ? TownKind::Names
                                    : TownKind::Plain;
}

// True when `town` may hold "（", "、" or "～" (or "~", which the fold makes "～"): the marks of
// remarks, lists and ranges.
bool HoldsMarks(std::string_view town) {
  for (std::size_t i = 0; i < town.size(); i += CharLength(town, i)) {
    if (town[i] == '~') return true;
    if (town[i] != '\x81' || i + 1 == town.size()) continue;
    const char second = town[i + 1];
    if (second == '\x69' || second == '\x41' || second == '\x60') return true;
  }
  return false;
}

}  // namespace

bool TownAreaContinues(std::string_view town) {
  // （ and ） are 0x8169 and 0x816A; every town is read here, so their bytes are compared.
  int depth = 0;
  for (std::size_t i = 0; i < town.size(); i += CharLength(town, i)) {
    if (town[i] != '\x81' || i + 1 == town.size()) continue;
    if (town[i + 1] == '\x69') ++depth;
    if (town[i + 1] == '\x6A' && depth > 0) --depth;
  }
  return depth > 0;
}

void ReadTownArea(std::string_view town, std::vector<TownArea>& areas) {
  areas.clear();
  TownArea area;
  if (town == UnidentifiableTownMarker()) {
    area.Kind = TownKind::CityNoListing;
    areas.push_back(area);
    return;
  }
  if (!HoldsMarks(town)) {
    // Most towns: no remark, no list and no range, so one area named by the whole text.
    if (town.ends_with(T().NumberNext)) {
      area.Kind = TownKind::CityNumberNext;
      areas.push_back(area);
    } else if (town.ends_with(T().Whole)) {
      area.Kind = TownKind::CityWhole;
      areas.push_back(area);
    } else {
      areas.push_back(PlainArea(town, false));
    }
    return;
  }
  const auto [stemAt, stemLength] = TownStemRange(town);
  const std::string_view stem = town.substr(stemAt, stemLength);
  const std::size_t open = stemAt + stemLength;
  if (open >= town.size()) {
    if (stem.ends_with(T().NumberNext)) {
      area.Kind = TownKind::CityNumberNext;
      areas.push_back(area);
    } else if (stem.ends_with(T().Whole)) {
      area.Kind = TownKind::CityWhole;
      areas.push_back(area);
    } else if (!Contains(stem, T().Comma)) {
      areas.push_back(PlainArea(stem));
    } else {
      for (std::string_view part : SplitAt(stem, T().Comma)) {
        if (!part.empty()) areas.push_back(PlainArea(part));
      }
      if (areas.empty()) areas.push_back(PlainArea(stem));
    }
    return;
  }
  area.Key = FoldNotation(stem, IndexFolds);
  std::string_view inner = town.substr(open + T().Open.size());
  if (const std::size_t close = FindLast(inner, T().Close); close != std::string_view::npos) {
    inner = inner.substr(0, close);
  }
  // A building's floor stands in the last remark: "（高層棟）（１階）".
  std::string_view last = inner;
  if (const std::size_t lastOpen = FindLast(inner, T().Open); lastOpen != std::string_view::npos) {
    last = inner.substr(lastOpen + T().Open.size());
  }
  const std::string lastFolded = FoldNotation(last, IndexFolds);
  const LeadingNumber floor = ReadLeadingNumber(lastFolded);
  if (last == T().UnknownFloor) {
    area.Kind = TownKind::FloorUnknown;
  } else if (floor.Found && floor.Unit == BlockUnit::Floor && floor.Length == lastFolded.size()) {
    area.Kind = TownKind::Floor;
    area.Floor = floor.Value;
  } else if (inner == T().NotBuildings) {
    area = PlainArea(stem);
  } else if (inner == T().Others) {
    area.Kind = TownKind::Other;
  } else if (inner == T().Chome || inner == T().Banchi) {
    area.Kind = TownKind::Numbers;
    area.Ranges.push_back({0, LONG_MAX, inner == T().Chome ? BlockUnit::Chome : BlockUnit::Banchi});
  } else {
    ReadRemark(inner, area);
  }
  areas.push_back(std::move(area));
}

}  // namespace sorano
