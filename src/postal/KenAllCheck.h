#pragma once
// What tells a damaged or cut KEN_ALL.CSV from Japan Post's own, found while the file is read:
// every line of the published file holds 15 comma-text fields and ends with a line break, and
// the file has at least one line. For example a file cut inside its last line fails with
//   DescribeKenAllDamage(...) == "ファイル「…/KEN_ALL.CSV」の 3 行目が改行で終わっていません（…）。"

#include <cstddef>
#include <optional>
#include <string>

namespace sorano {

// The number of fields on every line of Japan Post's file.
inline constexpr std::size_t KenAllFieldCount = 15;

// The first thing found wrong with a postal-data file.
struct KenAllDamage {
  enum class Kind {
    NoLines,           // empty, or only a byte-order mark
    FieldCount,        // a line with other than KenAllFieldCount fields
    NoFinalLineBreak,  // the last line does not end with a line break: the file is cut
  };
  Kind What = Kind::NoLines;
  // The file's native path.
  std::string Path;
  // The line, 1-based; 0 for NoLines.
  std::size_t Line = 0;
  // For FieldCount: the fields found, KenAllFieldCount + 1 standing for "more".
  std::size_t Fields = 0;
};

// One Japanese sentence (code page 932) naming the file and the line.
std::string DescribeKenAllDamage(const KenAllDamage& damage);

// Follows the lines of one file as a build reads them and keeps the first damage.
class KenAllLineCheck {
 public:
  // A check of the file at `path` (a native path, used in the description).
  explicit KenAllLineCheck(std::string path) : Path_(std::move(path)) {}

  // Notes line `index` (0-based), the number of its fields (counted up to KenAllFieldCount + 1)
  // and whether a line break ended it. A line without one (the last, cut short) is told as such
  // whatever its fields.
  void Line(std::size_t index, std::size_t fields, bool endsWithLineBreak);

  // Notes the end of the file after `lines` lines.
  void End(std::size_t lines);

  // The first damage noted, if any.
  const std::optional<KenAllDamage>& Damage() const { return Damage_; }

 private:
  std::string Path_;
  std::optional<KenAllDamage> Damage_;
};

}  // namespace sorano
