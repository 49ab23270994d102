#include "explain/AddressIndex.h"

#include <algorithm>

#include "postal/CheckProgram.h"
#include "postal/TextNormalisation.h"
#include "stringlist/Cp932.h"

namespace sorano {
namespace {

// How well an area fits what follows its town in the address; only the order matters.
constexpr int ScoreFloorMatched = 100, ScoreDistrict = 95, ScoreNumberInside = 90;
constexpr int ScoreDistrictInside = 80, ScorePlain = 70, ScoreUnknownFloor = 60;
constexpr int ScoreOthers = 50, ScoreNumberNext = 40, ScoreCityWhole = 35, ScoreNoListing = 30;
constexpr int ScoreNoNumber = 20, ScoreNoDistrict = 15, ScoreNumberOutside = 10;
constexpr int ScoreFloorOther = 5;
// A building named after the town's street number outranks the town itself.
constexpr int BuildingBonus = 40;
// A town found inside the address rather than right after the city counts a little less.
constexpr int InsidePenalty = 5;
constexpr std::size_t MostCodes = 5;

std::uint32_t CodeNumber(std::string_view code) {
  std::uint32_t n = 0;
  for (char c : code) n = n * 10 + static_cast<std::uint32_t>(c - '0');
  return n;
}

std::string CodeText(std::uint32_t n) {
  std::string code(7, '0');
  for (int i = 6; i >= 0; --i) {
    code[static_cast<std::size_t>(i)] = static_cast<char>('0' + n % 10);
    n /= 10;
  }
  return code;
}

bool IsSevenDigits(std::string_view code) {
  return code.size() == 7 &&
         std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Character boundaries of `text` after its first character, up to `most` bytes, longest first.
std::vector<std::size_t> PrefixEnds(std::string_view text, std::size_t most) {
  std::vector<std::size_t> ends;
  for (std::size_t i = 0; i < text.size() && i < most;) {
    i += CharLength(text, i);
    if (i <= most) ends.push_back(i);
  }
  std::reverse(ends.begin(), ends.end());
  return ends;
}

bool RangeHolds(const NumberRange& range, const LeadingNumber& number) {
  if (number.Value < range.Low || number.Value > range.High) return false;
  return range.Unit == BlockUnit::None || number.Unit == BlockUnit::None ||
         range.Unit == number.Unit;
}

// The floor an address names: "１０階", "10F"; a basement ("地下", "Ｂ1") is floor 0.
struct FloorMention {
  bool Found = false;
  long Value = 0;
};

FloorMention FindFloor(std::string_view folded) {
  static const std::string underground = FromUtf8("地下"), wideB = FromUtf8("Ｂ");
  FloorMention floor;
  if (FindCharacters(folded, underground) != std::string_view::npos) return {true, 0};
  for (std::size_t i = 0; i < folded.size();) {
    if (folded[i] >= '0' && folded[i] <= '9') {
      const bool basement = i >= 2 && folded.substr(i - 2, 2) == wideB;
      const LeadingNumber n = ReadLeadingNumber(folded.substr(i));
      if (basement) return {true, 0};
      if (n.Unit == BlockUnit::Floor) floor = {true, n.Value};
      i += std::max<std::size_t>(n.Length, 1);
      while (i < folded.size() && folded[i] >= '0' && folded[i] <= '9') ++i;
    } else {
      i += CharLength(folded, i);
    }
  }
  return floor;
}

}  // namespace

std::string WithHyphen(std::string_view code) {
  if (code.size() != 7) return std::string(code);
  return std::string(code.substr(0, 3)) + "-" + std::string(code.substr(3));
}

std::vector<std::string> PrefectureNames(const CheckProgram& engine) {
  std::vector<std::string> names;
  for (int k = 0; k < engine.PrefectureIndex().Count(); ++k) {
    const std::string& entry = engine.PrefectureIndex().Strings(k);
    const std::size_t first = entry.find(',');
    const std::size_t second = first == std::string::npos ? first : entry.find(',', first + 1);
    names.push_back(second == std::string::npos ? std::string() : entry.substr(second + 1));
  }
  return names;
}

AddressIndex::AddressIndex(const CheckProgram& engine)
    : Records_(engine.BuiltRecords()), Prefectures_(PrefectureNames(engine)) {
  Build();
}

AddressIndex::AddressIndex(std::shared_ptr<const PrefectureRecords> records,
                           std::vector<std::string> prefectures)
    : Records_(std::move(records)), Prefectures_(std::move(prefectures)) {
  Build();
}

std::string AddressIndex::TownKey(std::uint32_t city, std::string_view key) {
  std::string out(reinterpret_cast<const char*>(&city), sizeof city);
  out.append(key);
  return out;
}

void AddressIndex::Build() {
  for (const std::string& p : Prefectures_) PrefectureKeys_.push_back(FoldNotation(p, IndexFolds));
  if (!Records_) return;
  const PrefectureRecords& records = *Records_;
  // City texts live in the records, so they are looked up without copying.
  std::unordered_map<std::string_view, std::vector<std::uint32_t>> cityIds;
  Areas_.reserve(records.Count() + records.Count() / 16);
  // In file order the records' texts are read front to back and a city's records follow each
  // other; a town split over lines is in consecutive records either way.
  std::vector<std::uint32_t> order(records.Count());
  for (std::uint32_t k = 0; k < order.size(); ++k) order[k] = k;
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return records.At(a).Code < records.At(b).Code;
  });
  std::string joined;
  std::vector<TownArea> towns;
  std::uint32_t cityId = NoArea;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const PrefectureRecords::Record& r = records.At(order[k]);
    const std::string_view code = records.Text(r.Code, r.CodeLength);
    const std::string_view city = records.Text(r.City, r.CityLength);
    if (!IsSevenDigits(code) || r.Group >= Prefectures_.size()) continue;
    joined.assign(records.Text(r.Town, r.TownLength));
    // A town whose remarks run over several lines goes on in the records after it.
    while (TownAreaContinues(joined) && k + 1 < order.size()) {
      const PrefectureRecords::Record& next = records.At(order[k + 1]);
      if (records.Text(next.Code, next.CodeLength) != code || next.Group != r.Group ||
          records.Text(next.City, next.CityLength) != city) {
        break;
      }
      joined.append(records.Text(next.Town, next.TownLength));
      ++k;
    }
    if (cityId == NoArea || Cities_[cityId].Prefecture != r.Group || Cities_[cityId].Name != city) {
      std::vector<std::uint32_t>& sameName = cityIds[city];
      cityId = NoArea;
      for (std::uint32_t c : sameName) {
        if (Cities_[c].Prefecture == r.Group) cityId = c;
      }
      if (cityId == NoArea) {
        cityId = static_cast<std::uint32_t>(Cities_.size());
        sameName.push_back(cityId);
        Cities_.push_back({r.Group, city, {}, {}, {}});
        for (const std::string_view name : {city, CityWithoutCounty(city)}) {
          if (name.empty()) continue;
          std::string key = FoldNotation(name, IndexFolds);
          LongestCityKey_ = std::max(LongestCityKey_, key.size());
          CityKeys_[std::move(key)].push_back(cityId);
        }
      }
    }
    ReadTownArea(joined, towns);
    for (TownArea& town : towns) {
      const auto areaId = static_cast<std::uint32_t>(Areas_.size());
      const bool cityWide = town.Kind == TownKind::CityNoListing ||
                            town.Kind == TownKind::CityWhole ||
                            town.Kind == TownKind::CityNumberNext;
      if (cityWide) {
        Cities_[cityId].CityWide.push_back(areaId);
      } else if (!town.Key.empty()) {
        Cities_[cityId].Towns.push_back(areaId);
        LongestTownKey_ = std::max(LongestTownKey_, town.Key.size());
      }
      Areas_.push_back({CodeNumber(code), cityId, std::move(town)});
    }
  }
  MakeTownTable();
  AddBuildings();
}

std::size_t AddressIndex::TownHash(std::uint32_t city, std::string_view key) {
  // FNV-1a over the key, then the city mixed in.
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (char c : key) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
  h ^= city * 0x9E3779B97F4A7C15ull;
  return static_cast<std::size_t>(h ^ (h >> 29));
}

void AddressIndex::MakeTownTable() {
  std::size_t size = 16;
  while (size < Areas_.size() * 2) size *= 2;
  TownSlots_.assign(size, NoArea);
  // Areas go in from the last, each before the ones of its key already in: their order is kept.
  for (std::size_t k = Areas_.size(); k > 0; --k) {
    const auto a = static_cast<std::uint32_t>(k - 1);
    Area& area = Areas_[a];
    if (area.Town.Key.empty()) continue;
    for (std::size_t s = TownHash(area.City, area.Town.Key) & (size - 1);;
         s = (s + 1) & (size - 1)) {
      const std::uint32_t head = TownSlots_[s];
      if (head == NoArea) {
        TownSlots_[s] = a;
        break;
      }
      if (Areas_[head].City == area.City && Areas_[head].Town.Key == area.Town.Key) {
        area.Next = head;
        TownSlots_[s] = a;
        break;
      }
    }
  }
  for (std::uint32_t head : TownSlots_) {
    if (head != NoArea) Cities_[Areas_[head].City].ByKey.push_back(head);
  }
  for (City& city : Cities_) {
    std::sort(city.ByKey.begin(), city.ByKey.end(), [this](std::uint32_t a, std::uint32_t b) {
      return Areas_[a].Town.Key < Areas_[b].Town.Key;
    });
  }
}

std::uint32_t AddressIndex::FindTown(std::uint32_t city, std::string_view key) const {
  if (TownSlots_.empty()) return NoArea;
  const std::size_t mask = TownSlots_.size() - 1;
  for (std::size_t s = TownHash(city, key) & mask;; s = (s + 1) & mask) {
    const std::uint32_t head = TownSlots_[s];
    if (head == NoArea) return NoArea;
    if (Areas_[head].City == city && Areas_[head].Town.Key == key) return head;
  }
}

void AddressIndex::AddBuildings() {
  // A building's key begins with its town's: 丸の内ＪＰタワー is in 丸の内. An address may give the
  // street number between the two, so the building is also found from its town.
  for (std::uint32_t a = 0; a < Areas_.size(); ++a) {
    const Area& area = Areas_[a];
    if (area.Town.Kind != TownKind::Floor && area.Town.Kind != TownKind::FloorUnknown) continue;
    const std::string_view key = area.Town.Key;
    for (std::size_t end : PrefixEnds(key, key.size())) {
      if (end == key.size()) continue;
      bool hasTown = false;
      for (std::uint32_t t = FindTown(area.City, key.substr(0, end)); t != NoArea;
           t = Areas_[t].Next) {
        hasTown = hasTown || (Areas_[t].Town.Kind != TownKind::Floor &&
                              Areas_[t].Town.Kind != TownKind::FloorUnknown);
      }
      if (!hasTown) continue;
      Buildings_[TownKey(area.City, key.substr(0, end))].push_back(
          {std::string(key.substr(end)), a});
      break;
    }
  }
}

int AddressIndex::Score(const Area& area, std::string_view rest) const {
  const TownArea& town = area.Town;
  auto district = [&]() -> int {
    for (const std::string& name : town.Names) {
      if (rest.starts_with(name)) return ScoreDistrict;
    }
    for (const std::string& name : town.Names) {
      if (FindCharacters(rest, name) != std::string_view::npos) return ScoreDistrictInside;
    }
    return 0;
  };
  switch (town.Kind) {
    case TownKind::Plain:
      return ScorePlain;
    case TownKind::Other:
      return ScoreOthers;
    case TownKind::Names: {
      const int d = district();
      return d != 0 ? d : ScoreNoDistrict;
    }
    case TownKind::Numbers: {
      if (const int d = district(); d != 0) return d;
      const LeadingNumber number = ReadLeadingNumber(rest);
      if (!number.Found) return ScoreNoNumber;
      for (const NumberRange& range : town.Ranges) {
        if (RangeHolds(range, number)) return ScoreNumberInside;
      }
      return ScoreNumberOutside;
    }
    case TownKind::Floor: {
      const FloorMention floor = FindFloor(rest);
      return floor.Found && floor.Value == town.Floor ? ScoreFloorMatched : ScoreFloorOther;
    }
    case TownKind::FloorUnknown: {
      const FloorMention floor = FindFloor(rest);
      return floor.Found && floor.Value == 0 ? ScoreFloorMatched : ScoreUnknownFloor;
    }
    case TownKind::CityNoListing:
      return ScoreNoListing;
    case TownKind::CityWhole:
      return ScoreCityWhole;
    case TownKind::CityNumberNext:
      return ScoreNumberNext;
  }
  return 0;
}

void AddressIndex::ScoreTown(std::uint32_t cityId, std::string_view rest,
                             std::vector<std::pair<std::uint32_t, int>>& scored) const {
  const City& city = Cities_[cityId];
  const std::string_view town = DropAza(rest);
  for (std::size_t end : PrefixEnds(town, LongestTownKey_)) {
    const std::uint32_t first = FindTown(cityId, town.substr(0, end));
    if (first == NoArea) continue;
    const std::string_view after = town.substr(end);
    for (std::uint32_t a = first; a != NoArea; a = Areas_[a].Next) {
      scored.push_back({a, Score(Areas_[a], after)});
    }
    if (Buildings_.empty()) return;
    if (const auto b = Buildings_.find(TownKey(cityId, town.substr(0, end)));
        b != Buildings_.end()) {
      for (const Building& building : b->second) {
        const std::size_t at = FindCharacters(after, building.Suffix);
        if (at == std::string_view::npos) continue;
        scored.push_back(
            {building.Area, BuildingBonus + Score(Areas_[building.Area], after.substr(at))});
      }
    }
    return;
  }
  // A town named further on, as in Kyoto's "室町通今出川上る築山南半町": the longest one found.
  std::uint32_t inside = NoArea;
  std::size_t longest = 0, longestAt = 0;
  const auto keyOf = [this](std::uint32_t a) -> std::string_view { return Areas_[a].Town.Key; };
  for (std::size_t at = CharLength(town, 0); at < town.size(); at += CharLength(town, at)) {
    const std::string_view from = town.substr(at);
    const std::string_view first = from.substr(0, CharLength(from, 0));
    // Keys of at least two characters that begin with this character, in key order.
    auto k = std::lower_bound(city.ByKey.begin(), city.ByKey.end(), first,
                              [&](std::uint32_t a, std::string_view s) { return keyOf(a) < s; });
    for (; k != city.ByKey.end() && keyOf(*k).starts_with(first); ++k) {
      const std::string_view key = keyOf(*k);
      if (key.size() >= 4 && key.size() > longest && from.starts_with(key)) {
        inside = *k;
        longest = key.size();
        longestAt = at;
      }
    }
  }
  if (inside != NoArea) {
    const std::string_view after = town.substr(longestAt + longest);
    for (std::uint32_t a = inside; a != NoArea; a = Areas_[a].Next) {
      scored.push_back({a, Score(Areas_[a], after) - InsidePenalty});
    }
    return;
  }
  // No town: the city's own codes, where the address names no town Japan Post lists.
  const bool number = !town.empty() && town[0] >= '0' && town[0] <= '9';
  if (!town.empty() && !number && !city.Towns.empty()) return;
  for (std::uint32_t a : city.CityWide) {
    const TownKind kind = Areas_[a].Town.Kind;
    if (kind == TownKind::CityNumberNext && !number) continue;
    scored.push_back({a, Score(Areas_[a], town)});
  }
}

AddressIndex::Resolution AddressIndex::Resolve(std::string_view address) const {
  Resolution resolution;
  const std::string folded = FoldNotation(address, IndexFolds);
  std::string_view rest = folded;
  int prefecture = -1;
  for (std::size_t p = 0; p < PrefectureKeys_.size(); ++p) {
    if (!PrefectureKeys_[p].empty() && rest.starts_with(PrefectureKeys_[p])) {
      prefecture = static_cast<int>(p);
      rest.remove_prefix(PrefectureKeys_[p].size());
      resolution.Prefecture = Prefectures_[p];
      break;
    }
  }
  std::vector<std::pair<std::uint32_t, int>> scored;
  for (std::size_t end : PrefixEnds(rest, LongestCityKey_)) {
    const auto found = CityKeys_.find(rest.substr(0, end));
    if (found == CityKeys_.end()) continue;
    for (std::uint32_t c : found->second) {
      if (prefecture >= 0 && Cities_[c].Prefecture != static_cast<std::uint32_t>(prefecture)) {
        continue;
      }
      if (resolution.City.empty()) {
        resolution.City = Cities_[c].Name;
        resolution.Prefecture = Prefectures_[Cities_[c].Prefecture];
      }
      ScoreTown(c, rest.substr(end), scored);
    }
    if (!scored.empty()) break;
  }
  if (scored.empty()) return resolution;
  std::stable_sort(scored.begin(), scored.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  const int best = scored.front().second;
  const City& bestCity = Cities_[Areas_[scored.front().first].City];
  resolution.City = bestCity.Name;
  resolution.Prefecture = Prefectures_[bestCity.Prefecture];
  const TownKind bestKind = Areas_[scored.front().first].Town.Kind;
  resolution.TownFound = bestKind != TownKind::CityNoListing && bestKind != TownKind::CityWhole &&
                         bestKind != TownKind::CityNumberNext;
  for (const auto& [a, score] : scored) {
    if (score * 2 < best || resolution.Codes.size() == MostCodes) break;
    std::string code = CodeText(Areas_[a].Code);
    if (std::find(resolution.Codes.begin(), resolution.Codes.end(), code) ==
        resolution.Codes.end()) {
      resolution.Codes.push_back(std::move(code));
    }
  }
  return resolution;
}

std::vector<AddressIndex::CodeRecord> AddressIndex::RecordsWithCode(std::string_view code) const {
  std::vector<CodeRecord> found;
  if (!Records_) return found;
  Records_->ForEachWithCode(code, [&](const PrefectureRecords::Record& r) {
    if (r.Group >= Prefectures_.size()) return;
    found.push_back({Prefectures_[r.Group], Records_->Text(r.City, r.CityLength),
                     Records_->Text(r.Town, r.TownLength)});
  });
  return found;
}

bool AddressIndex::HasCode(std::string_view code) const {
  bool found = false;
  if (Records_)
    Records_->ForEachWithCode(code, [&](const PrefectureRecords::Record&) { found = true; });
  return found;
}

}  // namespace sorano
