// A workbook's bytes, or the XML parts of one put into a well-formed zip (so that the fuzzer
// reaches the sheet, the shared strings and the styles rather than the zip's checksums), or a
// number and its format code. Never a crash; every prepared line splits into exactly the texts
// of its row's cells at their columns, as wide as the widest row, no line empty; a load gives
// the same again; a well-formed format code gives well-formed UTF-8; of every part the quick
// reader of plain XML reads, it tells what expat tells, however the part is cut into pieces.

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "stringlist/CommaText.h"
#include "stringlist/Cp932.h"
#include "WorkbookFixture.h"
#include "XmlEvents.h"
#include "workbook/BookSource.h"
#include "workbook/NumberFormat.h"
#include "workbook/WorkbookError.h"
#include "workbook/WorkbookReader.h"

using namespace sorano;

namespace {

WorkbookLimits SmallLimits() {
  WorkbookLimits limits;
  limits.SheetBytes = 1 << 20;
  limits.SharedStringBytes = 1 << 20;
  limits.OtherBytes = 1 << 20;
  return limits;
}

// The cell texts as the book's fields hold them: line breaks gone.
std::string Field(std::string_view text) {
  std::string kept;
  for (const char c : text) {
    if (c != '\r' && c != '\n') kept.push_back(c);
  }
  return kept;
}

void CheckSheet(std::string_view bytes) {
  try {
    const WorkbookReader reader(bytes, SmallLimits());
    FUZZ_CHECK(!reader.Sheets().empty(), "a workbook has a sheet");
    const SheetCells cells = reader.ReadSheet(0);
    const AddressBook book = BookFromSheet(cells, 64 << 20);
    // The expected fields, row by row.
    std::map<std::uint32_t, std::map<std::uint32_t, std::string>> rows;
    std::uint32_t width = 0;
    for (const SheetCells::Cell& cell : cells.Cells) {
      FUZZ_CHECK(cells.Text(cell).find('\0') == std::string_view::npos, "no text holds a NUL");
      std::string field = Field(cells.Text(cell));
      if (field.empty()) continue;
      width = std::max<std::uint32_t>(width, cell.Column + 1);
      rows[cell.Row][cell.Column] = std::move(field);
    }
    FUZZ_CHECK(static_cast<std::size_t>(book.Count()) == rows.size(), "one line per row with a value");
    int line = 0;
    for (const auto& [row, fields] : rows) {
      const std::vector<std::string> split = SplitCommaText(book.Line(line++));
      FUZZ_CHECK(split.size() == width, "every line as wide as the widest row");
      for (std::uint32_t c = 0; c < width; ++c) {
        const auto found = fields.find(c);
        FUZZ_CHECK(split[c] == (found == fields.end() ? std::string() : found->second),
                   "each field is its cell's text");
      }
    }
  } catch (const WorkbookError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0: {
      // The bytes as a file.
      const LoadedBook first = LoadWorkbookBytes(input, {}, SmallLimits());
      const LoadedBook again = LoadWorkbookBytes(input, {}, SmallLimits());
      FUZZ_CHECK(first.Load.Book.Text() == again.Load.Book.Text() && first.Problem == again.Problem,
                 "a load gives the same again");
      FUZZ_CHECK(first.Problem.has_value() != (first.Load.Status == BookLoadStatus::Loaded),
                 "loaded or refused with a reason");
      if (!first.Problem) CheckSheet(input);
      break;
    }
    case 1: {
      // Parts separated by a line "--": the sheet, the shared strings, the styles.
      std::vector<std::string> parts(3);
      std::size_t part = 0, start = 0;
      while (part < 3) {
        const std::size_t end = input.find("\n--\n", start);
        parts[part++] = std::string(input.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) break;
        start = end + 4;
      }
      for (const std::string& xml : parts) {
        const auto whole = test::ScannedEvents(xml, xml.size() + 1);
        FUZZ_CHECK(test::ScannedEvents(xml, 16 + xml.size() % 97) == whole,
                   "the pieces a part comes in do not matter");
        if (whole) FUZZ_CHECK(whole == test::ExpatEvents(xml), "the quick reading tells what expat tells");
      }
      CheckSheet(test::MakeZip(test::WorkbookItems({parts[0]}, parts[1], parts[2])));
      break;
    }
    default: {
      // A number (eight bytes) and a format code.
      if (input.size() < 8) return 0;
      double value = 0;
      std::memcpy(&value, input.data(), 8);
      const std::string_view code = input.substr(8);
      const std::string text = FormatNumber(value, code);
      FUZZ_CHECK(text == FormatNumber(value, code), "a format gives the same again");
      if (IsWellFormedUtf8(code)) FUZZ_CHECK(IsWellFormedUtf8(text), "well-formed text");
      break;
    }
  }
  return 0;
}
