// The postal-code and width normalisation: the one-walk NormalisePostalCode equals its chain of
// three separate steps; the width folds, the town stem and the character search hold on any
// bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "postal/TextNormalisation.h"

using namespace sorano;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string code = NormalisePostalCode(text);
  FUZZ_CHECK(code == KeepDigits(ReplaceKanjiNumerals(ToHalfWidth(text))), "one walk = chain");
  FUZZ_CHECK(code.find_first_not_of("0123456789") == std::string::npos, "digits only");

  const std::string full = ToFullWidth(text);
  std::string into = "reused";
  ToFullWidthInto(text, into);
  FUZZ_CHECK(into == full, "ToFullWidthInto = ToFullWidth");
  (void)ToHalfWidth(full);

  const auto [offset, length] = TownStemRange(text);
  FUZZ_CHECK(offset + length <= text.size(), "stem inside the town");
  const std::size_t at = FindCharacters(text, text.substr(0, size % 3));
  FUZZ_CHECK(at == 0, "a head is found at 0");
  (void)RemoveAll(text, text.substr(size / 2, size % 4));
  return 0;
}
