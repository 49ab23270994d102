#pragma once
// The export run over a book read in blocks (BookBlocks.h), for books too large to hold: each
// thread reads a block again, checks it and writes its export lines, and the lines go out in
// book order as soon as every block before theirs has gone, so that only a few blocks are held
// at a time. What goes out is byte for byte what RunExportInParts gives for the whole book.
// For example a book of 1,000 blocks checked on two threads holds at most six of them.

#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "addressbook/BookBlocks.h"
#include "addressbook/ColumnMap.h"
#include "run/CheckRun.h"
#include "run/Export.h"

namespace sorano {

// What a streamed export run works on.
struct StreamedExport {
  // The book, open for reading, and its survey (Loaded).
  int Fd = -1;
  const BookSurvey* Survey = nullptr;
  ColumnMap Columns;
  bool FirstLineHoldsNames = false;
  ExportFilter Filter = ExportFilter::All;
  // As RunExportInParts takes them; may be null and empty.
  const AddedColumns* Added = nullptr;
  std::function<void(std::string&)> Finish;
  // Takes the pieces of the export text in order; false ends the run (WriteFailed). Called on
  // the calling thread only. Required.
  std::function<bool(std::string_view)> Write;
  // Blocks read ahead of the one written, at most; at least one per thread is kept.
  std::size_t Ahead = 4;
};

// How a streamed run ended.
struct StreamedExportResult {
  // As in ExportRunResult; FailedLine is the book's line index.
  RunOutcome Outcome = RunOutcome::Completed;
  int FailedLine = -1;
  std::exception_ptr Failure;
  // The book no longer holds the bytes its survey read (Outcome then says Completed).
  bool BookChanged = false;
  // The errno value of a failed read of the book, else 0.
  int ReadError = 0;
  // Write said no.
  bool WriteFailed = false;
  // Write was given at least one piece.
  bool Wrote = false;
};

// Runs the export of the whole book, one thread per entry of `parts` (each with its own hooks,
// as RunExportInParts takes them) besides the calling thread, which writes. The first block in
// book order that does not complete, that changed or could not be read ends the run, as does a
// Write that says no; nothing after it is written, and no block after it is started. An
// exception that escapes a block passes to the caller once every thread has ended, unless an
// earlier block ended the run. A book that looks changed since its survey (BookUnchanged) is
// refused before anything is read. Requires at least one part.
StreamedExportResult RunStreamedExport(const StreamedExport& run,
                                       const std::vector<CheckRunHooks>& parts);

// What a run that did not complete says of its result (code page 932): "結果は書き出していません。"
// when nothing was written, else that what reached standard output is incomplete.
std::string UnwrittenResultMessage(bool partlyWritten);

// The message (code page 932) for a book at `path` found changed during a run, ending with
// UnwrittenResultMessage.
std::string BookChangedMessage(const std::string& path, bool partlyWritten);

}  // namespace sorano
