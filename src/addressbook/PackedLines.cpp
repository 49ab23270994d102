/*
 * One string holds every line followed by CR LF, and Starts_ keeps each line's first offset. Line
 * slices the string between two starts, and Add keeps both parts in step.
 */
#include "addressbook/PackedLines.h"

#include "stringlist/Errors.h"

namespace sorano {

PackedLines PackedLines::FromText(std::string text) {
  PackedLines lines;
  lines.Text_ = std::move(text);
  const std::string& t = lines.Text_;
  // Records a start after each LF; text after the last LF still counts as a line.
  for (std::size_t start = 0; start < t.size();) {
    lines.Starts_.push_back(start);
    const std::size_t lf = t.find('\n', start);
    start = lf == std::string::npos ? t.size() : lf + 1;
  }
  return lines;
}

PackedLines PackedLines::FromLines(std::string text, std::vector<std::size_t> starts) {
  PackedLines lines;
  lines.Text_ = std::move(text);
  lines.Starts_ = std::move(starts);
  return lines;
}

std::string_view PackedLines::Line(int index) const {
  if (index < 0 || index >= Count()) throw StringListError(index);
  const std::size_t k = static_cast<std::size_t>(index);
  const std::size_t start = Starts_[k];
  const std::size_t end = k + 1 < Starts_.size() ? Starts_[k + 1] : Text_.size();
  // Drops the line's CR LF. For "ab\r\n", start 0 and end 4 give the length 2.
  return std::string_view(Text_).substr(start, end - start - 2);
}

void PackedLines::Add(std::string_view line) {
  // The offset is taken before the append, so it points at the new line's first byte.
  Starts_.push_back(Text_.size());
  Text_.append(line);
  Text_.append("\r\n");
}

void PackedLines::Reserve(std::size_t lines, std::size_t bytes) {
  Starts_.reserve(Starts_.size() + lines);
  Text_.reserve(Text_.size() + bytes);
}

}  // namespace sorano
