#include "postaldata/PostalText.h"

#include <array>
#include <set>
#include <vector>

#include "postal/PostalTexts.h"
#include "postaldata/PostalDataError.h"
#include "stringlist/CommaText.h"
#include "stringlist/Cp932.h"

namespace sorano {
namespace {

// The fields of each kind: how many, where the code and the prefecture stand.
struct Layout {
  std::size_t Fields, Code, Prefecture;
};
constexpr Layout KenAllLayout{15, 2, 6};
constexpr Layout JigyosyoLayout{13, 7, 3};

const std::set<std::string>& PrefectureNames() {
  static const std::set<std::string> names(JapanPrefectures().begin(), JapanPrefectures().end());
  return names;
}

// The next line at `pos` by the string-list rules; false at the end of the text.
bool NextLine(std::string_view text, std::size_t& pos, std::string_view& line, bool& broken) {
  if (pos >= text.size()) return false;
  std::size_t end = pos;
  while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
  line = text.substr(pos, end - pos);
  broken = end < text.size();
  pos = end;
  if (pos < text.size()) {
    pos += (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ? 2 : 1;
  }
  return true;
}

bool IsTrailByte(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// False when the line holds a byte that is no code page 932 character or a control character
// (what a conversion from UTF-8 puts where code page 932 has no character).
bool IsCp932Line(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(line[i]);
    if (IsLeadByte(b)) {
      if (i + 1 >= line.size() || !IsTrailByte(static_cast<unsigned char>(line[i + 1]))) {
        return false;
      }
      ++i;
    } else if (b < 0x20 || b == 0x7F || b == 0x80 || b == 0xA0 || b >= 0xFD) {
      return false;
    }
  }
  return true;
}

bool IsSevenDigits(std::string_view s) {
  if (s.size() != 7) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

[[noreturn]] void RefuseLine(long long line, const std::string& reasonUtf8) {
  RefusePostalData(std::to_string(line) + " 行目：" + reasonUtf8);
}

// Opening minus closing full-width parentheses in a town area.
int OpenParentheses(std::string_view town) {
  static const std::string open = FromUtf8("（"), close = FromUtf8("）");
  int depth = 0;
  for (std::size_t i = 0; i < town.size(); i += CharLength(town, i)) {
    if (town.compare(i, 2, open) == 0) ++depth;
    if (town.compare(i, 2, close) == 0) --depth;
  }
  return depth;
}

// Follows KEN_ALL's lines as they are joined: a town area whose "（" is not closed on its line
// goes on over the following lines of the same code until it is.
class TownAreaJoin {
 public:
  // True when the line of `fields` goes on with the town area of the lines before it. Takes
  // every line in turn.
  bool Continues(const std::vector<std::string_view>& fields) {
    if (fields.size() != KenAllLayout.Fields) {
      Depth_ = 0;
      return false;
    }
    if (Depth_ > 0 && fields[KenAllLayout.Code] == Code_) {
      Depth_ += OpenParentheses(fields[8]);
      return true;
    }
    Depth_ = OpenParentheses(fields[8]);
    Code_ = fields[KenAllLayout.Code];
    return false;
  }

 private:
  int Depth_ = 0;
  std::string Code_;
};

// One KEN_ALL line in Japan Post's own quoting: the text fields 2 to 9 quoted.
void AppendKenAllLine(const std::vector<std::string>& fields, std::string& out) {
  for (std::size_t k = 0; k < fields.size(); ++k) {
    if (k > 0) out += ',';
    const bool quoted = k >= 1 && k <= 8;
    if (quoted) out += '"';
    for (char c : fields[k]) {
      if (c == '"') out += '"';
      out += c;
    }
    if (quoted) out += '"';
  }
  out += "\r\n";
}

}  // namespace

const char* InstalledName(PostalKind kind) {
  return kind == PostalKind::KenAll ? "KEN_ALL.CSV" : "JIGYOSYO.CSV";
}

PostalCheck ValidatePostalText(std::string_view text, const ValidationRules& rules) {
  if (text.empty()) RefusePostalData("ファイルが空です。");
  PostalCheck check;
  Layout layout = KenAllLayout;
  std::set<std::string_view> seen;
  std::vector<std::string_view> fields;
  std::string scratch;
  std::size_t pos = 0;
  std::string_view line;
  bool broken = false;
  long long number = 0;
  TownAreaJoin join;
  long long joined = 0;
  while (NextLine(text, pos, line, broken)) {
    ++number;
    if (!IsCp932Line(line)) {
      RefuseLine(number,
                 "コードページ 932（シフトJIS）の文字ではないもの、または制御文字があります。");
    }
    SplitCommaTextViews(line, fields, scratch);
    if (number == 1) {
      if (fields.size() == JigyosyoLayout.Fields) {
        layout = JigyosyoLayout;
        check.Kind = PostalKind::Jigyosyo;
      } else if (fields.size() != KenAllLayout.Fields) {
        RefuseLine(number, "項目が " + std::to_string(fields.size()) +
                               " 個あります。KEN_ALL.CSV は 15 個、JIGYOSYO.CSV は 13 個です。");
      }
    }
    if (fields.size() != layout.Fields) {
      RefuseLine(number, "項目が " + std::to_string(fields.size()) + " 個あります（" +
                             std::to_string(layout.Fields) + " 個のはずです）。");
    }
    if (!IsSevenDigits(fields[layout.Code])) {
      RefuseLine(number,
                 "郵便番号「" + ToUtf8(fields[layout.Code]) + "」が 7 桁の数字ではありません。");
    }
    const std::string_view prefecture = fields[layout.Prefecture];
    if (!seen.contains(prefecture)) {
      if (!PrefectureNames().contains(std::string(prefecture))) {
        RefuseLine(number,
                   "都道府県名「" + ToUtf8(prefecture) + "」は 47 都道府県のどれでもありません。");
      }
      seen.insert(prefecture);
    }
    if (check.Kind == PostalKind::KenAll && join.Continues(fields)) ++joined;
  }
  if (!broken)
    RefuseLine(number, "最後の行が改行で終わっていません（ファイルが途中で切れています）。");
  check.Lines = number;
  check.Records = number - joined;
  check.Prefectures = static_cast<int>(seen.size());
  const long long minimum = rules.MinimumRecords >= 0          ? rules.MinimumRecords
                            : check.Kind == PostalKind::KenAll ? 100000
                                                               : 10000;
  if (rules.AllPrefectures && check.Prefectures < 47) {
    RefusePostalData("47 都道府県のうち " + std::to_string(check.Prefectures) +
                     " しかありません（ファイルの一部しかありません）。");
  }
  if (check.Records < minimum) {
    RefusePostalData("レコードが " + std::to_string(check.Records) + " 件しかありません（" +
                     std::to_string(minimum) + " 件以上のはずです）。");
  }
  return check;
}

std::string JoinSplitTownAreas(std::string_view text, long long* joined) {
  std::string out;
  out.reserve(text.size() + text.size() / 64);
  long long folded = 0;
  std::vector<std::string_view> fields;
  std::string scratch;
  std::vector<std::string> whole;
  bool open = false;  // `whole` holds a town area that may go on
  TownAreaJoin join;
  auto flush = [&] {
    if (open) AppendKenAllLine(whole, out);
    open = false;
  };
  std::size_t pos = 0;
  std::string_view line;
  bool broken = false;
  while (NextLine(text, pos, line, broken)) {
    SplitCommaTextViews(line, fields, scratch);
    // Only a line that opens a town area lets the next ones go on with it.
    if (join.Continues(fields)) {
      whole[5] += fields[5];
      whole[8] += fields[8];
      ++folded;
      continue;
    }
    flush();
    if (fields.size() == KenAllLayout.Fields && OpenParentheses(fields[8]) > 0) {
      whole.assign(fields.begin(), fields.end());
      open = true;
      continue;
    }
    out.append(line).append("\r\n");
  }
  flush();
  if (joined != nullptr) *joined = folded;
  return out;
}

}  // namespace sorano
