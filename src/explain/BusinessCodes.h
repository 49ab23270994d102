#pragma once
// The individual postal codes of large business offices, from Japan Post's JIGYOSYO.CSV (code
// page 932, 13 fields a line: local-government code, name in kana, name, prefecture, city,
// town, street part, code, old code, post office, kind, several-codes flag, change flag).
// A code found there is a real code even though KEN_ALL.CSV does not hold it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sorano {

class BusinessCodes {
 public:
  // One office; texts as the file has them (code page 932), held by the object that found it.
  struct Office {
    std::string_view Name, Prefecture, City, Town, Street;
  };

  // How a load ended.
  enum class LoadStatus { Loaded, Missing, Unreadable, Damaged };

  // No offices: every code is unknown.
  BusinessCodes() = default;
  // Moved whole: the offices' texts stay where they are.
  BusinessCodes(BusinessCodes&&) = default;
  BusinessCodes& operator=(BusinessCodes&&) = default;
  BusinessCodes(const BusinessCodes&) = delete;
  BusinessCodes& operator=(const BusinessCodes&) = delete;

  // Reads `path`. Missing when nothing is there; Unreadable when it cannot be read (a folder,
  // no permission); Damaged when a line has not 13 fields or its code is not seven digits, and
  // then `damagedLine` is that line's number (1-based). On every status but Loaded the object
  // holds no office at all.
  LoadStatus Load(const std::string& path, long& damagedLine);

  // The office whose individual code is `code` (seven digits), or nullptr.
  const Office* Find(std::string_view code) const;

  // How many codes are known.
  std::size_t Count() const { return Codes_.size(); }

 private:
  // The offices' texts one after the other, in one block: a file holds some ten thousand.
  std::vector<char> Texts_;
  std::vector<Office> Offices_;  // in the file's order, their texts in Texts_
  // Each code known with its office: where a code stands twice, its last line's. By code.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> Codes_;
};

// The one-line message (UTF-8) that tells a user why business codes are not recognised, for a
// load of `path` that ended with `status` (not Loaded); for a missing file, also how to get it.
std::string BusinessCodesMessage(BusinessCodes::LoadStatus status, const std::string& path,
                                 long damagedLine);

}  // namespace sorano
