#pragma once
// Reads an Office Open XML workbook (.xlsx, .xlsm) held in memory: its worksheets in the
// workbook's order, and the displayed text (in code page 932) of every cell of one sheet that
// holds a value:
// shared and inline strings (rich text runs joined, phonetic guides left out), numbers through
// their number format (FormatNumber), booleans as TRUE and FALSE, errors as their code, and the
// cached value of a formula. Hidden rows are read like any other; of a merged area only the
// top-left cell keeps its value, as the spreadsheet shows and saves it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorano {

class WorkbookZip;

// One worksheet of a workbook.
struct SheetInfo {
  // The name shown on its tab (UTF-8).
  std::string Name;
  // The part holding its cells.
  std::string Part;
};

// The cells of one sheet that hold a value, as displayed texts in code page 932 (characters it
// lacks as "?", line breaks kept), in row order and within a row in column order; no two at the
// same place. Rows and columns count from 0.
struct SheetCells {
  // Sixteen bytes: a sheet may have millions.
  struct Cell {
    std::uint32_t Row = 0;
    std::uint16_t Column = 0;
    // The text stands in SharedTexts (a shared string), else in Texts.
    bool Shared = false;
    std::uint32_t Offset = 0;
    std::uint32_t Length = 0;
  };
  // The texts of the cells that are no shared strings, each followed by a NUL.
  std::string Texts;
  // The workbook's shared strings, each followed by a NUL.
  std::shared_ptr<const std::string> SharedTexts;
  std::vector<Cell> Cells;

  // The text of `cell`.
  std::string_view Text(const Cell& cell) const {
    return std::string_view(cell.Shared ? *SharedTexts : Texts).substr(cell.Offset, cell.Length);
  }
};

// The limits a workbook's parts are read within (inflated bytes).
struct WorkbookLimits {
  // A sheet's part, read as a stream.
  std::uint64_t SheetBytes = std::uint64_t{1} << 30;
  // The shared strings, held in memory while a sheet is read.
  std::uint64_t SharedStringBytes = std::uint64_t{512} << 20;
  // Every other part (relationships, the workbook, styles).
  std::uint64_t OtherBytes = std::uint64_t{64} << 20;
};

class WorkbookReader {
 public:
  // Opens the workbook in `bytes` (which must outlive the object) and reads its list of sheets
  // and its styles. Throws WorkbookError: Damaged, Encrypted, TooLarge,
  // NotWorkbook (another kind of zip: a word-processing document, an OpenDocument spreadsheet,
  // a binary workbook), NoSheet.
  explicit WorkbookReader(std::string_view bytes, const WorkbookLimits& limits = {});
  ~WorkbookReader();
  WorkbookReader(const WorkbookReader&) = delete;
  WorkbookReader& operator=(const WorkbookReader&) = delete;

  // The worksheets (chart sheets left out), in the workbook's order; at least one.
  const std::vector<SheetInfo>& Sheets() const { return Sheets_; }

  // The cells of sheet `index` (< Sheets().size()); the shared strings are read meanwhile on a
  // thread of their own. Throws WorkbookError as the constructor.
  SheetCells ReadSheet(std::size_t index) const;

  // The number format of each cell style, as the sheet's reader looks them up.
  struct Styles;

 private:
  std::string_view Bytes_;
  std::unique_ptr<WorkbookZip> Zip_;
  WorkbookLimits Limits_;
  std::vector<SheetInfo> Sheets_;
  bool Date1904_ = false;
  std::unique_ptr<Styles> Styles_;
  // The part of the shared strings, when there is one.
  std::optional<std::uint64_t> SharedPart_;
};

// Replaces the escapes "_xHHHH_" with the UTF-16 units they stand for (pairs of them joined into
// one character, a lone half of a pair becoming U+FFFD), as Office Open XML writes characters XML
// cannot hold; "_x005F_" is the underscore that protects a text looking like an escape.
std::string DecodeXmlEscapes(std::string_view text);

}  // namespace sorano
