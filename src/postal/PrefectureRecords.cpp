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

// `theirs` of another object, for this one: its own table (`mine`) when `theirs` showed the other's
// own, else the same loaded bytes.
template <typename View, typename Table>
View Rebound(View theirs, bool theirsWasOwn, const Table& mine) {
  return theirsWasOwn ? View(mine) : theirs;
}

// True when `bytes` may be read as a table of T where they lie.
template <typename T>
bool AlignedFor(std::string_view bytes) {
  return reinterpret_cast<std::uintptr_t>(bytes.data()) % alignof(T) == 0;
}

}  // namespace

PrefectureRecords& PrefectureRecords::operator=(const PrefectureRecords& other) {
  if (this == &other) return *this;
  Arena_ = other.Arena_;
  Records_ = other.Records_;
  Slots_ = other.Slots_;
  Backing_ = other.Backing_;
  SlotShift_ = other.SlotShift_;
  ArenaView_ = Rebound(other.ArenaView_, other.ArenaView_.data() == other.Arena_.data(), Arena_);
  RecordView_ =
      Rebound(other.RecordView_, other.RecordView_.data() == other.Records_.data(), Records_);
  SlotView_ = Rebound(other.SlotView_, other.SlotView_.data() == other.Slots_.data(), Slots_);
  return *this;
}

PrefectureRecords& PrefectureRecords::operator=(PrefectureRecords&& other) noexcept {
  if (this == &other) return *this;
  // A short text moves its bytes, so which views show the other's own tables is taken first.
  const bool arenaOwn = other.ArenaView_.data() == other.Arena_.data();
  const bool recordsOwn = other.RecordView_.data() == other.Records_.data();
  const bool slotsOwn = other.SlotView_.data() == other.Slots_.data();
  Arena_ = std::move(other.Arena_);
  Records_ = std::move(other.Records_);
  Slots_ = std::move(other.Slots_);
  Backing_ = std::move(other.Backing_);
  SlotShift_ = other.SlotShift_;
  ArenaView_ = Rebound(other.ArenaView_, arenaOwn, Arena_);
  RecordView_ = Rebound(other.RecordView_, recordsOwn, Records_);
  SlotView_ = Rebound(other.SlotView_, slotsOwn, Slots_);
  // The other is left empty, its views shown on nothing.
  other.Arena_.clear();
  other.Records_.clear();
  other.Slots_.clear();
  other.UseOwn();
  return *this;
}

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
  UseOwn();
}

void PrefectureRecords::Reserve(std::size_t records, std::size_t textBytes) {
  Records_.reserve(records);
  Arena_.reserve(textBytes);
  UseOwn();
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
  UseOwn();
}

void PrefectureRecords::SaveFinished(std::string& out) const {
  ByteWriter w(out);
  w.U32(SlotShift_);
  w.U32(static_cast<std::uint32_t>(RecordView_.size()));
  w.U64(ArenaView_.size());
  w.Raw(ArenaView_.data(), ArenaView_.size());
  // The tables start where the machine can read them in place.
  w.Align(8);
  w.Raw(RecordView_.data(), RecordView_.size_bytes());
  w.Align(8);
  w.Raw(SlotView_.data(), SlotView_.size_bytes());
}

bool PrefectureRecords::LoadFinished(ByteReader& in, std::uint32_t groupCount,
                                     std::shared_ptr<const void> backing) {
  // The slot table is stored as the machine holds it, with no padding.
  static_assert(sizeof(Slot) == 16);
  *this = PrefectureRecords();
  const std::uint32_t shift = in.U32();
  const std::uint32_t recordCount = in.U32();
  const std::uint64_t arenaSize = in.U64();
  // Tables no larger than a build makes: at most 2^27 slots, at least twice the records.
  if (!in.Ok() || shift < 37 || shift > 60 || arenaSize > 0xFFFFFFFFull) return false;
  // The table size Finish() chooses for this many records, and no other.
  std::size_t size = 16;
  while (size < std::size_t{recordCount} * 2) size *= 2;
  if (size != std::size_t{1} << (64 - shift)) return false;
  const std::string_view arena = in.Take(arenaSize);
  in.Align(8);
  const std::string_view records = in.Take(std::uint64_t{recordCount} * sizeof(Record));
  in.Align(8);
  const std::string_view slots = in.Take(std::uint64_t{size} * sizeof(Slot));
  if (!in.Ok()) return false;
  SlotShift_ = shift;
  if (backing) {
    Backing_ = std::move(backing);
    ArenaView_ = arena;
  } else {
    Arena_.assign(arena);
    ArenaView_ = Arena_;
  }
  // A table the machine cannot read where it lies is copied.
  const auto place = [&]<typename T>(std::string_view bytes, std::vector<T>& own,
                                     std::span<const T>& view) {
    if (Backing_ && AlignedFor<T>(bytes)) {
      view = std::span<const T>(reinterpret_cast<const T*>(bytes.data()), bytes.size() / sizeof(T));
    } else {
      own.resize(bytes.size() / sizeof(T));
      if (!bytes.empty()) std::memcpy(own.data(), bytes.data(), bytes.size());
      view = own;
    }
  };
  bool slotsOk = false, recordsOk = false;
  RunTogether(
      [&] {
        place(slots, Slots_, SlotView_);
        // A run's key is taken as stored: the caller has checked the bytes' fingerprint, and a
        // wrong key could only make a lookup miss, never read outside the tables. The runs must
        // follow each other in slot order and cover every record, as Finish() lays them out;
        // there are fewer runs than slots, so a lookup always meets an empty slot.
        std::uint32_t next = 0;
        for (const Slot& slot : SlotView_) {
          if (slot.Count == 0) continue;
          if (slot.First != next || slot.Count > recordCount - next) return;
          next += slot.Count;
        }
        slotsOk = next == recordCount;
      },
      [&] {
        place(records, Records_, RecordView_);
        const auto inArena = [&](std::uint32_t offset, std::uint32_t length) {
          return std::uint64_t{offset} + length <= ArenaView_.size();
        };
        for (const Record& r : RecordView_) {
          if (!inArena(r.Code, r.CodeLength) || !inArena(r.City, r.CityLength) ||
              !inArena(r.Town, r.TownLength) || !inArena(r.Shown, r.ShownLength) ||
              r.Group >= groupCount) {
            return;
          }
        }
        recordsOk = true;
      });
  return slotsOk && recordsOk;
}

void PrefectureRecords::Parse(std::string_view text) {
  *this = PrefectureRecords();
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
