// Figures of the workbook reader and writer, run by run-bench.sh on a made-up book:
//
//   sorano-workbook-bench convert BOOK.csv BOOK.xlsx   the book as a workbook a spreadsheet
//       would hold: shared strings, postal codes of seven digits as numbers shown through
//       "000-0000", the others as text
//   sorano-workbook-bench read FILE [RUNS]             the best time of RUNS loads (LoadBook:
//       reading, and for a workbook the sheet turned into prepared lines), in milliseconds, the
//       number of lines, and the least processor time of a load (user and system, all
//       threads), in milliseconds: on a busy machine the steadier figure
//   sorano-workbook-bench write EXPORT.csv [RUNS]       the best time of RUNS results workbooks
//       made from an export file's text, in milliseconds, and the workbook's size

#include <sys/resource.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "addressbook/AddressBook.h"
#include "run/Export.h"
#include "stringlist/CommaText.h"
#include "stringlist/Cp932.h"
#include "stringlist/FileIo.h"
#include "workbook/BookSource.h"
#include "workbook/WorkbookWriter.h"

namespace {

using namespace sorano;

double Millis(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// The processor time the process has used, in milliseconds.
double ProcessorMillis() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

template <typename Work>
double Best(int runs, Work work, double* leastProcessor = nullptr) {
  double best = 1e300, least = 1e300;
  for (int k = 0; k < runs; ++k) {
    const double processor = ProcessorMillis();
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(best, Millis(std::chrono::steady_clock::now() - start));
    least = std::min(least, ProcessorMillis() - processor);
  }
  if (leastProcessor != nullptr) *leastProcessor = least;
  return best;
}

bool SevenDigits(const std::string& text, long& number) {
  std::string digits;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      digits.push_back(c);
    } else if (c != '-') {
      return false;
    }
  }
  if (digits.size() != 7) return false;
  number = std::atol(digits.c_str());
  return true;
}

int Convert(const std::string& from, const std::string& to) {
  const BookLoad load = LoadAddressBook(from);
  if (load.Status != BookLoadStatus::Loaded) {
    std::fprintf(stderr, "cannot read %s\n", from.c_str());
    return 1;
  }
  lxw_workbook* book = workbook_new(to.c_str());
  lxw_worksheet* sheet = workbook_add_worksheet(book, "名簿");
  lxw_format* postal = workbook_add_format(book);
  format_set_num_format(postal, "000-0000");
  std::vector<std::string> fields;
  for (int r = 0; r < load.Book.Count(); ++r) {
    SplitCommaText(load.Book.Line(r), fields);
    for (std::size_t c = 0; c < fields.size(); ++c) {
      long number = 0;
      if (r > 0 && c == 1 && SevenDigits(fields[c], number)) {
        worksheet_write_number(sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c),
                               static_cast<double>(number), postal);
      } else if (!fields[c].empty()) {
        worksheet_write_string(sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c),
                               ToUtf8(fields[c]).c_str(), nullptr);
      }
    }
  }
  return workbook_close(book) == LXW_NO_ERROR ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "convert" && argc == 4) return Convert(argv[2], argv[3]);
  if (mode == "read" && argc >= 3) {
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
    int lines = 0;
    double processor = 0;
    const double ms = Best(
        runs,
        [&] {
          const LoadedBook loaded = LoadBook(argv[2]);
          lines = loaded.Load.Book.Count();
        },
        &processor);
    std::printf("%.1f %d %.1f\n", ms, lines, processor);
    return lines > 0 ? 0 : 1;
  }
  if (mode == "write" && argc >= 3) {
    const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
    const std::string text = ReadWholeFile(argv[2]);
    std::size_t size = 0;
    const double ms = Best(runs, [&] {
      size = ResultsWorkbook(text, ExportFilterText(ExportFilter::All), ResultColouring()).size();
    });
    std::printf("%.1f %zu\n", ms, size);
    return 0;
  }
  std::fprintf(stderr,
               "usage: sorano-workbook-bench convert BOOK.csv BOOK.xlsx | read FILE [RUNS] | "
               "write EXPORT.csv [RUNS]\n");
  return 1;
}
