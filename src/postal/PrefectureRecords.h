#pragma once
// A prefecture file's records as a lookup sees them, held in memory: each line split by the
// comma-text rules into code, city and town area, with the town area shown in the converted
// address and the one kept for matching.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sorano {

class PrefectureRecords {
 public:
  // One record; the texts live in the arena.
  struct Record {
    std::uint32_t Code, CodeLength;
    std::uint32_t City, CityLength;
    std::uint32_t Town, TownLength;    // as matched: the stored text or the marker
    std::uint32_t Shown, ShownLength;  // as shown in the converted address
  };

  // Appends one record from its three texts.
  void Add(std::string_view code, std::string_view city, std::string_view town);

  // Makes the records searchable; call once after the last Add.
  void Finish();

  // Replaces everything by the records of a file's lines (already decoded to code page 932).
  // Throws StringListError when a line has fewer than three fields.
  void Parse(std::string_view text);

  // Indexes (in file order) of the records whose code equals `code`, as [first, last) into
  // ByCode() order.
  std::pair<const std::uint32_t*, const std::uint32_t*> Find(std::string_view code) const;

  std::string_view Text(std::uint32_t offset, std::uint32_t length) const {
    return std::string_view(Arena_).substr(offset, length);
  }
  const Record& At(std::uint32_t index) const { return Records_[index]; }
  std::size_t Size() const { return Records_.size(); }

 private:
  std::string Arena_;
  std::vector<Record> Records_;
  std::vector<std::uint32_t> ByCode_;  // record indexes sorted by code, file order within a code
};

}  // namespace sorano
