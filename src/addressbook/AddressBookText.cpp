#include "addressbook/AddressBookText.h"

#include <array>

#include "addressbook/BookRecords.h"

namespace sorano {
namespace {

// The bytes that end a line or may make the field reader's work necessary.
constexpr std::array<bool, 256> MakeStops() {
  std::array<bool, 256> stops{};
  stops['\r'] = stops['\n'] = stops['"'] = stops[' '] = true;
  return stops;
}

constexpr std::array<bool, 256> Stops = MakeStops();

}  // namespace

std::string PrepareAddressBookText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  RecordScratch scratch;
  const std::size_t n = text.size();
  std::size_t pos = 0;
  while (pos < n) {
    // A line without a quote and a space is kept as it is, without reading its fields.
    std::size_t end = pos;
    while (end < n && !Stops[static_cast<unsigned char>(text[end])]) ++end;
    if (end == n || text[end] == '\r' || text[end] == '\n') {
      if (end > pos) {
        out.append(text.substr(pos, end - pos));
        out.append("\r\n");
      }
      if (end < n && text[end] == '\r' && end + 1 < n && text[end + 1] == '\n') ++end;
      pos = end + 1;
      continue;
    }
    pos = ReadRecord(text, pos, LineBreaks::EndRecords, scratch);
    if (scratch.Joined.empty()) continue;
    AppendNormalised(scratch, out);
    out.append("\r\n");
  }
  return out;
}

}  // namespace sorano
