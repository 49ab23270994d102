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

void PrefectureRecords::Add(std::string_view code, std::string_view city, std::string_view town) {
  auto put = [this](std::string_view s, std::uint32_t& offset, std::uint32_t& length) {
    offset = static_cast<std::uint32_t>(Arena_.size());
    length = static_cast<std::uint32_t>(s.size());
    Arena_.append(s);
  };
  Record r{};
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
  ByCode_.resize(Records_.size());
  for (std::uint32_t k = 0; k < ByCode_.size(); ++k) ByCode_[k] = k;
  std::stable_sort(ByCode_.begin(), ByCode_.end(), [this](std::uint32_t a, std::uint32_t b) {
    return Text(Records_[a].Code, Records_[a].CodeLength) <
           Text(Records_[b].Code, Records_[b].CodeLength);
  });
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

std::pair<const std::uint32_t*, const std::uint32_t*> PrefectureRecords::Find(
    std::string_view code) const {
  auto range = std::equal_range(
      ByCode_.begin(), ByCode_.end(), code,
      [this](const auto& a, const auto& b) {
        auto key = [this](const auto& v) -> std::string_view {
          if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::uint32_t>) {
            return Text(Records_[v].Code, Records_[v].CodeLength);
          } else {
            return v;
          }
        };
        return key(a) < key(b);
      });
  return {ByCode_.data() + (range.first - ByCode_.begin()),
          ByCode_.data() + (range.second - ByCode_.begin())};
}

}  // namespace sorano
