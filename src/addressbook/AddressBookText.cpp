#include "addressbook/AddressBookText.h"

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#include "addressbook/BookRecords.h"
#include "stringlist/CommaText.h"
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

// Where a prepared text is written: the text, and with Lines the offset of each line in it.
struct Prepared {
  std::string Text;
  std::vector<std::size_t>* Lines = nullptr;
};

// Prepares the records of `text` from `pos`, the start of one, up to the first that starts at or
// after `stop`, appending them to `out`; returns where that one starts (or the text's end).
// What is written from a record start on depends on nothing but that position. With `starts`,
// the first NotedStarts record starts are noted there.
std::size_t PrepareRecords(std::string_view text, std::size_t pos, std::size_t stop,
                           Prepared& prepared, RecordScratch& scratch,
                           std::vector<RecordStart>* starts = nullptr) {
  const std::size_t n = text.size();
  std::string& out = prepared.Text;
  while (pos < stop && pos < n) {
    if (starts != nullptr && starts->size() < NotedStarts) starts->push_back({pos, out.size()});
    // A line without a quote and a space is kept as it is, without reading its fields.
    std::size_t end = pos;
    while ((end = FindLowByte(text, end)) < n && !Stops[static_cast<unsigned char>(text[end])])
      ++end;
    if (end == n || text[end] == '\r' || text[end] == '\n') {
      if (end > pos) {
        if (prepared.Lines != nullptr) prepared.Lines->push_back(out.size());
        out.append(text.substr(pos, end - pos));
        out.append("\r\n");
      }
      if (end < n && text[end] == '\r' && end + 1 < n && text[end + 1] == '\n') ++end;
      pos = end + 1;
      continue;
    }
    pos = ReadRecord(text, pos, LineBreaks::EndRecords, scratch);
    if (scratch.Joined.empty()) continue;
    if (prepared.Lines != nullptr) prepared.Lines->push_back(out.size());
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
  Prepared prepared;
  prepared.Text.reserve(text.size() + text.size() / 16);
  RecordScratch scratch;
  PrepareRecords(text, 0, text.size(), prepared, scratch);
  return std::move(prepared.Text);
}

std::size_t ReadPreparedLines(std::string_view text, bool whole,
                              const std::function<void(std::size_t, std::string_view)>& line) {
  Prepared prepared;
  RecordScratch scratch;
  std::size_t pos = 0;
  while (pos < text.size()) {
    prepared.Text.clear();
    const std::size_t next = PrepareRecords(text, pos, pos + 1, prepared, scratch);
    // A record that reaches the end may go on in what follows the text.
    if (!whole && next >= text.size()) return pos;
    if (!prepared.Text.empty()) {
      line(pos, std::string_view(prepared.Text).substr(0, prepared.Text.size() - 2));
    }
    pos = next;
  }
  return text.size();
}

PackedLines PrepareAddressBookLines(std::string_view text, std::size_t split) {
  const std::size_t n = text.size();
  const std::size_t second = LineStartFrom(text, split);
  if (second == 0 || second >= n) return PackedLines::FromText(PrepareAddressBookText(text));
  // About one line in a hundred bytes.
  const std::size_t lineGuess = n / 64 + 16;
  std::vector<std::size_t> firstLines, secondLines;
  Prepared first{{}, &firstLines}, other{{}, &secondLines};
  std::vector<RecordStart> secondStarts;
  RecordScratch scratch;
  std::size_t pos = 0;
  RunTogether(
      [&] {
        other.Text.reserve((n - second) + (n - second) / 16);
        secondLines.reserve(lineGuess / 2);
        secondStarts.reserve(NotedStarts);
        RecordScratch own;
        PrepareRecords(text, second, n, other, own, &secondStarts);
      },
      [&] {
        first.Text.reserve(n + n / 16);
        firstLines.reserve(lineGuess);
        pos = PrepareRecords(text, 0, second, first, scratch);
      });
  // The first part goes on record by record until it starts one where the second part started
  // one too: from there on both write the same.
  auto start = secondStarts.begin();
  while (pos < n) {
    while (start != secondStarts.end() && start->In < pos) ++start;
    if (start == secondStarts.end()) break;
    if (start->In == pos) {
      // A record starts a line of the prepared text, or ends it.
      const std::size_t shift = first.Text.size() - start->Out;
      for (auto line = std::lower_bound(secondLines.begin(), secondLines.end(), start->Out);
           line != secondLines.end(); ++line) {
        firstLines.push_back(*line + shift);
      }
      first.Text.append(std::string_view(other.Text).substr(start->Out));
      return PackedLines::FromLines(std::move(first.Text), std::move(firstLines));
    }
    pos = PrepareRecords(text, pos, pos + 1, first, scratch);
  }
  PrepareRecords(text, pos, n, first, scratch);
  return PackedLines::FromLines(std::move(first.Text), std::move(firstLines));
}

}  // namespace sorano
