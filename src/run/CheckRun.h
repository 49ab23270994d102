#pragma once
// The check run as a model, without windows: every record of the address book is split, its
// mapped fields are put into a result line and its postal code and addresses are diagnosed. The
// caller supplies the diagnosis, the cancel query and the progress display, so the progress
// window and the command-line check drive the same loop.

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "addressbook/AddressBook.h"
#include "addressbook/ColumnMap.h"
#include "postal/CheckProgram.h"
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

// What the run asks of its caller.
struct CheckRunHooks {
  // Diagnoses one record: "<converted address>,<verdict>" or "例外発生！". Required.
  std::function<std::string(const DiagnosisInput&)> Diagnose;
  // Asked after every diagnosis; true ends the run as Cancelled. May be empty.
  std::function<bool()> StopRequested;
  // Told after each record's line has been added: its line index, the book's line count (the
  // column-name line included) and RunPercentage of the two. May be empty.
  std::function<void(int index, int count, int percent)> Progress;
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

// The same run with the records cut into parts.size() consecutive parts, each run on a thread of
// its own with its own hooks (so each Diagnose must have an engine of its own). The results and
// the ending are those of RunCheck: the lines in book order, or the ending of the first part in
// book order that did not complete. Progress is told by each part from its own thread. Fewer
// records than parts run as RunCheck with the first hooks. Requires at least one part. An
// exception that escapes a part (memory running out for its result list, say) passes to the
// caller once every part has ended, as it would from RunCheck.
CheckRunResult RunCheckInParts(const AddressBook& book, const ColumnMap& columns,
                               bool firstLineHoldsNames, const std::vector<CheckRunHooks>& parts);

// The percentage shown after line `index` of `count` lines: (index + 1) * 100 / count in exact
// integer arithmetic, truncated. Requires count > 0.
int RunPercentage(int index, int count);

}  // namespace sorano
