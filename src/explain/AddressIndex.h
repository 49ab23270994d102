#pragma once
// The address index: from a record's own address to the postal codes it points to in
// KEN_ALL.CSV, best first. It is built from the records the postal engine already holds in
// memory (no second read of the file) and never changes after that, so several threads may use
// one index. For example, with Japan Post's file,
//   Resolve("北海道札幌市中央区大通西２５丁目３－１").Codes == {"0640820"}
//   Resolve("札幌市中央区大通西1-1").Codes            == {"0600042"}

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "explain/IndexTable.h"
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

  // How the town of an address was read.
  enum class TownReading : std::uint8_t {
    None,           // no town: the city's own codes, or nothing
    AtTown,         // a town name where the town stands, right after the city
    AfterStreet,    // a town after its street and direction, as Kyoto writes (…通…上る○○町)
    Partial,        // the beginning of a town name before a number (九条1丁目 for 九条東)
    SuffixLeftOut,  // a town name without its last 町 (東野田5-5 for 東野田町)
  };

  // How the address names the city.
  enum class CityNaming : std::uint8_t {
    Full,           // as Japan Post writes it
    CountyLeftOut,  // without its 郡 (仁木町 for 余市郡仁木町)
    WardLeftOut,    // a designated city without its ward (福岡市天神 for 福岡市中央区天神)
    CityLeftOut,    // the ward alone (中央区天神 for 福岡市中央区天神)
    OtherWard,      // a ward the city no longer has (浜松市東区 for 浜松市中央区)
  };

  // What an address points to.
  struct Resolution {
    // Seven-digit codes, best first, at most five; empty when the address points nowhere.
    std::vector<std::string> Codes;
    // Every code the address fits: nothing it says (a number, a floor, a district) speaks
    // against the code's area. Best first, without limit.
    std::vector<std::uint32_t> Fitting;
    // How many codes of Fitting share the best score: one means a single right code.
    int BestCount = 0;
    // The codes of parts of the town named by their districts (明治（沼崎）) when the address
    // names none of them: the town's other part fits better, but the user may know better.
    std::vector<std::uint32_t> Unnamed;
    // The prefecture and city the address names (KEN_ALL's texts), empty when not recognised.
    std::string_view Prefecture, City;
    // True when the address writes the prefecture.
    bool PrefectureWritten = false;
    // True when a town of that city was recognised (not only the city's own codes).
    bool TownFound = false;
    // True when Japan Post lists towns for that city (not only codes for the whole city).
    bool CityListsTowns = false;
    TownReading Reading = TownReading::None;
    CityNaming Naming = CityNaming::Full;
    // The recognised town's name as the index keys it (IndexFolds), when TownFound.
    std::string_view TownKey;
    // True when what was recognised is a building with its own codes (丸の内ＪＰタワー).
    bool Building = false;
  };

  // Builds the index over the engine's records as built (empty when its build failed).
  explicit AddressIndex(const CheckProgram& engine);

  // The index the bytes `saved` (SaveTo) hold over `records`, whose group k is the prefecture
  // `prefectures[k]`: they must have been saved by this very build of the program from the same
  // records. Nullopt when they were not, or do not hold together (every place and text they
  // name is checked, and every chain of areas to end). With `backing`, which must keep the bytes
  // of `saved` alive, the large tables are used where they lie in them instead of copied.
  static std::optional<AddressIndex> LoadFrom(std::string_view saved,
                                              std::shared_ptr<const PrefectureRecords> records,
                                              std::vector<std::string> prefectures,
                                              std::shared_ptr<const void> backing = {});
  // Appends the index to `out` as LoadFrom reads it. The same index gives the same bytes.
  void SaveTo(std::string& out) const;

  // The same over `records` (finished), whose group k is the prefecture `prefectures[k]`:
  // the third field of the engine's PrefectureIndex() entry k (see PrefectureNames).
  AddressIndex(std::shared_ptr<const PrefectureRecords> records,
               std::vector<std::string> prefectures);

  // The codes `address` (code page 932; address 1 to 4 joined) points to: prefecture (it may be
  // left out), city (with or without its county, a designated city with or without its ward),
  // town, then the number or building and floor that picks one of a town's parts. Notation
  // variants are folded on both sides. A town is taken only from a whole town name where the
  // town stands (or after a street's direction), never from inside other words.
  Resolution Resolve(std::string_view address) const;

  // True when `address` (code page 932, address 1 to 4 joined) names, right after its city and
  // in the very characters of the file, a whole town that has `code` (seven digits) as its only
  // code, followed by what ends a name (a number: not the rest of a longer town's name, nor a
  // building of the town): then the address points to that code and no other. Much cheaper than
  // Resolve, for the records the diagnosis found right.
  bool NamesPlainTown(std::string_view code, std::string_view address) const;

  // Every record bearing `code` (seven digits), in the order of the engine's lookup.
  std::vector<CodeRecord> RecordsWithCode(std::string_view code) const;

  // True when some record bears `code`.
  bool HasCode(std::string_view code) const;

  // Starts fetching into the processor's cache what RecordsWithCode will read for the code whose
  // PrefectureRecords::KeyOf is `key`: step 0 its slot, 1 its records, 2 their texts. Each step
  // reads what the one before fetched, so they are meant to be taken some look-ups apart, in
  // this order. Changes nothing.
  void PrefetchCode(std::uint64_t key, int step) const;

 private:
  AddressIndex() = default;
  // One town area, its texts in Keys_ and its parts in Ranges_ and Names_: the index holds
  // about as many areas as the file has lines, so they are kept small and in one piece.
  struct Area {
    std::uint32_t Code;  // the seven digits as a number
    std::uint32_t City;
    std::uint32_t Key = 0, KeyLength = 0;      // the town's key (TownArea::Key) in Keys_
    std::uint32_t Next = NoArea;               // the next area of the same city with the same key
    std::uint32_t Ranges = 0, RangeCount = 0;  // its number ranges in Ranges_
    std::uint32_t Names = 0, NameCount = 0;    // its district names in Names_
    // Its town area's text in the records (for the areas of PlainAreas_, the town's name alone).
    std::uint32_t Town = 0, TownLength = 0;
    TownKind Kind = TownKind::Plain;
    // A second key of the town: its name without the last 町, which addresses leave out.
    bool SuffixLeftOut = false;
    // Its key begins a longer key of its city (富沢 of 富沢南).
    bool BeginsLonger = false;
    std::uint8_t Unused = 0;  // so that a saved area has no byte left unset
    std::int64_t Floor = 0;
  };
  // What the address says of an area.
  enum class Evidence : std::uint8_t {
    Neutral,   // nothing for or against it
    For,       // its number, district, floor or building is named
    Against,   // another number or floor is named
  };
  struct Fit {
    int Score;
    Evidence Said;
  };
  // An area an address may be in, while it is resolved.
  struct Scored {
    std::uint32_t Area;
    int Score;
    Evidence Said;
    TownReading Reading;
    CityNaming Naming;
    std::uint32_t Group;  // the areas of one city and one reading
  };
  static constexpr std::uint32_t NoArea = 0xFFFFFFFFu;
  // What a look-up reads of a city comes first, in one cache line.
  struct City {
    std::uint32_t Prefecture = 0;
    // Its part of TownSlots_: SlotMask + 1 slots (a power of two) from FirstSlot.
    std::uint32_t FirstSlot = 0, SlotMask = 0;
    bool HasTowns = false;  // some area has a town key
    bool StreetDirections = false;  // its addresses may name the town after a street (Kyoto)
    // Bit n (n < 63): some town key is n bytes long; bit 63: one is 63 bytes or longer.
    std::uint64_t KeyLengths = 0;
    std::size_t LongestKey = 0;
    // The first area of each of its keys (none shortened), in key order.
    std::vector<std::uint32_t> ByKey;
    // Two bits of each key's hash set (see FilterBits): a key whose bits are not both set is no
    // key of this city, and its slots are not read.
    std::array<std::uint64_t, 4> KeyFilter{};
    std::vector<std::uint32_t> CityWide;  // the city-level kinds
    std::string_view Name;
  };
  struct Building {
    std::string Suffix;  // the building's name after its town's, folded
    std::uint32_t Area;
  };
  // One slot of an open-addressing table: what it holds, and more bits of its key's hash (see
  // CheckOf), so that most other keys are passed over without being compared. All zero: empty.
  struct Slot {
    std::uint32_t Item = 0;
    std::uint32_t Check = 0;
  };
  struct CityRef {
    std::uint32_t City;
    CityNaming Naming;
  };
  struct CityKey {
    std::string Key;  // folded
    std::vector<CityRef> Cities;
  };
  // A text in Keys_.
  struct Span {
    std::uint32_t Offset, Length;
  };
  // The hashes of the prefixes of `text` that end at its character boundaries after the first
  // character, up to `most` bytes: ends[k] and hashes[k] for k below the count returned,
  // shortest first (the vectors grow as needed, and hold more).
  static std::size_t PrefixHashes(std::string_view text, std::size_t most,
                                  std::vector<std::uint32_t>& ends,
                                  std::vector<std::uint64_t>& hashes);
  std::string_view KeyOf(const Area& area) const {
    return std::string_view(Keys_).substr(area.Key, area.KeyLength);
  }

  void Build();
  // What Build derives from the loaded tables: the prefectures' and city keys' lengths.
  void DeriveLoaded();
  // True when every place and text the tables name is within them and every chain ends.
  bool HoldsTogether() const;
  void AddCityKey(std::string_view name, std::uint32_t city, CityNaming naming,
                  std::unordered_map<std::string, std::uint32_t>& ids);
  // Returns, for each area, whether it heads its key in the town table.
  std::vector<char> MakeTownTable();
  // Puts area `a` into its city's table, before the areas of its key already there; first[k]
  // says whether area k heads its key.
  void InsertTown(std::uint32_t a, std::vector<char>& first);
  void MarkPlainCodes(const std::vector<char>& first);
  void AddBuildings();
  // The first area of `city` whose key is `key` (the others follow by Next), or NoArea; `hash`
  // is the key's KeyHash.
  std::uint32_t FindTown(std::uint32_t city, std::string_view key, std::uint64_t hash) const;
  std::uint32_t FindTown(std::uint32_t city, std::string_view key) const;
  // The cities whose folded name (or a shorter naming of it) is `key`, or null.
  const std::vector<CityRef>* FindCities(std::string_view key, std::uint64_t hash) const;
  // Adds to `scored` the areas of `city` that `rest` (what follows the city) may be in; false
  // when there are none. With `named`, a town named in full (where the town stands, or after a
  // Kyoto street); without, a town's beginning, or the city's own codes.
  bool ScoreTown(std::uint32_t city, std::string_view rest, CityNaming naming, bool named,
                 std::vector<Scored>& scored, std::uint32_t& groups) const;
  // The areas of the town whose name starts `text` (the longest such name) and its buildings;
  // false when no town name starts it.
  bool ScoreTownAt(std::uint32_t city, std::string_view text, TownReading reading,
                   CityNaming naming, std::vector<Scored>& scored, std::uint32_t group) const;
  // True when the town name `key` that begins `text` ends there: what follows is a number, a
  // building, a sub-area written after 字, or nothing, not the rest of a longer name (東 of
  // 東和町).
  bool WholeTownName(std::string_view key, std::string_view after) const;
  // The areas of the towns whose names begin with `text` up to its first digit.
  bool ScorePartialTown(std::uint32_t city, std::string_view text, CityNaming naming,
                        std::vector<Scored>& scored, std::uint32_t group) const;
  Fit Score(const Area& area, std::string_view rest) const;

  std::shared_ptr<const PrefectureRecords> Records_;
  std::vector<std::string> Prefectures_;
  std::vector<std::string> PrefectureKeys_;  // folded
  // The large tables are used where a loaded index lies (see IndexTable).
  IndexTable<Area> Areas_;
  IndexTable<char> Keys_;
  std::vector<NumberRange> Ranges_;
  IndexTable<Span> Names_;
  std::vector<City> Cities_;
  std::vector<CityKey> CityKeys_;     // folded name, and its shorter namings -> cities
  IndexTable<Slot> CitySlots_;        // over CityKeys_
  std::vector<bool> CityKeyLengths_;  // [n]: some city key is n bytes long
  // The first area of each key of a city, the city's slots at most half full: a city's towns
  // are looked up, and put in, together.
  IndexTable<Slot> TownSlots_;
  // The buildings found from a town, by the town's first area.
  std::unordered_map<std::uint32_t, std::vector<Building>> Buildings_;
  // The areas that are the one area of a whole town, by code; and
  // a bit for each code that has one (bit n of word n / 64 for code n).
  IndexTable<std::uint32_t> PlainAreas_;
  IndexTable<std::uint32_t> PlainAreaCodes_;  // the code of each of PlainAreas_, in its order
  IndexTable<std::uint64_t> PlainCodes_;
  std::size_t LongestCityKey_ = 0;
};

// The prefecture of each entry of the engine's PrefectureIndex(), in its order.
std::vector<std::string> PrefectureNames(const CheckProgram& engine);

// A seven-digit code written NNN-NNNN.
std::string WithHyphen(std::string_view code);

// A seven-digit code as a number, and back.
std::uint32_t CodeNumber(std::string_view code);
std::string CodeText(std::uint32_t number);

}  // namespace sorano
