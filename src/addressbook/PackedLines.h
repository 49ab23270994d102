#pragma once
// A list of lines kept in one text, every line followed by CR LF, so that a list of a million
// lines costs two allocations and its Text() needs no copy. The address book and the result
// list are kept this way.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sorano {

// An ordered list of lines without CR or LF, held as one text (see above); copies are deep.
class PackedLines {
 public:
  // An empty list: Count() is 0 and Text() empty.
  PackedLines() = default;

  // Takes `text` whose lines each end in CR LF (the last one included) as the list's lines.
  // Requires that form; PrepareAddressBookText gives it.
  static PackedLines FromText(std::string text);

  // The same list from `text` and `starts`, the offset of each of its lines in order, found
  // while the text was made. Requires that `starts` is what FromText would find in `text`.
  static PackedLines FromLines(std::string text, std::vector<std::size_t> starts);

  // Number of lines.
  int Count() const { return static_cast<int>(Starts_.size()); }

  // Line `index` without its CR LF; valid until the next Add. Throws StringListError when the
  // index is outside 0..Count()-1.
  std::string_view Line(int index) const;

  // Appends a line; requires that it holds no CR and no LF.
  void Add(std::string_view line);

  // Makes room for `lines` more lines of `bytes` bytes in all, CR LF included.
  void Reserve(std::size_t lines, std::size_t bytes);

  // Every line followed by CR LF.
  const std::string& Text() const { return Text_; }

 private:
  std::string Text_;
  std::vector<std::size_t> Starts_;
};

}  // namespace sorano
