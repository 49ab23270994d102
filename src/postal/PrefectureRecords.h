#pragma once
// A prefecture file's records as a lookup sees them, held in memory: each line split by the
// comma-text rules into code, city and town area, with the town area shown in the converted
// address and the one kept for matching.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sorano {

class ByteReader;

class PrefectureRecords {
 public:
  // One record; the texts live in the arena.
  struct Record {
    std::uint32_t Code, CodeLength;
    std::uint32_t City, CityLength;
    std::uint32_t Town, TownLength;    // as matched: the stored text or the marker
    std::uint32_t Shown, ShownLength;  // as shown in the converted address
    std::uint32_t Group;               // the prefecture it belongs to, where several share
  };

  PrefectureRecords() = default;
  // Copies and moves keep tables that lie in a loaded form where they are, shared.
  PrefectureRecords(const PrefectureRecords& other) { *this = other; }
  PrefectureRecords(PrefectureRecords&& other) noexcept { *this = std::move(other); }
  PrefectureRecords& operator=(const PrefectureRecords& other);
  PrefectureRecords& operator=(PrefectureRecords&& other) noexcept;

  // Appends one record from its three texts.
  void Add(std::string_view code, std::string_view city, std::string_view town,
           std::uint32_t group = 0);

  // Makes room for about this many records and bytes of text.
  void Reserve(std::size_t records, std::size_t textBytes);

  // Makes the records searchable; call once after the last Add. Records are then grouped by
  // code; within a code by group, and in the order they were added within a group. With
  // `placedAt`, sets (*placedAt)[k] to the place of the record added k-th.
  void Finish(std::vector<std::uint32_t>* placedAt = nullptr);

  // Appends the finished tables to `out`, in the form LoadFinished reads (little-endian).
  void SaveFinished(std::string& out) const;

  // Replaces everything by finished tables read from `in`, whose records name groups below
  // `groupCount`. With `backing`, which must keep the bytes `in` reads alive, the tables are used
  // where they lie (those the machine could not read there are copied); without, copied. False (the
  // records then unusable) when the tables do not hold together: a text outside the arena, a group
  // out of range, runs that overlap or leave records out, a table size Finish() would not choose,
  // or too few bytes. The content itself (texts, keys) is the caller's to vouch for, by a
  // fingerprint of the bytes.
  bool LoadFinished(ByteReader& in, std::uint32_t groupCount,
                    std::shared_ptr<const void> backing = {});

  // The number of records.
  std::size_t Count() const { return RecordView_.size(); }

  // The record at place `k` (k < Count()), in Finish() order.
  const Record& At(std::size_t k) const { return RecordView_[k]; }

  // Replaces everything by the records of a file's lines (already decoded to code page 932).
  // Throws StringListError when a line has fewer than three fields.
  void Parse(std::string_view text);

  // Calls visit(record) for every record whose code equals `code`, in Finish() order.
  template <typename Visit>
  void ForEachWithCode(std::string_view code, Visit&& visit) const {
    if (SlotView_.empty()) return;
    const std::uint64_t key = KeyOf(code);
    for (std::size_t s = Hash(key) & (SlotView_.size() - 1);;
         s = (s + 1) & (SlotView_.size() - 1)) {
      const Slot& slot = SlotView_[s];
      if (slot.Count == 0) return;
      if (slot.Key != key) continue;
      for (std::uint32_t k = slot.First; k < slot.First + slot.Count; ++k) {
        const Record& r = RecordView_[k];
        // Equal keys and equal lengths up to eight bytes are equal codes.
        if (r.CodeLength == code.size() &&
            (code.size() <= 8 || Text(r.Code, r.CodeLength) == code)) {
          visit(r);
        }
      }
      return;
    }
  }

  // Three steps that start fetching into the processor's cache what ForEachWithCode reads for
  // a code of key `key`: its slot, then the records of its run, then their texts. Each step
  // reads what the one before fetched, so they are meant to be taken some lookups apart, in this
  // order. They change nothing.
  void PrefetchSlot(std::uint64_t key) const {
    if (!SlotView_.empty()) Prefetch(&SlotView_[Hash(key) & (SlotView_.size() - 1)]);
  }
  void PrefetchRecords(std::uint64_t key) const {
    const Slot* slot = FindSlot(key);
    if (slot == nullptr) return;
    Prefetch(&RecordView_[slot->First]);
    Prefetch(&RecordView_[slot->First + slot->Count - 1]);
  }
  void PrefetchTexts(std::uint64_t key) const {
    const Slot* slot = FindSlot(key);
    if (slot == nullptr) return;
    // A few records are enough: a code rarely has more, and those that do are read in order.
    const std::uint32_t end = slot->First + std::min<std::uint32_t>(slot->Count, 4);
    for (std::uint32_t k = slot->First; k < end; ++k) {
      const Record& r = RecordView_[k];
      Prefetch(ArenaView_.data() + r.City);
      Prefetch(ArenaView_.data() + r.Town);
      if (r.Shown != r.Town) Prefetch(ArenaView_.data() + r.Shown);
    }
  }

  // The first eight bytes of `text` (a code, or any other text), zero-padded, as one big-endian
  // number: numbers order as the texts do up to those bytes, and equal numbers leave the rest of
  // the texts to compare.
  static std::uint64_t KeyOf(std::string_view text) {
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < 8; ++i) {
      key = (key << 8) | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
    }
    return key;
  }

  std::string_view Text(std::uint32_t offset, std::uint32_t length) const {
    return ArenaView_.substr(offset, length);
  }
  // The bytes of all the texts; Text(offset, length) is within them when offset + length is at
  // most this.
  std::size_t TextSize() const { return ArenaView_.size(); }

 private:
  // One key of the open-addressing table: where its records stand in the record table.
  struct Slot {
    std::uint64_t Key = 0;
    std::uint32_t First = 0;
    std::uint32_t Count = 0;  // 0: empty slot
  };
  // Asks for the cache line at `p`. The compiler would drop a prefetch whose address only loads
  // lead to, as if it did nothing; this one it keeps.
  static void Prefetch(const void* p) {
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
#else
    __builtin_prefetch(p);
#endif
  }

  // The slot of `key`, or null when no record has that key.
  const Slot* FindSlot(std::uint64_t key) const {
    if (SlotView_.empty()) return nullptr;
    for (std::size_t s = Hash(key) & (SlotView_.size() - 1);;
         s = (s + 1) & (SlotView_.size() - 1)) {
      const Slot& slot = SlotView_[s];
      if (slot.Count == 0) return nullptr;
      if (slot.Key == key) return &slot;
    }
  }

  // Fibonacci hashing: the top bits of the product, as many as the table needs.
  std::size_t Hash(std::uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> SlotShift_);
  }

  // Points the views at the tables this object holds.
  void UseOwn() {
    ArenaView_ = Arena_;
    RecordView_ = Records_;
    SlotView_ = Slots_;
  }

  // The tables as built (or copied from a loaded form).
  std::string Arena_;
  std::vector<Record> Records_;
  std::vector<Slot> Slots_;
  // What lookups read: the tables above, or those of a loaded form that Backing_ keeps.
  std::string_view ArenaView_;
  std::span<const Record> RecordView_;
  std::span<const Slot> SlotView_;  // a power of two in size, at most half full
  std::shared_ptr<const void> Backing_;
  unsigned SlotShift_ = 60;  // 64 - log2(SlotView_.size())
};

}  // namespace sorano
