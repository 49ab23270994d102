#include "addressbook/AddressBookText.h"

#include "addressbook/BookRecords.h"

namespace sorano {

std::string PrepareAddressBookText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  RecordScratch scratch;
  const std::size_t n = text.size();
  std::size_t pos = 0;
  while (pos < n) {
    // Most lines hold neither a quote nor a space: they are kept as they are without reading
    // their fields.
    std::size_t end = pos;
    bool plain = true;
    for (; end < n; ++end) {
      const char c = text[end];
      if (c == '\r' || c == '\n') break;
      if (c == '"' || c == ' ') plain = false;
    }
    if (plain) {
      if (end > pos) {
        out.append(text.substr(pos, end - pos));
        out.append("\r\n");
      }
      pos =
          end < n ? end + ((text[end] == '\r' && end + 1 < n && text[end + 1] == '\n') ? 2 : 1) : n;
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
