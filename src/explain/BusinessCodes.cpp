/*
 * Reads the offices' file into one char block of texts, a list of offices whose five fields are
 * views into that block, and a table of (code, office index) pairs sorted by code. Load builds all
 * three in locals and moves them into the members only at the end, so any status but Loaded leaves
 * the object empty. Find parses a seven-digit code and binary-searches the table, and
 * BusinessCodesMessage turns a failed status into the user's message.
 */
#include "explain/BusinessCodes.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "stringlist/CommaText.h"
#include "stringlist/Errors.h"
#include "stringlist/FileIo.h"

namespace sorano {
namespace {

// Fields 2 to 6 are the office texts that are kept, and field 7 is the code; a line with any other
// count of fields is damaged.
constexpr std::size_t FieldsPerLine = 13;

// Accepts exactly seven ASCII digits, so "0600042" gives 600042 while "600042" is refused; the
// largest value, 9999999, fits a uint32.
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
  Texts_.clear();
  Offices_.clear();
  Codes_.clear();
  damagedLine = 0;
  struct stat st {};
  // Only a path that does not exist is Missing; any other stat failure falls through to the read
  // below.
  if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) return LoadStatus::Missing;
  // A pipe or a device is refused instead of waited on for ever.
  std::optional<WholeFile> file;
  try {
    file.emplace(path, FileKinds::RegularOnly);
  } catch (const Error&) {
    return LoadStatus::Unreadable;
  }
  const std::string_view text = file->Text();
  // The texts' places first, then views of them once the block no longer moves.
  constexpr std::size_t OfficeFields = 5;
  std::vector<char> texts;
  texts.reserve(text.size() / 2);
  // Six offsets per office: where each of its five texts starts in `texts`, then where the last
  // one ends, so text f spans place[f] to place[f + 1]. Offsets stay right when `texts`
  // reallocates, and views would not.
  std::vector<std::array<std::uint32_t, OfficeFields + 1>> places;
  places.reserve(text.size() / 128);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> codes;
  codes.reserve(text.size() / 128);
  std::vector<std::string_view> fields;
  std::string scratch;
  long line = 0;
  const char* const begin = text.data();
  const std::size_t size = text.size();
  std::size_t pos = 0;
  while (pos < size) {
    // A line ends at CR LF, CR or LF.
    const void* lf = std::memchr(begin + pos, '\n', size - pos);
    std::size_t end =
        lf == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(lf) - begin);
    if (const void* cr = std::memchr(begin + pos, '\r', end - pos)) {
      end = static_cast<std::size_t>(static_cast<const char*>(cr) - begin);
    }
    const std::string_view row(begin + pos, end - pos);
    // Steps over CR LF as one ending and any other ending as one byte, so a lone CR also ends its
    // line. On a last line with no ending, pos passes size by one, which ends the loop.
    pos = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    ++line;
    // Empty lines are skipped but still counted, so damagedLine matches the file's own line
    // numbers.
    if (row.empty()) continue;
    SplitCommaTextViews(row, fields, scratch);
    std::uint32_t code = 0;
    if (fields.size() != FieldsPerLine || !ToCode(fields[7], code)) {
      damagedLine = line;
      return LoadStatus::Damaged;
    }
    // The office index is this line's place among the non-empty lines, so it grows with the line
    // number.
    codes.emplace_back(code, static_cast<std::uint32_t>(places.size()));
    auto& place = places.emplace_back();
    for (std::size_t f = 0; f < OfficeFields; ++f) {
      place[f] = static_cast<std::uint32_t>(texts.size());
      texts.insert(texts.end(), fields[2 + f].begin(), fields[2 + f].end());
    }
    place[OfficeFields] = static_cast<std::uint32_t>(texts.size());
  }
  if (line == 0) {
    damagedLine = 1;
    return LoadStatus::Damaged;
  }
  // By code, and within one code by line: the last of each code is the one kept.
  std::sort(codes.begin(), codes.end());
  std::size_t kept = 0;
  for (std::size_t k = 0; k < codes.size(); ++k) {
    // Keeps only the last pair of each run of equal codes, so (100,0),(100,3),(200,1) becomes
    // (100,3),(200,1); Offices_ still holds every line's office.
    if (k + 1 < codes.size() && codes[k + 1].first == codes[k].first) continue;
    codes[kept++] = codes[k];
  }
  codes.resize(kept);
  std::vector<Office> offices;
  offices.reserve(places.size());
  for (const auto& place : places) {
    std::array<std::string_view, OfficeFields> views;
    for (std::size_t f = 0; f < OfficeFields; ++f) {
      views[f] = std::string_view(texts.data() + place[f], place[f + 1] - place[f]);
    }
    offices.push_back({views[0], views[1], views[2], views[3], views[4]});
  }
  // Moving the vector keeps its buffer, so the views in `offices` stay valid once they point into
  // Texts_.
  Texts_ = std::move(texts);
  Offices_ = std::move(offices);
  Codes_ = std::move(codes);
  return LoadStatus::Loaded;
}

const BusinessCodes::Office* BusinessCodes::Find(std::string_view code) const {
  std::uint32_t n = 0;
  if (!ToCode(code, n)) return nullptr;
  const auto found = std::lower_bound(Codes_.begin(), Codes_.end(), std::make_pair(n, 0u));
  return found == Codes_.end() || found->first != n ? nullptr : &Offices_[found->second];
}

std::string BusinessCodesMessage(BusinessCodes::LoadStatus status, const std::string& path,
                                 long damagedLine) {
  const std::string file = "事業所の個別番号のファイル「" + path + "」";
  const std::string rest = "ため、事業所の個別番号は判別せずに照合を続けます。";
  switch (status) {
    case BusinessCodes::LoadStatus::Loaded:
      return {};
    case BusinessCodes::LoadStatus::Missing:
      // Said with the way to get it: the file is not part of every installation.
      return file + "がない" + rest +
             "日本郵便のホームページから事業所の個別郵便番号のデータ（jigyosyo.zip）を入手し、"
             "メニューの「ヘルプ」→「郵便番号データの更新」か sorano-data install jigyosyo.zip "
             "で入れると判別できます。";
    case BusinessCodes::LoadStatus::Unreadable:
      return file + "を読めない" + rest;
    case BusinessCodes::LoadStatus::Damaged:
      return file + "の " + std::to_string(damagedLine) + " 行目が壊れている" + rest;
  }
  return {};
}

}  // namespace sorano
