#pragma once
// Why a record got its verdict and which postal codes its own address points to: the one entry
// point the result window and sorano-check both call. It holds the address index (built once
// from the engine's records) and the business offices' codes, never changes after construction,
// and may be used from several threads at once.
//
//   RecordExplainer explainer(engine, std::move(offices));
//   Explanation e = explainer.Explain({"600042", "北海道札幌市中央区大通西1"},
//   VerdictConversionError());
//   // e.Text: "先頭の「0」が欠けています…", e.Codes: {"060-0042"}

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "explain/AddressIndex.h"
#include "explain/BusinessCodes.h"
#include "postal/CheckProgram.h"
#include "settings/MatchMode.h"

namespace sorano {

// What is said about one record (code page 932).
struct Explanation {
  // Short Japanese text; empty for "ＯＫ！".
  std::string Text;
  // Suggested codes written NNN-NNNN, best first, at most five; empty for "ＯＫ！", for an
  // address that points nowhere, and when the address points to the record's own code.
  std::vector<std::string> Codes;
};

class RecordExplainer {
 public:
  // Builds the address index over the engine's records (the engine itself is not kept).
  // `offices` may be empty: business codes are then not recognised.
  explicit RecordExplainer(const CheckProgram& engine, BusinessCodes offices = {});

  // The same with an index already built (over the engine's records).
  RecordExplainer(AddressIndex index, BusinessCodes offices);

  // Explains `record` (the postal-code field, then address 1 to 4, as DiagnoseAddress took
  // them) whose verdict is `verdict`, matched under `mode`. Any verdict other than the three
  // doubtful ones gives an empty explanation.
  Explanation Explain(const DiagnosisInput& record, std::string_view verdict,
                      MatchMode mode = MatchMode::MatchAll) const;

  const AddressIndex& Index() const { return Index_; }
  const BusinessCodes& Offices() const { return Offices_; }

 private:
  AddressIndex Index_;
  BusinessCodes Offices_;
};

}  // namespace sorano
