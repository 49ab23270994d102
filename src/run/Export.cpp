#include "run/Export.h"

#include <vector>

#include "postal/PostalTexts.h"
#include "run/ResultFields.h"
#include "stringlist/CommaText.h"
#include "stringlist/Cp932.h"

namespace sorano {

// Built once, on the first call, and indexed by the enum's value, so the entries must stay in
// ExportFilter's order.
const std::string& ExportFilterText(ExportFilter filter) {
  static const std::array<std::string, ExportFilterCount> texts = {
      FromUtf8("［未選択］"),
      FromUtf8("１．すべて"),
      FromUtf8("２．「住所変換エラー！」"),
      FromUtf8("３．「住所アンマッチ！」"),
      FromUtf8("４．「一部を除きＯＫ！」"),
      FromUtf8("５．「ＯＫ！」"),
      FromUtf8("６．上記 ２・３"),
      FromUtf8("７．上記 ２・３・４"),
      FromUtf8("８．判定が「修正が必要」「要確認」"),
  };
  return texts[static_cast<std::size_t>(filter)];
}

const std::array<std::string, 9>& ColumnHeaders() {
  static const std::array<std::string, 9> headers = {
      FromUtf8("氏名"),       FromUtf8("氏名（２）"), FromUtf8("郵便番号"),
      FromUtf8("住所"),       FromUtf8("住所（２)"),  FromUtf8("住所（３）"),
      FromUtf8("住所（４）"), FromUtf8("変換後住所"), FromUtf8("診断結果"),
  };
  return headers;
}

bool IsPlainResultLine(std::string_view line, std::string_view& verdict) {
  int commas = 0;
  std::size_t last = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    // Only bytes up to the comma need a look: a code page 932 trail byte is never below 0x40, so a
    // double-byte character is never taken for a comma, quote or blank, and bytes such as '!'
    // pass.
    if (c > ',') continue;
    if (c == ',') {
      ++commas;
      last = i;
    } else if (c == '"' || IsBlank(c)) {
      return false;
    }
  }
  // Eight commas make nine fields; in "a,b,,,,,,c,v" the last comma is at index 10 and the verdict
  // is "v".
  if (commas != 8) return false;
  verdict = line.substr(last + 1);
  return true;
}

std::string_view ResultLineVerdict(std::string_view line, std::vector<std::string_view>& items,
                                   std::string& scratch) {
  if (std::string_view verdict; IsPlainResultLine(line, verdict)) return verdict;
  SplitCommaTextViews(line, items, scratch, 9);
  return items.size() > 8 ? items[8] : std::string_view();
}

bool ExportKeeps(ExportFilter filter, std::string_view verdict) {
  // These comparisons are made whatever the filter; NotOk keeps exactly these three verdicts, so
  // under it an empty verdict or any other text is left out.
  const bool error = verdict == VerdictConversionError();
  const bool unmatched = verdict == VerdictUnmatched();
  const bool partly = verdict == VerdictPartlyOk();
  switch (filter) {
    case ExportFilter::NotSelected:
      return false;
    case ExportFilter::All:
    case ExportFilter::NeedsUser:
      return true;
    case ExportFilter::ConversionError:
      return error;
    case ExportFilter::Unmatched:
      return unmatched;
    case ExportFilter::PartlyOk:
      return partly;
    case ExportFilter::Ok:
      return verdict == VerdictOk();
    case ExportFilter::ErrorOrUnmatched:
      return error || unmatched;
    case ExportFilter::NotOk:
      return error || unmatched || partly;
  }
  // Reached only for a value outside the named cases.
  return false;
}

void AppendExportHeader(std::string& text) {
  const auto& headers = ColumnHeaders();
  for (std::size_t c = 0; c < headers.size(); ++c) {
    if (c > 0) text.push_back(',');
    // Headers are joined as they are, without AppendExportItem's quoting.
    text += headers[c];
  }
  text += "\r\n";
}

bool AppendKeptExportLine(std::string& text, std::string_view line, ExportFilter filter,
                          std::vector<std::string_view>& items, std::string& scratch,
                          bool& hasItems) {
  // Most lines hold no quote and no blank: they split at their commas alone, and FormatExportLine
  // would give them back unchanged.
  if (std::string_view verdict; IsPlainResultLine(line, verdict)) {
    if (!ExportKeeps(filter, verdict)) return false;
    text += line;
    hasItems = true;
    return true;
  }
  // The slow path splits the whole line and writes every item the split yields, more than nine
  // included.
  SplitCommaTextViews(line, items, scratch);
  if (!ExportKeeps(filter, items.size() > 8 ? items[8] : std::string_view())) return false;
  AppendExportLine(text, items);
  // False only when the split gave no item, so a caller adding fields knows whether a comma must
  // come first.
  hasItems = !items.empty();
  return true;
}

bool AppendExportRow(std::string& text, std::string_view line, ExportFilter filter,
                     std::vector<std::string_view>& items, std::string& scratch) {
  bool hasItems = false;
  if (!AppendKeptExportLine(text, line, filter, items, scratch, hasItems)) return false;
  text += "\r\n";
  return true;
}

std::string ExportText(const ResultList& results, ExportFilter filter) {
  std::string text;
  // An export line is never longer than its result line.
  text.reserve(results.Text().size() + 256);
  AppendExportHeader(text);
  std::vector<std::string_view> items;
  std::string scratch;
  for (int r = 1; r < results.Count(); ++r) {
    AppendExportRow(text, results.Line(r), filter, items, scratch);
  }
  return text;
}

}  // namespace sorano
