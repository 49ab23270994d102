#include "run/CheckRun.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "postal/PostalTexts.h"
#include "run/ExportColumns.h"
#include "run/ResultFields.h"
#include "stringlist/CommaText.h"
#include "stringlist/Concurrent.h"
#include "stringlist/Cp932.h"

namespace sorano {
namespace {

// Roughly what a diagnosis adds to a record: the converted address and the verdict.
constexpr std::size_t DiagnosisBytesPerRecord = 64;

// More threads than this are never started for one run.
constexpr std::size_t MaxRunThreads = 64;

constexpr Role Addresses[] = {Role::Address1, Role::Address2, Role::Address3, Role::Address4};

}  // namespace

int RunPercentage(int index, int count) {
  return static_cast<int>((static_cast<long long>(index) + 1) * 100 / count);
}

namespace {

// How a run, or a part of one, ended.
struct RunEnding {
  RunOutcome Outcome = RunOutcome::Completed;
  int FailedLine = -1;
  std::exception_ptr Failure;
};

// The mapped fields of a record in result-line form, each followed by its comma.
void AppendResultFields(std::string& line, const ColumnMap& columns,
                        const std::vector<std::string_view>& fields) {
  for (int k : columns.Columns) {
    if (k != 0) AppendResultField(line, fields[static_cast<std::size_t>(k - 1)]);
    line.push_back(',');
  }
}

// True when `diagnosis` holds exactly one comma and neither a quote nor a blank. A result line
// ending in it then splits into its mapped fields as they are, the text before that comma and
// the text after it (`verdict`), and its export line writes these two as they are.
bool IsPlainDiagnosis(std::string_view diagnosis, std::string_view& verdict) {
  std::size_t comma = std::string_view::npos;
  for (std::size_t i = 0; i < diagnosis.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(diagnosis[i]);
    if (c > ',') continue;
    if (c == ',') {
      if (comma != std::string_view::npos) return false;
      comma = i;
    } else if (c == '"' || IsBlank(c)) {
      return false;
    }
  }
  if (comma == std::string_view::npos) return false;
  verdict = diagnosis.substr(comma + 1);
  return true;
}

// Keeps every record's result line.
class ResultSink {
 public:
  explicit ResultSink(ResultList& results) : Results_(results) {}

  void Add(const ColumnMap& columns, const std::vector<std::string_view>& fields,
           std::string_view diagnosis) {
    Line_.clear();
    AppendResultFields(Line_, columns, fields);
    Line_ += diagnosis;
    Results_.Add(Line_);
  }

  void Drop() { Results_ = ResultList(); }

 private:
  ResultList& Results_;
  std::string Line_;
};

// Writes the export line of every record the filter keeps, as ExportText writes it from the
// record's result line; with added columns, as ExportTextWithColumns writes it, each row decided
// by the added columns' Row.
class ExportSink {
 public:
  ExportSink(std::string& text, ExportFilter filter, const AddedColumns* added)
      : Text_(text), Filter_(filter), Added_(added) {}

  void Add(const ColumnMap& columns, const std::vector<std::string_view>& fields,
           std::string_view diagnosis) {
    // The split of the result line would give back the fields themselves and the diagnosis's
    // two parts: the export line is written from them without making the result line.
    if (std::string_view verdict; IsPlainDiagnosis(diagnosis, verdict)) {
      if (!ExportKeeps(Filter_, verdict)) return;
      const std::size_t start = Text_.size();
      for (int k : columns.Columns) {
        if (k != 0) AppendExportItem(Text_, fields[static_cast<std::size_t>(k - 1)]);
        Text_.push_back(',');
      }
      Text_ += diagnosis;
      if (Added_ != nullptr) {
        // The line has its nine items: the added fields follow a comma.
        if (!Added_->Headers.empty()) Text_.push_back(',');
        if (!Added_->Row(RowOf(columns, fields, verdict), Text_)) {
          Text_.resize(start);
          return;
        }
      }
      Text_ += "\r\n";
      return;
    }
    Line_.clear();
    AppendResultFields(Line_, columns, fields);
    Line_ += diagnosis;
    if (Added_ == nullptr) {
      AppendExportRow(Text_, Line_, Filter_, Items_, Scratch_);
      return;
    }
    const std::size_t start = Text_.size();
    bool hasItems = false;
    if (!AppendKeptExportLine(Text_, Line_, Filter_, Items_, Scratch_, hasItems)) return;
    // The added fields join the line's items.
    if (hasItems && !Added_->Headers.empty()) Text_.push_back(',');
    // The verdict as the result line is read back: its ninth field, whatever the diagnosis holds.
    const std::string_view verdict = ResultLineVerdict(Line_, VerdictItems_, VerdictScratch_);
    if (!Added_->Row(RowOf(columns, fields, verdict), Text_)) {
      Text_.resize(start);
      return;
    }
    Text_ += "\r\n";
  }

  void Drop() { Text_ = std::string(); }

 private:
  // The row's fields as its result line would give them back.
  static RowFields RowOf(const ColumnMap& columns, const std::vector<std::string_view>& fields,
                         std::string_view verdict) {
    RowFields row;
    for (std::size_t r = 0; r < row.Mapped.size(); ++r) {
      const int k = columns.Columns[r];
      row.Mapped[r] = k != 0 ? fields[static_cast<std::size_t>(k - 1)] : std::string_view();
    }
    row.Verdict = verdict;
    return row;
  }

  std::string& Text_;
  ExportFilter Filter_;
  const AddedColumns* Added_;
  std::string Line_;
  std::vector<std::string_view> Items_, VerdictItems_;
  std::string Scratch_, VerdictScratch_;
};

// Runs lines first..last-1 into `sink`; on any other ending than Completed the sink drops what
// it holds.
template <typename Sink>
RunEnding RunLines(const AddressBook& book, const ColumnMap& columns, int first, int last,
                   const CheckRunHooks& hooks, Sink& sink) {
  const int count = book.Count();
  std::vector<std::string_view> fields;
  std::string scratch;
  DiagnosisInput input;
  RunEnding ending;
  auto fail = [&](RunOutcome outcome, int i, std::exception_ptr failure = nullptr) {
    ending.Outcome = outcome;
    ending.FailedLine = i;
    ending.Failure = std::move(failure);
    sink.Drop();
    return ending;
  };
  // The field of column k (1-based), or null when the record has no such field.
  auto field = [&](int k) -> const std::string_view* {
    return k >= 1 && static_cast<std::size_t>(k) <= fields.size() ? &fields[k - 1] : nullptr;
  };
  // Fields beyond the highest mapped column are never read, so they are not split: a line of
  // millions of commas then costs no more than its text.
  const std::size_t highest =
      static_cast<std::size_t>(*std::max_element(columns.Columns.begin(), columns.Columns.end()));
  // The postal codes of later records are read as far as their column only.
  const int postalColumn = columns[Role::PostalCode];
  std::vector<std::string_view> aheadFields;
  std::string aheadScratch;
  auto tell = [&](int j) {
    if (j >= last) return;
    std::string_view postal;
    if (postalColumn >= 1) {
      SplitCommaTextViews(book.Line(j), aheadFields, aheadScratch,
                          static_cast<std::size_t>(postalColumn));
      if (aheadFields.size() >= static_cast<std::size_t>(postalColumn)) {
        postal = aheadFields[static_cast<std::size_t>(postalColumn - 1)];
      }
    }
    hooks.Upcoming(postal);
  };
  for (int i = first; i < last; ++i) {
    try {
      if (hooks.Upcoming) {
        if (i == first) {
          for (int j = first; j < first + LookAhead; ++j) tell(j);
        }
        tell(i + LookAhead);
      }
      SplitCommaTextViews(book.Line(i), fields, scratch, highest);
      for (int k : columns.Columns) {
        if (k != 0 && field(k) == nullptr) return fail(RunOutcome::RecordError, i);
      }
      const std::string_view* postal = field(columns[Role::PostalCode]);
      if (postal == nullptr) return fail(RunOutcome::RecordError, i);
      input[0] = *postal;
      for (int a = 0; a < 4; ++a) {
        const std::string_view* f = field(columns[Addresses[a]]);
        if (f != nullptr) {
          input[a + 1] = *f;
        } else {
          input[a + 1].clear();
        }
      }
      const std::string diagnosis = hooks.Diagnose(input);
      if (diagnosis == ExceptionResult()) return fail(RunOutcome::DiagnosisException, i);
      if (hooks.StopRequested && hooks.StopRequested()) {
        ending.Outcome = RunOutcome::Cancelled;
        sink.Drop();
        return ending;
      }
      sink.Add(columns, fields, diagnosis);
      if (hooks.Progress) hooks.Progress(i, count, RunPercentage(i, count));
    } catch (const std::exception&) {
      return fail(RunOutcome::RecordError, i, std::current_exception());
    }
  }
  return ending;
}

// About how many bytes lines first..last-1 take in a result list or an export text.
std::size_t LineBytes(const AddressBook& book, int first, int last) {
  const std::size_t lines = static_cast<std::size_t>(last - first);
  const std::size_t bytes =
      book.Count() > 0 ? book.Text().size() * lines / static_cast<std::size_t>(book.Count()) : 0;
  return bytes + lines * DiagnosisBytesPerRecord;
}

// A run's result list with room for the lines first..last-1.
ResultList ResultListFor(const AddressBook& book, int first, int last) {
  ResultList results = NewResultList();
  results.Reserve(static_cast<std::size_t>(last - first), LineBytes(book, first, last));
  return results;
}

// Cuts lines first..last-1 into blocks of `blockRecords` lines (the last one shorter) and runs
// them on `threads` threads (this one among them), each thread taking the next block as soon as
// it is free, so that none waits for a slower one: run(part, k, from, to) runs block k, lines
// from..to-1, with the hooks of `part` and returns its ending. No block is started after one that
// did not complete. What escapes a block is kept as its own in `escaped`: an exception must not
// leave a thread, where it would end the process. Leaves one ending per block.
template <typename RunBlock>
void RunBlocks(int first, int last, int blockRecords, int threads, const RunBlock& run,
               std::vector<RunEnding>& endings, std::vector<std::exception_ptr>& escaped) {
  const int blocks = (last - first + blockRecords - 1) / blockRecords;
  endings.assign(static_cast<std::size_t>(blocks), RunEnding());
  escaped.assign(static_cast<std::size_t>(blocks), nullptr);
  std::atomic<int> next{0};
  // A block that does not complete ends the run: no block after it is started.
  std::atomic<int> end{blocks};
  auto work = [&](std::size_t part) {
    for (int b = next++; b < end.load(); b = next++) {
      const std::size_t k = static_cast<std::size_t>(b);
      const int from = first + b * blockRecords;
      try {
        endings[k] = run(part, k, from, std::min(last, from + blockRecords));
        if (endings[k].Outcome == RunOutcome::Completed) continue;
      } catch (...) {
        escaped[k] = std::current_exception();
      }
      for (int e = end.load(); b < e && !end.compare_exchange_weak(e, b);) {
      }
    }
  };
  OnThreads(std::min(threads, blocks), work, [] {});
}

// The ending of the first block in book order that did not complete, as the first failing record
// would end a run on one thread; what escaped that block is thrown.
RunEnding FirstEnding(const std::vector<RunEnding>& endings,
                      const std::vector<std::exception_ptr>& escaped) {
  for (std::size_t k = 0; k < endings.size(); ++k) {
    if (escaped[k]) std::rethrow_exception(escaped[k]);
    if (endings[k].Outcome != RunOutcome::Completed) return endings[k];
  }
  return RunEnding();
}

}  // namespace

CheckRunResult RunCheck(const AddressBook& book, const ColumnMap& columns, bool firstLineHoldsNames,
                        const CheckRunHooks& hooks) {
  const int first = firstLineHoldsNames ? 1 : 0;
  const int last = book.Count();
  CheckRunResult run;
  run.Results = ResultListFor(book, first, last);
  ResultSink sink(run.Results);
  const RunEnding ending = RunLines(book, columns, first, last, hooks, sink);
  run.Outcome = ending.Outcome;
  run.FailedLine = ending.FailedLine;
  run.Failure = ending.Failure;
  return run;
}

CheckRunResult RunCheckInParts(const AddressBook& book, const ColumnMap& columns,
                               bool firstLineHoldsNames, const std::vector<CheckRunHooks>& parts,
                               int blockRecords) {
  const int first = firstLineHoldsNames ? 1 : 0;
  const int last = std::max(book.Count(), first);
  const int threads = static_cast<int>(std::min<std::size_t>(parts.size(), MaxRunThreads));
  if (threads <= 1 || last - first < threads) {
    return RunCheck(book, columns, firstLineHoldsNames, parts.at(0));
  }
  blockRecords = std::max(blockRecords, 1);
  const int blocks = (last - first + blockRecords - 1) / blockRecords;
  CheckRunResult whole;
  whole.Results = ResultListFor(book, first, last);
  std::vector<ResultList> lists(static_cast<std::size_t>(blocks));
  std::vector<char> done(static_cast<std::size_t>(blocks), 0);
  std::mutex merging;
  std::size_t merged = 0;
  std::vector<RunEnding> endings;
  std::vector<std::exception_ptr> escaped;
  RunBlocks(
      first, last, blockRecords, threads,
      [&](std::size_t part, std::size_t k, int from, int to) {
        lists[k].Reserve(static_cast<std::size_t>(to - from), LineBytes(book, from, to));
        ResultSink sink(lists[k]);
        const RunEnding ending = RunLines(book, columns, from, to, parts.at(part), sink);
        if (ending.Outcome != RunOutcome::Completed) return ending;
        // A block joins the run's list once every block before it has: only the blocks done
        // ahead of their turn are held beside it.
        const std::lock_guard lock(merging);
        done[k] = 1;
        for (; merged < lists.size() && done[merged] != 0; ++merged) {
          // Moved out to be freed here: assigning an empty list would keep the text's buffer.
          const ResultList list = std::move(lists[merged]);
          for (int r = 0; r < list.Count(); ++r) whole.Results.Add(list.Line(r));
        }
        return ending;
      },
      endings, escaped);
  const RunEnding ending = FirstEnding(endings, escaped);
  if (ending.Outcome != RunOutcome::Completed) {
    CheckRunResult run;
    run.Outcome = ending.Outcome;
    run.FailedLine = ending.FailedLine;
    run.Failure = ending.Failure;
    return run;
  }
  return whole;
}

ExportRunResult RunExportInParts(const AddressBook& book, const ColumnMap& columns,
                                 bool firstLineHoldsNames, ExportFilter filter,
                                 const std::vector<CheckRunHooks>& parts, const AddedColumns* added,
                                 const std::function<void(std::string&)>& finish) {
  const int first = firstLineHoldsNames ? 1 : 0;
  const int last = std::max(book.Count(), first);
  const int threads = static_cast<int>(std::min<std::size_t>(parts.size(), MaxRunThreads));
  // Blocks of records that the parts take in turn as each is free, so that none waits for a
  // slower one; one part takes the records as one block.
  const int blockRecords = threads > 1 ? RunBlockRecords : std::max(last - first, 1);
  const int blocks = (last - first + blockRecords - 1) / blockRecords;
  std::vector<std::string> texts(static_cast<std::size_t>(blocks));
  std::vector<RunEnding> endings;
  std::vector<std::exception_ptr> escaped;
  RunBlocks(
      first, last, blockRecords, threads,
      [&](std::size_t part, std::size_t k, int from, int to) {
        texts[k].reserve(LineBytes(book, from, to));
        // The header line is the first piece.
        ExportSink sink(texts[k], filter, added);
        const RunEnding ending = RunLines(book, columns, from, to, parts.at(part), sink);
        if (ending.Outcome == RunOutcome::Completed && finish) finish(texts[k]);
        return ending;
      },
      endings, escaped);
  ExportRunResult run;
  if (const RunEnding ending = FirstEnding(endings, escaped);
      ending.Outcome != RunOutcome::Completed) {
    run.Outcome = ending.Outcome;
    run.FailedLine = ending.FailedLine;
    run.Failure = ending.Failure;
    return run;
  }
  run.Pieces.reserve(texts.size() + 1);
  run.Pieces.emplace_back();
  if (added == nullptr) {
    AppendExportHeader(run.Pieces.back());
  } else {
    AppendExportHeaderWithColumns(run.Pieces.back(), added->Headers);
  }
  if (finish) finish(run.Pieces.back());
  for (std::string& text : texts) run.Pieces.push_back(std::move(text));
  return run;
}

}  // namespace sorano
