// The postal database built from bytes in memory (a memory file stands in for KEN_ALL.CSV):
// never a crash, and in a well-formed file every code is found with its prefecture and city.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "platform/RecordingMessageBox.h"
#include "postal/CheckProgram.h"
#include "stringlist/CommaText.h"
#include "stringlist/Cp932.h"

using namespace sorano;

namespace {

// The lines of a well-formed file (IsWellFormedKenAllLine); empty when any line is otherwise.
std::vector<std::vector<std::string>> WellFormedLines(std::string_view text) {
  std::vector<std::vector<std::string>> lines;
  for (const std::string& line : SplitLines(text)) {
    std::vector<std::string> f = SplitCommaText(line);
    if (!IsWellFormedKenAllLine(f)) return {};
    lines.push_back(std::move(f));
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const MemoryFile file(data, size);
  RecordingMessageBox messages;
  CheckProgramOptions options;
  options.InMemory = true;
  options.FixedMatchMode = MatchMode::MatchAll;
  options.KenAllPath = file.Path();
  CheckProgram engine("/nonexistent", {&messages, {}, {}}, options);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const bool marked = text.starts_with("\xEF\xBB\xBF") || text.starts_with("\xFF\xFE") ||
                      text.starts_with("\xFE\xFF");
  const auto lines = marked ? std::vector<std::vector<std::string>>{} : WellFormedLines(text);
  if (!lines.empty() && !engine.BuildFailed()) {
    FUZZ_CHECK(!engine.DataDamage() || (text.back() != '\n' && text.back() != '\r'),
               "damage only where the last break lacks");
    for (const auto& f : lines) {
      const std::string found = engine.ConvertPostalCode(f[2], nullptr);
      FUZZ_CHECK(engine.CandidateCount() > 0, "every code is found");
      FUZZ_CHECK(found.find(f[6] + f[7]) != std::string::npos, "with its prefecture and city");
    }
  }
  (void)engine.DiagnoseAddress({std::string(text.substr(0, 9)), std::string(text), "", "", ""},
                               nullptr);
  return 0;
}
