#pragma once
// The text a spreadsheet shows for a number under a cell's number format, as a user sees it in
// the cell and as the spreadsheet's own CSV save writes it. For example
//   FormatNumber(600042, "000-0000")          == "060-0042"
//   FormatNumber(1000001, "0000000")          == "1000001"
//   FormatNumber(45000, "yyyy/m/d")           == "2023/3/15"
//   FormatNumber(45000, "[$-411]ggge\"年\"m\"月\"d\"日\"") == "令和5年3月15日"
//   FormatNumber(1234.5, "#,##0.00")          == "1,234.50"
// Texts are UTF-8. The codes follow Office Open XML's number formats: up to four sections
// (positive; negative; zero; text) with conditions, digit placeholders 0 # ? with literals
// between them, thousands separators and scaling, percent, exponents, fractions, dates and times
// (Japanese eras included) and elapsed times. Colours, fill characters and locales change
// nothing in the text; a code this reader cannot follow shows the number as General does.

#include <memory>
#include <string>
#include <string_view>

namespace sorano {

// A format code read once, for the many cells that share it.
class NumberFormat {
 public:
  // Reads `code` (UTF-8); any text is accepted.
  explicit NumberFormat(std::string_view code);
  ~NumberFormat();
  NumberFormat(NumberFormat&&) noexcept;
  NumberFormat& operator=(NumberFormat&&) noexcept;

  // FormatNumber(value, code, date1904) of the code read.
  std::string Format(double value, bool date1904 = false) const;

 private:
  struct Sections;
  std::unique_ptr<Sections> Sections_;
};

// The format code of built-in format `id` as Excel shows it in a Japanese locale (14 is
// "yyyy/m/d", 31 "yyyy\"年\"m\"月\"d\"日\""); "General" for 0 and for ids that are not built in.
std::string_view BuiltInNumberFormat(int id);

// `value` under the General format: the shortest text of at most 15 significant digits that
// gives it back, without exponent from 1e-9 up to 1e15, with one beyond ("1.5E+20").
std::string FormatGeneral(double value);

// `value` as the format `code` shows it; serial dates count from 1900-01-00 (Excel's system,
// 1900-02-29 included), or from 1904-01-01 when `date1904`.
std::string FormatNumber(double value, std::string_view code, bool date1904 = false);

}  // namespace sorano
