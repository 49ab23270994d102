#include "explain/BusinessCodes.h"

#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "stringlist/CommaText.h"
#include "stringlist/Errors.h"
#include "stringlist/FileIo.h"

namespace sorano {
namespace {

constexpr std::size_t FieldsPerLine = 13;

bool ToCode(std::string_view text, std::uint32_t& code) {
  if (text.size() != 7) return false;
  code = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    code = code * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return true;
}

}  // namespace

BusinessCodes::LoadStatus BusinessCodes::Load(const std::string& path, long& damagedLine) {
  Offices_.clear();
  damagedLine = 0;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) return LoadStatus::Missing;
  std::string text;
  try {
    text = ReadWholeFile(path);
  } catch (const Error&) {
    return LoadStatus::Unreadable;
  }
  std::unordered_map<std::uint32_t, Office> offices;
  offices.reserve(text.size() / 128);
  std::vector<std::string_view> fields;
  std::string scratch;
  long line = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    const std::string_view row = std::string_view(text).substr(pos, end - pos);
    pos = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    ++line;
    if (row.empty()) continue;
    SplitCommaTextViews(row, fields, scratch);
    std::uint32_t code = 0;
    if (fields.size() != FieldsPerLine || !ToCode(fields[7], code)) {
      damagedLine = line;
      return LoadStatus::Damaged;
    }
    Office& office = offices[code];
    office = {std::string(fields[2]), std::string(fields[3]), std::string(fields[4]),
              std::string(fields[5]), std::string(fields[6])};
  }
  if (line == 0) {
    damagedLine = 1;
    return LoadStatus::Damaged;
  }
  Offices_ = std::move(offices);
  return LoadStatus::Loaded;
}

const BusinessCodes::Office* BusinessCodes::Find(std::string_view code) const {
  std::uint32_t n = 0;
  if (!ToCode(code, n)) return nullptr;
  const auto found = Offices_.find(n);
  return found == Offices_.end() ? nullptr : &found->second;
}

std::string BusinessCodesMessage(BusinessCodes::LoadStatus status, const std::string& path,
                                 long damagedLine) {
  const std::string file = "事業所の個別番号のファイル「" + path + "」";
  const std::string rest = "ため、事業所の個別番号は判別せずに照合を続けます。";
  switch (status) {
    case BusinessCodes::LoadStatus::Loaded:
      return {};
    case BusinessCodes::LoadStatus::Missing:
      return file + "がない" + rest;
    case BusinessCodes::LoadStatus::Unreadable:
      return file + "を読めない" + rest;
    case BusinessCodes::LoadStatus::Damaged:
      return file + "の " + std::to_string(damagedLine) + " 行目が壊れている" + rest;
  }
  return {};
}

}  // namespace sorano
