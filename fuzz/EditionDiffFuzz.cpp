// The difference of two editions from any two texts (the input split at its first NUL): never
// a crash; an edition against itself differs nowhere; the difference back is the difference
// forth with its sides swapped; every change is told once, in order of code, and counted.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "postaldata/EditionDiff.h"

using namespace sorano;

namespace {

// The changes of `diff` in order of code, each once, and their counts.
void CheckWhole(const EditionDiff& diff) {
  long long counts[3] = {0, 0, 0};
  for (std::size_t k = 0; k < diff.Changes.size(); ++k) {
    const CodeChange& c = diff.Changes[k];
    FUZZ_CHECK(k == 0 || diff.Changes[k - 1].Code < c.Code, "in order of code, each once");
    FUZZ_CHECK(diff.Find(c.Code) == &c, "found by its code");
    ++counts[static_cast<int>(c.Kind)];
    FUZZ_CHECK(c.Kind != ChangeKind::Added || c.OldAddress.empty(), "nothing before an addition");
    FUZZ_CHECK(c.Kind != ChangeKind::Retired || c.NewAddress.empty(), "nothing after a retirement");
    FUZZ_CHECK(c.Kind != ChangeKind::Changed || c.OldAddress != c.NewAddress,
               "a change changes the address");
  }
  FUZZ_CHECK(counts[0] == diff.Added && counts[1] == diff.Retired && counts[2] == diff.Changed,
             "the counts are those of the changes");
  const std::string csv = DiffCsv(diff);
  std::size_t lines = 0;
  for (std::size_t at = csv.find("\r\n"); at != std::string::npos; at = csv.find("\r\n", at + 2)) {
    ++lines;
  }
  FUZZ_CHECK(lines == diff.Changes.size() + 1, "one CSV line for each change, after the header");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  const std::string_view before = input.substr(0, split);
  const std::string_view after =
      split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

  FUZZ_CHECK(DiffEditions(before, before).Changes.empty(), "an edition against itself");
  const EditionDiff forth = DiffEditions(before, after);
  const EditionDiff back = DiffEditions(after, before);
  CheckWhole(forth);
  CheckWhole(back);
  FUZZ_CHECK(forth.Changes.size() == back.Changes.size(), "as many changes either way");
  for (const CodeChange& c : forth.Changes) {
    const CodeChange* other = back.Find(c.Code);
    FUZZ_CHECK(other != nullptr, "every change has one back");
    FUZZ_CHECK(other->OldAddress == c.NewAddress && other->NewAddress == c.OldAddress,
               "with its addresses swapped");
    const ChangeKind reversed = c.Kind == ChangeKind::Added     ? ChangeKind::Retired
                                : c.Kind == ChangeKind::Retired ? ChangeKind::Added
                                                                : ChangeKind::Changed;
    FUZZ_CHECK(other->Kind == reversed, "an addition back is a retirement");
  }
  return 0;
}
