#pragma once
// The check run as a model, without windows: every record of the address book is split, its
// mapped fields are put into a result line and its postal code and addresses are diagnosed. The
// caller supplies the diagnosis, the cancel query and the progress display, so the progress
// window and the command-line check drive the same loop.

#include <array>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "addressbook/AddressBook.h"
#include "addressbook/ColumnMap.h"
#include "postal/CheckProgram.h"
#include "run/Export.h"
#include "run/ResultList.h"

namespace sorano {

// The progress window's state of a run: the cancel button sets CancelRequested.
enum class RunState : int { Idle = 0, Running = 1, CancelRequested = -1 };

// How a run ended. Only a completed run has results; the other endings discard every line.
enum class RunOutcome {
  Completed,
  Cancelled,           // the stop query said yes after a record's diagnosis
  RecordError,         // a record lacks a selected column, or the loop failed otherwise
  DiagnosisException,  // the diagnosis returned "例外発生！" (and has reported the exception)
};

// How many records ahead of its diagnosis a record's postal code is told to Upcoming.
inline constexpr int LookAhead = 12;

// What the run asks of its caller.
struct CheckRunHooks {
  // Diagnoses one record: "<converted address>,<verdict>" or "例外発生！". Required.
  std::function<std::string(const DiagnosisInput&)> Diagnose;
  // Asked after every diagnosis; true ends the run as Cancelled. May be empty.
  std::function<bool()> StopRequested;
  // Told after each record's line has been added: its line index, the book's line count (the
  // column-name line included) and RunPercentage of the two. May be empty.
  std::function<void(int index, int count, int percent)> Progress;
  // Told the postal-code field of the record LookAhead records after the one about to be
  // diagnosed (the first LookAhead records' fields before the first diagnosis), in order, and
  // the empty text for a record without that field: a diagnosis can fetch ahead what it will
  // read (CheckProgram::Upcoming). May be empty.
  std::function<void(std::string_view)> Upcoming = {};
};

// What a run leaves.
struct CheckRunResult {
  RunOutcome Outcome = RunOutcome::Completed;
  // For Completed: the result list; otherwise empty.
  ResultList Results;
  // For RecordError and DiagnosisException: the book line index of the record that ended the
  // run; otherwise -1.
  int FailedLine = -1;
  // For a RecordError that an exception caused (memory running out, say): that exception;
  // otherwise null.
  std::exception_ptr Failure;
};

// Runs the check over the lines of `book` from line 1 when `firstLineHoldsNames`, else from
// line 0, diagnosing one record at a time in order.
CheckRunResult RunCheck(const AddressBook& book, const ColumnMap& columns, bool firstLineHoldsNames,
                        const CheckRunHooks& hooks);

// The records of one block of a run on several threads.
inline constexpr int RunBlockRecords = 2048;

// The same run on parts.size() threads (this one among them), each with its own hooks (so each
// Diagnose must have an engine of its own): the records are cut into blocks of `blockRecords`
// consecutive records (at least one), which the threads take in turn, each as soon as it is
// free, so that a thread kept busy otherwise (the window's, handling its events) holds up the
// others for one block at most. The results and the ending are those of RunCheck: the lines in
// book order, or the ending of the first block in book order that did not complete. No block is
// started after one that did not complete, a record's look-ahead starts again at each block, and
// progress is told by each thread for its own records. Each block's lines join the result list
// as soon as the blocks before them have, so the run holds little more than the list. Fewer
// records than parts run as RunCheck with the first hooks. Requires at least one part. An
// exception that escapes a block (memory running out for the result list, say) passes to the
// caller once every thread has ended, unless an earlier block ended the run.
CheckRunResult RunCheckInParts(const AddressBook& book, const ColumnMap& columns,
                               bool firstLineHoldsNames, const std::vector<CheckRunHooks>& parts,
                               int blockRecords = RunBlockRecords);

// A row an export run writes, as its result line holds it: the seven mapped fields (name, name
// 2, postal code, address 1 to 4; each empty when not mapped) and its ninth field, the verdict
// (ResultLineVerdict), pointing into the run's text.
struct RowFields {
  std::array<std::string_view, 7> Mapped;
  std::string_view Verdict;
};

// Columns an export run adds after the nine of every line written, as ExportTextWithColumns
// adds them, and the rows it leaves out although the filter keeps their verdict.
struct AddedColumns {
  // The added headers, in order; none when the run only leaves rows out.
  std::vector<std::string> Headers;
  // Decides a row the filter keeps: appends its added fields to `text` (each as
  // ExportTextWithColumns writes it, joined by commas, without the line's end) and returns true,
  // or returns false to leave the row out. Called from every thread of the run. Required.
  std::function<bool(const RowFields& row, std::string& text)> Row;
};

// What a run that writes the export text instead of a result list leaves.
struct ExportRunResult {
  RunOutcome Outcome = RunOutcome::Completed;
  // For Completed: the text ExportText would make of the run's result list, in pieces to be
  // written one after the other (the header line, then the lines of each part in book order);
  // otherwise empty.
  std::vector<std::string> Pieces;
  // As in CheckRunResult.
  int FailedLine = -1;
  // As in CheckRunResult.
  std::exception_ptr Failure;
};

// RunCheck without the result list, on parts.size() threads (this one among them), each with
// its own hooks: the records are cut into blocks of consecutive records, which the threads take
// in turn, each as soon as it is free, and each block's export lines under `filter` are written
// as ExportText would write them from its result lines. The pieces, the ending (the first block
// in book order that did not complete decides, as the first failing record would in RunCheck)
// and what each record is told to the hooks are those of RunCheck; progress is told from each
// thread, and a record's look-ahead starts again at each block. No block is started after one
// that did not complete. An exception that escapes a block (memory running out for its text,
// say) passes to the caller once every thread has ended, unless an earlier block ended the run.
// With `added` (when not null), every row the filter keeps is decided by added->Row, and each
// line written carries its added columns after the nine: the header line is
// ExportTextWithColumns's. With `finish` (when not empty), each piece is given to it once whole,
// on the thread that wrote it, and the pieces are what it leaves: a conversion of the text (to
// UTF-8, say) runs on every thread of the run, while the piece is fresh in the cache.
ExportRunResult RunExportInParts(const AddressBook& book, const ColumnMap& columns,
                                 bool firstLineHoldsNames, ExportFilter filter,
                                 const std::vector<CheckRunHooks>& parts,
                                 const AddedColumns* added = nullptr,
                                 const std::function<void(std::string&)>& finish = {});

// The percentage shown after line `index` of `count` lines: (index + 1) * 100 / count in exact
// integer arithmetic, truncated. Requires count > 0.
int RunPercentage(int index, int count);

}  // namespace sorano
