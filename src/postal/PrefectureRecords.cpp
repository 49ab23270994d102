#include "postal/PrefectureRecords.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "postal/PostalTexts.h"
#include "postal/PreparedBytes.h"
#include "postal/TextNormalisation.h"
#include "stringlist/CommaText.h"
#include "stringlist/Concurrent.h"
#include "stringlist/Cp932.h"
#include "stringlist/Errors.h"

namespace sorano {

// The tables are stored as the machine holds them.
static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(PrefectureRecords::Record) == 36);

namespace {

const std::string& NoListingTown() {
  static const std::string text = FromUtf8("以下に掲載がない場合");
  return text;
}

const std::string& NotBuildingNote() {
  static const std::string text = FromUtf8("（次のビルを除く）");
  return text;
}

}  // namespace

void PrefectureRecords::Add(std::string_view code, std::string_view city, std::string_view town,
                            std::uint32_t group) {
  auto put = [this](std::string_view s, std::uint32_t& offset, std::uint32_t& length) {
    offset = static_cast<std::uint32_t>(Arena_.size());
    length = static_cast<std::uint32_t>(s.size());
    Arena_.append(s);
  };
  Record r{};
  r.Group = group;
  put(code, r.Code, r.CodeLength);
  put(city, r.City, r.CityLength);
  if (town == NoListingTown()) {
    put(UnidentifiableTownMarker(), r.Town, r.TownLength);
    r.Shown = r.Town;
    r.ShownLength = r.TownLength;
  } else {
    put(town, r.Town, r.TownLength);
    if (FindCharacters(town, NotBuildingNote()) == std::string_view::npos) {
      r.Shown = r.Town;
      r.ShownLength = r.TownLength;
    } else {
      put(RemoveAll(town, NotBuildingNote()), r.Shown, r.ShownLength);
    }
  }
  Records_.push_back(r);
}

void PrefectureRecords::Reserve(std::size_t records, std::size_t textBytes) {
  Records_.reserve(records);
  Arena_.reserve(textBytes);
}

void PrefectureRecords::Finish(std::vector<std::uint32_t>* placedAt) {
  std::size_t size = 16;
  SlotShift_ = 60;
  while (size < Records_.size() * 2) {
    size *= 2;
    --SlotShift_;
  }
  Slots_.assign(size, Slot{});
  // Count the records of each code in its slot, then give every slot its run of places.
  std::vector<std::uint32_t> slotOf(Records_.size());
  for (std::uint32_t k = 0; k < Records_.size(); ++k) {
    const std::uint64_t key = KeyOf(Text(Records_[k].Code, Records_[k].CodeLength));
    std::size_t s = Hash(key) & (size - 1);
    while (Slots_[s].Count != 0 && Slots_[s].Key != key) s = (s + 1) & (size - 1);
    Slots_[s].Key = key;
    ++Slots_[s].Count;
    slotOf[k] = static_cast<std::uint32_t>(s);
  }
  std::uint32_t next = 0;
  for (Slot& slot : Slots_) {
    slot.First = next;
    next += slot.Count;
  }
  // from[place] is the record added k-th that goes to that place.
  std::vector<std::uint32_t> filled(size, 0);
  std::vector<std::uint32_t> from(Records_.size());
  for (std::uint32_t k = 0; k < Records_.size(); ++k) {
    const Slot& slot = Slots_[slotOf[k]];
    from[slot.First + filled[slotOf[k]]++] = k;
  }
  const std::vector<Record> added = std::move(Records_);
  // Records come in file order; a prefecture seen again may put a code's groups out of order.
  for (const Slot& slot : Slots_) {
    if (slot.Count > 1) {
      std::stable_sort(
          from.begin() + slot.First, from.begin() + slot.First + slot.Count,
          [&](std::uint32_t a, std::uint32_t b) { return added[a].Group < added[b].Group; });
    }
  }
  Records_.resize(added.size());
  if (placedAt != nullptr) placedAt->resize(added.size());
  for (std::uint32_t place = 0; place < added.size(); ++place) {
    Records_[place] = added[from[place]];
    if (placedAt != nullptr) (*placedAt)[from[place]] = place;
  }
}

void PrefectureRecords::SaveFinished(std::string& out) const {
  ByteWriter w(out);
  std::uint32_t runs = 0;
  for (const Slot& slot : Slots_) runs += slot.Count != 0 ? 1 : 0;
  w.U32(SlotShift_);
  w.U32(static_cast<std::uint32_t>(Records_.size()));
  w.U32(runs);
  w.U64(Arena_.size());
  w.Raw(Arena_.data(), Arena_.size());
  w.Raw(Records_.data(), Records_.size() * sizeof(Record));
  for (std::uint32_t s = 0; s < Slots_.size(); ++s) {
    if (Slots_[s].Count == 0) continue;
    w.U32(s);
    w.U32(Slots_[s].Count);
    w.U64(Slots_[s].Key);
  }
}

bool PrefectureRecords::LoadFinished(ByteReader& in, std::uint32_t groupCount) {
  *this = PrefectureRecords();
  const std::uint32_t shift = in.U32();
  const std::uint32_t recordCount = in.U32();
  const std::uint32_t runCount = in.U32();
  const std::uint64_t arenaSize = in.U64();
  // Tables no larger than a build makes: at most 2^27 slots, at least twice the records.
  if (!in.Ok() || shift < 37 || shift > 60 || arenaSize > 0xFFFFFFFFull) return false;
  // The table size Finish() chooses for this many records, and no other.
  std::size_t size = 16;
  while (size < std::size_t{recordCount} * 2) size *= 2;
  if (size != std::size_t{1} << (64 - shift) || runCount > recordCount) return false;
  const std::string_view arena = in.Take(arenaSize);
  const std::string_view records = in.Take(std::uint64_t{recordCount} * sizeof(Record));
  // A run: its slot, its count and its key.
  constexpr std::size_t RunBytes = 4 + 4 + 8;
  const std::string_view runs = in.Take(std::uint64_t{runCount} * RunBytes);
  if (!in.Ok()) return false;
  // The slot table is made beside the copy and the check of the records.
  bool slotsOk = false, recordsOk = false;
  RunTogether(
      [&] {
        Slots_.assign(size, Slot{});
        // A run's key is taken as stored: the caller has checked the bytes' fingerprint, and a
        // wrong key could only make a lookup miss, never read outside the tables. Places and
        // counts are checked, and there are fewer runs than slots, so a lookup always meets an
        // empty slot.
        ByteReader r(runs);
        std::uint32_t next = 0;
        for (std::uint32_t run = 0; run < runCount; ++run) {
          const std::uint32_t s = r.U32();
          const std::uint32_t count = r.U32();
          const std::uint64_t key = r.U64();
          if (s >= size || count == 0 || count > recordCount - next || Slots_[s].Count != 0) {
            return;
          }
          Slots_[s] = Slot{key, next, count};
          next += count;
        }
        slotsOk = next == recordCount;
      },
      [&] {
        Arena_.assign(arena);
        Records_.resize(recordCount);
        if (recordCount > 0) std::memcpy(Records_.data(), records.data(), records.size());
        const auto inArena = [&](std::uint32_t offset, std::uint32_t length) {
          return std::uint64_t{offset} + length <= Arena_.size();
        };
        for (const Record& r : Records_) {
          if (!inArena(r.Code, r.CodeLength) || !inArena(r.City, r.CityLength) ||
              !inArena(r.Town, r.TownLength) || !inArena(r.Shown, r.ShownLength) ||
              r.Group >= groupCount) {
            return;
          }
        }
        recordsOk = true;
      });
  SlotShift_ = shift;
  return slotsOk && recordsOk;
}

void PrefectureRecords::Parse(std::string_view text) {
  Arena_.clear();
  Records_.clear();
  Arena_.reserve(text.size() + text.size() / 8);
  std::vector<std::string> fields;
  for (const std::string& line : SplitLines(text)) {
    SplitCommaText(line, fields);
    if (fields.size() < 3) throw StringListError(static_cast<long long>(fields.size()));
    Add(fields[0], fields[1], fields[2]);
  }
  Finish();
}

}  // namespace sorano
