#pragma once
// The preparation of a loaded address book's text: line breaks inside quoted fields are removed
// (the two pieces of the field joined directly), empty lines dropped, and every other line
// rewritten by the line normaliser. For example
//   "山田\r\n太郎",1000001\r\n\r\na"b,c d\r\n  ->  "山田太郎",1000001\r\n"a""b","c d"\r\n
// A quote opens a quoted field only at the start of a field, so a stray quote inside an unquoted
// field joins no lines.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "addressbook/PackedLines.h"

namespace sorano {

// Returns the prepared text: one line per record, each followed by CR LF. Lines of `text` end at
// CR LF, CR or LF. An unclosed quoted field runs to the end of the text.
std::string PrepareAddressBookText(std::string_view text);

// The lines of that text, PackedLines::FromText(PrepareAddressBookText(text)), prepared in two
// parts at once: the part from the first line start at or after `split` on a thread of its own.
// Where that line start turns out to lie inside a record (a quoted field with line breaks), this
// thread reads on until it meets a record start that the other part met as well, or to the end.
// Falls back to one thread when none can be started.
PackedLines PrepareAddressBookLines(std::string_view text, std::size_t split);

// Reads `text` from its start, which must be a record start, as PrepareAddressBookText reads
// it, and calls line(start, prepared) for every line that would write: `start` is where its
// record starts in `text`, `prepared` the line without its CR LF. With `whole` false the text
// goes on beyond its end, and the reading stops before the first record that reaches that end
// (it might go on there). Returns where the reading stopped: the start of the record not read,
// else text.size().
std::size_t ReadPreparedLines(std::string_view text, bool whole,
                              const std::function<void(std::size_t, std::string_view)>& line);

}  // namespace sorano
