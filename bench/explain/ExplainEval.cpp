// Measures the explanations on Japan Post's real files: how often the right code is suggested
// for records whose code was damaged, how often a record whose code agrees gets a suggestion,
// whether every business code is recognised, and how long the address index takes to build.
//
//   sorano-explain-eval KEN_ALL.CSV JIGYOSYO.CSV [SEED]
// The record sets are made here from the files' lines (see MakeRecords); nothing is written.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "explain/AddressIndex.h"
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

std::string U(const char* utf8) { return FromUtf8(utf8); }

// One KEN_ALL record with its town joined over lines.
struct Line {
  std::string Code, Prefecture, City, Town;
};

std::vector<Line> ReadKenAll(const std::string& path) {
  std::vector<Line> lines;
  std::vector<std::string> f;
  const std::string open = U("（"), close = U("）");
  auto depth = [&](const std::string& t) {
    int d = 0;
    for (std::size_t i = 0; i < t.size(); i += CharLength(t, i)) {
      if (t.compare(i, 2, open) == 0) ++d;
      if (t.compare(i, 2, close) == 0) --d;
    }
    return d;
  };
  for (const std::string& text : SplitLines(ReadWholeFile(path))) {
    SplitCommaText(text, f);
    if (f.size() < 9) continue;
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
  std::size_t Line = 0;
};

// The number a range remark starts with and ends with, when it is one plain range or number of
// 丁目, 番地 or 地割 ("１～１９丁目", "第９地割～第１１地割", "３丁目"); false otherwise.
bool PlainRange(const std::string& remark, long& low, long& high, std::string& unit) {
  const std::string folded = ToHalfWidth(remark);
  for (const char* u : {"丁目", "番地", "地割"}) {
    const std::string cu = U(u);
    if (!folded.ends_with(cu)) continue;
    std::string body = folded.substr(0, folded.size() - cu.size());
    const std::string dai = U("第"), tilde = ToHalfWidth(U("～"));
    std::string cleaned;
    for (std::size_t i = 0; i < body.size();) {
      if (body.compare(i, dai.size(), dai) == 0) {
        i += dai.size();
      } else if (body.compare(i, cu.size(), cu) == 0) {
        i += cu.size();
      } else {
        cleaned += body[i++];
      }
    }
    const std::size_t t = cleaned.find(tilde);
    const std::string a = cleaned.substr(0, t),
                      b = t == std::string::npos ? a : cleaned.substr(t + tilde.size());
    if (a.empty() || b.empty() || a.find_first_not_of("0123456789") != std::string::npos ||
        b.find_first_not_of("0123456789") != std::string::npos || a.size() > 5 || b.size() > 5) {
      return false;
    }
    low = std::stol(a);
    high = std::stol(b);
    unit = cu;
    return low <= high;
  }
  return false;
}

std::string Digits(long n, bool wide) {
  std::string s = std::to_string(n);
  return wide ? ToFullWidth(s) : s;
}

// The address a person would write for the line, or false when the line names no town (the
// city's own codes) or its remark is not one this program can turn into an address.
bool AddressOf(const Line& line, std::mt19937& random, std::string& town, bool& cityOnly) {
  cityOnly = false;
  const std::string stem = TownStem(line.Town);
  const bool wide = random() % 2 == 0;
  if (line.Town == U("以下に掲載がない場合") || stem.ends_with(U("一円")) ||
      stem.ends_with(U("の次に番地がくる場合"))) {
    cityOnly = true;
    town =
        Digits(1 + random() % 30, wide) + (wide ? U("－") : "-") + Digits(1 + random() % 9, wide);
    return true;
  }
  const std::size_t open = FindCharacters(line.Town, U("（"));
  if (open == std::string::npos) {
    town = stem + Digits(1 + random() % 30, wide) + (wide ? U("－") : "-") +
           Digits(1 + random() % 9, wide);
    return true;
  }
  std::string remark = line.Town.substr(open + 2);
  if (const std::size_t close = remark.rfind(U("）")); close != std::string::npos) {
    remark.resize(close);
  }
  long low = 0, high = 0;
  std::string unit;
  if (remark == U("次のビルを除く") || remark == U("その他")) {
    town = stem;
  } else if (remark == U("地階・階層不明")) {
    town = stem;
  } else if (remark.ends_with(U("階")) &&
             ToHalfWidth(remark.substr(0, remark.size() - 2)).find_first_not_of("0123456789") ==
                 std::string::npos) {
    town = stem + remark;
  } else if (PlainRange(remark, low, high, unit)) {
    const long n = low + static_cast<long>(random() % static_cast<unsigned long>(high - low + 1));
    const bool hyphen = unit != U("地割") && random() % 2 == 0;
    town = stem + Digits(n, wide) +
           (hyphen ? std::string(wide ? U("－") : "-") + Digits(1 + random() % 9, wide) : unit);
  } else {
    return false;
  }
  return true;
}

// Splits the address over fields 1 and 2 now and then, as books do.
std::array<std::string, 4> Fields(const Line& line, const std::string& town, std::mt19937& random) {
  switch (random() % 3) {
    case 0:
      return {line.Prefecture + line.City + town, "", "", ""};
    case 1:
      return {line.Prefecture, line.City + town, "", ""};
    default:
      return {line.Prefecture + line.City, town, "", ""};
  }
}

struct Tally {
  long Records = 0, First = 0, Among = 0, JudgedOk = 0;
  void Print(const char* name) const {
    std::printf("  %-28s %8ld records  first %6.2f %%  among %6.2f %%  (judged OK: %ld)\n", name,
                Records, 100.0 * First / std::max(Records, 1L),
                100.0 * Among / std::max(Records, 1L), JudgedOk);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: sorano-explain-eval KEN_ALL.CSV JIGYOSYO.CSV [SEED]\n");
    return 1;
  }
  std::mt19937 random(argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 9u);
  RecordingMessageBox messages;
  CheckProgramOptions options;
  options.InMemory = true;
  options.FixedMatchMode = MatchMode::MatchAll;
  options.KenAllPath = argv[1];
  CheckProgram engine(".", {&messages, {}, {}}, options);
  if (engine.BuildFailed()) {
    std::fprintf(stderr, "KEN_ALL.CSV could not be read\n");
    return 1;
  }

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
  if (offices.Load(argv[2], damaged) != BusinessCodes::LoadStatus::Loaded) {
    std::fprintf(stderr, "JIGYOSYO.CSV could not be read (line %ld)\n", damaged);
    return 1;
  }
  const double loadMs = std::chrono::duration<double, std::milli>(Clock::now() - loadStart).count();
  const RecordExplainer explainer(engine, std::move(offices));

  const std::vector<Line> lines = ReadKenAll(argv[1]);
  std::map<std::string, std::vector<std::size_t>> byCity;
  std::vector<Record> records;
  std::vector<bool> cityOnly;
  long unusable = 0;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    std::string town;
    bool onlyCity = false;
    if (!AddressOf(lines[k], random, town, onlyCity)) {
      ++unusable;
      continue;
    }
    records.push_back({lines[k].Code, Fields(lines[k], town, random), k});
    cityOnly.push_back(onlyCity);
    if (!onlyCity) byCity[lines[k].Prefecture + lines[k].City].push_back(k);
  }

  auto explain = [&](const std::string& code, const Record& r, std::string* verdictOut = nullptr) {
    const DiagnosisInput input = {code, r.Address[0], r.Address[1], r.Address[2], r.Address[3]};
    const std::string diagnosis = engine.DiagnoseAddress(input, nullptr);
    const std::string verdict = diagnosis.substr(diagnosis.rfind(',') + 1);
    if (verdictOut) *verdictOut = verdict;
    return explainer.Explain(input, verdict, MatchMode::MatchAll);
  };

  // Records whose code agrees with the address: no suggestion is wanted.
  long agreeing = 0, suggested = 0;
  const auto explainStart = Clock::now();
  long explained = 0;
  for (const Record& r : records) {
    const Explanation e = explain(r.Code, r);
    ++agreeing;
    ++explained;
    if (!e.Codes.empty()) ++suggested;
  }
  const double agreeMs =
      std::chrono::duration<double, std::milli>(Clock::now() - explainStart).count();

  // Records whose code was damaged.
  Tally digit, swap, zero, other, all;
  const auto damagedStart = Clock::now();
  for (std::size_t i = 0; i < records.size(); ++i) {
    const Record& r = records[i];
    if (cityOnly[i]) continue;
    const std::string right = WithHyphen(r.Code);
    auto count = [&](Tally& t, const std::string& code) {
      std::string verdict;
      const Explanation e = explain(code, r, &verdict);
      ++explained;
      for (Tally* x : {&t, &all}) {
        ++x->Records;
        if (verdict == VerdictOk()) ++x->JudgedOk;
        if (!e.Codes.empty() && e.Codes.front() == right) ++x->First;
        if (std::find(e.Codes.begin(), e.Codes.end(), right) != e.Codes.end()) ++x->Among;
      }
    };
    std::string changed = r.Code;
    const std::size_t at = random() % 7;
    changed[at] = static_cast<char>('0' + (changed[at] - '0' + 1 + random() % 9) % 10);
    count(digit, changed);
    std::string swapped = r.Code;
    std::size_t p = random() % 6;
    for (int tries = 0; tries < 6 && swapped[p] == swapped[p + 1]; ++tries) p = (p + 1) % 6;
    if (swapped[p] != swapped[p + 1]) {
      std::swap(swapped[p], swapped[p + 1]);
      count(swap, swapped);
    }
    if (r.Code[0] == '0') count(zero, r.Code.substr(1));
    const Line& line = lines[r.Line];
    const auto& same = byCity[line.Prefecture + line.City];
    for (int tries = 0; tries < 8 && same.size() > 1; ++tries) {
      const Line& o = lines[same[random() % same.size()]];
      if (o.Code != r.Code && TownStem(o.Town) != TownStem(line.Town)) {
        count(other, o.Code);
        break;
      }
    }
  }
  const double damagedMs =
      std::chrono::duration<double, std::milli>(Clock::now() - damagedStart).count();

  // Every business code.
  long offices_ = 0, recognised = 0;
  const std::string officeLead = U("事業所の個別番号です");
  std::vector<std::string> f;
  for (const std::string& text : SplitLines(ReadWholeFile(argv[2]))) {
    SplitCommaText(text, f);
    if (f.size() < 13) continue;
    const Record r{f[7], {f[3] + f[4] + f[5] + f[6], "", "", ""}, 0};
    const Explanation e = explain(f[7], r);
    ++offices_;
    if (e.Text.starts_with(officeLead)) ++recognised;
  }

  std::printf("KEN_ALL lines (towns joined): %zu; made into records: %zu; remarks left out: %ld\n",
              lines.size(), records.size(), unusable);
  std::printf("address index build: %.1f ms (best of 7); JIGYOSYO.CSV load: %.1f ms\n", bestBuild,
              loadMs);
  std::printf(
      "code and address agree: %ld records, a suggestion for %ld (%.3f %%), none for %.3f %%\n",
      agreeing, suggested, 100.0 * suggested / agreeing, 100.0 - 100.0 * suggested / agreeing);
  std::printf("damaged codes (right code first / among the suggestions):\n");
  digit.Print("one digit changed");
  swap.Print("two neighbours swapped");
  zero.Print("leading zero dropped");
  other.Print("another town of the city");
  all.Print("all damaged");
  std::printf("business codes recognised: %ld of %ld (%.2f %%)\n", recognised, offices_,
              100.0 * recognised / std::max(offices_, 1L));
  std::printf("diagnosis and explanation: %.2f us per record (%ld records)\n",
              (agreeMs + damagedMs) * 1000.0 / std::max(explained, 1L), explained);
  return 0;
}
