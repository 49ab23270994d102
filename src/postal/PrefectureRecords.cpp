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

void PrefectureRecords::Finish() {
  std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed(Records_.size());
  for (std::uint32_t k = 0; k < keyed.size(); ++k) {
    keyed[k] = {KeyOf(Text(Records_[k].Code, Records_[k].CodeLength)), k};
  }
  std::stable_sort(keyed.begin(), keyed.end(), [this](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first
                              : Records_[a.second].Group < Records_[b.second].Group;
  });
  std::vector<Record> sorted(keyed.size());
  for (std::size_t k = 0; k < keyed.size(); ++k) sorted[k] = Records_[keyed[k].second];
  Records_ = std::move(sorted);
  std::size_t size = 16;
  SlotShift_ = 60;
  while (size < keyed.size() * 2) {
    size *= 2;
    --SlotShift_;
  }
  Slots_.assign(size, Slot{});
  for (std::uint32_t k = 0; k < keyed.size();) {
    std::uint32_t count = 1;
    while (k + count < keyed.size() && keyed[k + count].first == keyed[k].first) ++count;
    std::size_t s = Hash(keyed[k].first) & (size - 1);
    while (Slots_[s].Count != 0) s = (s + 1) & (size - 1);
    Slots_[s] = {keyed[k].first, k, count};
    k += count;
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
