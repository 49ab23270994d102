#include "addressbook/BookPlaces.h"

namespace sorano {
namespace {

// The line breaks in text[from, to): CR LF counts once. `to` never falls between CR and LF.
std::size_t CountLineBreaks(std::string_view text, std::size_t from, std::size_t to) {
  std::size_t breaks = 0;
  for (std::size_t i = from; i < to; ++i) {
    if (text[i] == '\n') {
      ++breaks;
    } else if (text[i] == '\r') {
      ++breaks;
      if (i + 1 < to && text[i + 1] == '\n') ++i;
    }
  }
  return breaks;
}

}  // namespace

std::vector<RecordPlace> LocateRecordField(std::string_view text, int column) {
  std::vector<RecordPlace> places;
  RecordScratch scratch;
  scratch.NoteSpans = true;
  const std::size_t wanted = static_cast<std::size_t>(column - 1);
  std::size_t line = 1;
  std::size_t counted = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t next = ReadRecord(text, pos, LineBreaks::EndRecords, scratch);
    // An empty line is no record, as the preparation drops it.
    if (!scratch.Joined.empty()) {
      line += CountLineBreaks(text, counted, pos);
      counted = pos;
      RecordPlace& place = places.emplace_back();
      place.Line = line;
      place.FieldCount = scratch.Fields.size();
      if (wanted < scratch.Spans.size()) {
        place.HasField = true;
        place.Field = scratch.Spans[wanted];
        place.Value = scratch.Fields[wanted];
      }
    }
    pos = next;
  }
  return places;
}

std::string FieldValue(std::string_view field) {
  if (field.empty()) return {};
  RecordScratch scratch;
  ReadRecord(field, 0, LineBreaks::EndRecords, scratch);
  return scratch.Fields.empty() ? std::string() : scratch.Fields.front();
}

}  // namespace sorano
