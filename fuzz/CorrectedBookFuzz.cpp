// The corrected copy of a book: for any code page 932 text, with the postal code in the column
// the first byte chooses and the records the next bytes choose given a new code, the copy is
// made (or refused as one that would read otherwise); read again, it holds the same records and
// every field as it was, but the changed records' postal codes, which read as the new code.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "addressbook/AddressBook.h"
#include "addressbook/AddressBookText.h"
#include "fix/CorrectedBook.h"
#include "postal/PostalTexts.h"
#include "postal/TextNormalisation.h"
#include "run/CheckRun.h"
#include "stringlist/CommaText.h"

using namespace sorano;

namespace {

ResultList Check(const AddressBook& book, int postal, CheckRunResult& run) {
  ColumnMap columns;
  columns[Role::PostalCode] = postal;
  CheckRunHooks hooks;
  hooks.Diagnose = [](const DiagnosisInput&) { return ConversionErrorResult(); };
  run = RunCheck(book, columns, false, hooks);
  return std::move(run.Results);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int postal = 1 + data[0] % 3;
  const std::uint8_t chosen = data[1];
  const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);
  const AddressBook book = AddressBook::FromText(PrepareAddressBookText(text));
  CheckRunResult run;
  const ResultList results = Check(book, postal, run);
  // A record without the postal-code column ends the run: nothing to correct.
  if (run.Outcome != RunOutcome::Completed) return 0;
  std::vector<BookChange> changes;
  for (int r = 0; r + 1 < results.Count(); ++r) {
    if ((chosen >> (r % 8)) & 1) changes.push_back({r, "0600042", TakenBy::Chosen, "x"});
  }
  FixSource source;
  source.Origin.Encoding.Encoding = TextEncoding::Cp932;
  source.PostalColumn = postal;
  source.Results = &results;
  FixRefusal refusal{};
  const auto corrected = MakeCorrectedBook(text, source, changes, refusal);
  // A copy that would read otherwise is refused, which a record with text after a quoted code
  // can cause; any other refusal is a fault.
  FUZZ_CHECK(corrected.has_value() || refusal == FixRefusal::Unwritable, "the copy is made");
  if (!corrected) return 0;

  const AddressBook again = AddressBook::FromText(PrepareAddressBookText(corrected->Book));
  FUZZ_CHECK(again.Count() == book.Count(), "the same records");
  std::size_t next = 0;
  for (int r = 0; r < book.Count(); ++r) {
    std::vector<std::string> was = SplitCommaText(book.Line(r));
    std::vector<std::string> now = SplitCommaText(again.Line(r));
    FUZZ_CHECK(was.size() == now.size(), "the same fields");
    const std::size_t p = static_cast<std::size_t>(postal - 1);
    if (next < changes.size() && changes[next].Row == r) {
      ++next;
      FUZZ_CHECK(NormalisePostalCode(now[p]) == "0600042", "the new code reads as itself");
      was[p] = now[p];
    }
    FUZZ_CHECK(was == now, "every other field as it was");
  }
  return 0;
}
