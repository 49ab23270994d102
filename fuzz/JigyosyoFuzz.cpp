// JIGYOSYO.CSV from any bytes: the business offices' reader and the whole-file check never
// crash, and a file the check takes is read whole: every code is found, with the office of the
// last line that bears it.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "explain/BusinessCodes.h"
#include "postaldata/PostalDataError.h"
#include "postaldata/PostalText.h"
#include "stringlist/CommaText.h"

using namespace sorano;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const MemoryFile file(data, size);
  BusinessCodes offices;
  long damagedLine = 0;
  const BusinessCodes::LoadStatus status = offices.Load(file.Path(), damagedLine);
  FUZZ_CHECK((status == BusinessCodes::LoadStatus::Damaged) == (damagedLine > 0),
             "a damaged file names its line, and only then");
  FUZZ_CHECK(status == BusinessCodes::LoadStatus::Loaded || offices.Count() == 0,
             "no office from a file not loaded");
  ValidationRules rules;
  rules.MinimumRecords = 0;
  rules.AllPrefectures = false;
  bool taken = false;
  try {
    taken = ValidatePostalText(text, rules).Kind == PostalKind::Jigyosyo;
  } catch (const PostalDataError&) {
    taken = false;
  }
  if (!taken) return 0;
  FUZZ_CHECK(status == BusinessCodes::LoadStatus::Loaded, "a file the check takes is read");
  std::map<std::string, std::string> lastName;
  for (const std::string& line : SplitLines(text)) {
    const std::vector<std::string> fields = SplitCommaText(line);
    lastName[fields.at(7)] = fields.at(2);
  }
  FUZZ_CHECK(offices.Count() == lastName.size(), "one office for each code");
  for (const auto& [code, name] : lastName) {
    const BusinessCodes::Office* office = offices.Find(code);
    FUZZ_CHECK(office != nullptr, "every code is found");
    FUZZ_CHECK(office->Name == name, "with the office of its last line");
  }
  return 0;
}
