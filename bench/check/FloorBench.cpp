// The floor of a command-line check: what no check of a book can leave out. It reads the book
// and the prepared postal data whole, each on a thread of its own as sorano-check reads them,
// and writes as many bytes as the check's output to standard output. bench/check/run-ratios.sh
// times sorano-check against it.
//
//   sorano-check-floor BOOK.csv KEN_ALL.prepared OUTPUT_BYTES > /dev/null

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "stringlist/Concurrent.h"
#include "stringlist/FileIo.h"

int main(int argc, char** argv) {
  using namespace sorano;
  if (argc != 4) {
    std::fprintf(stderr, "usage: sorano-check-floor BOOK.csv KEN_ALL.prepared OUTPUT_BYTES\n");
    return 1;
  }
  std::size_t bookBytes = 0, preparedBytes = 0;
  try {
    RunTogether([&] { preparedBytes = WholeFile(argv[2], FileKinds::RegularOnly).Text().size(); },
                [&] { bookBytes = WholeFile(argv[1]).Text().size(); });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sorano-check-floor: cannot read: %s\n", e.what());
    return 1;
  }
  // The output's bytes, written in pieces as large as the check's blocks.
  const std::string piece(1 << 20, 'x');
  for (long long left = std::atoll(argv[3]); left > 0;) {
    const std::size_t n =
        left < static_cast<long long>(piece.size()) ? static_cast<std::size_t>(left) : piece.size();
    if (WriteAllTo(STDOUT_FILENO, std::string_view(piece).substr(0, n)) != 0) return 1;
    left -= static_cast<long long>(n);
  }
  return bookBytes > 0 && preparedBytes > 0 ? 0 : 1;
}
