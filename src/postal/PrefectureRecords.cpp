#include "postal/PrefectureRecords.h"

#include <algorithm>

#include "postal/PostalTexts.h"
#include "postal/TextNormalisation.h"
#include "stringlist/CommaText.h"
#include "stringlist/Cp932.h"
#include "stringlist/Errors.h"

namespace sorano {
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

void PrefectureRecords::Finish() {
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
  std::vector<std::uint32_t> filled(size, 0);
  std::vector<Record> placed(Records_.size());
  for (std::uint32_t k = 0; k < Records_.size(); ++k) {
    const Slot& slot = Slots_[slotOf[k]];
    placed[slot.First + filled[slotOf[k]]++] = Records_[k];
  }
  Records_ = std::move(placed);
  // Records come in file order; a prefecture seen again may put a code's groups out of order.
  for (const Slot& slot : Slots_) {
    if (slot.Count > 1) {
      std::stable_sort(Records_.begin() + slot.First, Records_.begin() + slot.First + slot.Count,
                       [](const Record& a, const Record& b) { return a.Group < b.Group; });
    }
  }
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
