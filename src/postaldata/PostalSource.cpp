/*
 * Turns a postal file path into a PostalSource in three steps. ReadPostalBytes gets the CSV bytes,
 * from the file or from the one CSV entry of a zip, with the CSV's name and date.
 * PostalTextFromBytes brings those bytes into code page 932, and ReadPostalSource checks the text
 * and joins KEN_ALL's split town areas.
 */
#include "postaldata/PostalSource.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "postaldata/PostalDataError.h"
#include "postaldata/ZipArchive.h"
#include "stringlist/Cp932.h"
#include "stringlist/Errors.h"
#include "stringlist/FileIo.h"

namespace sorano {
namespace {

// Far above Japan Post's largest file (about 18 MB), far below what would harm the machine.
constexpr std::uint64_t LargestCsv = 256ull << 20;

// Folds only ASCII A to Z to lower case, so "ken_all.CSV" and "KEN_ALL.csv" both match; a name
// under four bytes never does.
bool EndsWithCsv(std::string_view name) {
  if (name.size() < 4) return false;
  std::string end(name.substr(name.size() - 4));
  for (char& c : end) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return end == ".csv";
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string ReadPostalBytes(const std::string& path, std::string& entry, EditionDate& date) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw FileOpenError(path, errno);
  if (!S_ISREG(st.st_mode)) RefusePostalData("「" + path + "」は通常のファイルではありません。");
  // The size is checked before reading, so an oversized file is refused without being loaded.
  if (static_cast<std::uint64_t>(st.st_size) > LargestCsv) {
    RefusePostalData("「" + path + "」は郵便番号データとしては大きすぎます。");
  }
  std::string bytes = ReadWholeFile(path);
  // Only bytes that begin with the zip local-header signature are opened as a zip; anything else,
  // including a file under four bytes, is taken as the CSV itself.
  if (bytes.size() < 4 || bytes.compare(0, 4, "PK\x03\x04") != 0) {
    entry = BaseName(path);
    date = LocalDate(st.st_mtim.tv_sec);
    return bytes;
  }
  const ZipArchive zip(bytes);
  const ZipEntry* csv = nullptr;
  for (const ZipEntry& e : zip.Entries()) {
    // Names are looked at, never used as paths; one that could point elsewhere means a crafted
    // archive, which is refused whole.
    if (IsUnsafeEntryName(e.Name, (e.Flags & Utf8NameFlag) != 0)) {
      RefusePostalData("zip の中に安全でない名前「" + ShownEntryName(e) + "」があります。");
    }
    if (e.Folder) continue;
    if (e.Special) {
      RefusePostalData("zip の中の「" + ShownEntryName(e) + "」は通常のファイルではありません。");
    }
    // Files that are not CSV are passed over, but a second CSV would leave the choice open, so it
    // is refused rather than one being picked.
    if (!EndsWithCsv(e.Name)) continue;
    if (csv != nullptr) RefusePostalData("zip の中に CSV ファイルが二つ以上あります。");
    csv = &e;
  }
  if (csv == nullptr) RefusePostalData("zip の中に CSV ファイルがありません。");
  entry = BaseName(csv->Name);
  const auto stamped = DateFromDos(csv->DosDate);
  // An entry whose DOS date cannot be read takes the zip file's own modification date instead.
  date = stamped ? *stamped : LocalDate(st.st_mtim.tv_sec);
  return zip.Read(*csv, LargestCsv);
}

std::string PostalTextFromBytes(std::string bytes, std::string& encoding) {
  const bool bom = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
  const bool beyondAscii =
      std::any_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) != 0; });
  // Pure ASCII reads the same in both encodings, so it is kept as code page 932 with no
  // conversion.
  if (bom || (beyondAscii && IsWellFormedUtf8(bytes))) {
    encoding = "utf-8";
    return ConvertEncoding(std::string_view(bytes).substr(bom ? 3 : 0), "UTF-8", "CP932", "\x7F");
  }
  encoding = "cp932";
  return bytes;
}

PostalSource ReadPostalSource(const std::string& path, const ValidationRules& rules) {
  PostalSource source;
  source.Source = BaseName(path);
  std::string text =
      PostalTextFromBytes(ReadPostalBytes(path, source.Entry, source.Edition), source.Encoding);
  const PostalCheck check = ValidatePostalText(text, rules);
  source.Kind = check.Kind;
  source.Lines = check.Lines;
  source.Records = check.Records;
  if (check.Kind == PostalKind::KenAll) {
    // ValidatePostalText counts Records as if the town areas were joined, so joining here makes
    // Records match the lines installed.
    source.Text = JoinSplitTownAreas(text);
  } else {
    source.Text = std::move(text);
  }
  return source;
}

}  // namespace sorano
