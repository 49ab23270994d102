#include "workbook/WorkbookWriter.h"

#include <xlsxwriter.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>
#include <tuple>

#include "postal/PostalTexts.h"
#include "stringlist/Cp932.h"
#include "stringlist/Errors.h"
#include "stringlist/FileIo.h"

namespace sorano {
namespace {

constexpr Rgb Crimson{220, 20, 60};
constexpr Rgb Grey{128, 128, 128};

// Column widths, in the spreadsheet's units of one narrow character.
constexpr double NarrowestColumn = 4;
constexpr double WidestColumn = 80;

// A folder of our own for the library's files, removed with them when the object goes.
class PrivateFolder {
 public:
  PrivateFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                          "/sorano-workbook-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw FileCreateError(pattern, errno);
    Path_ = pattern;
  }
  ~PrivateFolder() {
    ::unlink(File().c_str());
    ::rmdir(Path_.c_str());
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  const std::string& Path() const { return Path_; }
  std::string File() const { return Path_ + "/results.xlsx"; }

 private:
  std::string Path_;
};

// Frees a workbook that was not closed (after a failure on the way).
struct WorkbookCloser {
  void operator()(lxw_workbook* book) const { lxw_workbook_free(book); }
};

lxw_color_t ToColour(const Rgb& c) {
  return (static_cast<lxw_color_t>(c.Red) << 16) | (static_cast<lxw_color_t>(c.Green) << 8) |
         c.Blue;
}

// The width of a UTF-8 text in narrow characters: East Asian characters count two, half-width
// katakana one.
double TextWidth(std::string_view text) {
  double width = 0;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    std::uint32_t cp = b;
    std::size_t n = 1;
    if (b >= 0xF0) {
      n = 4, cp = b & 0x07;
    } else if (b >= 0xE0) {
      n = 3, cp = b & 0x0F;
    } else if (b >= 0xC0) {
      n = 2, cp = b & 0x1F;
    }
    for (std::size_t k = 1; k < n && i + k < text.size(); ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    i += n;
    width += (cp >= 0x1100 && !(cp >= 0xFF61 && cp <= 0xFF9F)) ? 2 : 1;
  }
  return width;
}

// Cell formats by their colours, made once each.
class Formats {
 public:
  explicit Formats(lxw_workbook* book) : Book_(book) {}

  lxw_format* Get(bool bold, const CellColours& colours) {
    const auto key = std::make_tuple(bold, colours.Text.has_value(),
                                     colours.Text ? ToColour(*colours.Text) : 0,
                                     colours.Fill.has_value(),
                                     colours.Fill ? ToColour(*colours.Fill) : 0);
    if (const auto found = Made_.find(key); found != Made_.end()) return found->second;
    lxw_format* format = workbook_add_format(Book_);
    // Text cells: a postal code keeps its leading zeros, also when the user edits it.
    format_set_num_format(format, "@");
    if (bold) format_set_bold(format);
    if (colours.Text) format_set_font_color(format, ToColour(*colours.Text));
    if (colours.Fill) {
      format_set_pattern(format, LXW_PATTERN_SOLID);
      format_set_bg_color(format, ToColour(*colours.Fill));
    }
    Made_.emplace(key, format);
    return format;
  }

 private:
  lxw_workbook* Book_;
  std::map<std::tuple<bool, bool, lxw_color_t, bool, lxw_color_t>, lxw_format*> Made_;
};

// A sheet name the spreadsheet accepts (UTF-8): no []:*?/\, at most 31 characters, not empty.
std::string SheetName(std::string_view cp932) {
  std::string utf8 = ToUtf8(cp932);
  std::string out;
  int characters = 0;
  for (std::size_t i = 0; i < utf8.size() && characters < 31;) {
    const unsigned char b = static_cast<unsigned char>(utf8[i]);
    const std::size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    const std::string_view c = std::string_view(utf8).substr(i, n);
    out += (c.size() == 1 && std::string_view("[]:*?/\\").find(c[0]) != std::string_view::npos)
               ? std::string_view("_")
               : c;
    i += n;
    ++characters;
  }
  // A name may not start or end with an apostrophe either.
  if (!out.empty() && out.front() == '\'') out.front() = '_';
  if (!out.empty() && out.back() == '\'') out.back() = '_';
  return out.empty() ? "Sheet1" : out;
}

void Check(lxw_error error, const std::string& path) {
  if (error != LXW_NO_ERROR) throw FileCreateError(path, EIO);
}

}  // namespace

void SplitExportLine(std::string_view line, std::vector<std::string_view>& fields,
                     std::vector<std::string>& unquoted) {
  fields.clear();
  // The fields read from `unquoted` are pointed at once it has stopped growing, which moves its
  // strings; until then their places stay empty.
  thread_local std::vector<std::size_t> quotedFields;
  quotedFields.clear();
  std::size_t i = 0;
  for (;;) {
    if (i < line.size() && line[i] == '"') {
      if (quotedFields.size() == unquoted.size()) unquoted.emplace_back();
      std::string& field = unquoted[quotedFields.size()];
      quotedFields.push_back(fields.size());
      field.clear();
      ++i;
      while (i < line.size()) {
        if (line[i] == '"') {
          if (i + 1 < line.size() && line[i + 1] == '"') {
            field.push_back('"');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field.push_back(line[i++]);
      }
      fields.push_back({});
      // Anything between the closing quote and the comma is not written by the export.
      const std::size_t comma = line.find(',', i);
      if (comma == std::string_view::npos) break;
      i = comma + 1;
    } else {
      const std::size_t comma = line.find(',', i);
      fields.push_back(line.substr(i, comma == std::string_view::npos ? std::string_view::npos
                                                                         : comma - i));
      if (comma == std::string_view::npos) break;
      i = comma + 1;
    }
  }
  for (std::size_t k = 0; k < quotedFields.size(); ++k) fields[quotedFields[k]] = unquoted[k];
}

std::string ResultsWorkbook(std::string_view exportText, std::string_view sheetName,
                            const RowColouring& colouring) {
  // One conversion of the whole text: quotes, commas and line ends stay where they were.
  const std::string utf8 = ToUtf8(exportText);
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < utf8.size();) {
    const std::size_t end = utf8.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(std::string_view(utf8).substr(start));
      break;
    }
    lines.push_back(std::string_view(utf8).substr(start, end - start));
    start = end + 2;
  }
  std::vector<std::string_view> header, fields, cp932Header, cp932Fields;
  std::vector<std::string> headerUnquoted, unquoted, cp932HeaderUnquoted, cp932Unquoted;
  if (!lines.empty()) SplitExportLine(lines.front(), header, headerUnquoted);
  // The colouring reads the export's own texts: the header and each row, in code page 932.
  std::vector<std::string_view> cp932Lines;
  if (colouring) {
    for (std::size_t start = 0; start < exportText.size();) {
      const std::size_t end = exportText.find("\r\n", start);
      cp932Lines.push_back(exportText.substr(start, end == std::string_view::npos
                                                          ? std::string_view::npos
                                                          : end - start));
      if (end == std::string_view::npos) break;
      start = end + 2;
    }
    if (!cp932Lines.empty()) SplitExportLine(cp932Lines.front(), cp932Header, cp932HeaderUnquoted);
  }
  // Column widths from the longest text of each column.
  std::vector<double> widths;
  for (std::size_t r = 0; r < lines.size(); ++r) {
    SplitExportLine(lines[r], fields, unquoted);
    if (widths.size() < fields.size()) widths.resize(fields.size(), 0);
    for (std::size_t c = 0; c < fields.size(); ++c) {
      // Bold header characters are a little wider.
      const double w = TextWidth(fields[c]) * (r == 0 ? 1.15 : 1.0);
      widths[c] = std::max(widths[c], w);
    }
  }

  PrivateFolder folder;
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  options.tmpdir = const_cast<char*>(folder.Path().c_str());
  std::unique_ptr<lxw_workbook, WorkbookCloser> book(
      workbook_new_opt(folder.File().c_str(), &options));
  if (!book) throw FileCreateError(folder.File(), ENOMEM);
  const std::string name = SheetName(sheetName);
  lxw_worksheet* sheet = workbook_add_worksheet(book.get(), name.c_str());
  if (sheet == nullptr) throw FileCreateError(folder.File(), EINVAL);
  Formats formats(book.get());
  for (std::size_t c = 0; c < widths.size(); ++c) {
    const double width = std::clamp(widths[c] + 2, NarrowestColumn, WidestColumn);
    Check(worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), width,
                               nullptr),
          folder.File());
  }
  worksheet_freeze_panes(sheet, 1, 0);
  if (!lines.empty() && !header.empty()) {
    Check(worksheet_autofilter(sheet, 0, 0, static_cast<lxw_row_t>(lines.size() - 1),
                               static_cast<lxw_col_t>(header.size() - 1)),
          folder.File());
  }
  RowColours colours;
  for (std::size_t r = 0; r < lines.size(); ++r) {
    SplitExportLine(lines[r], fields, unquoted);
    colours = RowColours();
    if (r > 0 && colouring) {
      SplitExportLine(cp932Lines[r], cp932Fields, cp932Unquoted);
      colouring(cp932Header, cp932Fields, colours);
    }
    for (std::size_t c = 0; c < fields.size(); ++c) {
      const CellColours& cell = c < colours.Columns.size() && colours.Columns[c]
                                    ? *colours.Columns[c]
                                    : colours.Row;
      // An empty field is no cell, unless a background shows it; a text colour would not.
      if (fields[c].empty() && !cell.Fill) continue;
      lxw_format* format = formats.Get(r == 0, cell);
      // The library takes C strings: a text is written up to its first NUL, which no export
      // field holds.
      const std::string text(fields[c]);
      Check(worksheet_write_string(sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c),
                                   text.c_str(), format),
            folder.File());
    }
  }
  const lxw_error closed = workbook_close(book.release());
  if (closed != LXW_NO_ERROR) throw FileCreateError(folder.File(), EIO);
  return ReadWholeFile(folder.File());
}

RowColouring ResultColouring(std::vector<ColumnColouring> columns) {
  return [columns = std::move(columns)](const std::vector<std::string_view>& header,
                                        const std::vector<std::string_view>& row,
                                        RowColours& colours) {
    static const std::string verdictHeader = FromUtf8("診断結果");
    for (std::size_t c = 0; c < header.size() && c < row.size(); ++c) {
      if (header[c] == verdictHeader) {
        const std::string_view verdict = row[c];
        if (verdict == VerdictConversionError() || verdict == VerdictUnmatched()) {
          colours.Row.Text = Crimson;
        } else if (verdict == VerdictPartlyOk()) {
          colours.Row.Text = Grey;
        }
      }
      for (const ColumnColouring& column : columns) {
        if (header[c] != column.Header || !column.Colour) continue;
        if (auto own = column.Colour(row[c])) {
          if (colours.Columns.size() <= c) colours.Columns.resize(c + 1);
          colours.Columns[c] = own;
        }
      }
    }
  };
}

}  // namespace sorano
