#pragma once
// An address book read in blocks instead of whole, so that a check's memory follows the work
// and not the book: a first pass over the file (SurveyBook) finds its encoding, how many lines
// it prepares to, the blocks of whole records it is cut into and the first record that lacks a
// column; afterwards each block is read again on its own (ReadBookBlock) and prepares to exactly
// the lines the whole book gives there. For example a book of 3 MB read with blocks of 1 MB
// gives three blocks, each starting where a record starts, a quoted field's line breaks never
// cut.
//
// Only code page 932 and UTF-8 books are read so: their records are told apart by the same
// single bytes before and after decoding. Every other book is read whole (LoadAddressBook).

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "addressbook/AddressBook.h"
#include "addressbook/PackedLines.h"

namespace sorano {

// The raw bytes a block is cut from: about this many, unless one record is longer.
inline constexpr std::size_t DefaultBookBlockBytes = std::size_t{1} << 20;

// One block of a surveyed book: the bytes [Begin, End) of the file, which start where a record
// starts and end where the next one starts (or at the end of the file).
struct BookBlock {
  std::uint64_t Begin = 0;
  std::uint64_t End = 0;
  // The book line index of the block's first line, and how many lines the block prepares to.
  int FirstLine = 0;
  int Lines = 0;
  // ContentHash of the block's bytes, for telling a later read of them from a changed file.
  std::uint64_t Fingerprint = 0;
};

// The outcome of SurveyBook.
struct BookSurvey {
  // Loaded, Empty, NoLine or Unreadable, as LoadAddressBook would say of the file.
  BookLoadStatus Status = BookLoadStatus::Unreadable;
  // For Unreadable, the reason as the file error tells it (code page 932).
  std::string Reason;
  // The encoding, as LoadAddressBook finds it.
  FoundEncoding Encoding;
  // The blocks in file order; together they hold every line.
  std::vector<BookBlock> Blocks;
  // Number of lines of the whole book.
  int Lines = 0;
  // The first record's line with fewer fields than the column asked for, and how many it has;
  // -1 when every record has that many.
  int ShortLine = -1;
  std::size_t ShortFields = 0;
  // Where every LineMarkEvery-th line's record starts in the file (line k * LineMarkEvery).
  std::vector<std::uint64_t> Marks;
  // The file as it was when the survey began.
  struct stat Version {};
};

// Lines between two marks of BookSurvey::Marks.
inline constexpr int LineMarkEvery = 64;

// True when a text book whose first bytes are `head` can be surveyed in blocks: not a UTF-16
// text. (A workbook is no text book: its first bytes tell it, DetectBookFileKind.)
bool CanReadInBlocks(std::string_view head);

// Reads the regular file open as `fd` from its start to its end once, in blocks of about
// `blockBytes` bytes, and tells what BookSurvey holds; `path` names it in reasons. Notes the
// first line with fewer than `fields` fields (as the comma-text split of its prepared line
// counts them) from line `firstRecord` on (the lines before it hold no record: the column
// names). Requires CanReadInBlocks of its first bytes. Throws nothing for the file's sake.
BookSurvey SurveyBook(int fd, const std::string& path, std::size_t fields, int firstRecord,
                      std::size_t blockBytes = DefaultBookBlockBytes);

// How ReadBookBlock ended.
enum class BlockRead {
  Read,
  Changed,  // the bytes are no longer those the survey read
  Failed,   // the file could not be read; `err` holds the errno value
};

// Reads block `index` of `survey` from `fd` again and prepares it into `lines`, which then hold
// the block's lines exactly as the whole book holds them. Changed when its bytes or its size
// are no longer those the survey found.
BlockRead ReadBookBlock(int fd, const BookSurvey& survey, std::size_t index, PackedLines& lines,
                        int& err);

// True when the file open as `fd` still looks as it did when `survey` began: its size and its
// modification time (not its change time, which a change of rights alone moves).
bool BookUnchanged(int fd, const BookSurvey& survey);

// The lines `wanted` (book line indices, each below survey.Lines) read again from `fd`, in
// the order asked; empty when the file could not be read or changed.
std::vector<std::string> ReadBookLines(int fd, const BookSurvey& survey,
                                       const std::vector<int>& wanted);

}  // namespace sorano
