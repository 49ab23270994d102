#include "explain/AddressIndex.h"

#include <algorithm>
#include <climits>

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
constexpr std::size_t MostCodes = 5;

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

// Whether an address's number lies in a range: its 丁目 (or other unit) and, where the range
// names 番 within a 丁目, the number after it.
enum class InRange { Yes, No, Unknown };

InRange RangeHolds(const NumberRange& range, const LeadingNumber& number,
                   const LeadingNumber& second) {
  // "（丁目）" or "（番地）": every number written with that unit. A number without one says
  // nothing, unless it is too large for a 丁目.
  if (range.Low == 0 && range.High == LONG_MAX && number.Unit == BlockUnit::None) {
    return range.Unit == BlockUnit::Chome && number.Value > 99 ? InRange::No : InRange::Unknown;
  }
  if (number.Value < range.Low || number.Value > range.High) return InRange::No;
  if (range.Unit != BlockUnit::None && number.Unit != BlockUnit::None &&
      range.Unit != number.Unit) {
    return InRange::No;
  }
  if (range.SubHigh == 0) return InRange::Yes;
  if (!second.Found) return InRange::Unknown;
  return second.Value >= range.SubLow && second.Value <= range.SubHigh ? InRange::Yes
                                                                       : InRange::No;
}

// The number after an address's first number and its unit or hyphen: 4 of "1-4-2", "1丁目4番".
LeadingNumber SecondNumber(std::string_view rest, const LeadingNumber& first) {
  std::string_view after = rest.substr(std::min(rest.size(), first.Length));
  if (after.starts_with('-')) after.remove_prefix(1);
  return ReadLeadingNumber(after);
}

// FindFloor of a text, kept for the text last asked while one address is resolved: a building's
// floors all ask about the text after its name. Each address is folded into the same buffer, so
// what is kept is forgotten when the next address is taken up (ForgetFloor).
struct KeptFloor {
  const char* Data = nullptr;
  std::size_t Size = 0;
  FloorMention Floor;
  bool Valid = false;
};
thread_local KeptFloor KeptFloorOf;

FloorMention FloorIn(std::string_view text) {
  KeptFloor& kept = KeptFloorOf;
  if (!kept.Valid || text.data() != kept.Data || text.size() != kept.Size) {
    kept.Data = text.data();
    kept.Size = text.size();
    kept.Floor = FindFloor(text);
    kept.Valid = true;
  }
  return kept.Floor;
}

void ForgetFloor() { KeptFloorOf.Valid = false; }

// A designated city's name split into the city and its ward: 札幌市中央区 -> 札幌市, 中央区;
// both empty for any other city.
std::pair<std::string_view, std::string_view> SplitWard(std::string_view city) {
  static const std::string shi = FromUtf8("市"), ku = FromUtf8("区");
  if (!city.ends_with(ku)) return {};
  std::size_t split = std::string_view::npos;
  for (std::size_t i = 0; i + shi.size() < city.size() - ku.size(); i += CharLength(city, i)) {
    if (city.substr(i, shi.size()) == shi) split = i + shi.size();
  }
  if (split == std::string_view::npos) return {};
  return {city.substr(0, split), city.substr(split)};
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// True when what follows a town name written without its last 町 shows that the name ended
// there: a number, a katakana district (高浜ヤ230) or nothing.
bool EndsTownName(std::string_view after) {
  if (after.empty() || IsDigit(after[0]) || after[0] == '-') return true;
  if (after.size() < 2) return false;
  const auto lead = static_cast<unsigned char>(after[0]);
  const auto trail = static_cast<unsigned char>(after[1]);
  return lead == 0x83 && trail >= 0x40 && trail <= 0x96;
}

// Where the town stands in a Kyoto address written with its street (…通…上る○○町): just after
// the last direction; npos when the address gives none.
std::size_t AfterStreetDirection(std::string_view folded) {
  static const std::vector<std::string> directions = [] {
    std::vector<std::string> d;
    for (const char* text : {"上がる", "下がる", "上る", "上ル", "下る", "下ル", "東入ル", "東入る",
                             "西入ル", "西入る", "東入", "西入"}) {
      d.push_back(FoldNotation(FromUtf8(text), IndexFolds));
    }
    return d;
  }();
  // Every direction begins with 上, 下, 東 or 西: only there is it looked for.
  std::size_t after = std::string_view::npos;
  for (std::size_t i = 0; i + 4 <= folded.size(); i += CharLength(folded, i)) {
    const std::uint16_t c = static_cast<std::uint16_t>(
        (static_cast<unsigned char>(folded[i]) << 8) | static_cast<unsigned char>(folded[i + 1]));
    if (c != 0x8FE3 && c != 0x89BA && c != 0x938C && c != 0x90BC) continue;
    for (const std::string& d : directions) {
      if (folded.substr(i, d.size()) == d) {
        after = i + d.size();
        break;
      }
    }
  }
  return after;
}

// The ward a designated city's address writes at its start (東区 of 東区上西町), which the city
// may no longer have: its length, or 0.
std::size_t WardAtStart(std::string_view rest) {
  static const std::string ku = FromUtf8("区");
  std::size_t i = 0;
  for (int characters = 0; characters < 5 && i < rest.size(); ++characters) {
    if (rest.substr(i, ku.size()) == ku) return characters > 0 ? i + ku.size() : 0;
    if (IsDigit(rest[i])) return 0;
    i += CharLength(rest, i);
  }
  return 0;
}

// Characters an address may begin with before its prefecture: a postal code, with or without
// its mark (〒123-4567, 123-4567). The folded text runs a following 千葉県 into the digits
// (1000葉県), so the code is read by its form.
std::size_t LeadingCode(std::string_view folded) {
  static const std::string mark = FromUtf8("〒");
  const std::size_t start = folded.starts_with(mark) ? mark.size() : 0;
  const std::string_view code = folded.substr(start);
  auto digits = [&](std::size_t from, std::size_t count) {
    if (code.size() < from + count) return false;
    for (std::size_t i = from; i < from + count; ++i) {
      if (!IsDigit(code[i])) return false;
    }
    return true;
  };
  if (digits(0, 3) && code.size() > 3 && code[3] == '-' && digits(4, 4)) return start + 8;
  if (start != 0 && digits(0, 7)) return start + 7;
  return start;
}

// A town found by a weaker reading counts a little less than one right after the city.
int ReadingPenalty(AddressIndex::TownReading reading) {
  switch (reading) {
    case AddressIndex::TownReading::AtTown:
    case AddressIndex::TownReading::None:
      return 0;
    case AddressIndex::TownReading::AfterStreet:
    case AddressIndex::TownReading::SuffixLeftOut:
      return 5;
    case AddressIndex::TownReading::Partial:
      return 10;
  }
  return 0;
}

}  // namespace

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
  // Kyoto's addresses name a street and its direction before the town.
  static const std::string kyoto = FromUtf8("京都府");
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
        Cities_.back().StreetDirections = Prefectures_[r.Group] == kyoto;
        AddCityKey(city, cityId, CityNaming::Full, cityKeyIds);
        AddCityKey(CityWithoutCounty(city), cityId, CityNaming::CountyLeftOut, cityKeyIds);
        const auto [designated, ward] = SplitWard(city);
        AddCityKey(designated, cityId, CityNaming::WardLeftOut, cityKeyIds);
        AddCityKey(ward, cityId, CityNaming::CityLeftOut, cityKeyIds);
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
      area.Town = r.Town;
      area.TownLength = r.TownLength;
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
  const std::vector<char> first = MakeTownTable();
  AddBuildings();
  MarkPlainCodes(first);
}

void AddressIndex::AddCityKey(std::string_view name, std::uint32_t city, CityNaming naming,
                              std::unordered_map<std::string, std::uint32_t>& ids) {
  if (name.empty()) return;
  std::string key = FoldNotation(name, IndexFolds);
  LongestCityKey_ = std::max(LongestCityKey_, key.size());
  const auto [at, added] = ids.try_emplace(key, static_cast<std::uint32_t>(CityKeys_.size()));
  if (added) CityKeys_.push_back({std::move(key), {}});
  CityKeys_[at->second].Cities.push_back({city, naming});
}

namespace {

// The length of `key` without a last 町 that a name leaves out (東野田 of 東野田町): 0 when the key
// does not end in such a 町, after a name of at least two bytes that is no number.
std::size_t ShorterByCho(std::string_view key) {
  static const std::string cho = FromUtf8("町");
  if (key.size() < 4 + cho.size() || !key.ends_with(cho)) return 0;
  const std::size_t end = key.size() - cho.size();
  std::size_t last = 0;
  for (std::size_t i = 0; i < end; i += CharLength(key, i)) last = i;
  if (last + CharLength(key, last) != end || IsDigit(key[end - 1])) return 0;
  return end;
}

}  // namespace

void AddressIndex::InsertTown(std::uint32_t a, std::vector<char>& first) {
  Area& area = Areas_[a];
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
      return;
    }
    if (slot.Check == check && Areas_[slot.Item].City == area.City &&
        KeyOf(Areas_[slot.Item]) == key) {
      area.Next = slot.Item;
      first[slot.Item] = 0;
      slot.Item = a;
      first[a] = 1;
      return;
    }
  }
}

std::vector<char> AddressIndex::MakeTownTable() {
  // Each city's table holds its keys and the shorter names of those ending in 町, at most half
  // full.
  std::vector<std::uint32_t> keyed(Cities_.size(), 0);
  std::uint32_t slots = 0;
  for (const Area& area : Areas_) {
    if (area.KeyLength == 0) continue;
    ++keyed[area.City];
    if (ShorterByCho(KeyOf(area)) != 0) ++keyed[area.City];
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
  const std::size_t real = Areas_.size();
  std::vector<char> first(real, 0);
  // Areas go in from the last, each before the ones of its key already in: their order is kept.
  for (std::size_t k = real; k > 0; --k) {
    const auto a = static_cast<std::uint32_t>(k - 1);
    if (Areas_[a].KeyLength == 0) continue;
    place(Areas_[a].City);
    InsertTown(a, first);
  }
  // Addresses often leave out a town's last 町 (東野田5-5 for 東野田町): each such town gets the
  // shorter name as a second key, unless the city has a town of that name.
  for (std::size_t k = real; k > 0; --k) {
    const auto a = static_cast<std::uint32_t>(k - 1);
    const std::size_t shorter = ShorterByCho(KeyOf(Areas_[a]));
    if (shorter == 0) continue;
    const std::string_view name = KeyOf(Areas_[a]).substr(0, shorter);
    const std::uint32_t found = FindTown(Areas_[a].City, name);
    if (found != NoArea && !Areas_[found].SuffixLeftOut) continue;
    Area alias = Areas_[a];
    alias.SuffixLeftOut = true;
    alias.Next = NoArea;
    // The name is that of the town's own key, which stays where it is in Keys_.
    alias.KeyLength = static_cast<std::uint32_t>(shorter);
    Cities_[alias.City].KeyLengths |= LengthBit(shorter);
    Areas_.push_back(alias);
    first.push_back(0);
    InsertTown(static_cast<std::uint32_t>(Areas_.size() - 1), first);
  }
  for (std::uint32_t c = 0; c < Cities_.size(); ++c) place(c);
  // Each city's keys, for the towns an address names only by their beginning.
  for (std::uint32_t a = 0; a < real; ++a) {
    if (first[a] != 0) Cities_[Areas_[a].City].ByKey.push_back(a);
  }
  return first;
}

void AddressIndex::MarkPlainCodes(const std::vector<char>& first) {
  // Each city's keys in key order, for the towns an address names by their beginning; a key
  // that begins a longer key of its city (富沢 of 富沢南) is read as the longer one, and in key
  // order the next key of the city begins with it.
  std::vector<char> longer(Areas_.size(), 0);
  // By the keys' first eight bytes (PrefectureRecords::KeyOf, which orders as the bytes do)
  // first: most comparisons end there.
  std::vector<std::pair<std::uint64_t, std::uint32_t>> heads;
  for (City& city : Cities_) {
    heads.clear();
    for (const std::uint32_t a : city.ByKey) {
      heads.emplace_back(PrefectureRecords::KeyOf(KeyOf(Areas_[a])), a);
    }
    std::sort(heads.begin(), heads.end(), [this](const auto& a, const auto& b) {
      if (a.first != b.first) return a.first < b.first;
      return KeyOf(Areas_[a.second]) < KeyOf(Areas_[b.second]);
    });
    for (std::size_t k = 0; k < heads.size(); ++k) city.ByKey[k] = heads[k].second;
    for (std::size_t k = 0; k + 1 < city.ByKey.size(); ++k) {
      if (KeyOf(Areas_[city.ByKey[k + 1]]).starts_with(KeyOf(Areas_[city.ByKey[k]]))) {
        longer[city.ByKey[k]] = 1;
      }
    }
  }
  // The one area of a whole town that begins no longer town: an address that names that town
  // where the town stands has that area's code and no other. Codes are below ten million: a bit
  // each tells the codes that have such an area.
  constexpr std::uint32_t Codes = 10000000;
  PlainCodes_.assign(Codes / 64 + 1, 0);
  for (std::uint32_t a = 0; a < first.size(); ++a) {
    const Area& area = Areas_[a];
    if (area.SuffixLeftOut || area.Code >= Codes || first[a] == 0 || area.Next != NoArea ||
        area.Kind != TownKind::Plain || area.KeyLength == 0 ||
        Buildings_.find(a) != Buildings_.end()) {
      continue;
    }
    Areas_[a].BeginsLonger = longer[a] != 0;
    // Its text is read from then on only as the town's name.
    const auto [stemAt, stemLength] = TownStemRange(Records_->Text(area.Town, area.TownLength));
    Areas_[a].Town = area.Town + static_cast<std::uint32_t>(stemAt);
    Areas_[a].TownLength = static_cast<std::uint32_t>(stemLength);
    PlainAreas_.push_back(a);
    PlainCodes_[area.Code >> 6] |= std::uint64_t{1} << (area.Code & 63);
  }
  // In order of code, and of area within a code.
  std::vector<std::uint64_t> byCode(PlainAreas_.size());
  for (std::size_t k = 0; k < PlainAreas_.size(); ++k) {
    byCode[k] = (std::uint64_t{Areas_[PlainAreas_[k]].Code} << 32) | PlainAreas_[k];
  }
  std::sort(byCode.begin(), byCode.end());
  PlainAreaCodes_.clear();
  PlainAreaCodes_.reserve(byCode.size());
  for (std::size_t k = 0; k < byCode.size(); ++k) {
    PlainAreas_[k] = static_cast<std::uint32_t>(byCode[k]);
    PlainAreaCodes_.push_back(static_cast<std::uint32_t>(byCode[k] >> 32));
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

const std::vector<AddressIndex::CityRef>* AddressIndex::FindCities(std::string_view key,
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
        hasTown = hasTown || (Areas_[t].Kind != TownKind::Floor &&
                              Areas_[t].Kind != TownKind::FloorUnknown && !Areas_[t].SuffixLeftOut);
      }
      if (!hasTown) continue;
      Buildings_[head].push_back({std::string(key.substr(end)), a});
      break;
    }
  }
}

AddressIndex::Fit AddressIndex::Score(const Area& area, std::string_view rest) const {
  auto name = [&](std::uint32_t k) {
    const Span& span = Names_[area.Names + k];
    return std::string_view(Keys_).substr(span.Offset, span.Length);
  };
  // A district named "…内" (成田国際空港内) is named by an address without the 内.
  static const std::string inside = FromUtf8("内");
  auto districtName = [&](std::uint32_t k) {
    std::string_view n = name(k);
    if (n.size() > 4 && n.ends_with(inside)) n.remove_suffix(inside.size());
    return n;
  };
  auto district = [&]() -> int {
    for (std::uint32_t k = 0; k < area.NameCount; ++k) {
      if (rest.starts_with(districtName(k))) return ScoreDistrict;
    }
    for (std::uint32_t k = 0; k < area.NameCount; ++k) {
      if (FindCharacters(rest, districtName(k)) != std::string_view::npos) {
        return ScoreDistrictInside;
      }
    }
    return 0;
  };
  switch (area.Kind) {
    case TownKind::Plain:
      return {ScorePlain, Evidence::Neutral};
    case TownKind::Other:
      return {ScoreOthers, Evidence::Neutral};
    case TownKind::Names: {
      const int d = district();
      return d != 0 ? Fit{d, Evidence::For} : Fit{ScoreNoDistrict, Evidence::Neutral};
    }
    case TownKind::Numbers: {
      if (const int d = district(); d != 0) return {d, Evidence::For};
      const LeadingNumber number = ReadLeadingNumber(rest);
      if (!number.Found) return {ScoreNoNumber, Evidence::Neutral};
      const LeadingNumber second = SecondNumber(rest, number);
      bool unknown = false;
      for (std::uint32_t k = 0; k < area.RangeCount; ++k) {
        const InRange in = RangeHolds(Ranges_[area.Ranges + k], number, second);
        if (in == InRange::Yes) return {ScoreNumberInside, Evidence::For};
        unknown = unknown || in == InRange::Unknown;
      }
      return unknown ? Fit{ScoreNoNumber, Evidence::Neutral}
                     : Fit{ScoreNumberOutside, Evidence::Against};
    }
    case TownKind::Floor: {
      // An address without a floor says nothing against any floor of the building, though
      // the code of its unknown floors fits it best.
      const FloorMention floor = FloorIn(rest);
      if (!floor.Found) return {ScoreUnknownFloor - 5, Evidence::Neutral};
      return floor.Value == area.Floor ? Fit{ScoreFloorMatched, Evidence::For}
                                       : Fit{ScoreFloorOther, Evidence::Against};
    }
    case TownKind::FloorUnknown: {
      const FloorMention floor = FloorIn(rest);
      return floor.Found && floor.Value == 0 ? Fit{ScoreFloorMatched, Evidence::For}
                                             : Fit{ScoreUnknownFloor, Evidence::Neutral};
    }
    case TownKind::CityNoListing:
      return {ScoreNoListing, Evidence::Neutral};
    case TownKind::CityWhole:
      return {ScoreCityWhole, Evidence::Neutral};
    case TownKind::CityNumberNext:
      return {ScoreNumberNext, Evidence::Neutral};
  }
  return {0, Evidence::Neutral};
}

bool AddressIndex::ScoreTownAt(std::uint32_t cityId, std::string_view text, TownReading reading,
                               CityNaming naming, std::vector<Scored>& scored,
                               std::uint32_t group) const {
  const City& city = Cities_[cityId];
  thread_local std::vector<std::uint32_t> ends;
  thread_local std::vector<std::uint64_t> hashes;
  for (std::size_t k = PrefixHashes(text, city.LongestKey, ends, hashes); k > 0; --k) {
    const std::size_t end = ends[k - 1];
    // Most lengths are no key's of this city: they need no look-up.
    if ((city.KeyLengths & LengthBit(end)) == 0) continue;
    const std::uint64_t hash = KeyHash(cityId, hashes[k - 1]);
    if (!MayHold(city.KeyFilter, hash)) continue;
    const std::uint32_t first = FindTown(cityId, text.substr(0, end), hash);
    if (first == NoArea) continue;
    const std::string_view after = text.substr(end);
    // A name without its 町 is taken only where the name plainly ends, any other where it ends;
    // where a town's name goes on into a longer one, no shorter name is taken either (中田 of
    // 中田町前沖, where 中田町 is the town).
    const bool shortened = Areas_[first].SuffixLeftOut;
    if (shortened) {
      if (!EndsTownName(after)) continue;
    } else if (!WholeTownName(text.substr(0, end), after)) {
      return false;
    }
    const TownReading read = shortened ? TownReading::SuffixLeftOut : reading;
    const int penalty = ReadingPenalty(read);
    for (std::uint32_t a = first; a != NoArea; a = Areas_[a].Next) {
      const Fit fit = Score(Areas_[a], after);
      scored.push_back({a, fit.Score - penalty, fit.Said, read, naming, group});
    }
    if (const auto b = Buildings_.find(first); b != Buildings_.end()) {
      for (const Building& building : b->second) {
        const std::size_t at = FindCharacters(after, building.Suffix);
        if (at == std::string_view::npos) continue;
        // The building named speaks for each of its floors, unless a floor is named too:
        // then for that floor's code only.
        const std::string_view there = after.substr(at);
        const Fit fit = Score(Areas_[building.Area], there);
        const Evidence said = fit.Said == Evidence::Against ? Evidence::Against
                              : fit.Said == Evidence::For || !FloorIn(there).Found
                                  ? Evidence::For
                                  : Evidence::Neutral;
        scored.push_back({building.Area, BuildingBonus + fit.Score - penalty, said, read, naming,
                          group});
      }
    }
    return true;
  }
  return false;
}

namespace {

// The address being resolved on this thread, folded without dropping 字: as written, and with
// 大字 dropped (脇町大字猪尻字東分 names the town 脇町猪尻); made when first asked.
struct KeptAza {
  std::string_view Address;
  std::string Folded, WithoutLarge;
  bool Made = false;
};
thread_local KeptAza Kept;

}  // namespace

bool AddressIndex::WholeTownName(std::string_view key, std::string_view after) const {
  if (after.empty() || IsDigit(after[0]) || after[0] == '-') return true;
  const std::uint16_t c = after.size() >= 2 && IsLeadByte(static_cast<unsigned char>(after[0]))
                              ? static_cast<std::uint16_t>(
                                    (static_cast<unsigned char>(after[0]) << 8) |
                                    static_cast<unsigned char>(after[1]))
                              : static_cast<unsigned char>(after[0]);
  // A building in katakana or Latin letters (ケ and ツ go on names: 桜ケ丘, 六ツ川), 町 or 村
  // written after a name Japan Post writes without, or a remark.
  const bool katakana = c >= 0x8340 && c <= 0x8396 && c != 0x8350 && c != 0x8362 && c != 0x8363;
  const bool latin = c >= 0x8260 && c <= 0x8279;
  if (katakana || latin || c == 0x92AC || c == 0x91BA || c == 0x8169 || c == 0x8141) return true;
  // A sub-area written after 字 (船津字水ノ元): 字 is folded away, so the address is read again.
  static const std::string aza = FromUtf8("字"), large = FromUtf8("大字");
  if (!Kept.Made) {
    FoldNotationInto(Kept.Address, IndexFolds & ~FoldAza, Kept.Folded);
    Kept.WithoutLarge.clear();
    for (std::size_t i = 0; i < Kept.Folded.size();) {
      if (Kept.Folded.compare(i, large.size(), large) == 0) {
        i += large.size();
      } else {
        const std::size_t n = CharLength(Kept.Folded, i);
        Kept.WithoutLarge.append(Kept.Folded, i, n);
        i += n;
      }
    }
    Kept.Made = true;
  }
  // 字 and 小字 end the key (小字 ends in 字); 大字 ends it where it is written.
  std::string followed(key);
  followed += aza;
  if (FindCharacters(Kept.WithoutLarge, followed) != std::string_view::npos) return true;
  followed.resize(key.size());
  followed += large;
  return FindCharacters(Kept.Folded, followed) != std::string_view::npos;
}

bool AddressIndex::ScorePartialTown(std::uint32_t cityId, std::string_view text,
                                    CityNaming naming, std::vector<Scored>& scored,
                                    std::uint32_t group) const {
  // The name ends before a number: the last number first (九条東 for 北3条1丁目 is read from
  // 北3条), each of at least two characters; a character's second byte may look like a digit,
  // so the text is read a character at a time.
  thread_local std::vector<std::size_t> ends;
  ends.clear();
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); i += CharLength(text, i)) {
    if (IsDigit(text[i]) && characters >= 2 && !IsDigit(text[i - 1])) ends.push_back(i);
    ++characters;
  }
  // The longest begin that some longer key of the city extends: in key order, those keys follow
  // the begin itself.
  const std::vector<std::uint32_t>& keys = Cities_[cityId].ByKey;
  const int penalty = ReadingPenalty(TownReading::Partial);
  for (auto end = ends.rbegin(); end != ends.rend(); ++end) {
    const std::string_view begin = text.substr(0, *end);
    auto at = std::lower_bound(keys.begin(), keys.end(), begin,
                               [this](std::uint32_t a, std::string_view b) { return KeyOf(Areas_[a]) < b; });
    bool found = false;
    for (; at != keys.end() && KeyOf(Areas_[*at]).starts_with(begin); ++at) {
      if (KeyOf(Areas_[*at]).size() == begin.size()) continue;
      for (std::uint32_t a = *at; a != NoArea; a = Areas_[a].Next) {
        const Fit fit = Score(Areas_[a], text.substr(*end));
        scored.push_back({a, fit.Score - penalty, fit.Said, TownReading::Partial, naming, group});
        found = true;
      }
    }
    if (found) return true;
  }
  return false;
}

bool AddressIndex::ScoreTown(std::uint32_t cityId, std::string_view rest, CityNaming naming,
                             bool named, std::vector<Scored>& scored,
                             std::uint32_t& groups) const {
  const City& city = Cities_[cityId];
  const std::uint32_t group = groups++;
  if (named) {
    // A Kyoto address names its street first and the town after the street's direction.
    if (const std::size_t after = city.StreetDirections ? AfterStreetDirection(rest)
                                                        : std::string_view::npos;
        after != std::string_view::npos &&
        ScoreTownAt(cityId, rest.substr(after), TownReading::AfterStreet, naming, scored, group)) {
      return true;
    }
    return ScoreTownAt(cityId, rest, TownReading::AtTown, naming, scored, group);
  }
  if (ScorePartialTown(cityId, rest, naming, scored, group)) return true;
  // No town: the city's own codes, where the address names no town Japan Post lists.
  const bool number = !rest.empty() && IsDigit(rest[0]);
  if (!rest.empty() && !number && city.HasTowns) return false;
  bool found = false;
  for (std::uint32_t a : city.CityWide) {
    const TownKind kind = Areas_[a].Kind;
    if (kind == TownKind::CityNumberNext && !number) continue;
    const Fit fit = Score(Areas_[a], rest);
    scored.push_back({a, fit.Score, fit.Said, TownReading::None, naming, group});
    found = true;
  }
  return found;
}

AddressIndex::Resolution AddressIndex::Resolve(std::string_view address) const {
  Resolution resolution;
  // Reused by every address a thread resolves.
  thread_local std::string folded;
  thread_local std::vector<Scored> scored;
  FoldNotationInto(address, IndexFolds, folded);
  Kept.Address = address;
  Kept.Made = false;
  ForgetFloor();
  scored.clear();
  std::string_view rest = std::string_view(folded).substr(LeadingCode(folded));
  int prefecture = -1;
  for (std::size_t p = 0; p < PrefectureKeys_.size(); ++p) {
    // Most keys differ from the address in their first byte.
    const std::string& key = PrefectureKeys_[p];
    if (!key.empty() && !rest.empty() && rest[0] == key[0] && rest.starts_with(key)) {
      prefecture = static_cast<int>(p);
      rest.remove_prefix(key.size());
      resolution.Prefecture = Prefectures_[p];
      resolution.PrefectureWritten = true;
      break;
    }
  }
  std::uint32_t groups = 0;
  thread_local std::vector<std::uint32_t> ends;
  thread_local std::vector<std::uint64_t> hashes;
  for (std::size_t k = PrefixHashes(rest, LongestCityKey_, ends, hashes); k > 0; --k) {
    const std::size_t end = ends[k - 1];
    if (!CityKeyLengths_[end]) continue;
    const std::vector<CityRef>* found =
        FindCities(rest.substr(0, end), KeyHash(NoScope, hashes[k - 1]));
    if (found == nullptr) continue;
    const std::string_view after = rest.substr(end);
    auto inPrefecture = [&](const CityRef& ref) {
      return prefecture < 0 || Cities_[ref.City].Prefecture == static_cast<std::uint32_t>(prefecture);
    };
    // A city written twice (吉川市吉川市美南) is read once, where the town after it is found;
    // a town named as its city (蘭越町蘭越町) is read as it stands otherwise.
    for (const CityRef& ref : *found) {
      if (inPrefecture(ref) && resolution.City.empty()) {
        resolution.City = Cities_[ref.City].Name;
        resolution.Prefecture = Prefectures_[Cities_[ref.City].Prefecture];
        resolution.CityListsTowns = Cities_[ref.City].HasTowns;
      }
    }
    // A town named in full by any city of that name first; only then a town's beginning, or the
    // city's own codes.
    for (const bool named : {true, false}) {
      // A city written twice (吉川市吉川市美南) is read once where a town follows it; a town
      // named as its city (蘭越町蘭越町) is read as it stands.
      if (named && after.starts_with(rest.substr(0, end))) {
        for (const CityRef& ref : *found) {
          if (inPrefecture(ref)) {
            ScoreTown(ref.City, after.substr(end), ref.Naming, true, scored, groups);
          }
        }
        if (!scored.empty()) break;
      }
      for (const CityRef& ref : *found) {
        if (inPrefecture(ref)) ScoreTown(ref.City, after, ref.Naming, named, scored, groups);
      }
      // A designated city named with a ward it no longer has: its towns are in its new wards.
      if (const std::size_t ward = WardAtStart(after); named && scored.empty() && ward != 0) {
        for (const CityRef& ref : *found) {
          if (ref.Naming != CityNaming::WardLeftOut || !inPrefecture(ref)) continue;
          ScoreTown(ref.City, after.substr(ward), CityNaming::OtherWard, true, scored, groups);
        }
      }
      if (!scored.empty()) break;
    }
    if (!scored.empty()) break;
  }
  if (scored.empty()) return resolution;

  // Within one reading of one city, an area the address names outranks those it does not
  // name: a number inside a range, a district, a floor or a building.
  // A part named by its districts is not meant by an address that names none of them, where
  // the town has a part for the rest of it.
  std::vector<char> named(groups, 0), general(groups, 0);
  for (const Scored& s : scored) {
    named[s.Group] |= s.Said == Evidence::For ? 1 : 0;
    const TownKind kind = Areas_[s.Area].Kind;
    general[s.Group] |= kind == TownKind::Plain || kind == TownKind::Other ? 1 : 0;
  }
  auto unnamed = [&](const Scored& s) {
    return Areas_[s.Area].Kind == TownKind::Names && s.Said == Evidence::Neutral &&
           general[s.Group] != 0 && named[s.Group] == 0;
  };
  auto contradicted = [&](const Scored& s) {
    return s.Said == Evidence::Against || (named[s.Group] != 0 && s.Said != Evidence::For) ||
           unnamed(s);
  };
  for (const Scored& s : scored) {
    if (unnamed(s)) resolution.Unnamed.push_back(Areas_[s.Area].Code);
  }
  // Uncontradicted first, then by score, then as found: each area's place is worked out once.
  thread_local std::vector<std::uint64_t> order;
  thread_local std::vector<Scored> sorted;
  thread_local std::vector<char> against;
  order.clear();
  for (std::size_t k = 0; k < scored.size(); ++k) {
    const Scored& s = scored[k];
    const auto rank = static_cast<std::uint64_t>(std::clamp(1000 - s.Score, 0, 0xFFFF));
    order.push_back((std::uint64_t{contradicted(s)} << 56) | (rank << 32) | k);
  }
  std::sort(order.begin(), order.end());
  sorted.clear();
  against.clear();
  for (const std::uint64_t o : order) {
    sorted.push_back(scored[static_cast<std::uint32_t>(o)]);
    against.push_back(static_cast<char>(o >> 56));
  }
  scored.swap(sorted);
  const Scored& top = scored.front();
  const Area& topArea = Areas_[top.Area];
  const City& topCity = Cities_[topArea.City];
  resolution.City = topCity.Name;
  resolution.Prefecture = Prefectures_[topCity.Prefecture];
  resolution.TownFound = top.Reading != TownReading::None;
  resolution.CityListsTowns = topCity.HasTowns;
  resolution.Reading = top.Reading;
  resolution.Naming = top.Naming;
  if (resolution.TownFound) resolution.TownKey = KeyOf(topArea);
  resolution.Building = topArea.Kind == TownKind::Floor || topArea.Kind == TownKind::FloorUnknown;
  // Every area nothing speaks against fits, whatever its score: an address without a number
  // fits each part of its town. The suggestions are the better ones of them (or, when the
  // address speaks against every area, of all).
  const int best = top.Score;
  const bool topFits = against[0] == 0;
  for (std::size_t k = 0; k < scored.size(); ++k) {
    const Scored& s = scored[k];
    if ((against[k] != 0) != !topFits) break;
    const std::uint32_t code = Areas_[s.Area].Code;
    if (topFits && std::find(resolution.Fitting.begin(), resolution.Fitting.end(), code) ==
                       resolution.Fitting.end()) {
      resolution.Fitting.push_back(code);
      if (s.Score == best) ++resolution.BestCount;
    }
    if (s.Score * 2 >= best && resolution.Codes.size() < MostCodes) {
      std::string text = CodeText(code);
      if (std::find(resolution.Codes.begin(), resolution.Codes.end(), text) ==
          resolution.Codes.end()) {
        resolution.Codes.push_back(std::move(text));
      }
    }
  }
  return resolution;
}

bool AddressIndex::NamesPlainTown(std::string_view code, std::string_view address) const {
  if (!Records_ || !IsSevenDigits(code) || PlainCodes_.empty()) return false;
  const std::uint32_t number = CodeNumber(code);
  if (((PlainCodes_[number >> 6] >> (number & 63)) & 1) == 0) return false;
  static const std::string large = FromUtf8("大字"), aza = FromUtf8("字");
  // The codes alone are searched, in a table small enough to stay near the processor.
  const std::size_t first =
      static_cast<std::size_t>(std::lower_bound(PlainAreaCodes_.begin(), PlainAreaCodes_.end(),
                                                number) -
                               PlainAreaCodes_.begin());
  // The address as written first (most are written in full width, as the file is), else in
  // full width.
  auto names = [&](std::string_view text) {
    for (std::size_t k = first; k < PlainAreaCodes_.size() && PlainAreaCodes_[k] == number;
         ++k) {
      const Area& area = Areas_[PlainAreas_[k]];
      const std::string_view city = Cities_[area.City].Name;
      const std::string_view stem = Records_->Text(area.Town, area.TownLength);
      // Most addresses begin with the prefecture and the city.
      const std::string_view prefecture = Prefectures_[Cities_[area.City].Prefecture];
      std::size_t found = std::string_view::npos;
      if (text.starts_with(prefecture) && text.substr(prefecture.size()).starts_with(city)) {
        found = prefecture.size();
      } else {
        found = FindCharacters(text, city);
      }
      if (found == std::string_view::npos || stem.empty()) continue;
      std::string_view rest = text.substr(found + city.size());
      if (rest.starts_with(large)) {
        rest.remove_prefix(large.size());
      } else if (rest.starts_with(aza)) {
        rest.remove_prefix(aza.size());
      }
      if (!rest.starts_with(stem)) continue;
      // The name ends there: a number, a space, a building in katakana or Latin letters, a
      // sub-area after 字, or nothing.
      const std::string_view after = rest.substr(stem.size());
      if (after.empty()) return true;
      const auto lead = static_cast<unsigned char>(after[0]);
      const std::uint16_t c =
          after.size() >= 2 && IsLeadByte(lead)
              ? static_cast<std::uint16_t>((lead << 8) | static_cast<unsigned char>(after[1]))
              : lead;
      const bool digit = (c >= 0x824F && c <= 0x8258) || (c >= '0' && c <= '9');
      const bool latin = (c >= 0x8260 && c <= 0x829A) || (c >= 'A' && c <= 'Z') ||
                         (c >= 'a' && c <= 'z');
      const bool katakana =
          c >= 0x8340 && c <= 0x8396 && c != 0x8350 && c != 0x8362 && c != 0x8363;
      // 　, －, ー, ‐ and their narrow forms.
      const bool mark = c == 0x8140 || c == 0x817C || c == 0x815B || c == 0x815D || c == ' ' ||
                        c == '-';
      // A longer town's name may go on in katakana or Latin letters (桜 and 桜ヒルズ).
      if (digit || mark || after.starts_with(aza) || after.starts_with(large) ||
          ((latin || katakana) && !area.BeginsLonger)) {
        return true;
      }
    }
    return false;
  };
  if (names(address)) return true;
  thread_local std::string full;
  ToFullWidthInto(address, full);
  return full != address && names(full);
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
