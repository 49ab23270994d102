// The address-book text preparation: one line per record, each ended by CR LF, none empty, each
// read the same by the comma-text split as by the book's field reader; preparing again changes
// nothing.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "addressbook/AddressBookText.h"
#include "addressbook/LineNormaliser.h"
#include "stringlist/CommaText.h"

using namespace sorano;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string prepared = PrepareAddressBookText(text);
  FUZZ_CHECK(prepared.empty() || prepared.ends_with("\r\n"), "ends with CR LF");
  std::size_t start = 0;
  while (start < prepared.size()) {
    const std::size_t end = prepared.find("\r\n", start);
    FUZZ_CHECK(end != std::string::npos, "every line ended");
    const std::string_view line(prepared.data() + start, end - start);
    FUZZ_CHECK(!line.empty(), "no empty line");
    FUZZ_CHECK(line.find_first_of("\r\n") == std::string_view::npos, "no break inside a line");
    FUZZ_CHECK(SplitCommaText(line) == ReadBookFields(line), "split = reader");
    start = end + 2;
  }
  FUZZ_CHECK(PrepareAddressBookText(prepared) == prepared, "prepared text stays");
  return 0;
}
