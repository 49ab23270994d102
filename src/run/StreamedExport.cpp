#include "run/StreamedExport.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "stringlist/Cp932.h"

namespace sorano {
namespace {

// What the run of one block leaves for the writer.
struct BlockResult {
  RunOutcome Outcome = RunOutcome::Completed;
  int FailedLine = -1;
  std::exception_ptr Failure;
  std::exception_ptr Escaped;
  bool Changed = false;
  int ReadError = 0;
  std::vector<std::string> Pieces;
};

// Reads, checks and writes the export lines of block `b` with `hooks`.
BlockResult RunBlock(const StreamedExport& run, std::size_t b, const CheckRunHooks& hooks) {
  BlockResult result;
  try {
    PackedLines lines;
    int err = 0;
    switch (ReadBookBlock(run.Fd, *run.Survey, b, lines, err)) {
      case BlockRead::Read:
        break;
      case BlockRead::Changed:
        result.Changed = true;
        return result;
      case BlockRead::Failed:
        result.ReadError = err;
        return result;
    }
    // Only the first block holds the column names.
    ExportRunResult part =
        RunExportInParts(lines, run.Columns, run.FirstLineHoldsNames && b == 0, run.Filter,
                         std::vector<CheckRunHooks>{hooks}, run.Added, run.Finish);
    result.Outcome = part.Outcome;
    result.Failure = part.Failure;
    if (part.FailedLine >= 0) result.FailedLine = part.FailedLine + run.Survey->Blocks[b].FirstLine;
    // Every block's run begins with the header line, which the export writes once.
    if (b > 0 && !part.Pieces.empty()) part.Pieces.erase(part.Pieces.begin());
    result.Pieces = std::move(part.Pieces);
  } catch (...) {
    result.Escaped = std::current_exception();
  }
  return result;
}

// The blocks between the threads that run them and the one that writes them.
class BlockQueue {
 public:
  BlockQueue(std::size_t blocks, std::size_t ahead) : Results_(blocks), Ahead_(ahead) {}

  // The next block to run, once it is no more than Ahead_ blocks past the one written; nothing
  // when there is none or the run was ended.
  std::optional<std::size_t> Take() {
    std::unique_lock<std::mutex> lock(Mutex_);
    Changed_.wait(lock, [&] {
      return Ended_ || Next_ >= Results_.size() || Next_ < Written_ + Ahead_;
    });
    if (Ended_ || Next_ >= Results_.size()) return std::nullopt;
    return Next_++;
  }

  void Done(std::size_t b, BlockResult result) {
    const std::lock_guard<std::mutex> lock(Mutex_);
    Results_[b] = std::move(result);
    Changed_.notify_all();
  }

  // Waits for block b's result and takes it.
  BlockResult Wait(std::size_t b) {
    std::unique_lock<std::mutex> lock(Mutex_);
    Changed_.wait(lock, [&] { return Results_[b].has_value(); });
    BlockResult result = std::move(*Results_[b]);
    Results_[b].reset();
    return result;
  }

  void Written(std::size_t count) {
    const std::lock_guard<std::mutex> lock(Mutex_);
    Written_ = count;
    Changed_.notify_all();
  }

  void End() {
    const std::lock_guard<std::mutex> lock(Mutex_);
    Ended_ = true;
    Changed_.notify_all();
  }

 private:
  std::mutex Mutex_;
  std::condition_variable Changed_;
  std::vector<std::optional<BlockResult>> Results_;
  std::size_t Ahead_;
  std::size_t Next_ = 0;
  std::size_t Written_ = 0;
  bool Ended_ = false;
};

// Writes the blocks' pieces in book order as they come, until one ends the run.
void WriteInOrder(const StreamedExport& run, const std::vector<CheckRunHooks>& parts,
                  BlockQueue& queue, bool alone, std::size_t blocks, StreamedExportResult& outcome,
                  std::exception_ptr& escaped) {
  for (std::size_t b = 0; b < blocks; ++b) {
    BlockResult result = alone ? RunBlock(run, b, parts.front()) : queue.Wait(b);
    if (result.Escaped) {
      escaped = result.Escaped;
      break;
    }
    if (result.Changed || result.ReadError != 0 || result.Outcome != RunOutcome::Completed) {
      outcome.BookChanged = result.Changed;
      outcome.ReadError = result.ReadError;
      outcome.Outcome = result.Outcome;
      outcome.FailedLine = result.FailedLine;
      outcome.Failure = result.Failure;
      break;
    }
    for (std::string& piece : result.Pieces) {
      if (piece.empty()) continue;
      outcome.Wrote = true;
      if (!run.Write(piece)) {
        outcome.WriteFailed = true;
        break;
      }
      std::string().swap(piece);
    }
    if (outcome.WriteFailed) break;
    queue.Written(b + 1);
  }
}

}  // namespace

StreamedExportResult RunStreamedExport(const StreamedExport& run,
                                       const std::vector<CheckRunHooks>& parts) {
  StreamedExportResult outcome;
  if (!BookUnchanged(run.Fd, *run.Survey)) {
    outcome.BookChanged = true;
    return outcome;
  }
  const std::size_t blocks = run.Survey->Blocks.size();
  BlockQueue queue(blocks, std::max(run.Ahead, parts.size()));
  std::vector<std::jthread> threads;
  for (std::size_t w = 0; w < parts.size(); ++w) {
    try {
      threads.emplace_back([&, w] {
        while (const auto b = queue.Take()) queue.Done(*b, RunBlock(run, *b, parts[w]));
      });
    } catch (const std::system_error&) {
      break;
    }
  }
  // Without a thread of its own, each block is run here just before it is written.
  const bool alone = threads.empty();
  std::exception_ptr escaped;
  try {
    WriteInOrder(run, parts, queue, alone, blocks, outcome, escaped);
  } catch (...) {
    escaped = std::current_exception();
  }
  queue.End();
  threads.clear();
  if (escaped) std::rethrow_exception(escaped);
  return outcome;
}

std::string UnwrittenResultMessage(bool partlyWritten) {
  return FromUtf8(partlyWritten ? "標準出力に書き出した結果は途中までで、使えません。"
                                : "結果は書き出していません。");
}

std::string BookChangedMessage(const std::string& path, bool partlyWritten) {
  return FromUtf8("住所録「" + path + "」が照合の途中で変わりました。") +
         UnwrittenResultMessage(partlyWritten);
}

}  // namespace sorano
