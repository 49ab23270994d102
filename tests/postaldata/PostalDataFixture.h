#pragma once
// Small postal files written by the tests themselves: KEN_ALL and JIGYOSYO lines in Japan Post's
// form, a file that names every prefecture once, and zip archives built entry by entry (their
// flags and declared sizes open to lies, for readers that must refuse them).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sorano::test {

// One KEN_ALL line (code page 932, CR LF) from UTF-8 texts, quoted as Japan Post quotes it.
std::string KenAllLine(std::string_view code, std::string_view prefecture, std::string_view city,
                       std::string_view town, std::string_view kana = "ｶﾅ");

// One JIGYOSYO line (13 fields, code page 932, CR LF).
std::string JigyosyoLine(std::string_view code, std::string_view prefecture, std::string_view name);

// The 47 prefecture names (UTF-8), in Japan Post's order.
const std::vector<std::string>& PrefectureNamesUtf8();

// A KEN_ALL text with one record in each of the 47 prefectures (codes 0100000, 0200000, ...),
// then `extra` (already code page 932 lines).
std::string EveryPrefecture(std::string_view extra = {});

// One entry of a zip archive to build.
struct ZipItem {
  std::string Name;
  std::string Content;
  bool Deflate = true;
  // Made on Unix with this file mode (0 for an archive made elsewhere).
  std::uint32_t UnixMode = 0;
  // The entry's date, MS-DOS form: (year - 1980) << 9 | month << 5 | day.
  std::uint16_t DosDate = (46u << 9) | (5u << 5) | 26u;
  // Marked as encrypted (general-purpose flag bit 0); the content stays as it is.
  bool Encrypted = false;
  // When not 0, the size the entry declares once inflated, instead of the true one.
  std::uint32_t DeclaredSize = 0;
  // General-purpose flags (bit 11: the name is UTF-8) in both headers.
  std::uint16_t Flags = 0;
  // Written as a stream: zeros in the local header (flag bit 3) and the CRC and sizes in a
  // descriptor after the data.
  bool Streamed = false;
};

// A zip archive holding `items`, in that order.
std::string MakeZip(const std::vector<ZipItem>& items);

}  // namespace sorano::test
