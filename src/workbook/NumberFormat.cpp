#include "workbook/NumberFormat.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

namespace sorano {
namespace {

// A number as decimal digits: |value| = 0.Digits × 10^Exponent, at most 15 significant digits
// (what a spreadsheet keeps), Digits without leading zeros; empty Digits for zero.
struct Decimal {
  std::string Digits;
  int Exponent = 0;
};

Decimal ToDecimal(double value) {
  Decimal d;
  value = std::fabs(value);
  if (value == 0 || !std::isfinite(value)) return d;
  // "d.dddddddddddddde±XX", free of the locale's decimal point.
  char text[40];
  const auto written = std::to_chars(text, text + sizeof text - 1, value,
                                     std::chars_format::scientific, 14);
  *written.ptr = '\0';
  d.Digits.push_back(text[0]);
  const char* p = text + 2;
  for (; *p != 'e'; ++p) d.Digits.push_back(*p);
  d.Exponent = std::atoi(p + 1) + 1;
  while (!d.Digits.empty() && d.Digits.back() == '0') d.Digits.pop_back();
  return d;
}

// True for a whole number below 1e15 (0 and above): all its digits are significant ones.
bool IsWholeNumber(double v) { return v >= 0 && v < 1e15 && v == std::floor(v); }

// The digits of such a number, without leading zeros ("" for 0).
std::string WholeDigits(double v) {
  char text[24];
  const auto written = std::to_chars(text, text + sizeof text, static_cast<long long>(v));
  std::string digits(text, written.ptr);
  return digits == "0" ? std::string() : digits;
}

// The integer digits and `decimals` fraction digits of |value|, rounded half away from zero.
void RoundDecimal(const Decimal& d, int decimals, std::string& integer, std::string& fraction) {
  // Digits up to the kept position, as one run: integer digits then fraction digits.
  const int kept = d.Exponent + decimals;
  std::string run;
  if (kept > 0) {
    for (int i = 0; i < kept; ++i) {
      run.push_back(i < static_cast<int>(d.Digits.size()) ? d.Digits[static_cast<std::size_t>(i)]
                                                            : '0');
    }
  }
  const bool up = kept >= 0 && kept < static_cast<int>(d.Digits.size()) &&
                  d.Digits[static_cast<std::size_t>(kept)] >= '5';
  std::string all = run;
  if (up) {
    int i = static_cast<int>(all.size()) - 1;
    while (i >= 0 && all[static_cast<std::size_t>(i)] == '9') all[static_cast<std::size_t>(i--)] = '0';
    if (i >= 0) {
      ++all[static_cast<std::size_t>(i)];
    } else {
      all.insert(all.begin(), '1');
    }
  }
  // The kept digits (one more after a carry), the last `decimals` of them the fraction's.
  const int length = static_cast<int>(all.size());
  if (length <= decimals) {
    integer.clear();
    fraction = std::string(static_cast<std::size_t>(decimals - length), '0') + all;
  } else {
    integer = all.substr(0, static_cast<std::size_t>(length - decimals));
    fraction = all.substr(static_cast<std::size_t>(length - decimals));
  }
  const std::size_t first = integer.find_first_not_of('0');
  integer = first == std::string::npos ? std::string() : integer.substr(first);
}

// ---------------------------------------------------------------------------------------------
// Sections and tokens of a code.

enum class Kind {
  Literal,      // text shown as it is
  Digit,        // 0, # or ?
  Point,        // the decimal point
  Comma,        // a thousands separator or a scaling comma
  Percent,      // %
  Exponent,     // E+ or E-
  Slash,        // the fraction bar
  At,           // @, the text
  Year,         // y...
  Month,        // m... (or minutes, decided later)
  Minute,       // m... after an hour or before a second
  Day,          // d...
  Weekday,      // aaa, aaaa
  Hour,         // h...
  Second,       // s...
  SubSecond,    // .0, .00, .000 after seconds
  AmPm,         // AM/PM or A/P
  EraYear,      // e...
  EraName,      // g...
  Elapsed,      // [h], [mm], [ss]
  General,      // the word General inside a code
};

struct Token {
  Kind K;
  std::string Text;  // the literal, or the letters of a date token
  int Count = 0;     // the letters of a date token; the digits of a sub-second
};

struct Condition {
  enum Op { None, Less, LessEqual, Greater, GreaterEqual, Equal, NotEqual } O = None;
  double Value = 0;

  bool Holds(double v) const {
    switch (O) {
      case None: return true;
      case Less: return v < Value;
      case LessEqual: return v <= Value;
      case Greater: return v > Value;
      case GreaterEqual: return v >= Value;
      case Equal: return v == Value;
      case NotEqual: return v != Value;
    }
    return true;
  }
};

struct Section {
  std::vector<Token> Tokens;
  Condition When;
  bool Date = false;
  bool Empty = true;
};

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithNoCase(std::string_view s, std::size_t at, std::string_view word) {
  if (at + word.size() > s.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k) {
    if (Lower(s[at + k]) != Lower(word[k])) return false;
  }
  return true;
}

void AddLiteral(Section& s, std::string_view text) {
  if (!s.Tokens.empty() && s.Tokens.back().K == Kind::Literal) {
    s.Tokens.back().Text += text;
  } else {
    s.Tokens.push_back({Kind::Literal, std::string(text)});
  }
}

// The length of the UTF-8 character that starts with `c`.
std::size_t Utf8Length(unsigned char c) {
  return c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
}

// A bracketed item "[...]" at the start of `inside` (without the brackets).
void ReadBracket(Section& s, std::string_view inside) {
  if (inside.empty()) return;
  const char first = inside[0];
  if (first == '<' || first == '>' || first == '=') {
    std::size_t k = 1;
    Condition c;
    if (first == '<' && k < inside.size() && inside[k] == '=') {
      c.O = Condition::LessEqual, ++k;
    } else if (first == '<' && k < inside.size() && inside[k] == '>') {
      c.O = Condition::NotEqual, ++k;
    } else if (first == '>' && k < inside.size() && inside[k] == '=') {
      c.O = Condition::GreaterEqual, ++k;
    } else {
      c.O = first == '<' ? Condition::Less : first == '>' ? Condition::Greater : Condition::Equal;
    }
    const std::string_view number = inside.substr(k);
    std::from_chars(number.data(), number.data() + number.size(), c.Value);
    s.When = c;
    return;
  }
  if (first == '$') {
    // [$text-locale]: the text before the dash is shown (a currency sign), the locale not.
    const std::size_t dash = inside.find('-');
    AddLiteral(s, inside.substr(1, dash == std::string_view::npos ? std::string_view::npos : dash - 1));
    return;
  }
  const char c = Lower(first);
  bool elapsed = c == 'h' || c == 'm' || c == 's';
  for (const char x : inside) elapsed = elapsed && Lower(x) == c;
  if (elapsed) {
    s.Tokens.push_back({Kind::Elapsed, std::string(1, c), static_cast<int>(inside.size())});
    s.Date = true;
  }
  // Colours, [DBNum..], [natnum..] and the like change no text here.
}

std::vector<Section> ParseSections(std::string_view code) {
  std::vector<Section> sections(1);
  for (std::size_t i = 0; i < code.size();) {
    Section& s = sections.back();
    const char c = code[i];
    const char l = Lower(c);
    if (c != ';') s.Empty = false;
    if (c == ';') {
      sections.emplace_back();
      ++i;
    } else if (c == '"') {
      const std::size_t end = code.find('"', i + 1);
      AddLiteral(s, code.substr(i + 1, (end == std::string_view::npos ? code.size() : end) - i - 1));
      i = end == std::string_view::npos ? code.size() : end + 1;
    } else if (c == '\\' || c == '!') {
      if (i + 1 < code.size()) {
        const std::size_t n = Utf8Length(static_cast<unsigned char>(code[i + 1]));
        AddLiteral(s, code.substr(i + 1, n));
        i += 1 + n;
      } else {
        ++i;
      }
    } else if (c == '_') {
      // The width of the next character, as a space.
      AddLiteral(s, " ");
      i += i + 1 < code.size() ? 1 + Utf8Length(static_cast<unsigned char>(code[i + 1])) : 1;
    } else if (c == '*') {
      // A fill character repeats to the cell's width, which a text has not.
      i += i + 1 < code.size() ? 1 + Utf8Length(static_cast<unsigned char>(code[i + 1])) : 1;
    } else if (c == '[') {
      const std::size_t end = code.find(']', i);
      if (end == std::string_view::npos) {
        i = code.size();
      } else {
        ReadBracket(s, code.substr(i + 1, end - i - 1));
        i = end + 1;
      }
    } else if (StartsWithNoCase(code, i, "general")) {
      s.Tokens.push_back({Kind::General, {}});
      i += 7;
    } else if (StartsWithNoCase(code, i, "am/pm")) {
      s.Tokens.push_back({Kind::AmPm, "AM/PM"});
      s.Date = true;
      i += 5;
    } else if (StartsWithNoCase(code, i, "a/p")) {
      s.Tokens.push_back({Kind::AmPm, std::string(code.substr(i, 3))});
      s.Date = true;
      i += 3;
    } else if (c == '0' || c == '#' || c == '?') {
      s.Tokens.push_back({Kind::Digit, std::string(1, c)});
      ++i;
    } else if (c == '.') {
      // After seconds, a point with zeros shows parts of a second.
      if (s.Date && i + 1 < code.size() && code[i + 1] == '0') {
        std::size_t n = 0;
        while (i + 1 + n < code.size() && code[i + 1 + n] == '0') ++n;
        s.Tokens.push_back({Kind::SubSecond, {}, static_cast<int>(std::min<std::size_t>(n, 3))});
        i += 1 + n;
      } else {
        s.Tokens.push_back({Kind::Point, "."});
        ++i;
      }
    } else if (c == ',') {
      s.Tokens.push_back({Kind::Comma, ","});
      ++i;
    } else if (c == '%') {
      s.Tokens.push_back({Kind::Percent, "%"});
      ++i;
    } else if (c == '@') {
      s.Tokens.push_back({Kind::At, "@"});
      ++i;
    } else if (l == 'e' && i + 1 < code.size() && (code[i + 1] == '+' || code[i + 1] == '-')) {
      s.Tokens.push_back({Kind::Exponent, std::string(1, code[i + 1])});
      i += 2;
    } else if (c == '/') {
      s.Tokens.push_back({Kind::Slash, "/"});
      ++i;
    } else if (l == 'y' || l == 'm' || l == 'd' || l == 'h' || l == 's' || l == 'e' || l == 'g' ||
               (l == 'a' && StartsWithNoCase(code, i, "aaa"))) {
      std::size_t n = 0;
      while (i + n < code.size() && Lower(code[i + n]) == l) ++n;
      const Kind k = l == 'y'   ? Kind::Year
                     : l == 'm' ? Kind::Month
                     : l == 'd' ? Kind::Day
                     : l == 'h' ? Kind::Hour
                     : l == 's' ? Kind::Second
                     : l == 'e' ? Kind::EraYear
                     : l == 'g' ? Kind::EraName
                                : Kind::Weekday;
      s.Tokens.push_back({k, {}, static_cast<int>(n)});
      s.Date = true;
      i += n;
    } else {
      const std::size_t n = Utf8Length(static_cast<unsigned char>(c));
      AddLiteral(s, code.substr(i, n));
      i += n;
    }
  }
  // An "m" right after an hour (literals between) or right before a second means minutes.
  for (Section& s : sections) {
    Kind previous = Kind::Literal;
    for (std::size_t k = 0; k < s.Tokens.size(); ++k) {
      Token& t = s.Tokens[k];
      if (t.K == Kind::Literal) continue;
      if (t.K == Kind::Month && t.Count <= 2) {
        bool beforeSecond = false;
        for (std::size_t j = k + 1; j < s.Tokens.size(); ++j) {
          if (s.Tokens[j].K == Kind::Literal) continue;
          beforeSecond = s.Tokens[j].K == Kind::Second ||
                         (s.Tokens[j].K == Kind::Elapsed && s.Tokens[j].Text == "s");
          break;
        }
        if (previous == Kind::Hour || previous == Kind::Elapsed || beforeSecond) t.K = Kind::Minute;
      }
      previous = t.K;
    }
  }
  return sections;
}

// ---------------------------------------------------------------------------------------------
// Dates and times.

struct CivilDate {
  int Year, Month, Day;
};

// Days since 1970-01-01 to a date (Howard Hinnant's algorithm).
CivilDate FromDays(long long z) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long y = yoe + era * 400;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  const long long d = doy - (153 * mp + 2) / 5 + 1;
  const long long m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

// 1899-12-30 and 1904-01-01 as days since 1970-01-01.
constexpr long long Base1900 = -25569;
constexpr long long Base1904 = -24107;

struct Era {
  CivilDate Start;
  const char* Letter;
  const char* Short;
  const char* Name;
};

constexpr Era Eras[] = {
    {{2019, 5, 1}, "R", "令", "令和"},
    {{1989, 1, 8}, "H", "平", "平成"},
    {{1926, 12, 25}, "S", "昭", "昭和"},
    {{1912, 7, 30}, "T", "大", "大正"},
    {{1868, 9, 8}, "M", "明", "明治"},
};

bool NotBefore(const CivilDate& a, const CivilDate& b) {
  if (a.Year != b.Year) return a.Year > b.Year;
  if (a.Month != b.Month) return a.Month > b.Month;
  return a.Day >= b.Day;
}

const char* const MonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};
const char* const DayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const JapaneseDays[] = {"日", "月", "火", "水", "木", "金", "土"};

std::string Padded(long long n, int width) {
  std::string s = std::to_string(n);
  while (static_cast<int>(s.size()) < width) s.insert(s.begin(), '0');
  return s;
}

std::optional<std::string> FormatDate(double value, const Section& s, bool date1904) {
  if (value < 0 || value > 2958465.999999) return std::nullopt;
  int subDigits = 0;
  bool twelve = false;
  for (const Token& t : s.Tokens) {
    if (t.K == Kind::SubSecond) subDigits = std::max(subDigits, t.Count);
    if (t.K == Kind::AmPm) twelve = true;
  }
  // Rounded to what is shown: whole seconds, or the parts of a second the code shows.
  long long unit = 1000;
  for (int k = 0; k < subDigits; ++k) unit /= 10;
  const long long ms = std::llround(value * 86400000.0 / static_cast<double>(unit)) * unit;
  const long long days = ms / 86400000;
  const long long inDay = ms % 86400000;
  CivilDate date{};
  long long weekdayDays = 0;
  if (date1904) {
    date = FromDays(Base1904 + days);
    weekdayDays = Base1904 + days;
  } else if (days == 0) {
    date = {1900, 1, 0};
    weekdayDays = Base1900 + 1;
  } else if (days == 60) {
    // The day that never was, which spreadsheets keep for Lotus's sake.
    date = {1900, 2, 29};
    weekdayDays = Base1900 + 61;
  } else {
    const long long shifted = days < 60 ? days + 1 : days;
    date = FromDays(Base1900 + shifted);
    weekdayDays = Base1900 + shifted;
  }
  // 1970-01-01 was a Thursday.
  const int weekday = static_cast<int>(((weekdayDays % 7) + 7 + 4) % 7);
  const long long hour = inDay / 3600000;
  const long long minute = inDay / 60000 % 60;
  const long long second = inDay / 1000 % 60;
  const long long millis = inDay % 1000;
  const Era* era = nullptr;
  for (const Era& e : Eras) {
    if (NotBefore(date, e.Start)) {
      era = &e;
      break;
    }
  }
  std::string out;
  for (const Token& t : s.Tokens) {
    switch (t.K) {
      case Kind::Year:
        out += t.Count <= 2 ? Padded(date.Year % 100, 2) : Padded(date.Year, 4);
        break;
      case Kind::Month:
        if (t.Count == 1) out += std::to_string(date.Month);
        else if (t.Count == 2) out += Padded(date.Month, 2);
        else if (t.Count == 3) out += std::string(MonthNames[date.Month - 1]).substr(0, 3);
        else if (t.Count == 5) out += MonthNames[date.Month - 1][0];
        else out += MonthNames[date.Month - 1];
        break;
      case Kind::Minute:
        out += t.Count == 1 ? std::to_string(minute) : Padded(minute, 2);
        break;
      case Kind::Day:
        if (t.Count == 1) out += std::to_string(date.Day);
        else if (t.Count == 2) out += Padded(date.Day, 2);
        else if (t.Count == 3) out += std::string(DayNames[weekday]).substr(0, 3);
        else out += DayNames[weekday];
        break;
      case Kind::Weekday:
        out += JapaneseDays[weekday];
        if (t.Count >= 4) out += "曜日";
        break;
      case Kind::Hour: {
        long long h = hour;
        if (twelve) h = h % 12 == 0 ? 12 : h % 12;
        out += t.Count == 1 ? std::to_string(h) : Padded(h, 2);
        break;
      }
      case Kind::Second:
        out += t.Count == 1 ? std::to_string(second) : Padded(second, 2);
        break;
      case Kind::SubSecond:
        out.push_back('.');
        out += Padded(millis, 3).substr(0, static_cast<std::size_t>(t.Count));
        break;
      case Kind::AmPm:
        if (t.Text.size() == 3) {
          out += hour < 12 ? t.Text.substr(0, 1) : t.Text.substr(2, 1);
        } else {
          out += hour < 12 ? "AM" : "PM";
        }
        break;
      case Kind::Elapsed: {
        const long long total = t.Text == "h" ? ms / 3600000 : t.Text == "m" ? ms / 60000 : ms / 1000;
        out += Padded(total, t.Count);
        break;
      }
      case Kind::EraYear:
        if (era == nullptr) {
          out += std::to_string(date.Year);
        } else {
          const int year = date.Year - era->Start.Year + 1;
          out += t.Count >= 2 ? Padded(year, 2) : std::to_string(year);
        }
        break;
      case Kind::EraName:
        if (era != nullptr) out += t.Count == 1 ? era->Letter : t.Count == 2 ? era->Short : era->Name;
        break;
      case Kind::Literal:
        out += t.Text;
        break;
      case Kind::Point:
      case Kind::Comma:
      case Kind::Percent:
      case Kind::Slash:
      case Kind::Digit:
        out += t.K == Kind::Digit ? "" : t.Text;
        break;
      default:
        break;
    }
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Numbers.

// Fills the placeholders `digits` (each '0', '#' or '?', with the literals that stand between
// them in `between`: between[k] precedes placeholder k) from the right with `number`'s digits;
// digits beyond the placeholders go in front of the first.
std::string FillInteger(const std::string& number, const std::vector<char>& digits,
                        const std::vector<std::string>& between, bool grouping) {
  std::string n = number;
  if (grouping) {
    std::string grouped;
    for (std::size_t k = 0; k < n.size(); ++k) {
      if (k > 0 && (n.size() - k) % 3 == 0) grouped.push_back(',');
      grouped.push_back(n[k]);
    }
    // Grouped digits are placed as a whole: commas are no placeholders.
    n = grouped;
  }
  // Right to left: each placeholder takes one character of n (a digit, or a group comma with
  // the digit before it).
  std::vector<std::string> taken(digits.size());
  std::size_t pos = n.size();
  for (std::size_t k = digits.size(); k-- > 0;) {
    if (pos > 0) {
      std::size_t start = pos - 1;
      if (start > 0 && n[start - 1] == ',' && k > 0) {
        // the comma goes with this digit, in front of it
        --start;
      }
      taken[k] = n.substr(start, pos - start);
      pos = start;
    } else {
      taken[k].clear();
      if (digits[k] != '#') taken[k].push_back(digits[k] == '0' ? '0' : ' ');
    }
  }
  std::string out;
  for (std::size_t k = 0; k < digits.size(); ++k) {
    out += between[k];
    if (k == 0) out += n.substr(0, pos);
    out += taken[k];
  }
  if (digits.empty()) out += n;
  return out;
}

std::string FormatFraction(double value, const std::vector<Token>& tokens, std::size_t slash) {
  // Placeholders before the bar: the whole part (the run before a literal) and the numerator.
  std::vector<std::size_t> before, after;
  for (std::size_t k = 0; k < slash; ++k) {
    if (tokens[k].K == Kind::Digit) before.push_back(k);
  }
  std::string fixedDenominator;
  for (std::size_t k = slash + 1; k < tokens.size(); ++k) {
    if (tokens[k].K == Kind::Digit) after.push_back(k);
    if (tokens[k].K == Kind::Literal && after.empty()) {
      for (const char c : tokens[k].Text) {
        if (c >= '0' && c <= '9') fixedDenominator.push_back(c);
      }
    }
  }
  // The numerator is the last run of placeholders before the bar; a whole part stands before it
  // when a literal separates two runs.
  std::size_t numeratorStart = slash;
  while (numeratorStart > 0 && tokens[numeratorStart - 1].K == Kind::Digit) --numeratorStart;
  const bool whole = numeratorStart > 0 && !before.empty() && before.front() < numeratorStart;
  // Beyond whole numbers of fifteen digits a fraction says nothing, and would not fit.
  if (!(std::fabs(value) < 1e15)) return FormatGeneral(value);
  double v = std::fabs(value);
  long long integer = 0;
  if (whole) {
    integer = static_cast<long long>(std::floor(v));
    v -= static_cast<double>(integer);
  }
  long long bestNum = 0, bestDen = 1;
  if (!fixedDenominator.empty()) {
    // A denominator of up to six digits; more would mean nothing on a screen.
    const std::string_view digits = std::string_view(fixedDenominator).substr(0, 6);
    std::from_chars(digits.data(), digits.data() + digits.size(), bestDen);
    bestDen = std::max(1LL, bestDen);
    bestNum = std::llround(v * static_cast<double>(bestDen));
  } else {
    const int places = std::max<int>(1, std::min<int>(3, static_cast<int>(after.size())));
    long long most = 1;
    for (int k = 0; k < places; ++k) most *= 10;
    double bestError = 2;
    for (long long den = 1; den < most; ++den) {
      const long long num = std::llround(v * static_cast<double>(den));
      const double error = std::fabs(v - static_cast<double>(num) / static_cast<double>(den));
      if (error < bestError - 1e-12) {
        bestError = error;
        bestNum = num;
        bestDen = den;
      }
    }
  }
  if (whole && bestNum == bestDen) {
    ++integer;
    bestNum = 0;
  }
  std::string out;
  if (value < 0) out += "-";
  bool numeratorDone = false;
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    const Token& t = tokens[k];
    if (t.K == Kind::Literal) {
      out += t.Text;
    } else if (t.K == Kind::Slash) {
      out += "/";
    } else if (t.K == Kind::Digit) {
      if (whole && k < numeratorStart) {
        if (k == before.front()) out += integer == 0 ? "" : std::to_string(integer);
      } else if (k < slash) {
        if (!numeratorDone) out += std::to_string(bestNum);
        numeratorDone = true;
      } else if (!after.empty() && k == after.front()) {
        out += std::to_string(bestDen);
      }
    }
  }
  // A denominator given as a literal ("# ?/8") has been written with the literals.
  return out;
}

std::string FormatNumberSection(double value, const Section& s) {
  const std::vector<Token>& tokens = s.Tokens;
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    if (tokens[k].K == Kind::Slash && k > 0) {
      bool digitBefore = false, digitAfter = false;
      for (std::size_t j = 0; j < k; ++j) digitBefore |= tokens[j].K == Kind::Digit;
      for (std::size_t j = k + 1; j < tokens.size(); ++j) {
        digitAfter |= tokens[j].K == Kind::Digit ||
                      (tokens[j].K == Kind::Literal && tokens[j].Text.find_first_of("0123456789") == 0);
      }
      if (digitBefore && digitAfter) return FormatFraction(value, tokens, k);
    }
  }
  // Where the parts of the number stand.
  std::size_t firstDigit = tokens.size(), point = tokens.size(), exponent = tokens.size();
  int percents = 0;
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    const Kind kind = tokens[k].K;
    if (kind == Kind::Digit) {
      if (firstDigit == tokens.size()) firstDigit = k;
    } else if (kind == Kind::Point && point == tokens.size() && exponent == tokens.size()) {
      point = k;
    } else if (kind == Kind::Exponent && exponent == tokens.size()) {
      exponent = k;
    } else if (kind == Kind::Percent) {
      ++percents;
    }
  }
  const bool hasGeneral = std::any_of(tokens.begin(), tokens.end(),
                                      [](const Token& t) { return t.K == Kind::General; });
  if (firstDigit == tokens.size() && !hasGeneral) {
    // Only literals: the text itself.
    std::string out;
    for (const Token& t : tokens) {
      if (t.K != Kind::At) out += t.Text;
    }
    return out;
  }
  double v = std::fabs(value);
  for (int k = 0; k < percents; ++k) v *= 100;
  const std::size_t integerEnd = std::min(point, exponent);
  // Commas: between integer placeholders they group; right after the last integer one they
  // scale by a thousand each.
  bool grouping = false;
  int scaling = 0;
  for (std::size_t k = 0; k < integerEnd && k < tokens.size(); ++k) {
    if (tokens[k].K != Kind::Comma) continue;
    bool digitAfter = false;
    for (std::size_t j = k + 1; j < integerEnd; ++j) {
      if (tokens[j].K == Kind::Digit) {
        digitAfter = true;
        break;
      }
    }
    if (digitAfter && k > firstDigit) {
      grouping = true;
    } else if (!digitAfter && k > firstDigit) {
      ++scaling;
    }
  }
  for (int k = 0; k < scaling; ++k) v /= 1000;
  // The placeholders of each part, with the literals before each.
  std::vector<char> intDigits, fracDigits, expDigits;
  std::vector<std::string> intBetween;
  std::string pending;
  std::string prefix;
  bool started = false;
  for (std::size_t k = 0; k < integerEnd; ++k) {
    const Token& t = tokens[k];
    if (t.K == Kind::Digit) {
      intDigits.push_back(t.Text[0]);
      intBetween.push_back(started ? pending : std::string());
      if (!started) prefix += pending;
      pending.clear();
      started = true;
    } else if (t.K == Kind::Literal || t.K == Kind::Percent) {
      pending += t.Text;
    }
  }
  if (!started) {
    prefix += pending;
    pending.clear();
  }
  std::string afterInteger = pending;
  pending.clear();
  std::size_t fracEnd = exponent;
  for (std::size_t k = point + 1; k < fracEnd && point < tokens.size(); ++k) {
    if (tokens[k].K == Kind::Digit) fracDigits.push_back(tokens[k].Text[0]);
  }
  const int decimals = static_cast<int>(fracDigits.size());
  std::string expSign;
  if (exponent < tokens.size()) {
    expSign = tokens[exponent].Text;
    for (std::size_t k = exponent + 1; k < tokens.size(); ++k) {
      if (tokens[k].K == Kind::Digit) expDigits.push_back(tokens[k].Text[0]);
    }
  }
  int exp10 = 0;
  if (exponent < tokens.size() && v != 0) {
    const Decimal d = ToDecimal(v);
    const int intPlaces = std::max<int>(1, static_cast<int>(intDigits.size()));
    // Engineering forms ("##0.0E+0") keep the exponent a multiple of the integer places.
    if (intPlaces > 1 && !intDigits.empty() && intDigits.front() == '#') {
      const int e = d.Exponent - 1;
      exp10 = static_cast<int>(std::floor(static_cast<double>(e) / intPlaces)) * intPlaces;
    } else {
      exp10 = d.Exponent - intPlaces;
    }
    v = v / std::pow(10.0, exp10);
    // Rounding may carry into one more integer digit.
    std::string i, f;
    RoundDecimal(ToDecimal(v), decimals, i, f);
    if (static_cast<int>(i.size()) > intPlaces && !(intPlaces > 1 && intDigits.front() == '#')) {
      ++exp10;
      v /= 10;
    }
  }
  std::string integer, fraction;
  if (IsWholeNumber(v)) {
    // Most numbers of an address book are whole: their digits need no rounding.
    integer = WholeDigits(v);
    fraction.assign(static_cast<std::size_t>(decimals), '0');
  } else {
    RoundDecimal(ToDecimal(v), decimals, integer, fraction);
  }
  // Placeholders of the fraction: '#' drops trailing zeros, '?' turns them into spaces.
  for (std::size_t k = fracDigits.size(); k-- > 0;) {
    if (fraction[k] != '0' || fracDigits[k] == '0') break;
    fraction[k] = fracDigits[k] == '?' ? ' ' : '\x01';
  }
  fraction.erase(std::remove(fraction.begin(), fraction.end(), '\x01'), fraction.end());
  const bool negative = value < 0;
  std::string out = negative ? "-" : "";
  out += prefix;
  out += FillInteger(integer, intDigits, intBetween, grouping);
  out += afterInteger;
  // The rest in order: the point, the fraction's digits with their literals, the exponent.
  std::size_t fracUsed = 0;
  for (std::size_t k = integerEnd; k < tokens.size(); ++k) {
    const Token& t = tokens[k];
    if (k == point) {
      out += ".";
    } else if (t.K == Kind::Digit && k < exponent) {
      if (fracUsed < fraction.size()) out += fraction[fracUsed];
      ++fracUsed;
    } else if (k == exponent) {
      out += "E";
      if (exp10 < 0) {
        out += "-";
      } else if (expSign == "+") {
        out += "+";
      }
      std::string e = std::to_string(std::abs(exp10));
      while (e.size() < expDigits.size()) e.insert(e.begin(), '0');
      out += e;
    } else if (t.K == Kind::Digit) {
      // exponent digits, written with the exponent
    } else if (t.K == Kind::Literal || t.K == Kind::Percent) {
      out += t.Text;
    }
  }
  return out;
}

}  // namespace

std::string_view BuiltInNumberFormat(int id) {
  switch (id) {
    case 1: return "0";
    case 2: return "0.00";
    case 3: return "#,##0";
    case 4: return "#,##0.00";
    case 5: return "\"¥\"#,##0;\"¥\"\\-#,##0";
    case 6: return "\"¥\"#,##0;[Red]\"¥\"\\-#,##0";
    case 7: return "\"¥\"#,##0.00;\"¥\"\\-#,##0.00";
    case 8: return "\"¥\"#,##0.00;[Red]\"¥\"\\-#,##0.00";
    case 9: return "0%";
    case 10: return "0.00%";
    case 11: return "0.00E+00";
    case 12: return "# ?/?";
    case 13: return "# ?\?/?\?";
    case 14: return "yyyy/m/d";
    case 15: return "d-mmm-yy";
    case 16: return "d-mmm";
    case 17: return "mmm-yy";
    case 18: return "h:mm AM/PM";
    case 19: return "h:mm:ss AM/PM";
    case 20: return "h:mm";
    case 21: return "h:mm:ss";
    case 22: return "yyyy/m/d h:mm";
    case 27: case 36: case 50: case 57: return "[$-411]ge.m.d";
    case 28: case 29: case 51: case 54: case 58:
      return "[$-411]ggge\"年\"m\"月\"d\"日\"";
    case 30: return "m/d/yy";
    case 31: return "yyyy\"年\"m\"月\"d\"日\"";
    case 32: return "h\"時\"mm\"分\"";
    case 33: return "h\"時\"mm\"分\"ss\"秒\"";
    case 34: case 52: case 55: return "yyyy\"年\"m\"月\"";
    case 35: case 53: case 56: return "m\"月\"d\"日\"";
    case 37: return "#,##0 ;(#,##0)";
    case 38: return "#,##0 ;[Red](#,##0)";
    case 39: return "#,##0.00;(#,##0.00)";
    case 40: return "#,##0.00;[Red](#,##0.00)";
    case 41: return "_ * #,##0_ ;_ * \\-#,##0_ ;_ * \"-\"_ ;_ @_ ";
    case 42: return "_ \"¥\"* #,##0_ ;_ \"¥\"* \\-#,##0_ ;_ \"¥\"* \"-\"_ ;_ @_ ";
    case 43: return "_ * #,##0.00_ ;_ * \\-#,##0.00_ ;_ * \"-\"??_ ;_ @_ ";
    case 44: return "_ \"¥\"* #,##0.00_ ;_ \"¥\"* \\-#,##0.00_ ;_ \"¥\"* \"-\"??_ ;_ @_ ";
    case 45: return "mm:ss";
    case 46: return "[h]:mm:ss";
    case 47: return "mm:ss.0";
    case 48: return "##0.0E+0";
    case 49: return "@";
    default: return "General";
  }
}

std::string FormatGeneral(double value) {
  if (!std::isfinite(value)) return "#NUM!";
  if (value == 0) return "0";
  if (IsWholeNumber(std::fabs(value))) {
    std::string s = value < 0 ? "-" : "";
    s += WholeDigits(std::fabs(value));
    return s;
  }
  const double magnitude = std::fabs(value);
  char text[64];
  if (magnitude >= 1e15 || magnitude < 1e-9) {
    // "1.50000e+20" -> "1.5E+20"
    const auto written = std::to_chars(text, text + sizeof text, value,
                                       std::chars_format::scientific, 5);
    const std::string s(text, written.ptr);
    const std::size_t e = s.find('e');
    std::string mantissa = s.substr(0, e);
    while (mantissa.back() == '0') mantissa.pop_back();
    if (mantissa.back() == '.') mantissa.pop_back();
    return mantissa + "E" + s.substr(e + 1);
  }
  // The shortest text that reads back as the number, cut to 15 significant digits: written out
  // in full, never with an exponent.
  const Decimal d = ToDecimal(value);
  std::string integer, fraction;
  const int decimals = std::max(0, static_cast<int>(d.Digits.size()) - d.Exponent);
  RoundDecimal(d, decimals, integer, fraction);
  std::string s;
  if (value < 0) s.push_back('-');
  s += integer.empty() ? std::string("0") : integer;
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (!fraction.empty()) {
    s.push_back('.');
    s += fraction;
  }
  return s;
}

struct NumberFormat::Sections {
  std::vector<Section> All;
  // The sections that take numbers (the text section takes none), three at most, and whether
  // any of them has a condition: the same for every number.
  std::vector<const Section*> Numeric;
  bool Conditional = false;
};

NumberFormat::NumberFormat(std::string_view code)
    : Sections_(std::make_unique<Sections>(Sections{ParseSections(code), {}, false})) {
  std::vector<const Section*>& numeric = Sections_->Numeric;
  for (const Section& s : Sections_->All) {
    const bool text = std::any_of(s.Tokens.begin(), s.Tokens.end(),
                                  [](const Token& t) { return t.K == Kind::At; });
    if (!text || numeric.empty()) numeric.push_back(&s);
  }
  if (numeric.size() > 3) numeric.resize(3);
  Sections_->Conditional = std::any_of(numeric.begin(), numeric.end(), [](const Section* s) {
    return s->When.O != Condition::None;
  });
}

NumberFormat::~NumberFormat() = default;
NumberFormat::NumberFormat(NumberFormat&&) noexcept = default;
NumberFormat& NumberFormat::operator=(NumberFormat&&) noexcept = default;

std::string FormatNumber(double value, std::string_view code, bool date1904) {
  return NumberFormat(code).Format(value, date1904);
}

std::string NumberFormat::Format(double value, bool date1904) const {
  if (!std::isfinite(value)) return FormatGeneral(value);
  const std::vector<const Section*>& numeric = Sections_->Numeric;
  const bool conditional = Sections_->Conditional;
  const Section* chosen = nullptr;
  bool showSign = true;
  if (conditional) {
    for (const Section* s : numeric) {
      if (s->When.O != Condition::None && s->When.Holds(value)) {
        chosen = s;
        break;
      }
    }
    if (chosen == nullptr) {
      for (const Section* s : numeric) {
        if (s->When.O == Condition::None) {
          chosen = s;
          break;
        }
      }
    }
    if (chosen == nullptr) return FormatGeneral(value);
    // A section chosen by its own condition for negative numbers shows them without the sign
    // when it is not the first.
    showSign = chosen == numeric.front() || chosen->When.O == Condition::None;
  } else if (numeric.size() == 1) {
    chosen = numeric[0];
  } else if (value < 0) {
    chosen = numeric[1];
    showSign = false;
  } else if (value == 0 && numeric.size() >= 3) {
    chosen = numeric[2];
  } else {
    chosen = numeric[0];
  }
  if (chosen->Empty) return {};
  // A number under the text format alone ("@") shows as under General.
  const bool general =
      chosen->Tokens.size() == 1 &&
      (chosen->Tokens.front().K == Kind::General || chosen->Tokens.front().K == Kind::At);
  if (general) {
    std::string s = FormatGeneral(showSign ? value : std::fabs(value));
    return s;
  }
  if (chosen->Date) {
    if (auto text = FormatDate(value, *chosen, date1904)) return *text;
    return FormatGeneral(value);
  }
  const bool hasDigits = std::any_of(chosen->Tokens.begin(), chosen->Tokens.end(),
                                     [](const Token& t) { return t.K == Kind::Digit; });
  if (!hasDigits) {
    const bool hasGeneral = std::any_of(chosen->Tokens.begin(), chosen->Tokens.end(),
                                        [](const Token& t) { return t.K == Kind::General; });
    std::string out;
    for (const Token& t : chosen->Tokens) {
      if (t.K == Kind::General) out += FormatGeneral(showSign ? value : std::fabs(value));
      else if (t.K != Kind::At) out += t.Text;
    }
    if (!hasGeneral && out.empty()) return {};
    return out;
  }
  return FormatNumberSection(showSign ? value : std::fabs(value), *chosen);
}

}  // namespace sorano
