// The address index saved with the postal data's prepared form and loaded back, so that a start
// does not build it again. The bytes are tied to the build of the program that made them (its
// index sources' fingerprint) and to the records (their count and text size); the prepared form
// vouches for them as for the records, and every place they name is checked once more here.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "explain/AddressIndex.h"
#include "explain/Notation.h"
#include "postal/PreparedBytes.h"

namespace sorano {
namespace {

#include "IndexBuild.inc"

constexpr std::string_view Magic = "SORANOIX";
constexpr std::uint32_t CodeBits = 10000000 / 64 + 1;

// A number range as saved: a fixed size, every byte set.
struct SavedRange {
  std::int64_t Low, High, SubLow, SubHigh;
  std::uint32_t Unit, Zero;
};
static_assert(sizeof(SavedRange) == 40);

void Places(ByteWriter& w, const std::vector<std::uint32_t>& places) {
  w.U32(static_cast<std::uint32_t>(places.size()));
  for (const std::uint32_t p : places) w.U32(p);
}

// A count of items of at least `itemBytes` bytes each: never more than the bytes left could hold,
// so that a damaged count cannot ask for much memory.
std::uint32_t Count(ByteReader& r, std::size_t left, std::size_t itemBytes) {
  const std::uint32_t n = r.U32();
  if (static_cast<std::uint64_t>(n) * itemBytes > left) {
    r.Take(~std::uint64_t{0});  // fails the reader for good
    return 0;
  }
  return n;
}

// A table of plain items as its count and bytes.
template <typename T>
void SaveTable(ByteWriter& w, const std::vector<T>& items) {
  w.U32(static_cast<std::uint32_t>(items.size()));
  w.Raw(items.data(), items.size() * sizeof(T));
}

template <typename T>
bool LoadTable(ByteReader& r, std::vector<T>& items) {
  const std::uint32_t n = r.U32();
  const std::string_view bytes = r.Take(std::uint64_t{n} * sizeof(T));
  if (!r.Ok()) return false;
  items.resize(n);
  if (n != 0) std::memcpy(items.data(), bytes.data(), bytes.size());
  return true;
}

}  // namespace

void AddressIndex::SaveTo(std::string& out) const {
  // The areas are saved as they are held, every byte set, and read back in place.
  static_assert(sizeof(Area) == 56 && std::is_standard_layout_v<Area>);
  ByteWriter w(out);
  w.Raw(Magic.data(), Magic.size());
  w.Text(IndexBuild);
  w.U64(Records_ ? Records_->Count() : 0);
  w.U64(Records_ ? Records_->TextSize() : 0);
  w.U32(static_cast<std::uint32_t>(Prefectures_.size()));
  Areas_.Save(w);
  Keys_.Save(w);
  std::vector<SavedRange> ranges(Ranges_.size());
  for (std::size_t k = 0; k < Ranges_.size(); ++k) {
    const NumberRange& n = Ranges_[k];
    ranges[k] = {n.Low, n.High, n.SubLow, n.SubHigh, static_cast<std::uint32_t>(n.Unit), 0};
  }
  SaveTable(w, ranges);
  Names_.Save(w);
  const char* const arena = Records_ ? Records_->Text(0, 0).data() : nullptr;
  w.U32(static_cast<std::uint32_t>(Cities_.size()));
  for (const City& c : Cities_) {
    w.U32(c.Prefecture);
    w.U32(c.FirstSlot);
    w.U32(c.SlotMask);
    w.U32((c.HasTowns ? 1u : 0u) | (c.StreetDirections ? 2u : 0u));
    w.U64(c.KeyLengths);
    w.U64(c.LongestKey);
    Places(w, c.ByKey);
    for (const std::uint64_t bits : c.KeyFilter) w.U64(bits);
    Places(w, c.CityWide);
    // The name is a text of the records.
    w.U32(c.Name.empty() ? 0 : static_cast<std::uint32_t>(c.Name.data() - arena));
    w.U32(static_cast<std::uint32_t>(c.Name.size()));
  }
  w.U32(static_cast<std::uint32_t>(CityKeys_.size()));
  for (const CityKey& k : CityKeys_) {
    w.Text(k.Key);
    w.U32(static_cast<std::uint32_t>(k.Cities.size()));
    for (const CityRef& ref : k.Cities) {
      w.U32(ref.City);
      w.U32(static_cast<std::uint32_t>(ref.Naming));
    }
  }
  CitySlots_.Save(w);
  TownSlots_.Save(w);
  // In order of their town, so that the same index gives the same bytes.
  std::vector<std::uint32_t> heads;
  for (const auto& [head, buildings] : Buildings_) heads.push_back(head);
  std::sort(heads.begin(), heads.end());
  w.U32(static_cast<std::uint32_t>(heads.size()));
  for (const std::uint32_t head : heads) {
    const std::vector<Building>& buildings = Buildings_.at(head);
    w.U32(head);
    w.U32(static_cast<std::uint32_t>(buildings.size()));
    for (const Building& b : buildings) {
      w.Text(b.Suffix);
      w.U32(b.Area);
    }
  }
  PlainAreas_.Save(w);
  PlainAreaCodes_.Save(w);
  PlainCodes_.Save(w);
}

std::optional<AddressIndex> AddressIndex::LoadFrom(std::string_view saved,
                                                   std::shared_ptr<const PrefectureRecords> records,
                                                   std::vector<std::string> prefectures,
                                                   std::shared_ptr<const void> backing) {
  if (!records) return std::nullopt;
  ByteReader r(saved);
  if (r.Take(Magic.size()) != Magic || r.Text() != IndexBuild || r.U64() != records->Count() ||
      r.U64() != records->TextSize() || r.U32() != prefectures.size() || !r.Ok()) {
    return std::nullopt;
  }
  AddressIndex index;
  index.Records_ = std::move(records);
  index.Prefectures_ = std::move(prefectures);
  const std::size_t left = saved.size();
  if (!index.Areas_.Load(r, backing)) return std::nullopt;
  if (!index.Keys_.Load(r, backing)) return std::nullopt;
  std::vector<SavedRange> ranges;
  if (!LoadTable(r, ranges)) return std::nullopt;
  index.Ranges_.resize(ranges.size());
  for (std::size_t k = 0; k < ranges.size(); ++k) {
    const SavedRange& saved = ranges[k];
    if (saved.Unit > static_cast<std::uint32_t>(BlockUnit::Sen)) return std::nullopt;
    index.Ranges_[k] = {static_cast<long>(saved.Low), static_cast<long>(saved.High),
                        static_cast<BlockUnit>(saved.Unit), static_cast<long>(saved.SubLow),
                        static_cast<long>(saved.SubHigh)};
  }
  if (!index.Names_.Load(r, backing)) return std::nullopt;
  auto places = [&](std::vector<std::uint32_t>& out) {
    out.resize(Count(r, left, 4));
    for (std::uint32_t& p : out) p = r.U32();
  };
  index.Cities_.resize(Count(r, left, 4 * 4 + 2 * 8 + 4 + 4 * 8 + 4 + 8));
  for (City& c : index.Cities_) {
    c.Prefecture = r.U32();
    c.FirstSlot = r.U32();
    c.SlotMask = r.U32();
    const std::uint32_t flags = r.U32();
    c.HasTowns = (flags & 1) != 0;
    c.StreetDirections = (flags & 2) != 0;
    c.KeyLengths = r.U64();
    c.LongestKey = static_cast<std::size_t>(r.U64());
    places(c.ByKey);
    for (std::uint64_t& bits : c.KeyFilter) bits = r.U64();
    places(c.CityWide);
    const std::uint32_t at = r.U32();
    const std::uint32_t length = r.U32();
    if (std::uint64_t{at} + length > index.Records_->TextSize()) return std::nullopt;
    c.Name = index.Records_->Text(at, length);
  }
  index.CityKeys_.resize(Count(r, left, 8));
  for (CityKey& k : index.CityKeys_) {
    k.Key = r.Text();
    k.Cities.resize(Count(r, left, 8));
    for (CityRef& ref : k.Cities) {
      ref.City = r.U32();
      const std::uint32_t naming = r.U32();
      if (naming > static_cast<std::uint32_t>(CityNaming::OtherWard)) return std::nullopt;
      ref.Naming = static_cast<CityNaming>(naming);
    }
  }
  if (!index.CitySlots_.Load(r, backing) || !index.TownSlots_.Load(r, backing)) {
    return std::nullopt;
  }
  const std::uint32_t heads = Count(r, left, 8);
  for (std::uint32_t h = 0; h < heads && r.Ok(); ++h) {
    std::vector<Building>& buildings = index.Buildings_[r.U32()];
    buildings.resize(Count(r, left, 8));
    for (Building& b : buildings) {
      b.Suffix = r.Text();
      b.Area = r.U32();
    }
  }
  if (!index.PlainAreas_.Load(r, backing) || !index.PlainAreaCodes_.Load(r, backing) ||
      !index.PlainCodes_.Load(r, backing) || !r.AtEnd() || !index.HoldsTogether()) {
    return std::nullopt;
  }
  index.DeriveLoaded();
  return index;
}

void AddressIndex::DeriveLoaded() {
  for (const std::string& p : Prefectures_) PrefectureKeys_.push_back(FoldNotation(p, IndexFolds));
  for (const CityKey& k : CityKeys_) LongestCityKey_ = std::max(LongestCityKey_, k.Key.size());
  CityKeyLengths_.assign(LongestCityKey_ + 1, false);
  for (const CityKey& k : CityKeys_) CityKeyLengths_[k.Key.size()] = true;
}

bool AddressIndex::HoldsTogether() const {
  const std::size_t areas = Areas_.size();
  const std::size_t text = Records_->TextSize();
  auto within = [](std::uint64_t at, std::uint64_t length, std::size_t size) {
    return at + length <= size;
  };
  auto areasOnly = [&](const auto& list) {
    return std::all_of(list.begin(), list.end(), [&](std::uint32_t a) { return a < areas; });
  };
  for (const Area& a : Areas_) {
    // The kind and the two flags are read as bytes first: only values a build writes are taken.
    unsigned char kind = 0, suffixLeftOut = 0, beginsLonger = 0;
    std::memcpy(&kind, reinterpret_cast<const unsigned char*>(&a) + offsetof(Area, Kind), 1);
    std::memcpy(&suffixLeftOut,
                reinterpret_cast<const unsigned char*>(&a) + offsetof(Area, SuffixLeftOut), 1);
    std::memcpy(&beginsLonger,
                reinterpret_cast<const unsigned char*>(&a) + offsetof(Area, BeginsLonger), 1);
    if (kind > static_cast<unsigned char>(TownKind::CityNumberNext) || suffixLeftOut > 1 ||
        beginsLonger > 1) {
      return false;
    }
    if (a.City >= Cities_.size() || !within(a.Key, a.KeyLength, Keys_.size()) ||
        (a.Next != NoArea && a.Next >= areas) || !within(a.Ranges, a.RangeCount, Ranges_.size()) ||
        !within(a.Names, a.NameCount, Names_.size()) || !within(a.Town, a.TownLength, text)) {
      return false;
    }
  }
  for (const Span& s : Names_) {
    if (!within(s.Offset, s.Length, Keys_.size())) return false;
  }
  // Every slot table has an empty slot, where a search for a key it lacks ends.
  auto table = [&](const Slot* slots, std::size_t size, std::size_t items) {
    bool empty = false;
    for (std::size_t s = 0; s < size; ++s) {
      if (slots[s].Check == 0) {
        empty = true;
      } else if (slots[s].Item >= items) {
        return false;
      }
    }
    return empty && std::has_single_bit(size);
  };
  if (!CitySlots_.empty() && !table(CitySlots_.data(), CitySlots_.size(), CityKeys_.size())) {
    return false;
  }
  for (const City& c : Cities_) {
    const std::uint64_t size = std::uint64_t{c.SlotMask} + 1;
    if (c.Prefecture >= Prefectures_.size() || !within(c.FirstSlot, size, TownSlots_.size()) ||
        !table(TownSlots_.data() + c.FirstSlot, size, areas) || !areasOnly(c.ByKey) ||
        !areasOnly(c.CityWide)) {
      return false;
    }
  }
  for (const CityKey& k : CityKeys_) {
    for (const CityRef& ref : k.Cities) {
      if (ref.City >= Cities_.size()) return false;
    }
  }
  for (const auto& [head, buildings] : Buildings_) {
    if (head >= areas) return false;
    for (const Building& b : buildings) {
      if (b.Area >= areas) return false;
    }
  }
  // A code below ten million has its bit, and each plain area its code.
  if (!areasOnly(PlainAreas_) || PlainAreaCodes_.size() != PlainAreas_.size() ||
      PlainCodes_.size() != CodeBits) {
    return false;
  }
  // The areas of one key are chained by Next: every chain ends.
  enum : std::uint8_t { Unseen, OnPath, Ends };
  std::vector<std::uint8_t> state(areas, Unseen);
  for (std::uint32_t start = 0; start < areas; ++start) {
    std::uint32_t a = start;
    while (a != NoArea && state[a] == Unseen) {
      state[a] = OnPath;
      a = Areas_[a].Next;
    }
    if (a != NoArea && state[a] == OnPath) return false;
    for (a = start; a != NoArea && state[a] == OnPath; a = Areas_[a].Next) state[a] = Ends;
  }
  return true;
}

}  // namespace sorano
