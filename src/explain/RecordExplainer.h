#pragma once
// Why a record got its verdict, which postal codes its own address points to, and what the user
// is to do about it (the judgement): the one entry point the result window and sorano-check both
// call. It holds the address index (built once from the engine's records) and the business
// offices' codes, never changes after construction, and may be used from several threads at once.
//
//   RecordExplainer explainer(engine, std::move(offices));
//   Explanation e = explainer.Explain({"600042", "北海道札幌市中央区大通西1"},
//   VerdictConversionError());
//   // e.Text: "先頭の「0」が欠けています…", e.Codes: {"060-0042"}, e.Judged: Judgement::NeedsFix

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "explain/AddressIndex.h"
#include "explain/BusinessCodes.h"
#include "postal/CheckProgram.h"
#include "settings/MatchMode.h"

namespace sorano {

// What the user is to do about a record, beside its verdict.
enum class Judgement : std::uint8_t {
  NoProblem,     // "問題なし": the code fits the address and nothing is doubtful
  NotationOnly,  // "問題なし（表記の違い）": the code fits once notation is folded
  OfficeCode,    // "問題なし（事業所の番号）": a business office's own code, its address agrees
  NeedsFix,      // "修正が必要": the code does not fit; the address points to the one that does
  NeedsCheck,    // "要確認": no single right code can be named, or a longer town has its own
};

// The judgement's text as the grid, the exports and the command line show it (code page 932).
const std::string& JudgementText(Judgement judgement);

// The colour a judgement is shown in (the background of its cell in the result grid and in an
// exported workbook): its own scheme, apart from the verdicts' text colours. Red, green and blue
// 0 to 255; 問題なし has none (white).
struct JudgementColour {
  int Red, Green, Blue;
};
JudgementColour ColourOf(Judgement judgement);

// True for the judgements that need the user: 修正が必要 and 要確認.
inline bool NeedsUser(Judgement judgement) {
  return judgement == Judgement::NeedsFix || judgement == Judgement::NeedsCheck;
}

// A record as the explainer reads it: the postal-code field, then address 1 to 4 (code page 932;
// an address not mapped is empty), pointing into the caller's text.
using RecordFields = std::array<std::string_view, 5>;

// What is said about one record (code page 932).
struct Explanation {
  // Short Japanese text; empty for a record that is ＯＫ！ and nothing doubtful.
  std::string Text;
  // Suggested codes written NNN-NNNN, best first, at most five; never given for a record whose
  // own code fits its address. For 修正が必要 the first is the code that fits.
  std::vector<std::string> Codes;
  Judgement Judged = Judgement::NoProblem;
};

class RecordExplainer {
 public:
  // Builds the address index over the engine's records (the engine itself is not kept).
  // `offices` may be empty: business codes are then not recognised.
  explicit RecordExplainer(const CheckProgram& engine, BusinessCodes offices = {});

  // The same with an index already built (over the engine's records).
  RecordExplainer(AddressIndex index, BusinessCodes offices);

  // Explains and judges `record` (the postal-code field, then address 1 to 4, as
  // DiagnoseAddress took them) whose verdict is `verdict`, matched under `mode`; `name` is the
  // record's name (both name fields), which tells a facility whose code it bears. A result that
  // is no verdict (an exception) gives an empty explanation judged 要確認.
  Explanation Explain(const RecordFields& record, std::string_view verdict,
                      MatchMode mode = MatchMode::MatchAll, std::string_view name = {}) const;

  // The same for a record as DiagnoseAddress takes it.
  Explanation Explain(const DiagnosisInput& record, std::string_view verdict,
                      MatchMode mode = MatchMode::MatchAll, std::string_view name = {}) const {
    return Explain(RecordFields{record[0], record[1], record[2], record[3], record[4]}, verdict,
                   mode, name);
  }

  const AddressIndex& Index() const { return Index_; }
  const BusinessCodes& Offices() const { return Offices_; }

 private:
  AddressIndex Index_;
  BusinessCodes Offices_;
};

}  // namespace sorano
