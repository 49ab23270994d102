/*
 * Turns a checked book's result lines into taken codes. A new code is written in the form of the
 * row's own postal field, the row's mapped fields are rebuilt with it, and the row is diagnosed
 * again. SureChanges explains rows in parallel and keeps those whose explanation allows exactly
 * one code. TakenCodes holds at most one taken code per result row in a map ordered by row, so
 * Changes comes out in row order.
 */
#include "fix/TakenCodes.h"

#include <algorithm>
#include <atomic>

#include "explain/ExplainColumns.h"
#include "fix/CodeForm.h"
#include "postal/TextNormalisation.h"
#include "run/ResultFields.h"
#include "stringlist/CommaText.h"
#include "stringlist/Concurrent.h"

namespace sorano {

std::optional<std::string> CodeDigits(std::string_view text) {
  std::string digits = NormalisePostalCode(text);
  // Only exactly seven digits pass: "060-0042" gives "0600042", while a six-digit result gives
  // nullopt.
  if (digits.size() != 7) return std::nullopt;
  return digits;
}

std::optional<std::string> SureCode(const Explanation& e) {
  // Both conditions are needed: a needs-fix record with two suggestions gives nullopt, even when
  // both are valid codes.
  if (e.Judged != Judgement::NeedsFix || e.Codes.size() != 1) return std::nullopt;
  return CodeDigits(e.Codes.front());
}

std::string RecheckResultLine(std::string_view resultLine, std::string_view newField,
                              const DiagnoseRecord& diagnose) {
  std::vector<std::string> items;
  // Short lines are padded with empty items by the resize, so items 2 to 6 always exist; item 2 is
  // the postal-code field.
  SplitCommaText(resultLine, items, 7);
  items.resize(7);
  items[2] = std::string(newField);
  std::string line;
  // Each item is quoted again by AppendResultField and followed by a comma, so the diagnosis text
  // ends the line after the seven fields.
  for (const std::string& item : items) {
    AppendResultField(line, item);
    line.push_back(',');
  }
  line += diagnose(DiagnosisInput{items[2], items[3], items[4], items[5], items[6]});
  return line;
}

TakenCode CheckTaken(const ResultList& results, BookChange change, std::string_view bookForm,
                     const DiagnoseRecord& diagnose) {
  TakenCode taken;
  const std::string_view line = results.Line(change.Row + 1);
  std::vector<std::string> items;
  SplitCommaText(line, items, 3);
  const std::string old = items.size() > 2 ? items[2] : std::string();
  // An old field without digits (for example an empty one) takes the book's common form. A field
  // with digits keeps its own form, and bookForm is passed empty.
  const bool digits = !NormalisePostalCode(old).empty();
  taken.NewField =
      WriteCodeInForm(old, change.Code, FieldBytes::Cp932, digits ? std::string_view() : bookForm);
  taken.Line = RecheckResultLine(line, taken.NewField, diagnose);
  taken.Change = std::move(change);
  return taken;
}

std::vector<Explanation> ExplainLines(const RecordExplainer& explainer,
                                      const std::vector<std::string_view>& lines, MatchMode mode,
                                      int threads) {
  std::vector<Explanation> explained(lines.size());
  // The work is cut into chunks of 256 lines: 1000 lines give 4 chunks, so at most 4 threads run
  // even when 8 are asked for, and at least one runs even for no lines. Each thread claims the
  // next chunk from the atomic counter and writes only its own indexes, so the order is kept.
  constexpr std::size_t Chunk = 256;
  const std::size_t chunks = (lines.size() + Chunk - 1) / Chunk;
  std::atomic<std::size_t> next{0};
  OnThreads(
      std::max(1, std::min(threads, static_cast<int>(chunks))),
      [&](std::size_t) {
        for (std::size_t c = next++; c < chunks; c = next++) {
          for (std::size_t k = c * Chunk; k < std::min(lines.size(), (c + 1) * Chunk); ++k) {
            explained[k] = ExplainResult(explainer, lines[k], mode);
          }
        }
      },
      [&] { next = chunks; });
  return explained;
}

std::vector<BookChange> SureChanges(const RecordExplainer& explainer, const ResultList& results,
                                    MatchMode mode, int threads, const std::vector<int>& rows) {
  std::vector<int> chosen = rows;
  if (chosen.empty()) {
    for (int r = 0; r + 1 < results.Count(); ++r) chosen.push_back(r);
  }
  std::vector<std::string_view> lines;
  lines.reserve(chosen.size());
  for (const int r : chosen) lines.push_back(results.Line(r + 1));
  std::vector<Explanation> explained = ExplainLines(explainer, lines, mode, threads);
  std::vector<BookChange> changes;
  for (std::size_t k = 0; k < chosen.size(); ++k) {
    if (const std::optional<std::string> code = SureCode(explained[k])) {
      // The explanation's text is moved into the change as its reason; explained is not read again
      // after this.
      changes.push_back({chosen[k], *code, TakenBy::SureSuggestion, std::move(explained[k].Text)});
    }
  }
  // Rows given by the caller may come in any order, so the changes are sorted by row here.
  std::sort(changes.begin(), changes.end(),
            [](const BookChange& a, const BookChange& b) { return a.Row < b.Row; });
  return changes;
}

const TakenCode* TakenCodes::Find(int row) const {
  const auto it = Taken_.find(row);
  return it == Taken_.end() ? nullptr : &it->second;
}

void TakenCodes::Set(TakenCode taken) {
  const int row = taken.Change.Row;
  // insert_or_assign replaces a code taken earlier for the same row instead of keeping both.
  Taken_.insert_or_assign(row, std::move(taken));
}

void TakenCodes::Remove(int row) { Taken_.erase(row); }

std::vector<BookChange> TakenCodes::Changes() const {
  std::vector<BookChange> changes;
  changes.reserve(Taken_.size());
  for (const auto& [row, taken] : Taken_) changes.push_back(taken.Change);
  return changes;
}

}  // namespace sorano
