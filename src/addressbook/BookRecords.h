#pragma once
// How an address-book record is read: the field reader that the line normaliser and the text
// preparation share, so that the lines they join and the fields they keep always agree.
//
// A quote opens a quoted field only at the start of a field (start of the record or right after
// a comma; blanks before it are padding and dropped). Inside it "" is one quote and a single
// quote closes it; text after the closing quote up to the comma continues the field, unless it
// is only blanks. Everywhere else a quote is an ordinary character and the space is text. The
// other blanks (0x01-0x1F) separate items as the comma-text rules say, and so does everything
// else those rules say about commas at the end and empty items. For example
//   a, "b ""c""" ,d e  ->  {"a", "b \"c\"", "d e"}
//   "x"y,""            ->  {"xy", ""}
//   a"b,c              ->  {"a\"b", "c"}

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace sorano {

// What a CR or LF outside quotes means to the reader.
enum class LineBreaks {
  AreBlanks,   // a single line: they separate items like the tab
  EndRecords,  // a whole file: they end the record; inside quotes they are dropped
};

// Buffers reused from one record to the next.
struct RecordScratch {
  // The fields of the record last read.
  std::vector<std::string> Fields;
  // The record's text with the line breaks inside quotes removed.
  std::string Joined;
  // True when the comma-text split of Joined gives other items than Fields.
  bool SplitDiffers = false;
};

// Reads the record that starts at `pos` of `text` into scratch.Fields and scratch.Joined, and
// returns the position after it (after its line break, for EndRecords). An empty line gives no
// fields and an empty Joined. Requires pos < text.size() for EndRecords.
std::size_t ReadRecord(std::string_view text, std::size_t pos, LineBreaks mode,
                       RecordScratch& scratch);

// The first position at or after `pos` whose byte may mean something to the reader: every
// quote, comma, blank, CR and LF is below 0x2D, so a run of bytes from 0x2D up (the text of most
// fields) is passed over eight bytes at a time. text.size() when there is none.
inline std::size_t SkipPlainBytes(std::string_view text, std::size_t pos) {
  constexpr std::uint64_t ones = 0x0101010101010101u;
  constexpr std::uint64_t highs = 0x8080808080808080u;
  for (; pos + 8 <= text.size(); pos += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + pos, 8);
    // The lowest byte marked is one below 0x2D; bytes above it may be marked wrongly.
    const std::uint64_t below = (word - ones * 0x2D) & ~word & highs;
    if (below != 0) return pos + static_cast<std::size_t>(std::countr_zero(below) / 8);
  }
  while (pos < text.size() && static_cast<unsigned char>(text[pos]) >= 0x2D) ++pos;
  return pos;
}

// Appends the record last read, written so that its comma-text split gives exactly its Fields:
// Joined unchanged when its split already does, else the fields joined by the comma-text rules.
void AppendNormalised(const RecordScratch& scratch, std::string& out);

}  // namespace sorano
