#pragma once
// The codes a user takes for the records of a checked book, each with the record checked again
// with it, so that the user sees at once whether the record is right now; and the rule of the
// sure suggestions, which the window's "take every sure suggestion" and sorano-check --fix share.
//
//   TakenCode t = CheckTaken(results, {3, "0600042", TakenBy::Chosen, reason}, form, diagnose);
//   t.Now = ExplainResult(explainer, t.Line, mode);
//   taken.Set(std::move(t));
//   SaveCorrectedBook(source, taken.Changes(), bookPath, listPath);

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "explain/RecordExplainer.h"
#include "fix/CorrectedBook.h"
#include "run/CheckRun.h"

namespace sorano {

// What the check makes of a record (DiagnoseAddress): "<converted address>,<verdict>".
using DiagnoseRecord = std::function<std::string(const DiagnosisInput&)>;

// A record's taken code, with the record as it is checked with it.
struct TakenCode {
  BookChange Change;
  // The postal-code field as the corrected book will hold it (code page 932), e.g. "〒060-0042".
  std::string NewField;
  // The record's result line with NewField in place of its postal code, checked again.
  std::string Line;
  // Its explanation and judgement with the new code.
  Explanation Now;
};

// The seven digits of a code written NNN-NNNN, or of what a user typed (any form
// NormalisePostalCode reads); nullopt unless that gives seven digits.
std::optional<std::string> CodeDigits(std::string_view text);

// The sure code of a record explained as `e`: its only suggestion when it is judged 修正が必要,
// as seven digits; nullopt otherwise.
std::optional<std::string> SureCode(const Explanation& e);

// Result line `resultLine` checked again with `newField` in place of its postal-code field:
// the same mapped fields (the new one quoted as a result line quotes it) and what `diagnose`
// makes of the record.
std::string RecheckResultLine(std::string_view resultLine, std::string_view newField,
                              const DiagnoseRecord& diagnose);

// `change` taken for its row of `results`: the new field in the form of the row's own
// (WriteCodeInForm, with `bookForm` for a field without digits) and the row checked again with
// it by `diagnose`. Now is left for the caller to explain.
TakenCode CheckTaken(const ResultList& results, BookChange change, std::string_view bookForm,
                     const DiagnoseRecord& diagnose);

// The explanations of `lines` (result lines), on `threads` threads, in order.
std::vector<Explanation> ExplainLines(const RecordExplainer& explainer,
                                      const std::vector<std::string_view>& lines, MatchMode mode,
                                      int threads);

// The changes that take every sure code among the rows `rows` of `results` (all rows when
// empty), in row order, their reason the explanation; the rows are explained on `threads`
// threads.
std::vector<BookChange> SureChanges(const RecordExplainer& explainer, const ResultList& results,
                                    MatchMode mode, int threads, const std::vector<int>& rows = {});

// The codes taken so far, by result row.
class TakenCodes {
 public:
  // The taken code of `row`, or nullptr.
  const TakenCode* Find(int row) const;
  // Takes `taken` for its row, in place of any code taken there before.
  void Set(TakenCode taken);
  // Gives `row` its own code back.
  void Remove(int row);
  void Clear() { Taken_.clear(); }
  int Count() const { return static_cast<int>(Taken_.size()); }
  // Every taken code, by row.
  const std::map<int, TakenCode>& All() const { return Taken_; }
  // Every change, in row order.
  std::vector<BookChange> Changes() const;

 private:
  std::map<int, TakenCode> Taken_;
};

}  // namespace sorano
