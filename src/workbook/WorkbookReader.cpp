#include "workbook/WorkbookReader.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>

#include "stringlist/Concurrent.h"
#include "stringlist/Cp932.h"
#include "workbook/NumberFormat.h"
#include "workbook/PlainXml.h"
#include "workbook/WorkbookError.h"
#include "workbook/WorkbookZip.h"
#include "workbook/XmlStream.h"

namespace sorano {
namespace {

// The largest sheet a spreadsheet has: 1,048,576 rows and 16,384 columns.
constexpr std::uint32_t MaxRows = 1048576;
constexpr std::uint32_t MaxColumns = 16384;

[[noreturn]] void Damaged(const std::string& what) {
  throw WorkbookError(WorkbookProblem::Damaged,
                      "ブックが壊れているか、途中で切れています（" + what + "）。");
}

[[noreturn]] void NotWorkbook(const std::string& sentence) {
  throw WorkbookError(WorkbookProblem::NotWorkbook, sentence);
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The folder of a part ("xl/" of "xl/workbook.xml"; "" at the top).
std::string FolderOfPart(const std::string& part) {
  const std::size_t slash = part.rfind('/');
  return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// A relationship's target as a part name: relative to `folder`, or from the top when it starts
// with "/"; "." and ".." resolved (never above the top).
std::string ResolvePart(const std::string& folder, std::string_view target) {
  std::string joined = target.starts_with("/") ? std::string(target.substr(1))
                                                : folder + std::string(target);
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= joined.size()) {
    const std::size_t end = std::min(joined.find('/', start), joined.size());
    const std::string piece = joined.substr(start, end - start);
    if (piece == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!piece.empty() && piece != ".") {
      parts.push_back(piece);
    }
    start = end + 1;
  }
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
  return out;
}

// The relationships part of `part`: "xl/_rels/workbook.xml.rels" for "xl/workbook.xml".
std::string RelationshipsOf(const std::string& part) {
  const std::string folder = FolderOfPart(part);
  return folder + "_rels/" + part.substr(folder.size()) + ".rels";
}

struct Relationship {
  std::string Type;
  std::string Target;
};

class RelationshipsHandler : public XmlHandler {
 public:
  std::map<std::string, Relationship> ById;
  std::vector<Relationship> InOrder;

  void Start(std::string_view name, XmlAttributes a) override {
    if (name != "Relationship") return;
    const auto id = XmlAttribute(a, "Id");
    const auto type = XmlAttribute(a, "Type");
    const auto target = XmlAttribute(a, "Target");
    const auto mode = XmlAttribute(a, "TargetMode");
    if (!type || !target) return;
    if (mode == "External") return;
    Relationship r{std::string(*type), std::string(*target)};
    if (id) ById.emplace(*id, r);
    InOrder.push_back(r);
  }
  void End(std::string_view) override {}
  void Text(std::string_view) override {}
};

struct SheetEntry {
  std::string Name;
  std::string RelationshipId;
};

class WorkbookHandler : public XmlHandler {
 public:
  std::string Root;
  bool Date1904 = false;
  std::vector<SheetEntry> Sheets;

  void Start(std::string_view name, XmlAttributes a) override {
    if (Root.empty()) Root = name;
    if (name == "workbookPr") {
      const auto d = XmlAttribute(a, "date1904");
      Date1904 = d == "1" || d == "true";
    } else if (name == "sheet") {
      const auto sheetName = XmlAttribute(a, "name");
      const auto id = XmlAttribute(a, "id");
      if (sheetName && id) Sheets.push_back({std::string(*sheetName), std::string(*id)});
    }
  }
  void End(std::string_view) override {}
  void Text(std::string_view) override {}
};

std::optional<long long> ParseInteger(std::string_view text) {
  long long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> ParseDouble(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '+')) text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A cell reference "B12" as 0-based column and row; nothing when it is none.
bool ParseReference(std::string_view ref, std::uint32_t& column, std::uint32_t& row) {
  std::size_t i = 0;
  std::uint64_t c = 0;
  while (i < ref.size() && ((ref[i] >= 'A' && ref[i] <= 'Z') || (ref[i] >= 'a' && ref[i] <= 'z'))) {
    c = c * 26 + static_cast<std::uint64_t>((ref[i] | 0x20) - 'a' + 1);
    if (c > MaxColumns) return false;
    ++i;
  }
  if (i == 0 || i == ref.size()) return false;
  const auto r = ParseInteger(ref.substr(i));
  if (!r || *r < 1 || *r > MaxRows) return false;
  column = static_cast<std::uint32_t>(c - 1);
  row = static_cast<std::uint32_t>(*r - 1);
  return true;
}

// An ISO 8601 date and time "2024-05-01T10:30:00" as a serial day number.
std::optional<double> IsoToSerial(std::string_view text, bool date1904) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0;
  double s = 0;
  if (text.size() < 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto year = ParseInteger(text.substr(0, 4));
  const auto month = ParseInteger(text.substr(5, 2));
  const auto day = ParseInteger(text.substr(8, 2));
  if (!year || !month || !day) return std::nullopt;
  y = static_cast<int>(*year), mo = static_cast<int>(*month), d = static_cast<int>(*day);
  if (text.size() >= 19 && text[10] == 'T') {
    const auto hour = ParseInteger(text.substr(11, 2));
    const auto minute = ParseInteger(text.substr(14, 2));
    std::string_view rest = text.substr(17);
    const std::size_t zone = rest.find_first_of("Z+-");
    const auto second = ParseDouble(rest.substr(0, zone));
    if (!hour || !minute || !second) return std::nullopt;
    h = static_cast<int>(*hour), mi = static_cast<int>(*minute), s = *second;
  }
  if (mo < 1 || mo > 12 || d < 1 || d > 31) return std::nullopt;
  // Days since 1970-01-01 (Howard Hinnant's algorithm), then from the system's first day.
  const int yy = y - (mo <= 2);
  const int era = (yy >= 0 ? yy : yy - 399) / 400;
  const int yoe = yy - era * 400;
  const int doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const long long days = static_cast<long long>(era) * 146097 + doe - 719468;
  double serial = date1904 ? static_cast<double>(days + 24107) : static_cast<double>(days + 25569);
  // Before 1900-03-01 the 1900 system counts the day that never was one day less.
  if (!date1904 && serial < 61) serial -= 1;
  return serial + (h * 3600 + mi * 60 + s) / 86400.0;
}

// The unit of an escape "_xHHHH_" at `at`, or nothing.
std::optional<std::uint32_t> EscapeAt(std::string_view text, std::size_t at) {
  if (at + 7 > text.size() || text[at] != '_' || text[at + 1] != 'x' || text[at + 6] != '_') {
    return std::nullopt;
  }
  std::uint32_t unit = 0;
  const auto [end, ec] = std::from_chars(text.data() + at + 2, text.data() + at + 6, unit, 16);
  if (ec != std::errc() || end != text.data() + at + 6) return std::nullopt;
  return unit;
}

// The text of a string item (<si> or <is>): its <t> elements, those of phonetic guides (<rPh>)
// left out, escapes replaced; appended to the string that Begin names. An item begun inside an
// unfinished one takes its place.
class StringItemReader {
 public:
  void Begin(std::string& out) {
    if (Open_ && Out_ == &out) out.resize(From_);
    Out_ = &out;
    From_ = out.size();
    Open_ = true;
    InText_ = false;
    Phonetic_ = 0;
  }
  void Start(std::string_view name) {
    if (name == "rPh") ++Phonetic_;
    if (name == "t" && Phonetic_ == 0) InText_ = true;
  }
  void End(std::string_view name) {
    if (name == "rPh" && Phonetic_ > 0) --Phonetic_;
    if (name == "t") InText_ = false;
  }
  void Text(std::string_view text) {
    if (InText_) Out_->append(text);
  }
  // The item has ended; once for each Begin.
  void Finish() {
    if (!Open_) return;
    Open_ = false;
    const std::string_view item = std::string_view(*Out_).substr(From_);
    if (item.find("_x") == std::string_view::npos) return;
    const std::string decoded = DecodeXmlEscapes(item);
    Out_->replace(From_, std::string::npos, decoded);
  }

 private:
  std::string* Out_ = nullptr;
  std::size_t From_ = 0;
  bool Open_ = false;
  bool InText_ = false;
  int Phonetic_ = 0;
};

// Converts `texts`, UTF-8 texts each followed by a NUL, to code page 932, and gives where each
// converted text ends (at its NUL). NUL stands for itself in both and in no cell's text: XML
// cannot hold it, and its escape is dropped.
std::vector<std::size_t> ConvertTexts(std::string& texts) {
  FromUtf8InPlace(texts);
  std::vector<std::size_t> ends;
  for (std::size_t at = 0; (at = texts.find('\0', at)) != std::string::npos; ++at) {
    ends.push_back(at);
  }
  return ends;
}

class SharedStringsHandler : public XmlHandler {
 public:
  // `partSize` is the size the part declares.
  explicit SharedStringsHandler(std::uint64_t partSize) {
    // The texts are shorter than their part: room made once, within reason, since the declared
    // size may lie.
    Texts.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(partSize, 32 << 20)));
  }

  // The strings, each followed by a NUL.
  std::string Texts;

  void Start(std::string_view name, XmlAttributes) override {
    if (name == "si") {
      InItem_ = true;
      Item_.Begin(Texts);
    } else if (InItem_) {
      Item_.Start(name);
    }
  }
  void End(std::string_view name) override {
    if (name == "si" && InItem_) {
      InItem_ = false;
      Item_.Finish();
      Texts.push_back('\0');
    } else if (InItem_) {
      Item_.End(name);
    }
  }
  void Text(std::string_view text) override {
    if (InItem_) Item_.Text(text);
  }

 private:
  bool InItem_ = false;
  StringItemReader Item_;
};

}  // namespace

struct WorkbookReader::Styles : public XmlHandler {
  std::unordered_map<int, std::string> Custom;
  std::vector<int> CellFormats;
  bool InCellXfs = false;
  bool InNumFmts = false;
  // Each code read once; the format of each cell style, General beyond them.
  std::map<std::string, NumberFormat, std::less<>> Compiled;
  std::vector<const NumberFormat*> ByStyle;
  const NumberFormat* General = nullptr;

  void Start(std::string_view name, XmlAttributes a) override {
    if (name == "numFmts") InNumFmts = true;
    if (name == "cellXfs") InCellXfs = true;
    if (name == "numFmt" && InNumFmts) {
      const auto id = XmlAttribute(a, "numFmtId");
      const auto code = XmlAttribute(a, "formatCode");
      if (id && code) {
        if (const auto n = ParseInteger(*id)) Custom[static_cast<int>(*n)] = *code;
      }
    }
    if (name == "xf" && InCellXfs) {
      const auto id = XmlAttribute(a, "numFmtId");
      const auto n = id ? ParseInteger(*id) : std::nullopt;
      CellFormats.push_back(n ? static_cast<int>(*n) : 0);
    }
  }
  void End(std::string_view name) override {
    if (name == "numFmts") InNumFmts = false;
    if (name == "cellXfs") InCellXfs = false;
  }
  void Text(std::string_view) override {}

  // Reads every style's code once it is known.
  void Compile() {
    auto compiled = [this](std::string_view code) {
      auto found = Compiled.find(code);
      if (found == Compiled.end()) found = Compiled.emplace(std::string(code), NumberFormat(code)).first;
      return &found->second;
    };
    General = compiled("General");
    for (const int id : CellFormats) {
      const auto custom = Custom.find(id);
      ByStyle.push_back(compiled(custom != Custom.end() ? std::string_view(custom->second)
                                                        : BuiltInNumberFormat(id)));
    }
  }

  // The format of cell style `index`.
  const NumberFormat& Format(std::size_t index) const {
    return index < ByStyle.size() ? *ByStyle[index] : *General;
  }
};

namespace {

// The kinds of cell the attribute t names.
enum class CellType { Number, Shared, Inline, Formula, Boolean, Error, Date };

CellType TypeOf(std::optional<std::string_view> t) {
  if (!t) return CellType::Number;
  const std::string_view type = *t;
  if (type == "s") return CellType::Shared;
  if (type == "inlineStr") return CellType::Inline;
  if (type == "str") return CellType::Formula;
  if (type == "b") return CellType::Boolean;
  if (type == "e") return CellType::Error;
  if (type == "d") return CellType::Date;
  return CellType::Number;
}

// Reads the cells of a sheet's part as they stream by. A shared string's cell keeps the
// string's number in Offset until the shared strings are known; the other cells' texts stand
// in Texts in the order of their cells, each followed by a NUL, in UTF-8 until ConvertTexts.
class SheetHandler : public XmlHandler {
 public:
  // `partSize` is the size the part declares.
  SheetHandler(const WorkbookReader::Styles& styles, bool date1904, std::uint64_t partSize)
      : Styles_(styles), Date1904_(date1904) {
    // About one cell in 40 bytes of the part, a text in 8: room made once for a sheet of a
    // million cells at most, since the declared size may lie.
    const std::uint64_t size = std::min<std::uint64_t>(partSize, 40 << 20);
    Cells.Cells.reserve(static_cast<std::size_t>(size / 40));
    Cells.Texts.reserve(static_cast<std::size_t>(size / 8));
  }

  // What has been read; a shared string's cell holds its number in Offset.
  SheetCells Cells;

  std::vector<std::string> Merges;

  void Start(std::string_view name, XmlAttributes a) override {
    if (InCell_) {
      if (name == "v") {
        InValue_ = true;
      } else if (name == "is") {
        InInline_ = true;
        InlineValue_.clear();
        Inline_.Begin(InlineValue_);
      } else if (InInline_) {
        Inline_.Start(name);
      }
      return;
    }
    if (name == "c") {
      InCell_ = true;
      BeginCell(XmlAttribute(a, "r"), XmlAttribute(a, "s"), XmlAttribute(a, "t"));
    } else if (name == "row") {
      const auto r = XmlAttribute(a, "r");
      if (r) {
        const auto n = ParseInteger(*r);
        if (!n || *n < 1 || *n > MaxRows) Damaged("行番号「" + std::string(*r) + "」");
        Row_ = static_cast<std::uint32_t>(*n - 1);
      } else {
        Row_ = Started_ ? Row_ + 1 : 0;
        if (Row_ >= MaxRows) Damaged("行が多すぎます");
      }
      Started_ = true;
      NextColumn_ = 0;
    } else if (name == "mergeCell") {
      if (const auto ref = XmlAttribute(a, "ref")) Merges.emplace_back(*ref);
    }
  }

  void End(std::string_view name) override {
    if (!InCell_) return;
    if (name == "c") {
      InCell_ = false;
      Finish();
    } else if (name == "v") {
      InValue_ = false;
      HasValue_ = true;
    } else if (name == "is") {
      InInline_ = false;
      HasValue_ = true;
      Inline_.Finish();
    } else if (InInline_) {
      Inline_.End(name);
    }
  }

  // Most cells, as spreadsheets write them: <c r="B2" s="1" t="s"><v>12</v></c>, the
  // attributes s and t optional and in either order, the value of letters, digits and . + -.
  std::size_t Element(std::string_view text) override {
    if (InCell_ || text.size() < 16 || text[1] != 'c' || text[2] != ' ') return 0;
    std::size_t i = 3;
    // A value of letters and digits in double quotes after `name`, at i.
    auto attribute = [&](char name, std::optional<std::string_view>& value) {
      if (value || i + 3 >= text.size() || text[i] != name || text[i + 1] != '=' ||
          text[i + 2] != '"') {
        return false;
      }
      const std::size_t from = i + 3;
      std::size_t end = from;
      while (end < text.size() && IsAlphanumeric(text[end])) ++end;
      if (end == from || end == text.size() || text[end] != '"') return false;
      value = text.substr(from, end - from);
      i = end + 1;
      return true;
    };
    std::optional<std::string_view> r, s, t;
    if (!attribute('r', r)) return 0;
    while (i < text.size() && text[i] == ' ') {
      ++i;
      if (!attribute('s', s) && !attribute('t', t)) return 0;
    }
    constexpr std::string_view Open = "><v>", Close = "</v></c>";
    if (text.substr(i, Open.size()) != Open) return 0;
    i += Open.size();
    const std::size_t from = i;
    while (i < text.size() && (IsAlphanumeric(text[i]) || text[i] == '.' || text[i] == '+' ||
                               text[i] == '-')) {
      ++i;
    }
    if (i == from || text.substr(i, Close.size()) != Close) return 0;
    BeginCell(r, s, t);
    Value_.assign(text.substr(from, i - from));
    HasValue_ = true;
    Finish();
    return i + Close.size();
  }

  void Text(std::string_view text) override {
    if (InValue_) {
      Value_ += text;
    } else if (InInline_) {
      Inline_.Text(text);
    }
  }

 private:
  void Add(std::string_view text) {
    if (text.empty()) return;
    SheetCells::Cell cell;
    cell.Row = CellRow_;
    cell.Column = static_cast<std::uint16_t>(Column_);
    Cells.Texts += text;
    Cells.Texts.push_back('\0');
    Cells.Cells.push_back(cell);
  }

  static bool IsAlphanumeric(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  }

  // A cell starts, with the values of its attributes r, s and t.
  void BeginCell(std::optional<std::string_view> r, std::optional<std::string_view> s,
                 std::optional<std::string_view> t) {
    Value_.clear();
    HasValue_ = false;
    InInline_ = false;
    // An inline cell without its <is> must not show the previous inline cell's text.
    InlineValue_.clear();
    std::uint32_t column = NextColumn_, row = Row_;
    if (r && !ParseReference(*r, column, row)) Damaged("セル番地「" + std::string(*r) + "」");
    if (!r && column >= MaxColumns) Damaged("列が多すぎます");
    Column_ = column;
    CellRow_ = row;
    NextColumn_ = column + 1;
    Type_ = TypeOf(t);
    const auto style = s ? ParseInteger(*s) : std::nullopt;
    Style_ = style && *style >= 0 ? static_cast<std::size_t>(*style) : 0;
  }

  void Finish() {
    if (!HasValue_) return;
    switch (Type_) {
      case CellType::Inline:
        Add(InlineValue_);
        break;
      case CellType::Shared: {
        const auto index = ParseInteger(Value_);
        if (!index || *index < 0 || *index > UINT32_MAX) {
          Damaged("共有文字列の番号「" + Value_ + "」");
        }
        SheetCells::Cell cell;
        cell.Row = CellRow_;
        cell.Column = static_cast<std::uint16_t>(Column_);
        cell.Offset = static_cast<std::uint32_t>(*index);
        cell.Shared = true;
        Cells.Cells.push_back(cell);
        break;
      }
      case CellType::Formula:
        Add(DecodeXmlEscapes(Value_));
        break;
      case CellType::Boolean:
        Add(Value_ == "1" || Value_ == "true" ? "TRUE" : "FALSE");
        break;
      case CellType::Error:
        Add(Value_);
        break;
      case CellType::Date: {
        const auto serial = IsoToSerial(Value_, Date1904_);
        Add(serial ? Styles_.Format(Style_).Format(*serial, Date1904_) : Value_);
        break;
      }
      case CellType::Number: {
        // Not a number after all: shown as it stands.
        const auto number = ParseDouble(Value_);
        Add(number ? Styles_.Format(Style_).Format(*number, Date1904_) : Value_);
        break;
      }
    }
  }

  const WorkbookReader::Styles& Styles_;
  bool Date1904_;
  bool Started_ = false;
  std::uint32_t Row_ = 0;
  std::uint32_t NextColumn_ = 0;
  bool InCell_ = false;
  bool InValue_ = false;
  bool InInline_ = false;
  bool HasValue_ = false;
  std::uint32_t Column_ = 0;
  std::uint32_t CellRow_ = 0;
  CellType Type_ = CellType::Number;
  std::size_t Style_ = 0;
  std::string Value_;
  std::string InlineValue_;
  StringItemReader Inline_;
};

// Reads part `index` quickly with PlainXmlScanner into `handler`; false when it gave up.
bool ScanPart(const WorkbookZip& zip, std::uint64_t index, std::uint64_t limit,
              XmlHandler& handler) {
  PlainXmlScanner scanner(handler);
  bool whole = false;
  zip.ReadOn(index, limit, [&](std::string_view text, bool last) {
    const auto used = scanner.Scan(text, last);
    whole = used && last;
    return used;
  });
  return whole;
}

// The handler that `make` gives, told of part `index`: read quickly where the part keeps to
// plain XML, else a new one told of it through expat, which decides what the quick reading
// would not.
template <typename Make>
auto ParsePart(const WorkbookZip& zip, std::uint64_t index, std::uint64_t limit, const Make& make) {
  {
    auto handler = make();
    if (ScanPart(zip, index, limit, handler)) return handler;
  }
  auto handler = make();
  XmlStream stream(handler, zip.Name(index));
  zip.Read(index, limit, [&](std::string_view piece) { stream.Feed(piece); });
  stream.Finish();
  return handler;
}

}  // namespace

std::string DecodeXmlEscapes(std::string_view text) {
  if (text.find("_x") == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto unit = EscapeAt(text, i);
    if (!unit) {
      out.push_back(text[i++]);
      continue;
    }
    i += 7;
    std::uint32_t cp = *unit;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      const auto low = EscapeAt(text, i);
      if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
        i += 7;
      } else {
        cp = 0xFFFD;
      }
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    // A character XML could not hold but a cell's text cannot use either.
    if (cp == 0) continue;
    AppendUtf8(out, cp);
  }
  return out;
}

WorkbookReader::WorkbookReader(std::string_view bytes, const WorkbookLimits& limits)
    : Bytes_(bytes),
      Zip_(std::make_unique<WorkbookZip>(bytes)),
      Limits_(limits),
      Styles_(std::make_unique<Styles>()) {
  const WorkbookZip& zip = *Zip_;
  const auto packageRels = zip.Find("_rels/.rels");
  if (!packageRels) {
    if (const auto mimetype = zip.Find("mimetype")) {
      if (zip.ReadAll(*mimetype, 256).starts_with("application/vnd.oasis.opendocument.spreadsheet")) {
        NotWorkbook(
            "OpenDocument スプレッドシート（.ods）は読み込めません。表計算ソフトで開き、「Excel "
            "ブック (*.xlsx)」の形式で保存し直してから指定してください。");
      }
    }
    NotWorkbook("zip ファイルですが、Excel ブック（.xlsx、.xlsm）ではありません。");
  }
  const auto top =
      ParsePart(zip, *packageRels, Limits_.OtherBytes, [] { return RelationshipsHandler(); });
  std::string workbookPart;
  for (const Relationship& r : top.InOrder) {
    if (EndsWith(r.Type, "/officeDocument")) {
      workbookPart = ResolvePart("", r.Target);
      break;
    }
  }
  if (workbookPart.empty()) {
    NotWorkbook("zip ファイルですが、Excel ブック（.xlsx、.xlsm）ではありません。");
  }
  if (EndsWith(workbookPart, ".bin")) {
    NotWorkbook(
        "Excel バイナリ ブック（.xlsb）は読み込めません。Excel で開き、「名前を付けて保存」で"
        "「Excel ブック (*.xlsx)」を選んで保存し直してから指定してください。");
  }
  const auto workbookIndex = zip.Find(workbookPart);
  if (!workbookIndex) Damaged("「" + workbookPart + "」がありません");
  const auto workbook =
      ParsePart(zip, *workbookIndex, Limits_.OtherBytes, [] { return WorkbookHandler(); });
  if (workbook.Root != "workbook") {
    NotWorkbook("zip ファイルですが、Excel ブック（.xlsx、.xlsm）ではありません。");
  }
  Date1904_ = workbook.Date1904;
  RelationshipsHandler rels;
  if (const auto relsIndex = zip.Find(RelationshipsOf(workbookPart))) {
    rels = ParsePart(zip, *relsIndex, Limits_.OtherBytes, [] { return RelationshipsHandler(); });
  }
  const std::string folder = FolderOfPart(workbookPart);
  for (const SheetEntry& sheet : workbook.Sheets) {
    const auto found = rels.ById.find(sheet.RelationshipId);
    if (found == rels.ById.end() || !EndsWith(found->second.Type, "/worksheet")) continue;
    Sheets_.push_back({sheet.Name, ResolvePart(folder, found->second.Target)});
  }
  if (Sheets_.empty()) {
    throw WorkbookError(WorkbookProblem::NoSheet, "ブックにワークシートがありません。");
  }
  for (const Relationship& r : rels.InOrder) {
    const std::string part = ResolvePart(folder, r.Target);
    if (EndsWith(r.Type, "/styles")) {
      if (const auto index = zip.Find(part)) {
        *Styles_ = ParsePart(zip, *index, Limits_.OtherBytes, [] { return Styles(); });
      }
    } else if (EndsWith(r.Type, "/sharedStrings")) {
      SharedPart_ = zip.Find(part);
    }
  }
  Styles_->Compile();
}

WorkbookReader::~WorkbookReader() = default;

SheetCells WorkbookReader::ReadSheet(std::size_t index) const {
  const SheetInfo& sheet = Sheets_.at(index);
  const auto part = Zip_->Find(sheet.Part);
  if (!part) Damaged("シート「" + sheet.Name + "」の「" + sheet.Part + "」がありません");
  auto shared = std::make_shared<std::string>();
  std::vector<std::size_t> sharedEnds, textEnds;
  std::optional<SheetHandler> handler;
  RunTogether(
      [&] {
        if (!SharedPart_) return;
        // An archive of its own: libzip's archives take one thread at a time, even to read.
        const WorkbookZip zip(Bytes_);
        const std::uint64_t size = zip.DeclaredSize(*SharedPart_);
        *shared = ParsePart(zip, *SharedPart_, Limits_.SharedStringBytes,
                            [&] { return SharedStringsHandler(size); }).Texts;
        sharedEnds = ConvertTexts(*shared);
      },
      [&] {
        const std::uint64_t size = Zip_->DeclaredSize(*part);
        handler.emplace(ParsePart(*Zip_, *part, Limits_.SheetBytes, [&] {
          return SheetHandler(*Styles_, Date1904_, size);
        }));
        textEnds = ConvertTexts(handler->Cells.Texts);
      });
  SheetCells cells = std::move(handler->Cells);
  // Each cell's text: a shared string by its number, the others' one after the other.
  auto place = [](SheetCells::Cell& cell, const std::vector<std::size_t>& ends, std::size_t k) {
    if (ends[k] > UINT32_MAX) {
      throw WorkbookError(WorkbookProblem::TooLarge,
                          "シートが大きすぎます（セルの文字が多すぎます）。");
    }
    cell.Offset = static_cast<std::uint32_t>(k == 0 ? 0 : ends[k - 1] + 1);
    cell.Length = static_cast<std::uint32_t>(ends[k]) - cell.Offset;
  };
  std::size_t next = 0;
  for (SheetCells::Cell& cell : cells.Cells) {
    if (cell.Shared) {
      const std::size_t k = cell.Offset;
      if (k >= sharedEnds.size()) Damaged("共有文字列の番号「" + std::to_string(k) + "」");
      place(cell, sharedEnds, k);
    } else {
      if (next >= textEnds.size()) Damaged("セルの値");
      place(cell, textEnds, next++);
    }
  }
  cells.SharedTexts = std::move(shared);
  auto before = [](const SheetCells::Cell& a, const SheetCells::Cell& b) {
    return a.Row != b.Row ? a.Row < b.Row : a.Column < b.Column;
  };
  if (!std::is_sorted(cells.Cells.begin(), cells.Cells.end(), before)) {
    std::stable_sort(cells.Cells.begin(), cells.Cells.end(), before);
  }
  // Two cells at one place: the first written stands.
  cells.Cells.erase(std::unique(cells.Cells.begin(), cells.Cells.end(),
                                [](const SheetCells::Cell& a, const SheetCells::Cell& b) {
                                  return a.Row == b.Row && a.Column == b.Column;
                                }),
                    cells.Cells.end());
  // A merged area shows its top-left cell's value only.
  for (const std::string& ref : handler->Merges) {
    const std::size_t colon = ref.find(':');
    if (colon == std::string::npos) continue;
    std::uint32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    if (!ParseReference(std::string_view(ref).substr(0, colon), c1, r1) ||
        !ParseReference(std::string_view(ref).substr(colon + 1), c2, r2)) {
      continue;
    }
    auto from = std::lower_bound(cells.Cells.begin(), cells.Cells.end(),
                                 SheetCells::Cell{r1, 0, false, 0, 0}, before);
    for (auto cell = from; cell != cells.Cells.end() && cell->Row <= r2; ++cell) {
      const bool inside = cell->Column >= c1 && cell->Column <= c2;
      if (inside && !(cell->Row == r1 && cell->Column == c1)) cell->Length = 0;
    }
  }
  cells.Cells.erase(std::remove_if(cells.Cells.begin(), cells.Cells.end(),
                                   [](const SheetCells::Cell& c) { return c.Length == 0; }),
                    cells.Cells.end());
  return cells;
}

}  // namespace sorano
