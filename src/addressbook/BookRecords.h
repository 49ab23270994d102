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

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sorano {

// What a CR or LF outside quotes means to the reader.
enum class LineBreaks {
  AreBlanks,   // a single line: they separate items like the tab
  EndRecords,  // a whole file: they end the record; inside quotes they are dropped
};

// Where one field of a record stands in the text it was read from: from its first byte (the
// opening quote of a quoted field) to just after its last (the closing quote, or the text that
// continues the field after it). Blanks that separate fields and the padding around a quoted
// field lie outside.
struct FieldSpan {
  std::size_t Begin = 0;
  std::size_t End = 0;
  // The field opened with a quote.
  bool Quoted = false;
};

// Buffers reused from one record to the next.
struct RecordScratch {
  // The fields of the record last read.
  std::vector<std::string> Fields;
  // The record's text with the line breaks inside quotes removed.
  std::string Joined;
  // True when the comma-text split of Joined gives other items than Fields.
  bool SplitDiffers = false;
  // When set, each read also notes where every field stands, one span per item of Fields.
  bool NoteSpans = false;
  // The spans of the record last read, when NoteSpans was set.
  std::vector<FieldSpan> Spans;
};

// Reads the record that starts at `pos` of `text` into scratch.Fields and scratch.Joined, and
// returns the position after it (after its line break, for EndRecords). An empty line gives no
// fields and an empty Joined. Requires pos < text.size() for EndRecords.
std::size_t ReadRecord(std::string_view text, std::size_t pos, LineBreaks mode,
                       RecordScratch& scratch);

// Appends the record last read, written so that its comma-text split gives exactly its Fields:
// Joined unchanged when its split already does, else the fields joined by the comma-text rules.
void AppendNormalised(const RecordScratch& scratch, std::string& out);

}  // namespace sorano
