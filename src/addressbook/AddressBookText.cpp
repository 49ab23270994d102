#include "addressbook/AddressBookText.h"

#include <algorithm>
#include <array>
#include <vector>

#include "addressbook/BookRecords.h"
#include "stringlist/Concurrent.h"

namespace sorano {
namespace {

// The bytes that end a line or may make the field reader's work necessary.
constexpr std::array<bool, 256> MakeStops() {
  std::array<bool, 256> stops{};
  stops['\r'] = stops['\n'] = stops['"'] = stops[' '] = true;
  return stops;
}

constexpr std::array<bool, 256> Stops = MakeStops();

// Where the reading of a record (or of an empty line) starts, in the text and in the prepared
// text.
struct RecordStart {
  std::size_t In = 0;
  std::size_t Out = 0;
};

// The record starts the second part notes: enough to meet the first part again after a few
// records that straddle the split.
constexpr std::size_t NotedStarts = 1024;

// Prepares the records of `text` from `pos`, the start of one, up to the first that starts at or
// after `stop`, appending them to `out`; returns where that one starts (or the text's end).
// What is written from a record start on depends on nothing but that position. With `starts`,
// the first NotedStarts record starts are noted there.
std::size_t PrepareRecords(std::string_view text, std::size_t pos, std::size_t stop,
                           std::string& out, RecordScratch& scratch,
                           std::vector<RecordStart>* starts = nullptr) {
  const std::size_t n = text.size();
  while (pos < stop && pos < n) {
    if (starts != nullptr && starts->size() < NotedStarts) starts->push_back({pos, out.size()});
    // A line without a quote and a space is kept as it is, without reading its fields.
    std::size_t end = pos;
    while ((end = SkipPlainBytes(text, end)) < n && !Stops[static_cast<unsigned char>(text[end])])
      ++end;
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
  return std::min(pos, n);
}

// The first line start at or after `pos`; the text's size when there is none.
std::size_t LineStartFrom(std::string_view text, std::size_t pos) {
  if (pos == 0) return 0;
  for (std::size_t i = pos; i < text.size(); ++i) {
    const char before = text[i - 1];
    if (before == '\n' || (before == '\r' && text[i] != '\n')) return i;
  }
  return text.size();
}

}  // namespace

std::string PrepareAddressBookText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  RecordScratch scratch;
  PrepareRecords(text, 0, text.size(), out, scratch);
  return out;
}

std::string PrepareAddressBookText(std::string_view text, std::size_t split) {
  const std::size_t n = text.size();
  const std::size_t second = LineStartFrom(text, split);
  if (second == 0 || second >= n) return PrepareAddressBookText(text);
  std::string secondOut;
  std::vector<RecordStart> secondStarts;
  std::string out;
  RecordScratch scratch;
  std::size_t pos = 0;
  RunTogether(
      [&] {
        secondOut.reserve((n - second) + (n - second) / 16);
        secondStarts.reserve(NotedStarts);
        RecordScratch own;
        PrepareRecords(text, second, n, secondOut, own, &secondStarts);
      },
      [&] {
        out.reserve(n + n / 16);
        pos = PrepareRecords(text, 0, second, out, scratch);
      });
  // The first part goes on record by record until it starts one where the second part started
  // one too: from there on both write the same.
  auto start = secondStarts.begin();
  while (pos < n) {
    while (start != secondStarts.end() && start->In < pos) ++start;
    if (start == secondStarts.end()) break;
    if (start->In == pos) {
      out.append(std::string_view(secondOut).substr(start->Out));
      return out;
    }
    pos = PrepareRecords(text, pos, pos + 1, out, scratch);
  }
  PrepareRecords(text, pos, n, out, scratch);
  return out;
}

}  // namespace sorano
