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

// FNV-1a, a byte at a time, so that every prefix of a text gets its hash in one walk; the
// scope (a city, or none) is mixed in at the end.
constexpr std::uint64_t FnvBasis = 0xcbf29ce484222325ull, FnvPrime = 0x100000001b3ull;
constexpr std::uint32_t NoScope = 0xFFFFFFFFu;

std::uint64_t KeyHash(std::uint32_t scope, std::uint64_t fnv) {
  fnv ^= scope * 0x9E3779B97F4A7C15ull;
  return fnv ^ (fnv >> 29);
}

std::uint64_t KeyHash(std::uint32_t scope, std::string_view key) {
  std::uint64_t h = FnvBasis;
  for (char c : key) h = (h ^ static_cast<unsigned char>(c)) * FnvPrime;
  return KeyHash(scope, h);
}

// The bits of a key's hash that a slot keeps besides its place: never 0, which marks an empty
// slot.
std::uint32_t CheckOf(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> 32) | 1u; }

// The two bits of a city's key filter that stand for the key of `hash`.
std::pair<unsigned, unsigned> FilterBits(std::uint64_t hash) {
  return {static_cast<unsigned>(hash >> 40) & 255, static_cast<unsigned>(hash >> 48) & 255};
}

void AddToFilter(std::array<std::uint64_t, 4>& filter, std::uint64_t hash) {
  for (const unsigned bit : {FilterBits(hash).first, FilterBits(hash).second}) {
    filter[bit >> 6] |= std::uint64_t{1} << (bit & 63);
  }
}

// False when the filter proves that no key of the city has `hash`.
bool MayHold(const std::array<std::uint64_t, 4>& filter, std::uint64_t hash) {
  const auto [a, b] = FilterBits(hash);
  return ((filter[a >> 6] >> (a & 63)) & (filter[b >> 6] >> (b & 63)) & 1) != 0;
}

// The first character of `text` (not empty) as one number: a two-byte character's bytes, or
// the single byte.
std::uint16_t FirstCode(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (CharLength(text, 0) == 1) return lead;
  return static_cast<std::uint16_t>((lead << 8) | static_cast<unsigned char>(text[1]));
}

// The bit of City::KeyLengths for a key of `length` bytes.
std::uint64_t LengthBit(std::size_t length) {
  return std::uint64_t{1} << std::min<std::size_t>(length, 63);
}

// A table of 2^k slots, at least twice `items`.
std::size_t TableSize(std::size_t items) {
  std::size_t size = 16;
  while (size < items * 2) size *= 2;
  return size;
}

// The places of the records in the order they were added (the file's): their texts were appended to
// the arena in it, so a code's place there rises with it. A radix sort on the places, stable.
std::vector<std::uint32_t> FileOrder(const PrefectureRecords& records) {
  const std::size_t n = records.Count();
  std::vector<std::uint64_t> keys(n), sorted(n);
  std::uint32_t highest = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const std::uint32_t place = records.At(k).Code;
    keys[k] = (std::uint64_t{place} << 32) | k;
    highest = std::max(highest, place);
  }
  constexpr unsigned DigitBits = 11;
  constexpr std::uint64_t DigitMask = (1u << DigitBits) - 1;
  for (unsigned shift = 32; shift < 64 && (highest >> (shift - 32)) != 0; shift += DigitBits) {
    std::vector<std::uint32_t> start((1u << DigitBits) + 1, 0);
    for (const std::uint64_t key : keys) ++start[((key >> shift) & DigitMask) + 1];
    for (std::size_t d = 1; d < start.size(); ++d) start[d] += start[d - 1];
    for (const std::uint64_t key : keys) sorted[start[(key >> shift) & DigitMask]++] = key;
    keys.swap(sorted);
  }
  // The places alone: a copy of the records in this order would cost more to write than it
  // saves in reading them.
  std::vector<std::uint32_t> places(n);
  for (std::size_t k = 0; k < n; ++k) places[k] = static_cast<std::uint32_t>(keys[k]);
  return places;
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
    names.push_back(engine.EntryPrefecture(k));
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

std::size_t AddressIndex::PrefixHashes(std::string_view text, std::size_t most,
                                       std::vector<std::uint32_t>& ends,
                                       std::vector<std::uint64_t>& hashes) {
  // No more prefixes than bytes.
  const std::size_t room = std::min(text.size(), most);
  if (ends.size() < room) {
    ends.resize(room);
    hashes.resize(room);
  }
  std::size_t count = 0;
  std::uint64_t h = FnvBasis;
  for (std::size_t i = 0; i < text.size() && i < most;) {
    const std::size_t next = i + CharLength(text, i);
    for (; i < next; ++i) h = (h ^ static_cast<unsigned char>(text[i])) * FnvPrime;
    if (i <= most) {
      ends[count] = static_cast<std::uint32_t>(i);
      hashes[count++] = h;
    }
  }
  return count;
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
  const std::vector<std::uint32_t> order = FileOrder(records);
  Keys_.reserve(records.Count() * 8);
  std::string joined;
  std::vector<TownArea> towns;
  std::unordered_map<std::string, std::uint32_t> cityKeyIds;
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
        Cities_.emplace_back();
        Cities_.back().Prefecture = r.Group;
        Cities_.back().Name = city;
        for (const std::string_view name : {city, CityWithoutCounty(city)}) {
          if (name.empty()) continue;
          std::string key = FoldNotation(name, IndexFolds);
          LongestCityKey_ = std::max(LongestCityKey_, key.size());
          const auto [at, added] =
              cityKeyIds.try_emplace(key, static_cast<std::uint32_t>(CityKeys_.size()));
          if (added) CityKeys_.push_back({std::move(key), {}});
          CityKeys_[at->second].Cities.push_back(cityId);
        }
      }
    }
    ReadTownArea(joined, towns);
    City& c = Cities_[cityId];
    for (const TownArea& town : towns) {
      const auto areaId = static_cast<std::uint32_t>(Areas_.size());
      const bool cityWide = town.Kind == TownKind::CityNoListing ||
                            town.Kind == TownKind::CityWhole ||
                            town.Kind == TownKind::CityNumberNext;
      if (cityWide) {
        c.CityWide.push_back(areaId);
      } else if (!town.Key.empty()) {
        c.HasTowns = true;
        c.KeyLengths |= LengthBit(town.Key.size());
        c.LongestKey = std::max(c.LongestKey, town.Key.size());
      }
      Area& area = Areas_.emplace_back();
      area.Code = CodeNumber(code);
      area.City = cityId;
      area.Kind = town.Kind;
      area.Floor = town.Floor;
      area.Key = static_cast<std::uint32_t>(Keys_.size());
      area.KeyLength = static_cast<std::uint32_t>(town.Key.size());
      Keys_ += town.Key;
      area.Ranges = static_cast<std::uint32_t>(Ranges_.size());
      area.RangeCount = static_cast<std::uint32_t>(town.Ranges.size());
      Ranges_.insert(Ranges_.end(), town.Ranges.begin(), town.Ranges.end());
      area.Names = static_cast<std::uint32_t>(Names_.size());
      area.NameCount = static_cast<std::uint32_t>(town.Names.size());
      for (const std::string& name : town.Names) {
        Names_.push_back(
            {static_cast<std::uint32_t>(Keys_.size()), static_cast<std::uint32_t>(name.size())});
        Keys_ += name;
      }
    }
  }
  CitySlots_.assign(TableSize(CityKeys_.size()), Slot{});
  CityKeyLengths_.assign(LongestCityKey_ + 1, false);
  for (std::uint32_t e = 0; e < CityKeys_.size(); ++e) {
    const std::uint64_t hash = KeyHash(NoScope, CityKeys_[e].Key);
    const std::size_t mask = CitySlots_.size() - 1;
    std::size_t s = hash & mask;
    while (CitySlots_[s].Check != 0) s = (s + 1) & mask;
    CitySlots_[s] = {e, CheckOf(hash)};
    CityKeyLengths_[CityKeys_[e].Key.size()] = true;
  }
  MakeTownTable();
  AddBuildings();
}

void AddressIndex::MakeTownTable() {
  std::vector<std::uint32_t> keyed(Cities_.size(), 0);
  std::uint32_t slots = 0;
  for (const Area& area : Areas_) {
    if (area.KeyLength != 0) ++keyed[area.City];
  }
  for (std::size_t c = 0; c < Cities_.size(); ++c) {
    std::uint32_t size = 2;
    while (size < keyed[c] * 2) size *= 2;
    Cities_[c].SlotMask = size - 1;
    slots += size;
  }
  // A city's slots are made when its first area goes in, so that they are at hand while its
  // areas (which mostly follow each other) go in; the room is reserved, so none moves.
  TownSlots_.clear();
  TownSlots_.reserve(slots);
  std::vector<char> placed(Cities_.size(), 0);
  auto place = [&](std::uint32_t c) {
    if (placed[c] != 0) return;
    placed[c] = 1;
    Cities_[c].FirstSlot = static_cast<std::uint32_t>(TownSlots_.size());
    TownSlots_.resize(TownSlots_.size() + Cities_[c].SlotMask + 1);
  };
  // The first area of each key ends up in the table.
  std::vector<char> first(Areas_.size(), 0);
  // Areas go in from the last, each before the ones of its key already in: their order is kept.
  for (std::size_t k = Areas_.size(); k > 0; --k) {
    const auto a = static_cast<std::uint32_t>(k - 1);
    Area& area = Areas_[a];
    if (area.KeyLength == 0) continue;
    place(area.City);
    const std::string_view key = KeyOf(area);
    const std::uint64_t hash = KeyHash(area.City, key);
    const std::uint32_t check = CheckOf(hash);
    AddToFilter(Cities_[area.City].KeyFilter, hash);
    Slot* const table = &TownSlots_[Cities_[area.City].FirstSlot];
    const std::size_t mask = Cities_[area.City].SlotMask;
    for (std::size_t s = hash & mask;; s = (s + 1) & mask) {
      Slot& slot = table[s];
      if (slot.Check == 0) {
        slot = {a, check};
        first[a] = 1;
        break;
      }
      if (slot.Check == check && Areas_[slot.Item].City == area.City &&
          KeyOf(Areas_[slot.Item]) == key) {
        area.Next = slot.Item;
        first[slot.Item] = 0;
        slot.Item = a;
        first[a] = 1;
        break;
      }
    }
  }
  for (std::uint32_t c = 0; c < Cities_.size(); ++c) place(c);
  // Each city's keys in key order, sorted by their first eight bytes first: most comparisons
  // end there.
  // No city has more keys than keyed areas: its list is made once.
  for (std::size_t c = 0; c < Cities_.size(); ++c) Cities_[c].ByKey.reserve(keyed[c]);
  for (std::uint32_t a = 0; a < Areas_.size(); ++a) {
    if (first[a] == 0) continue;
    const Area& area = Areas_[a];
    Cities_[area.City].ByKey.push_back({PrefectureRecords::KeyOf(KeyOf(area)), a, area.KeyLength});
  }
  for (City& city : Cities_) {
    std::sort(city.ByKey.begin(), city.ByKey.end(), [this](const auto& a, const auto& b) {
      if (a.Head != b.Head) return a.Head < b.Head;
      return KeyOf(Areas_[a.Area]) < KeyOf(Areas_[b.Area]);
    });
    // Keys that begin with one character stand together in key order.
    for (std::uint32_t k = 0; k < city.ByKey.size(); ++k) {
      // The first character read from the key's first bytes: a key holds no NUL, so a lead
      // byte followed by one is a key of one byte.
      const std::uint64_t head = city.ByKey[k].Head;
      const auto lead = static_cast<unsigned char>(head >> 56);
      const auto trail = static_cast<unsigned char>(head >> 48);
      const std::uint16_t code =
          IsLeadByte(lead) && trail != 0 ? static_cast<std::uint16_t>((lead << 8) | trail) : lead;
      if (city.FirstCharacters.empty() || city.FirstCharacters.back().Code != code) {
        city.FirstCharacters.push_back({code, k, k});
      }
      city.FirstCharacters.back().End = k + 1;
    }
    std::sort(city.FirstCharacters.begin(), city.FirstCharacters.end(),
              [](const auto& a, const auto& b) { return a.Code < b.Code; });
  }
}

std::uint32_t AddressIndex::FindTown(std::uint32_t city, std::string_view key,
                                     std::uint64_t hash) const {
  if (city >= Cities_.size()) return NoArea;
  const Slot* const table = &TownSlots_[Cities_[city].FirstSlot];
  const std::size_t mask = Cities_[city].SlotMask;
  const std::uint32_t check = CheckOf(hash);
  for (std::size_t s = hash & mask;; s = (s + 1) & mask) {
    const Slot& slot = table[s];
    if (slot.Check == 0) return NoArea;
    if (slot.Check == check && Areas_[slot.Item].City == city && KeyOf(Areas_[slot.Item]) == key) {
      return slot.Item;
    }
  }
}

std::uint32_t AddressIndex::FindTown(std::uint32_t city, std::string_view key) const {
  return FindTown(city, key, KeyHash(city, key));
}

const std::vector<std::uint32_t>* AddressIndex::FindCities(std::string_view key,
                                                           std::uint64_t hash) const {
  if (CitySlots_.empty()) return nullptr;
  const std::size_t mask = CitySlots_.size() - 1;
  const std::uint32_t check = CheckOf(hash);
  for (std::size_t s = hash & mask;; s = (s + 1) & mask) {
    const Slot& slot = CitySlots_[s];
    if (slot.Check == 0) return nullptr;
    if (slot.Check == check && CityKeys_[slot.Item].Key == key) return &CityKeys_[slot.Item].Cities;
  }
}

void AddressIndex::AddBuildings() {
  // A building's key begins with its town's: 丸の内ＪＰタワー is in 丸の内. An address may give the
  // street number between the two, so the building is also found from its town.
  for (std::uint32_t a = 0; a < Areas_.size(); ++a) {
    const Area& area = Areas_[a];
    if (area.Kind != TownKind::Floor && area.Kind != TownKind::FloorUnknown) continue;
    const std::string_view key = KeyOf(area);
    for (std::size_t end : PrefixEnds(key, key.size())) {
      if (end == key.size()) continue;
      const std::uint32_t head = FindTown(area.City, key.substr(0, end));
      bool hasTown = false;
      for (std::uint32_t t = head; t != NoArea; t = Areas_[t].Next) {
        hasTown = hasTown ||
                  (Areas_[t].Kind != TownKind::Floor && Areas_[t].Kind != TownKind::FloorUnknown);
      }
      if (!hasTown) continue;
      Buildings_[head].push_back({std::string(key.substr(end)), a});
      break;
    }
  }
}

int AddressIndex::Score(const Area& area, std::string_view rest) const {
  auto name = [&](std::uint32_t k) {
    const Span& span = Names_[area.Names + k];
    return std::string_view(Keys_).substr(span.Offset, span.Length);
  };
  auto district = [&]() -> int {
    for (std::uint32_t k = 0; k < area.NameCount; ++k) {
      if (rest.starts_with(name(k))) return ScoreDistrict;
    }
    for (std::uint32_t k = 0; k < area.NameCount; ++k) {
      if (FindCharacters(rest, name(k)) != std::string_view::npos) return ScoreDistrictInside;
    }
    return 0;
  };
  switch (area.Kind) {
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
      for (std::uint32_t k = 0; k < area.RangeCount; ++k) {
        if (RangeHolds(Ranges_[area.Ranges + k], number)) return ScoreNumberInside;
      }
      return ScoreNumberOutside;
    }
    case TownKind::Floor: {
      const FloorMention floor = FindFloor(rest);
      return floor.Found && floor.Value == area.Floor ? ScoreFloorMatched : ScoreFloorOther;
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
  thread_local std::vector<std::uint32_t> ends;
  thread_local std::vector<std::uint64_t> hashes;
  for (std::size_t k = PrefixHashes(town, city.LongestKey, ends, hashes); k > 0; --k) {
    const std::size_t end = ends[k - 1];
    // Most lengths are no key's of this city: they need no look-up.
    if ((city.KeyLengths & LengthBit(end)) == 0) continue;
    const std::uint64_t hash = KeyHash(cityId, hashes[k - 1]);
    if (!MayHold(city.KeyFilter, hash)) continue;
    const std::uint32_t first = FindTown(cityId, town.substr(0, end), hash);
    if (first == NoArea) continue;
    const std::string_view after = town.substr(end);
    for (std::uint32_t a = first; a != NoArea; a = Areas_[a].Next) {
      scored.push_back({a, Score(Areas_[a], after)});
    }
    if (const auto b = Buildings_.find(first); b != Buildings_.end()) {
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
  // An empty town has no first character to read.
  for (std::size_t at = town.empty() ? 0 : CharLength(town, 0); at < town.size();
       at += CharLength(town, at)) {
    const std::string_view from = town.substr(at);
    // Keys of at least two characters that begin with this character, in key order.
    const std::uint16_t first = FirstCode(from);
    const auto group = std::lower_bound(
        city.FirstCharacters.begin(), city.FirstCharacters.end(), first,
        [](const City::FirstCharacter& c, std::uint16_t code) { return c.Code < code; });
    if (group == city.FirstCharacters.end() || group->Code != first) continue;
    const std::uint64_t fromHead = PrefectureRecords::KeyOf(from);
    for (std::uint32_t k = group->Begin; k < group->End; ++k) {
      const City::KeyEntry& entry = city.ByKey[k];
      if (entry.Length < 4 || entry.Length <= longest || entry.Length > from.size()) continue;
      // The key's first bytes against as many of the address's; only a match reads the rest.
      const unsigned shown = 8 * static_cast<unsigned>(std::min<std::uint32_t>(entry.Length, 8));
      const std::uint64_t mask = shown == 64 ? ~std::uint64_t{0} : ~(~std::uint64_t{0} >> shown);
      if ((fromHead & mask) != entry.Head) continue;
      if (entry.Length <= 8 || from.starts_with(KeyOf(Areas_[entry.Area]))) {
        inside = entry.Area;
        longest = entry.Length;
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
  if (!town.empty() && !number && city.HasTowns) return;
  for (std::uint32_t a : city.CityWide) {
    const TownKind kind = Areas_[a].Kind;
    if (kind == TownKind::CityNumberNext && !number) continue;
    scored.push_back({a, Score(Areas_[a], town)});
  }
}

AddressIndex::Resolution AddressIndex::Resolve(std::string_view address) const {
  Resolution resolution;
  // Reused by every address a thread resolves.
  thread_local std::string folded;
  thread_local std::vector<std::pair<std::uint32_t, int>> scored;
  FoldNotationInto(address, IndexFolds, folded);
  scored.clear();
  std::string_view rest = folded;
  int prefecture = -1;
  for (std::size_t p = 0; p < PrefectureKeys_.size(); ++p) {
    // Most keys differ from the address in their first byte.
    const std::string& key = PrefectureKeys_[p];
    if (!key.empty() && !rest.empty() && rest[0] == key[0] && rest.starts_with(key)) {
      prefecture = static_cast<int>(p);
      rest.remove_prefix(key.size());
      resolution.Prefecture = Prefectures_[p];
      break;
    }
  }
  thread_local std::vector<std::uint32_t> ends;
  thread_local std::vector<std::uint64_t> hashes;
  for (std::size_t k = PrefixHashes(rest, LongestCityKey_, ends, hashes); k > 0; --k) {
    const std::size_t end = ends[k - 1];
    if (!CityKeyLengths_[end]) continue;
    const std::vector<std::uint32_t>* found =
        FindCities(rest.substr(0, end), KeyHash(NoScope, hashes[k - 1]));
    if (found == nullptr) continue;
    for (std::uint32_t c : *found) {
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
  const TownKind bestKind = Areas_[scored.front().first].Kind;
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

void AddressIndex::PrefetchCode(std::uint64_t key, int step) const {
  if (!Records_) return;
  if (step == 0) {
    Records_->PrefetchSlot(key);
  } else if (step == 1) {
    Records_->PrefetchRecords(key);
  } else {
    Records_->PrefetchTexts(key);
  }
}

bool AddressIndex::HasCode(std::string_view code) const {
  bool found = false;
  if (Records_)
    Records_->ForEachWithCode(code, [&](const PrefectureRecords::Record&) { found = true; });
  return found;
}

}  // namespace sorano
