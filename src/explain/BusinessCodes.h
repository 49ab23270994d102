#pragma once
// The individual postal codes of large business offices, from Japan Post's JIGYOSYO.CSV (code
// page 932, 13 fields a line: local-government code, name in kana, name, prefecture, city,
// town, street part, code, old code, post office, kind, several-codes flag, change flag).
// A code found there is a real code even though KEN_ALL.CSV does not hold it.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace sorano {

class BusinessCodes {
 public:
  // One office; texts as the file has them (code page 932).
  struct Office {
    std::string Name, Prefecture, City, Town, Street;
  };

  // How a load ended.
  enum class LoadStatus { Loaded, Missing, Unreadable, Damaged };

  // No offices: every code is unknown.
  BusinessCodes() = default;

  // Reads `path`. Missing when nothing is there; Unreadable when it cannot be read (a folder,
  // no permission); Damaged when a line has not 13 fields or its code is not seven digits, and
  // then `damagedLine` is that line's number (1-based). On every status but Loaded the object
  // holds no office at all.
  LoadStatus Load(const std::string& path, long& damagedLine);

  // The office whose individual code is `code` (seven digits), or nullptr.
  const Office* Find(std::string_view code) const;

  // How many codes are known.
  std::size_t Count() const { return Offices_.size(); }

 private:
  std::unordered_map<std::uint32_t, Office> Offices_;
};

// The one-line message (UTF-8) that tells a user why business codes are not recognised, for a
// load of `path` that ended with `status` (not Loaded).
std::string BusinessCodesMessage(BusinessCodes::LoadStatus status, const std::string& path,
                                 long damagedLine);

}  // namespace sorano
