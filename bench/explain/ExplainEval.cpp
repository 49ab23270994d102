// Measures the judgement and the explanations on Japan Post's real files and on real address
// books:
//   - records made from every KEN_ALL line whose code agrees with the address, written as
//     Japan Post writes it and in the notations real books use (prefecture or county left out,
//     ヶ for ケ, kanji numerals, 大字, old kanji, a town's 町 left out, a designated city's ward
//     left out, half width): none may need the user, none may get another code;
//   - the same records with a damaged code (one digit changed, two neighbours swapped, the
//     leading zero dropped, another town of the same city): every one must need the user, with
//     the right code first;
//   - every business code, recognised with its office;
//   - optionally a real address book: how many records get each judgement, and samples of each
//     to read.
//
//   sorano-explain-eval KEN_ALL.CSV JIGYOSYO.CSV [--seed N]
//       [--book BOOK.csv --postal C --address C[,C...] [--name C] [--header] [--samples N]]
// Columns count from 1. Nothing is written; the figures go to standard output (UTF-8).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "addressbook/AddressBook.h"
#include "explain/AddressIndex.h"
#include "explain/ExplainColumns.h"
#include "explain/RecordExplainer.h"
#include "platform/RecordingMessageBox.h"
#include "postal/CheckProgram.h"
#include "postal/PostalTexts.h"
#include "postal/TextNormalisation.h"
#include "stringlist/CommaText.h"
#include "stringlist/Cp932.h"
#include "stringlist/FileIo.h"

namespace {

using namespace sorano;
using Clock = std::chrono::steady_clock;

// Turns a UTF-8 literal into the text encoding the engine and the files use, so every comparison
// below sees matching bytes.
std::string U(const char* utf8) { return FromUtf8(utf8); }

// One KEN_ALL record with its town joined over lines.
struct Line {
  std::string Code, Prefecture, City, Town;
};

// Joins a town that runs over several lines. While the previous line has the same code and city
// and its town has more opening than closing full-width parentheses, the next line's town is
// appended to it.
std::vector<Line> ReadKenAll(const std::string& path) {
  std::vector<Line> lines;
  std::vector<std::string> f;
  const std::string open = U("（"), close = U("）");
  auto depth = [&](const std::string& t) {
    int d = 0;
    // Steps one character at a time with CharLength, so the trailing byte of a two-byte character
    // is never read as the start of a parenthesis.
    for (std::size_t i = 0; i < t.size(); i += CharLength(t, i)) {
      if (t.compare(i, 2, open) == 0) ++d;
      if (t.compare(i, 2, close) == 0) --d;
    }
    return d;
  };
  for (const std::string& text : SplitLines(ReadWholeFile(path))) {
    SplitCommaText(text, f);
    if (f.size() < 9) continue;
    // For example, a town that ends in "（１～" has depth 1, so the next line "３丁目）" with the same
    // code and city is appended, and the depth falls back to 0.
    if (!lines.empty() && lines.back().Code == f[2] && lines.back().City == f[7] &&
        depth(lines.back().Town) > 0) {
      lines.back().Town += f[8];
      continue;
    }
    lines.push_back({f[2], f[6], f[7], f[8]});
  }
  return lines;
}

// A record made from a line: its address fields and the code that is right for it.
struct Record {
  std::string Code;
  std::array<std::string, 4> Address;
  // The index into the joined lines, used later to find the prefecture, city and town again for
  // variants and damage.
  std::size_t Line = 0;
};

// The number a range remark starts with and ends with, when it is one plain range or number of
// 丁目, 番地 or 地割 ("１～１９丁目", "第９地割～第１１地割", "３丁目"); false otherwise.
bool PlainRange(const std::string& remark, long& low, long& high, std::string& unit) {
  // Folds to half width first, so full-width digits and the tilde compare as ASCII.
  const std::string folded = ToHalfWidth(remark);
  for (const char* u : {"丁目", "番地", "地割"}) {
    const std::string cu = U(u);
    if (!folded.ends_with(cu)) continue;
    std::string body = folded.substr(0, folded.size() - cu.size());
    const std::string dai = U("第"), tilde = ToHalfWidth(U("～"));
    std::string cleaned;
    // Drops every 第 and every repeat of the unit inside the body, so "第9地割～第11地割" becomes "9～11".
    for (std::size_t i = 0; i < body.size();) {
      if (body.compare(i, dai.size(), dai) == 0) {
        i += dai.size();
      } else if (body.compare(i, cu.size(), cu) == 0) {
        i += cu.size();
      } else {
        cleaned += body[i++];
      }
    }
    // Without a tilde both ends are the whole text, so "3丁目" gives the range 3 to 3.
    const std::size_t t = cleaned.find(tilde);
    const std::string a = cleaned.substr(0, t),
                      b = t == std::string::npos ? a : cleaned.substr(t + tilde.size());
    // More than five digits is refused, which keeps stol within range.
    if (a.empty() || b.empty() || a.find_first_not_of("0123456789") != std::string::npos ||
        b.find_first_not_of("0123456789") != std::string::npos || a.size() > 5 || b.size() > 5) {
      return false;
    }
    low = std::stol(a);
    high = std::stol(b);
    unit = cu;
    // A reversed range such as 10～3 returns false; AddressOf relies on this, since it draws within
    // high - low + 1.
    return low <= high;
  }
  return false;
}

// The number in ASCII digits, or in full width when `wide` is set.
std::string Digits(long n, bool wide) {
  std::string s = std::to_string(n);
  return wide ? ToFullWidth(s) : s;
}

// The address a person would write for the line, or false when the line names no town (the
// city's own codes) or its remark is not one this program can turn into an address.
bool AddressOf(const Line& line, std::mt19937& random, std::string& town, bool& cityOnly) {
  cityOnly = false;
  const std::string stem = TownStem(line.Town);
  // The width is drawn once per line, so every number in one address has the same width.
  const bool wide = random() % 2 == 0;
  // Codes that cover the whole city get only a lot number such as "12-3" after the city.
  // `cityOnly` keeps these records out of the damaged sets and out of the same-city list.
  if (line.Town == U("以下に掲載がない場合") || stem.ends_with(U("一円")) ||
      stem.ends_with(U("の次に番地がくる場合"))) {
    cityOnly = true;
    town =
        Digits(1 + random() % 30, wide) + (wide ? U("－") : "-") + Digits(1 + random() % 9, wide);
    return true;
  }
  // With no remark, the town stem gets a made-up block and lot, such as stem + "12-3".
  const std::size_t open = FindCharacters(line.Town, U("（"));
  if (open == std::string::npos) {
    town = stem + Digits(1 + random() % 30, wide) + (wide ? U("－") : "-") +
           Digits(1 + random() % 9, wide);
    return true;
  }
  // open + 2 steps over the two-byte opening parenthesis; the remark ends at the last closing one.
  std::string remark = line.Town.substr(open + 2);
  if (const std::size_t close = remark.rfind(U("）")); close != std::string::npos) {
    remark.resize(close);
  }
  long low = 0, high = 0;
  std::string unit;
  // Remarks that exclude buildings, or that cover the rest of the town, give the bare stem with no
  // number.
  if (remark == U("次のビルを除く") || remark == U("その他")) {
    town = stem;
  } else if (remark == U("地階・階層不明")) {
    town = stem;
  } else if (remark.ends_with(U("階")) &&
             ToHalfWidth(remark.substr(0, remark.size() - 2)).find_first_not_of("0123456789") ==
                 std::string::npos) {
    // A remark of digits followed by 階 is kept whole after the stem.
    town = stem + remark;
  } else if (PlainRange(remark, low, high, unit)) {
    // Draws n evenly over the range, so "１～１９丁目" gives one of 19 values.
    const long n = low + static_cast<long>(random() % static_cast<unsigned long>(high - low + 1));
    // Half the time the number gets a hyphen and a lot instead of its unit; 地割 always keeps its
    // unit.
    const bool hyphen = unit != U("地割") && random() % 2 == 0;
    town = stem + Digits(n, wide) +
           (hyphen ? std::string(wide ? U("－") : "-") + Digits(1 + random() % 9, wide) : unit);
  } else {
    // Any other remark leaves the line out, and main counts it as unusable.
    return false;
  }
  return true;
}

// Splits the address over fields 1 and 2 now and then, as books do.
std::array<std::string, 4> Fields(const std::string& prefecture, const std::string& city,
                                  const std::string& town, std::mt19937& random) {
  // Three equally likely splits: everything in field 1; the prefecture alone, then city and town;
  // or prefecture and city, then the town.
  switch (random() % 3) {
    case 0:
      return {prefecture + city + town, "", "", ""};
    case 1:
      return {prefecture, city + town, "", ""};
    default:
      return {prefecture + city, town, "", ""};
  }
}

// Every occurrence of `from` in `text` replaced by `to`, at character boundaries.
std::string Replaced(const std::string& text, const std::string& from, const std::string& to) {
  std::string out;
  // When there is no match, the loop steps a whole character, so `from` only matches at the start
  // of a character.
  for (std::size_t i = 0; i < text.size();) {
    if (text.compare(i, from.size(), from) == 0) {
      out += to;
      i += from.size();
    } else {
      const std::size_t n = CharLength(text, i);
      out.append(text, i, n);
      i += n;
    }
  }
  return out;
}

// The notations real books use, each a way to write a line's address differently without
// naming another place. A variant applies to a record when it changes its text.
struct Variant {
  const char* Name;
  // Writes (prefecture, city, town) differently; false when it does not apply.
  bool (*Apply)(std::string& prefecture, std::string& city, std::string& town,
                const std::set<std::string>& cityTowns);
};

bool ChangeIn(std::string& text, const std::vector<std::pair<const char*, const char*>>& pairs) {
  const std::string before = text;
  // The pairs are applied in order, each to the output of the one before. In the ツ/ノ variant, ノ
  // becomes の before 之 becomes ノ, so 之 ends as ノ.
  for (const auto& [from, to] : pairs) text = Replaced(text, U(from), U(to));
  return text != before;
}

const Variant Variants[] = {
    {"prefecture left out",
     [](std::string& p, std::string&, std::string&, const std::set<std::string>&) {
       p.clear();
       return true;
     }},
    {"county left out",
     [](std::string&, std::string& c, std::string&, const std::set<std::string>&) {
       const std::string_view without = CityWithoutCounty(c);
       if (without.empty()) return false;
       c = std::string(without);
       return true;
     }},
    {"ward left out",
     [](std::string&, std::string& c, std::string&, const std::set<std::string>&) {
       const std::size_t shi = FindCharacters(c, U("市"));
       // Needs a 市 and a trailing 区 with at least one character between them. Cutting at shi + 2
       // keeps the text up to 市, so for "札幌市中央区" (市 at byte 4) only "札幌市" is left.
       if (shi == std::string::npos || !c.ends_with(U("区")) || shi + 2 >= c.size() - 2) {
         return false;
       }
       c.resize(shi + 2);
       return true;
     }},
    {"ヶ, が and ケ",
     [](std::string&, std::string& c, std::string& t, const std::set<std::string>&) {
       // Uses | rather than ||, so the town is still changed when the city already was.
       return (ChangeIn(c, {{"ケ", "ヶ"}}) | ChangeIn(t, {{"ケ", "ヶ"}, {"が", "ヶ"}})) != 0;
     }},
    {"arabic numerals",
     [](std::string&, std::string&, std::string& t, const std::set<std::string>&) {
       // 北十一条西 written 北11条西, as the fold reads kanji numerals.
       const std::string arabic = FoldNotation(t, FoldNumerals);
       // Compares with the fold that has no flags, so the variant applies only when numerals are
       // what change.
       if (arabic == FoldNotation(t, 0)) return false;
       t = arabic;
       return true;
     }},
    {"大字 or 字",
     [](std::string&, std::string&, std::string& t, const std::set<std::string>&) {
       // Skipped when the town is empty or starts with an ASCII digit, as a city-wide lot number
       // does.
       if (t.empty() || (t[0] >= '0' && t[0] <= '9')) return false;
       t = U("大字") + t;
       return true;
     }},
    {"old kanji",
     [](std::string&, std::string& c, std::string& t, const std::set<std::string>&) {
       const std::vector<std::pair<const char*, const char*>> old = {
           {"沢", "澤"}, {"浜", "濱"}, {"辺", "邊"}, {"崎", "﨑"}, {"高", "髙"}, {"富", "冨"},
           {"恵", "惠"}, {"広", "廣"}, {"徳", "德"}, {"曽", "曾"}, {"島", "嶋"}, {"桜", "櫻"},
           {"竜", "龍"}, {"条", "條"}, {"国", "國"}, {"関", "關"}, {"斎", "齋"}, {"蛍", "螢"}};
       return (ChangeIn(c, old) | ChangeIn(t, old)) != 0;
     }},
    {"small ッ for ツ, の for ノ",
     [](std::string&, std::string&, std::string& t, const std::set<std::string>&) {
       return ChangeIn(t, {{"ツ", "ッ"}, {"ノ", "の"}, {"之", "ノ"}});
     }},
    {"town's 町 left out",
     [](std::string&, std::string&, std::string& t, const std::set<std::string>& towns) {
       // Only where the city has no town of the shorter name, and the name ends before a number.
       const std::string cho = U("町");
       const std::size_t at = FindCharacters(t, cho);
       // 町 must have at least two bytes before it and must not end the town.
       if (at == std::string::npos || at < 4 || at + cho.size() >= t.size()) return false;
       if (t[at + cho.size()] < '0' || t[at + cho.size()] > '9') {
         if (t.compare(at + cho.size(), 2, ToFullWidth("1").substr(0, 1)) != 0) return false;
       }
       const std::string shorter = t.substr(0, at);
       // The short name must not be a town of the city, and no other town may start with it except
       // the one with 町; otherwise the shorter text could name another place.
       if (towns.count(shorter) != 0) return false;
       for (const std::string& other : towns) {
         if (other.size() > shorter.size() && other.starts_with(shorter) &&
             other != shorter + cho) {
           return false;
         }
       }
       t.erase(at, cho.size());
       return true;
     }},
    {"half width",
     [](std::string&, std::string& c, std::string& t, const std::set<std::string>&) {
       // Joins town and city before and after folding to see whether folding changes either one.
       const std::string half = ToHalfWidth(t) + ToHalfWidth(c);
       if (half == t + c) return false;
       t = ToHalfWidth(t);
       c = ToHalfWidth(c);
       return true;
     }},
};

// What a set of records was judged.
struct Tally {
  // NeedUser counts judgements that need the user; Fix counts NeedsFix; First counts records with
  // the right code first; Among counts those with it anywhere; Harmful counts any code suggested
  // for a code that fits.
  long Records = 0, NeedUser = 0, Fix = 0, First = 0, Among = 0, Harmful = 0;
  std::map<Judgement, long> Judged;
  std::vector<std::string> Misses;

  void Count(const Explanation& e, const std::string& right, bool damaged,
             const std::string& shown = {}) {
    // Keeps at most 12 missed damaged records, and only ones passed a `shown` text, so the `all`
    // tally keeps none.
    if (damaged && (!NeedsUser(e.Judged) || e.Codes.empty() || e.Codes.front() != right) &&
        Misses.size() < 12 && !shown.empty()) {
      Misses.push_back(shown + " | " + ToUtf8(JudgementText(e.Judged)) + " | " + ToUtf8(e.Text) +
                       " | " + ToUtf8(JoinCodes(e.Codes)) + " (right " + right + ")");
    }
    ++Records;
    ++Judged[e.Judged];
    if (NeedsUser(e.Judged)) ++NeedUser;
    if (e.Judged == Judgement::NeedsFix) ++Fix;
    if (!e.Codes.empty() && e.Codes.front() == right) ++First;
    if (std::find(e.Codes.begin(), e.Codes.end(), right) != e.Codes.end()) ++Among;
    // On a record whose code fits, any code suggested is one the user might take.
    if (!damaged && !e.Codes.empty()) ++Harmful;
  }
  // Dividing by at least 1 makes an empty tally print 0 % instead of dividing by zero.
  double Rate(long n) const { return 100.0 * static_cast<double>(n) / std::max(Records, 1L); }
  void PrintDamaged(const char* name) const {
    std::printf("  %-28s %8ld  need the user %7.3f %%  right code first %7.3f %%  among %7.3f %%\n",
                name, Records, Rate(NeedUser), Rate(First), Rate(Among));
  }
  void PrintAgreeing(const char* name) const {
    std::printf("  %-28s %8ld  need the user %7.3f %%  another code suggested %7.3f %%\n", name,
                Records, Rate(NeedUser), Rate(Harmful));
  }
};

struct Options {
  std::string KenAll, Jigyosyo, Book;
  unsigned Seed = 9;
  int Postal = 0, Name = 0, Samples = 20;
  std::vector<int> Address;
  bool Header = false;
};

bool ParseOptions(int argc, char** argv, Options& o) {
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the next argument as the value; at the end of the list it gives "", which atoi reads
    // as 0.
    auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--seed") {
      o.Seed = static_cast<unsigned>(std::atoi(value().c_str()));
    } else if (a == "--book") {
      o.Book = value();
    } else if (a == "--postal") {
      o.Postal = std::atoi(value().c_str());
    } else if (a == "--name") {
      o.Name = std::atoi(value().c_str());
    } else if (a == "--samples") {
      o.Samples = std::atoi(value().c_str());
    } else if (a == "--header") {
      o.Header = true;
    } else if (a == "--address") {
      for (const std::string& c : SplitCommaText(value())) o.Address.push_back(std::atoi(c.c_str()));
    } else {
      positional.push_back(a);
    }
  }
  // There must be exactly two file arguments, and a book needs a postal column of 1 or more and at
  // least one address column.
  if (positional.size() != 2 || (!o.Book.empty() && (o.Postal < 1 || o.Address.empty()))) {
    return false;
  }
  o.KenAll = positional[0];
  o.Jigyosyo = positional[1];
  return true;
}

std::string Shown(const std::string& cp932) { return ToUtf8(cp932); }

// The judgement of every record of a real book, with samples of each.
void EvaluateBook(const Options& o, CheckProgram& engine, const RecordExplainer& explainer,
                  std::mt19937& random) {
  const BookLoad load = LoadAddressBook(o.Book);
  if (load.Status != BookLoadStatus::Loaded) {
    std::fprintf(stderr, "the book could not be read\n");
    return;
  }
  struct Row {
    std::string Line, Verdict;
    Explanation E;
  };
  std::map<Judgement, std::vector<Row>> rows;
  std::map<std::pair<std::string, Judgement>, long> table;
  std::vector<std::string> f;
  long records = 0;
  for (int k = o.Header ? 1 : 0; k < load.Book.Count(); ++k) {
    const std::string line(load.Book.Line(k));
    SplitCommaText(line, f);
    // Columns count from 1; a column past the line's end gives an empty field.
    auto field = [&](int c) { return c >= 1 && c <= static_cast<int>(f.size()) ? f[c - 1] : ""; };
    DiagnosisInput input = {field(o.Postal), "", "", "", ""};
    // At most four address columns are used, filling input[1] to input[4].
    for (std::size_t a = 0; a < o.Address.size() && a < 4; ++a) input[a + 1] = field(o.Address[a]);
    const std::string diagnosis = engine.DiagnoseAddress(input, nullptr);
    // The verdict is the text after the diagnosis's last comma; with no comma, npos + 1 wraps to 0
    // and the whole text is taken.
    const std::string verdict = diagnosis.substr(diagnosis.rfind(',') + 1);
    Explanation e = explainer.Explain(input, verdict, MatchMode::MatchAll, field(o.Name));
    ++table[{verdict, e.Judged}];
    ++records;
    rows[e.Judged].push_back({line, verdict, std::move(e)});
  }
  const Judgement order[] = {Judgement::NeedsFix, Judgement::NeedsCheck, Judgement::NotationOnly,
                             Judgement::OfficeCode, Judgement::NoProblem};
  std::printf("\nbook %s: %ld records\n", o.Book.c_str(), records);
  // The table has one row per verdict and one column per judgement, in the order of `order`.
  std::printf("  %-22s", "verdict \\ judgement");
  for (Judgement j : order) std::printf(" %s", Shown(JudgementText(j)).c_str());
  std::printf("\n");
  std::set<std::string> verdicts;
  for (const auto& [key, n] : table) verdicts.insert(key.first);
  for (const std::string& v : verdicts) {
    std::printf("  %-22s", Shown(v).c_str());
    for (Judgement j : order) {
      const auto found = table.find({v, j});
      std::printf(" %8ld", found == table.end() ? 0L : found->second);
    }
    std::printf("\n");
  }
  long needUser = 0, check = 0;
  for (Judgement j : order) {
    const long n = static_cast<long>(rows[j].size());
    if (NeedsUser(j)) needUser += n;
    if (j == Judgement::NeedsCheck) check = n;
    std::printf("  %-26s %6ld  %6.2f %%\n", Shown(JudgementText(j)).c_str(), n,
                100.0 * static_cast<double>(n) / std::max(records, 1L));
  }
  std::printf("  need the user: %ld (%.2f %%), of them 要確認 %.2f %% of the book\n", needUser,
              100.0 * static_cast<double>(needUser) / std::max(records, 1L),
              100.0 * static_cast<double>(check) / std::max(records, 1L));
  for (Judgement j : order) {
    std::vector<Row>& list = rows[j];
    // Shuffles with the seeded generator, so the same seed shows the same samples.
    std::shuffle(list.begin(), list.end(), random);
    std::printf("\n  samples: %s\n", Shown(JudgementText(j)).c_str());
    for (std::size_t k = 0; k < list.size() && k < static_cast<std::size_t>(o.Samples); ++k) {
      std::printf("    %s | %s | %s | %s\n", Shown(list[k].Line).c_str(),
                  Shown(list[k].Verdict).c_str(), Shown(list[k].E.Text).c_str(),
                  Shown(JoinCodes(list[k].E.Codes)).c_str());
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseOptions(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: sorano-explain-eval KEN_ALL.CSV JIGYOSYO.CSV [--seed N]\n"
                 "       [--book BOOK.csv --postal C --address C[,C...] [--name C] [--header]"
                 " [--samples N]]\n");
    return 1;
  }
  std::mt19937 random(o.Seed);
  RecordingMessageBox messages;
  CheckProgramOptions options;
  options.InMemory = true;
  options.FixedMatchMode = MatchMode::MatchAll;
  options.KenAllPath = o.KenAll;
  // In memory, with the match-all mode fixed, which is also the mode every Explain call below
  // passes.
  CheckProgram engine(".", {&messages, {}, {}}, options);
  if (engine.BuildFailed()) {
    std::fprintf(stderr, "KEN_ALL.CSV could not be read\n");
    return 1;
  }

  // The index is built seven times and thrown away; only the quickest build is kept.
  double bestBuild = 1e300;
  for (int i = 0; i < 7; ++i) {
    const auto start = Clock::now();
    AddressIndex index(engine);
    bestBuild = std::min(bestBuild,
                         std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  BusinessCodes offices;
  long damaged = 0;
  const auto loadStart = Clock::now();
  // On failure `damaged` holds the line number, which is printed.
  if (offices.Load(o.Jigyosyo, damaged) != BusinessCodes::LoadStatus::Loaded) {
    std::fprintf(stderr, "JIGYOSYO.CSV could not be read (line %ld)\n", damaged);
    return 1;
  }
  const double loadMs = std::chrono::duration<double, std::milli>(Clock::now() - loadStart).count();
  const RecordExplainer explainer(engine, std::move(offices));

  const std::vector<Line> lines = ReadKenAll(o.KenAll);
  std::map<std::string, std::vector<std::size_t>> byCity;
  std::map<std::string, std::set<std::string>> townsOf;
  // The town stems of each prefecture plus city, used by the variant that leaves out a town's 町.
  for (const Line& line : lines) townsOf[line.Prefecture + line.City].insert(TownStem(line.Town));
  std::vector<Record> records;
  std::vector<bool> cityOnly;
  std::vector<std::string> towns;
  long unusable = 0;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    std::string town;
    bool onlyCity = false;
    if (!AddressOf(lines[k], random, town, onlyCity)) {
      ++unusable;
      continue;
    }
    records.push_back({lines[k].Code, Fields(lines[k].Prefecture, lines[k].City, town, random), k});
    towns.push_back(town);
    cityOnly.push_back(onlyCity);
    // Lines with a town, grouped by city, so another town of the same city can be given as a
    // damaged code.
    if (!onlyCity) byCity[lines[k].Prefecture + lines[k].City].push_back(k);
  }

  long explained = 0;
  auto explain = [&](const std::string& code, const std::array<std::string, 4>& address,
                     std::string* verdictOut = nullptr) {
    const DiagnosisInput input = {code, address[0], address[1], address[2], address[3]};
    const std::string diagnosis = engine.DiagnoseAddress(input, nullptr);
    const std::string verdict = diagnosis.substr(diagnosis.rfind(',') + 1);
    if (verdictOut) *verdictOut = verdict;
    ++explained;
    return explainer.Explain(input, verdict, MatchMode::MatchAll);
  };

  const auto start = Clock::now();
  // Records whose code agrees with the address, written as Japan Post writes it and in each
  // notation.
  Tally agreeing;
  std::vector<Tally> variants(std::size(Variants));
  // The records of each notation, kept to be damaged below.
  std::vector<std::pair<std::size_t, std::array<std::string, 4>>> written;
  std::vector<std::string> examples;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const Record& r = records[i];
    // Every record is counted as Japan Post writes it, with the right code in hyphenated form.
    agreeing.Count(explain(r.Code, r.Address), WithHyphen(r.Code), false);
    const Line& line = lines[r.Line];
    // One variant is drawn for each record; when it does not apply, the record is skipped and also
    // left out of `written`.
    const std::size_t v = random() % std::size(Variants);
    std::string prefecture = line.Prefecture, city = line.City, town = towns[i];
    if (!Variants[v].Apply(prefecture, city, town, townsOf[line.Prefecture + line.City])) continue;
    const std::array<std::string, 4> address = Fields(prefecture, city, town, random);
    const Explanation e = explain(r.Code, address);
    variants[v].Count(e, WithHyphen(r.Code), false);
    // Keeps up to 40 variant records that needed the user or were suggested any code.
    if ((NeedsUser(e.Judged) || !e.Codes.empty()) && examples.size() < 40) {
      examples.push_back(std::string(Variants[v].Name) + ": " + r.Code + " " +
                         Shown(address[0] + address[1]) + " | " + Shown(e.Text) + " | " +
                         Shown(JoinCodes(e.Codes)));
    }
    // Only records with a town are kept for notation damage.
    if (!cityOnly[i]) written.emplace_back(i, address);
  }

  // Records whose code was damaged, as Japan Post writes the address and in a notation.
  Tally digit, swap, zero, other, all, notation;
  auto damage = [&](const Record& r, const std::array<std::string, 4>& address, bool asWritten) {
    const std::string right = WithHyphen(r.Code);
    auto count = [&](Tally& t, const std::string& code) {
      const Explanation e = explain(code, address);
      const std::string shown = code + " " + Shown(address[0] + address[1]);
      t.Count(e, right, true, shown);
      if (asWritten) all.Count(e, right, true);
    };
    std::string changed = r.Code;
    const std::size_t at = random() % 7;
    // Adds 1 to 9 to the digit, modulo 10, so it always changes: '3' with a draw of 8 becomes (3 +
    // 1 + 8) % 10 = 2.
    changed[at] = static_cast<char>('0' + (changed[at] - '0' + 1 + random() % 9) % 10);
    // Records in a notation get only the one-digit damage, counted in `notation` and not in `all`.
    if (!asWritten) {
      count(notation, changed);
      return;
    }
    count(digit, changed);
    std::string swapped = r.Code;
    std::size_t p = random() % 6;
    // Moves p forward up to six times to find two neighbours that differ; `% 6` keeps p + 1 inside
    // the seven digits. A code with all digits the same gets no swap.
    for (int tries = 0; tries < 6 && swapped[p] == swapped[p + 1]; ++tries) p = (p + 1) % 6;
    if (swapped[p] != swapped[p + 1]) {
      std::swap(swapped[p], swapped[p + 1]);
      count(swap, swapped);
    }
    // Dropping the leading zero applies only to codes that start with '0' and leaves six digits.
    if (r.Code[0] == '0') count(zero, r.Code.substr(1));
    const Line& line = lines[r.Line];
    const auto& same = byCity[line.Prefecture + line.City];
    // Up to eight random tries for a line of the same city with another code and another town; the
    // first one found is counted once.
    for (int tries = 0; tries < 8 && same.size() > 1; ++tries) {
      const Line& o2 = lines[same[random() % same.size()]];
      if (o2.Code != r.Code && TownStem(o2.Town) != TownStem(line.Town)) {
        count(other, o2.Code);
        break;
      }
    }
  };
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (!cityOnly[i]) damage(records[i], records[i].Address, true);
  }
  for (const auto& [i, address] : written) damage(records[i], address, false);
  const double elapsedMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();

  // Every business code.
  long officeCount = 0, recognised = 0;
  std::vector<std::string> f;
  for (const std::string& text : SplitLines(ReadWholeFile(o.Jigyosyo))) {
    SplitCommaText(text, f);
    // Office lines with fewer than 13 fields are skipped; the code is field 7, and fields 3 to 6
    // joined make the address.
    if (f.size() < 13) continue;
    const Explanation e = explain(f[7], {f[3] + f[4] + f[5] + f[6], "", "", ""});
    ++officeCount;
    if (e.Judged == Judgement::OfficeCode) ++recognised;
  }

  std::printf("KEN_ALL lines (towns joined): %zu; made into records: %zu; remarks left out: %ld\n",
              lines.size(), records.size(), unusable);
  std::printf("address index build: %.1f ms (best of 7); JIGYOSYO.CSV load: %.1f ms\n", bestBuild,
              loadMs);
  std::printf("codes that agree with the address (none may need the user or get another code):\n");
  agreeing.PrintAgreeing("as Japan Post writes it");
  for (std::size_t v = 0; v < std::size(Variants); ++v) variants[v].PrintAgreeing(Variants[v].Name);
  std::printf("damaged codes (every one must need the user, the right code first):\n");
  digit.PrintDamaged("one digit changed");
  swap.PrintDamaged("two neighbours swapped");
  zero.PrintDamaged("leading zero dropped");
  other.PrintDamaged("another town of the city");
  all.PrintDamaged("all of these");
  notation.PrintDamaged("one digit, in a notation");
  std::printf("business codes judged 問題なし（事業所の番号）: %ld of %ld (%.2f %%)\n", recognised,
              officeCount, 100.0 * static_cast<double>(recognised) / std::max(officeCount, 1L));
  std::printf("diagnosis and judgement: %.2f us per record (%ld records)\n",
              elapsedMs * 1000.0 / static_cast<double>(std::max(explained, 1L)), explained);
  for (const Tally* t : {&digit, &swap, &zero, &other, &notation}) {
    for (const std::string& miss : t->Misses) std::printf("  missed: %s\n", miss.c_str());
  }
  if (!examples.empty()) {
    std::printf("notations that were not recognised (first %zu):\n", examples.size());
    for (const std::string& e : examples) std::printf("  %s\n", e.c_str());
  }
  // The book comes last and uses the same generator, so its samples depend on every draw made
  // before it.
  if (!o.Book.empty()) EvaluateBook(o, engine, explainer, random);
  return 0;
}
