#pragma once
// Where the records of a book stand in the book's own text: for each record the preparation
// keeps (one per prepared line, in order), the line it starts on and the bytes of one of its
// fields, found by the same field reader, so that a field can be replaced with every other byte
// left as it was. For example, in
//   氏名,〒\r\n\r\n"山田\r\n太郎",1000001\r\n
// field 2 of the records is "〒" on line 1 and "1000001" on line 3 (the empty line is no record).
//
// The text may be code page 932 or UTF-8: the bytes the reader looks at (quote, comma, blanks,
// CR, LF) are never part of another character in either.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "addressbook/BookRecords.h"

namespace sorano {

// One record of a book's text.
struct RecordPlace {
  // The line of the text the record starts on, from 1 (CR LF, CR and LF each end a line).
  std::size_t Line = 0;
  // How many fields the record has.
  std::size_t FieldCount = 0;
  // The record has the field asked for; Field is where it stands and Value what the reader read
  // of it there (a field's value can depend on what follows it, so it is kept as read).
  bool HasField = false;
  FieldSpan Field;
  std::string Value;
};

// The records of `text` that PrepareAddressBookText keeps, in order, with field `column` (from
// 1) of each. Requires column >= 1.
std::vector<RecordPlace> LocateRecordField(std::string_view text, int column);

// The value of a field whose bytes are `field` (as a RecordPlace's span gives them), read on its
// own: a quoted field without its quotes, its doubled quotes single and its line breaks removed.
// In its record the reader reads the same, except where blanks after the closing quote are kept
// because text follows them (RecordPlace::Value has that).
std::string FieldValue(std::string_view field);

}  // namespace sorano
