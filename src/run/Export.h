#pragma once
// The export of a run's results: which rows each choice keeps, and the file's text. Every
// choice takes its rows from the result lines, so a field is written the same whatever the
// choice (an empty field empty). For example, with choice 3 the text is the header line and the
// lines whose verdict is "住所アンマッチ！", each formatted by FormatExportLine, each followed by
// CR LF.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "run/ResultList.h"

namespace sorano {

// The export choices, in the order of the choice list.
enum class ExportFilter {
  NotSelected = 0,       // "［未選択］": nothing to export
  All = 1,               // "１．すべて"
  ConversionError = 2,   // "２．「住所変換エラー！」"
  Unmatched = 3,         // "３．「住所アンマッチ！」"
  PartlyOk = 4,          // "４．「一部を除きＯＫ！」"
  Ok = 5,                // "５．「ＯＫ！」"
  ErrorOrUnmatched = 6,  // "６．上記 ２・３"
  NotOk = 7,             // "７．上記 ２・３・４": all but "ＯＫ！"
  NeedsUser = 8,         // "８．判定が「修正が必要」「要確認」": decided by each row's judgement
};

// The number of export choices, NotSelected included: the length of the choice list.
inline constexpr int ExportFilterCount = 9;

// The choice list's item text of `filter` (code page 932).
const std::string& ExportFilterText(ExportFilter filter);

// The nine column headers of the result grid and the export file, column 0 first (code page
// 932): "氏名", "氏名（２）", "郵便番号", "住所", "住所（２)", "住所（３）", "住所（４）",
// "変換後住所", "診断結果".
const std::array<std::string, 9>& ColumnHeaders();

// True when `line` holds no quote and no blank and exactly nine fields: its export line is the
// line itself. Then `verdict` is its last field.
bool IsPlainResultLine(std::string_view line, std::string_view& verdict);

// The ninth field of a result line (its verdict) as the comma-text split reads it; empty when
// the line has fewer fields. The view points into `line` or into `scratch`; `items` and
// `scratch` are working room, reused from call to call.
std::string_view ResultLineVerdict(std::string_view line, std::vector<std::string_view>& items,
                                   std::string& scratch);

// True when a row whose verdict is `verdict` is written under `filter` (exact comparison).
// NeedsUser keeps every verdict: the judgement of each row decides, which only an explained
// export knows.
bool ExportKeeps(ExportFilter filter, std::string_view verdict);

// Appends the export file's first line, the column headers joined by ",", and CR LF.
void AppendExportHeader(std::string& text);

// Appends the export line of result line `line` (one of a result list's lines after line 0),
// without its end, when `filter` keeps its ninth field; returns whether it did. `hasItems` then
// says whether the line holds any item (fields added after it need a comma first). `items` and
// `scratch` are working room, reused from call to call.
bool AppendKeptExportLine(std::string& text, std::string_view line, ExportFilter filter,
                          std::vector<std::string_view>& items, std::string& scratch,
                          bool& hasItems);

// Appends the export line of result line `line` (one of a result list's lines after line 0) and
// CR LF when `filter` keeps its ninth field; returns whether it did. `items` and `scratch` are
// working room, reused from call to call.
bool AppendExportRow(std::string& text, std::string_view line, ExportFilter filter,
                     std::vector<std::string_view>& items, std::string& scratch);

// The export file's text (code page 932): the column headers joined by ",", then, for every
// result line after line 0 whose ninth field `filter` keeps, FormatExportLine of it; CR LF after
// every line. NotSelected gives the header line alone.
std::string ExportText(const ResultList& results, ExportFilter filter);

}  // namespace sorano
