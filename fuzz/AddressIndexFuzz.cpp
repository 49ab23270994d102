// The address index over any KEN_ALL text (the input up to its first NUL, as a memory file),
// asked for any address (what follows the NUL): never a crash; what it suggests is at most five
// different codes that the file holds; the code of every well-formed line has that line's
// record; saved and loaded back it resolves the address alike, and saved bytes with some of them
// changed load, or not, without a crash.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "explain/AddressIndex.h"
#include "platform/RecordingMessageBox.h"
#include "postal/CheckProgram.h"
#include "stringlist/CommaText.h"
#include "stringlist/Cp932.h"

using namespace sorano;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  const std::string_view text = input.substr(0, split);
  const std::string address(split == std::string_view::npos ? input.substr(0, 64)
                                                            : input.substr(split + 1));
  const MemoryFile file(data, text.size());
  RecordingMessageBox messages;
  CheckProgramOptions options;
  options.InMemory = true;
  options.FixedMatchMode = MatchMode::MatchAll;
  options.KenAllPath = file.Path();
  const CheckProgram engine("/nonexistent", {&messages, {}, {}}, options);
  if (engine.BuildFailed()) return 0;
  const AddressIndex index(engine);

  const AddressIndex::Resolution found = index.Resolve(address);
  std::string saved;
  index.SaveTo(saved);
  const std::vector<std::string> prefectures = PrefectureNames(engine);
  const auto loaded = AddressIndex::LoadFrom(saved, engine.BuiltRecords(), prefectures);
  FUZZ_CHECK(loaded.has_value() && loaded->Resolve(address).Codes == found.Codes,
             "the saved index loads back alike");
  // The address's bytes written over the saved index past its build's fingerprint.
  if (saved.size() > 96 && !address.empty()) {
    std::string changed = saved;
    for (std::size_t k = 0; k < address.size(); ++k) {
      changed[96 + (k * 7919 + static_cast<unsigned char>(address[k])) % (saved.size() - 96)] ^=
          address[k];
    }
    if (const auto damaged = AddressIndex::LoadFrom(changed, engine.BuiltRecords(), prefectures)) {
      (void)damaged->Resolve(address);
      (void)damaged->NamesPlainTown("1000001", address);
    }
  }
  FUZZ_CHECK(found.Codes.size() <= 5, "at most five codes");
  for (std::size_t k = 0; k < found.Codes.size(); ++k) {
    FUZZ_CHECK(IsPostalCode(found.Codes[k]), "seven digits");
    FUZZ_CHECK(index.HasCode(found.Codes[k]), "a code the file holds");
    FUZZ_CHECK(std::count(found.Codes.begin(), found.Codes.end(), found.Codes[k]) == 1,
               "each once");
  }
  // A text with a byte-order mark is decoded first; its lines are not the bytes here.
  if (text.starts_with("\xEF\xBB\xBF") || text.starts_with("\xFF\xFE") ||
      text.starts_with("\xFE\xFF")) {
    return 0;
  }
  int asked = 0;
  for (const std::string& line : SplitLines(text)) {
    const std::vector<std::string> f = SplitCommaText(line);
    if (!IsWellFormedKenAllLine(f)) continue;
    const auto records = index.RecordsWithCode(f[2]);
    FUZZ_CHECK(std::any_of(records.begin(), records.end(),
                           [&](const AddressIndex::CodeRecord& r) {
                             return r.Prefecture == f[6] && r.City == f[7];
                           }),
               "a line's code has the line's record");
    // The line's own address, as a record may write it, is resolved like any other.
    if (asked++ < 16) (void)index.Resolve(f[6] + f[7] + f[8]);
  }
  return 0;
}
