#pragma once
// The address book as a check works on it: the prepared lines of the chosen file, one record per
// line, line 0 included also when it holds the column names. Loading reads the file the one way
// both the window and the command-line check read it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "addressbook/PackedLines.h"
#include "stringlist/StringList.h"

namespace sorano {

// The loaded address book: every line prepared by PrepareAddressBookText.
using AddressBook = PackedLines;

// How a load ended.
enum class BookLoadStatus {
  Loaded,      // the book holds at least one line
  Unreadable,  // missing, a folder, no read permission, or gone or locked while being read
  Empty,       // 0 bytes
  NoLine,      // only line breaks (or a byte-order mark): nothing to list
};

// The bytes a book was read from, told by their length and fingerprint (ContentHash), so that a
// later read of the file can tell whether it still holds them.
struct BookBytes {
  std::uint64_t Size = 0;
  std::uint64_t Fingerprint = 0;
  bool operator==(const BookBytes&) const = default;
};

// The outcome of LoadAddressBook.
struct BookLoad {
  // How the load ended; the other fields are filled as it says.
  BookLoadStatus Status = BookLoadStatus::Unreadable;
  // For Unreadable, the reason as the file error tells it (code page 932); else empty.
  std::string Reason;
  // The prepared lines; empty unless Loaded.
  AddressBook Book;
  // The encoding the book was read in (FindEncoding with UTF-8 told without a mark too).
  FoundEncoding Encoding;
  // The bytes the lines were prepared from; zero unless Loaded or NoLine.
  BookBytes Source;
};

// Reads the file at `path` (a native path) whole: a UTF-8 or UTF-16 byte-order mark selects that
// encoding; without one, well-formed UTF-8 holding more than ASCII is read as UTF-8, anything
// else as code page 932 (FindEncoding); then prepares its text. Never throws for the file's sake.
BookLoad LoadAddressBook(const std::string& path);

// The BookBytes of `bytes`.
BookBytes BookBytesOf(std::string_view bytes);

// The name of the encoding a book was read in, as the window and sorano-check show it (code
// page 932): "シフトJIS", "UTF-8（BOM付き）", "UTF-8（BOMなし）", "UTF-16LE（BOM付き）" or
// "UTF-16BE（BOM付き）".
std::string EncodingName(FoundEncoding encoding);

// The comma-text items of line 0, one per column. Requires book.Count() > 0.
std::vector<std::string> FirstLineFields(const AddressBook& book);

}  // namespace sorano
