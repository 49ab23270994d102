#pragma once
// The results as an Excel workbook (.xlsx, written by libxlsxwriter): the rows and columns of
// the CSV export, every cell a text cell, coloured row by row by a colouring the caller gives,
// so that colours of columns added later plug in without changing the writer. For example
//   ResultsWorkbook(ExportText(results, ExportFilter::All), ExportFilterText(ExportFilter::All),
//                   ResultColouring())
// gives a workbook with the sheet "１．すべて" whose "住所アンマッチ！" rows are crimson.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorano {

// A colour as red, green and blue, 0 to 255 each.
struct Rgb {
  std::uint8_t Red = 0;
  std::uint8_t Green = 0;
  std::uint8_t Blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// How cells are coloured: the text's colour and the background's, each only where given.
struct CellColours {
  std::optional<Rgb> Text;
  std::optional<Rgb> Fill;
  friend bool operator==(const CellColours&, const CellColours&) = default;
};

// The colours of one row: Row for every cell, and Columns[c], where it holds a value, for cell c
// instead (Columns may be shorter than the row).
struct RowColours {
  CellColours Row;
  std::vector<std::optional<CellColours>> Columns;
};

// Gives the colours of a data row (`colours` comes empty) from the header row's fields and the
// row's fields, both as the export file holds them (code page 932).
using RowColouring = std::function<void(const std::vector<std::string_view>& header,
                                        const std::vector<std::string_view>& row,
                                        RowColours& colours)>;

// The workbook of an export file's text `exportText` (code page 932, every line ended by CR LF,
// the first the header line): one sheet named `sheetName` (code page 932; characters a sheet
// name cannot hold become "_", and it is cut to 31 characters), the same rows and fields, each a
// text cell (an empty field no cell, unless its colours give it a background); the header row bold and frozen, an autofilter over it, every column as wide as its
// longest text (within limits); every data row coloured by `colouring` when given. Returns the
// bytes of the .xlsx file. Throws FileCreateError when the workbook cannot be made (its working
// files go to a private folder below $TMPDIR or /tmp, removed on every outcome).
std::string ResultsWorkbook(std::string_view exportText, std::string_view sheetName,
                            const RowColouring& colouring = {});

// The result window's colours as a RowColouring: every cell of a row whose field under
// "診断結果" is "住所変換エラー！" or "住所アンマッチ！" crimson (220, 20, 60), of one whose field
// is "一部を除きＯＫ！" grey (128, 128, 128), any other row as it is. `columns` adds, for each
// column whose header is Header, the colours Colour gives for the cell's text (nothing keeps
// the row's).
struct ColumnColouring {
  // The column's header (code page 932).
  std::string Header;
  // The colours of a cell of that column from its text; nothing for the row's own.
  std::function<std::optional<CellColours>(std::string_view text)> Colour;
};
RowColouring ResultColouring(std::vector<ColumnColouring> columns = {});

// The fields of one export-file line (without its line end): split at commas, a field that
// starts with a quote read up to its closing quote with "" as one quote, as the export writes
// a field holding a comma or a quote.
void SplitExportLine(std::string_view line, std::vector<std::string_view>& fields,
                     std::vector<std::string>& unquoted);

}  // namespace sorano
