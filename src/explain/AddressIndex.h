#pragma once
// The address index: from a record's own address to the postal codes it points to in
// KEN_ALL.CSV, best first. It is built from the records the postal engine already holds in
// memory (no second read of the file) and never changes after that, so several threads may use
// one index. For example, with Japan Post's file,
//   Resolve("北海道札幌市中央区大通西２５丁目３－１").Codes == {"0640820"}
//   Resolve("札幌市中央区大通西1-1").Codes            == {"0600042"}

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "explain/TownArea.h"
#include "postal/PrefectureRecords.h"

namespace sorano {

class CheckProgram;

class AddressIndex {
 public:
  // One KEN_ALL record as the lookup sees it: texts into the engine's records.
  struct CodeRecord {
    std::string_view Prefecture, City, Town;  // Town: the stored text, or the marker
  };

  // What an address points to.
  struct Resolution {
    // Seven-digit codes, best first, at most five; empty when the address points nowhere.
    std::vector<std::string> Codes;
    // The prefecture and city the address names (KEN_ALL's texts), empty when not recognised.
    std::string_view Prefecture, City;
    // True when a town of that city was recognised (not only the city's own code).
    bool TownFound = false;
  };

  // Builds the index over the engine's records as built (empty when its build failed).
  explicit AddressIndex(const CheckProgram& engine);

  // The same over `records` (finished), whose group k is the prefecture `prefectures[k]`:
  // the third field of the engine's PrefectureIndex() entry k (see PrefectureNames).
  AddressIndex(std::shared_ptr<const PrefectureRecords> records,
               std::vector<std::string> prefectures);

  // The codes `address` (code page 932; address 1 to 4 joined) points to: prefecture (it may be
  // left out), city (with or without its county), town, then the number or building and floor
  // that picks one of a town's parts. Notation variants are folded on both sides.
  Resolution Resolve(std::string_view address) const;

  // Every record bearing `code` (seven digits), in the order of the engine's lookup.
  std::vector<CodeRecord> RecordsWithCode(std::string_view code) const;

  // True when some record bears `code`.
  bool HasCode(std::string_view code) const;

 private:
  struct Area {
    std::uint32_t Code;  // the seven digits as a number
    std::uint32_t City;
    TownArea Town;
    std::uint32_t Next = NoArea;  // the next area of the same city with the same key
  };
  static constexpr std::uint32_t NoArea = 0xFFFFFFFFu;
  struct City {
    std::uint32_t Prefecture;
    std::string_view Name;
    std::vector<std::uint32_t> Towns;     // areas with a town key
    std::vector<std::uint32_t> CityWide;  // the city-level kinds
    std::vector<std::uint32_t> ByKey;     // the first area of each key, in key order
  };
  struct Building {
    std::string Suffix;  // the building's name after its town's, folded
    std::uint32_t Area;
  };
  // Keys are looked up by views of the address without copying it.
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using KeyMap =
      std::unordered_map<std::string, std::vector<std::uint32_t>, KeyHash, std::equal_to<>>;

  void Build();
  void MakeTownTable();
  void AddBuildings();
  // The first area of `city` whose key is `key` (the others follow by Next), or NoArea.
  std::uint32_t FindTown(std::uint32_t city, std::string_view key) const;
  static std::size_t TownHash(std::uint32_t city, std::string_view key);
  static std::string TownKey(std::uint32_t city, std::string_view key);
  void ScoreTown(std::uint32_t city, std::string_view rest,
                 std::vector<std::pair<std::uint32_t, int>>& scored) const;
  int Score(const Area& area, std::string_view rest) const;

  std::shared_ptr<const PrefectureRecords> Records_;
  std::vector<std::string> Prefectures_;
  std::vector<std::string> PrefectureKeys_;  // folded
  std::vector<Area> Areas_;
  std::vector<City> Cities_;
  KeyMap CityKeys_;  // folded name, and without its county -> cities
  // Open addressing over the areas with a town key: the first area of each (city, key), or
  // NoArea; a power of two in size, at most half full.
  std::vector<std::uint32_t> TownSlots_;
  std::unordered_map<std::string, std::vector<Building>, KeyHash, std::equal_to<>> Buildings_;
  std::size_t LongestCityKey_ = 0, LongestTownKey_ = 0;
};

// The prefecture of each entry of the engine's PrefectureIndex(), in its order.
std::vector<std::string> PrefectureNames(const CheckProgram& engine);

// A seven-digit code written NNN-NNNN.
std::string WithHyphen(std::string_view code);

}  // namespace sorano
