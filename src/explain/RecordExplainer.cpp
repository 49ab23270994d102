#include "explain/RecordExplainer.h"

#include <algorithm>
#include <array>
#include <optional>

#include "explain/Notation.h"
#include "explain/TownArea.h"
#include "postal/PostalTexts.h"
#include "postal/TextNormalisation.h"
#include "stringlist/Cp932.h"

namespace sorano {
namespace {

struct Texts {
  std::string LostZero =
      FromUtf8("先頭の「0」が欠けています（表計算ソフトが数値として扱うと起きます）。");
  std::string LostZeroAgrees = FromUtf8(" なら住所と一致します。");
  std::string NoDigits = FromUtf8("郵便番号に数字がありません。");
  std::string NotSeven = FromUtf8("郵便番号が7桁ではありません（読み取った数字は ");
  std::string Digits = FromUtf8(" 桁の「");
  std::string DigitsEnd = FromUtf8("」）。");
  std::string Written = FromUtf8("郵便番号の欄に番号以外の文字や番号の重なりがあります。「");
  std::string WrittenEnd = FromUtf8("」なら住所と一致します。");
  std::string Office = FromUtf8("事業所の個別番号です（");
  std::string OfficeAgrees = FromUtf8("）。住所はこの事業所の所在地と一致します。");
  std::string OfficeDiffers = FromUtf8("）。住所はこの事業所の所在地と一致しません。");
  std::string NoCode = FromUtf8("郵便番号 ");
  std::string NoCodeEnd = FromUtf8(" はありません。");
  std::string Colon = FromUtf8("："), Comma = FromUtf8("、");
  std::string Prefecture = FromUtf8("都道府県が違います（郵便番号は「");
  std::string City = FromUtf8("市区町村が違います（郵便番号は「");
  std::string Town = FromUtf8("町域が違います（郵便番号は「");
  std::string Record = FromUtf8("」、住所は「");
  std::string NoPrefecture = FromUtf8("住所に都道府県「");
  std::string NoCity = FromUtf8("都道府県の後に市区町村「");
  std::string Missing = FromUtf8("」がありません。");
  std::string End = FromUtf8("」）。");
  std::string Partly = FromUtf8("町域が一致しません（郵便番号の町域は「");
  std::string PartlyCity = FromUtf8("」、");
  std::string PartlyEnd = FromUtf8("）。");
  std::string PartlyRight = FromUtf8(
      "住所の町域は郵便番号データに個別の掲載がなく、この番号（「以下に掲載がない場合」の番号）"
      "で合っています。郵便番号の住所は「");
  std::string Notation = FromUtf8("表記の違いだけです（");
  std::string NotationAddress = FromUtf8("）。郵便番号の住所は「");
  std::string NotationEnd = FromUtf8("」です。");
  std::string OwnCode = FromUtf8("住所の指す郵便番号はこの番号です。");
  std::string Unreadable = FromUtf8("住所から郵便番号を一つに絞れません。");
  std::string LongerTown = FromUtf8("住所の町域は「");
  std::string LongerTownMiddle = FromUtf8("」で、郵便番号の町域「");
  std::string LongerTownEnd = FromUtf8("」とは別の町域です。");
  std::string OkButOther = FromUtf8("郵便番号の町域は「");
  std::string OkButOtherMiddle = FromUtf8("」ですが、住所は「");
  std::string OkButOtherEnd = FromUtf8("」を指します。");
  std::string Facility = FromUtf8("施設「");
  std::string FacilityEnd = FromUtf8("」の個別の郵便番号です。住所の市区町村はこの施設のものと一致します。");
  std::string Marker = UnidentifiableTownMarker();
  // The differences of a notation that the folds do not name.
  std::string PrefectureLeftOut = FromUtf8("都道府県名の有無");
  std::string WardLeftOut = FromUtf8("区名の有無");
  std::string CityLeftOut = FromUtf8("市名の有無");
  std::string OtherWard = FromUtf8("区名の違い（区の再編）");
  std::string SuffixLeftOut = FromUtf8("町域名の「町」の有無");
  std::string PartialTown = FromUtf8("町域名の一部の有無");
  std::string TownLeftOut = FromUtf8("町域名の有無");
  std::string AfterStreet = FromUtf8("通り名と方角の有無");
  std::string OtherForm = FromUtf8("ビル名や番地の書き方");
  std::string CityLeftOutWhole = FromUtf8("市区町村名の有無");
  std::string Unnamed = FromUtf8("郵便番号の町域「");
  std::string UnnamedEnd = FromUtf8("」は町域の一部の地区のものですが、住所にはその地区の名前がありません。");
  std::string BuildingName = FromUtf8("ビル名の書き方");
  std::string ChoEither = FromUtf8(
      "住所の町域名は「町」の付かない別の町域とも「町」を省いた書き方とも読めます。郵便番号の住所は「");
  std::string CityShortened = FromUtf8("市区町村名の書き方");
  std::string FormerCity = FromUtf8("市区町村名の違い（合併前の名前など）");
  std::string Empty = FromUtf8("郵便番号も住所もありません。");
  std::string InAddress = FromUtf8("郵便番号が住所の欄に書かれています。「");
  std::string InAddressEnd = FromUtf8("」は住所と一致します。");
  // The last characters of a municipality's name.
  std::array<std::string, 5> Municipal = {FromUtf8("市"), FromUtf8("区"), FromUtf8("町"),
                                          FromUtf8("村"), FromUtf8("郡")};
  std::array<std::string, 5> Judgements = {
      FromUtf8("問題なし"), FromUtf8("問題なし（表記の違い）"), FromUtf8("問題なし（事業所の番号）"),
      FromUtf8("修正が必要"), FromUtf8("要確認")};
  // The words a facility's own town area ends with (山陽小野田市「市立病院」).
  std::array<std::string, 9> FacilityWords = {
      FromUtf8("病院"),   FromUtf8("診療所"), FromUtf8("学校"),   FromUtf8("大学"),
      FromUtf8("基地"),   FromUtf8("駐屯地"), FromUtf8("研究所"), FromUtf8("刑務所"),
      FromUtf8("発電所")};
};

const Texts& T() {
  static const Texts texts;
  return texts;
}

// A record's text as an explanation quotes it: at most QuotedCharacters characters, the rest
// cut off with "…", so that a huge field does not make a huge explanation.
constexpr std::size_t QuotedCharacters = 60;
std::string Quoted(std::string_view text) {
  std::size_t end = 0;
  for (std::size_t n = 0; end < text.size() && n < QuotedCharacters; ++n) {
    end += CharLength(text, end);
  }
  if (end >= text.size()) return std::string(text);
  static const std::string ellipsis = FromUtf8("…");
  return std::string(text.substr(0, end)) + ellipsis;
}

// Address 1 to 4 joined: the one field itself when the others are empty (most records), else
// `storage` holding them.
std::string_view Joined(const RecordFields& record, std::string& storage) {
  if (record[2].empty() && record[3].empty() && record[4].empty()) return record[1];
  storage.clear();
  for (int f = 1; f <= 4; ++f) storage += record[f];
  return storage;
}

// What a candidate (prefecture, city, town) is matched against.
using Candidate = AddressIndex::CodeRecord;

// The matching of the diagnosis, field by field with the state carried on, on both sides folded
// with `folds`. Without any fold but the width's it finds what the diagnosis finds.
class FoldedMatcher {
 public:
  FoldedMatcher(const RecordFields& record, unsigned folds) : Folds_(folds) {
    for (int f = 0; f < 4; ++f) {
      Empty_[f] = record[f + 1].empty();
      if (!Empty_[f]) FoldNotationInto(record[f + 1], folds, Fields_[f]);
    }
  }

  MatchState Match(const Candidate& c, MatchState start) {
    // Each of the candidate's texts is folded when first needed, into room kept from candidate
    // to candidate.
    std::string& p = Prefecture_;
    std::string& city = City_;
    std::string& shortCity = ShortCity_;
    std::string& stem = Stem_;
    shortCity.clear();
    bool prefectureFolded = false, cityFolded = false, stemFolded = false;
    MatchState state = start;
    for (int f = 0; f < 4 && state < TownUnidentifiable; ++f) {
      if (Empty_[f]) continue;
      const std::string_view field = Fields_[f];
      auto after = [&](std::size_t at) {
        return at < field.size() ? at + CharLength(field, at) : field.size() + 1;
      };
      std::size_t from = 0;
      if (state == NothingMatched) {
        if (!prefectureFolded) {
          FoldNotationInto(c.Prefecture, Folds_, p);
          prefectureFolded = true;
        }
        const std::size_t i = FindCharacters(field, p);
        if (i == std::string_view::npos) continue;
        from = after(i);
      }
      if (state <= PrefectureMatched) {
        if (!cityFolded) {
          FoldNotationInto(c.City, Folds_, city);
          if ((Folds_ & FoldCounty) != 0) {
            FoldNotationInto(CityWithoutCounty(c.City), Folds_, shortCity);
          }
          cityFolded = true;
        }
        std::size_t j = FindCharacters(field, city, from);
        if (j == std::string_view::npos && !shortCity.empty()) {
          j = FindCharacters(field, shortCity, from);
        }
        if (j == std::string_view::npos) {
          state = PrefectureMatched;
          continue;
        }
        from = after(j);
      }
      if (c.Town == T().Marker) return TownUnidentifiable;
      if (!stemFolded) {
        const auto [at, length] = TownStemRange(c.Town);
        FoldNotationInto(c.Town.substr(at, length), Folds_, stem);
        stemFolded = true;
      }
      state =
          FindCharacters(field, stem, from) != std::string_view::npos ? TownMatched : CityMatched;
    }
    return state;
  }

 private:
  unsigned Folds_;
  std::array<std::string, 4> Fields_;
  std::array<bool, 4> Empty_{};
  std::string Prefecture_, City_, ShortCity_, Stem_;
};

MatchState StartOf(MatchMode mode) {
  return mode == MatchMode::MatchSkipPrefecture ? PrefectureMatched : NothingMatched;
}

// The state the best of the candidates reaches, and which candidate.
MatchState Deepest(const std::vector<Candidate>& candidates, const RecordFields& record,
                   unsigned folds, MatchMode mode, std::size_t& which) {
  FoldedMatcher matcher(record, folds);
  MatchState best = NothingMatched;
  which = 0;
  for (std::size_t k = 0; k < candidates.size(); ++k) {
    const MatchState state = matcher.Match(candidates[k], StartOf(mode));
    if (k == 0 || state > best) {
      best = state;
      which = k;
    }
    if (best >= TownUnidentifiable) break;
  }
  return best;
}

bool Final(MatchState state) { return state >= TownUnidentifiable; }

// The folds without which the record no longer agrees with the candidates. Only the folds that
// change the record's or the candidates' texts are tried.
std::vector<NotationFold> NeededFolds(const std::vector<Candidate>& candidates,
                                      const RecordFields& record, MatchMode mode) {
  unsigned fired = 0;
  std::string scratch;
  for (int f = 1; f <= 4; ++f) FoldNotationInto(record[f], AllFolds, scratch, &fired);
  for (const Candidate& c : candidates) {
    for (const std::string_view text : {c.Prefecture, c.City, c.Town}) {
      FoldNotationInto(text, AllFolds, scratch, &fired);
    }
    if (!CityWithoutCounty(c.City).empty()) fired |= FoldCounty;
  }
  std::vector<NotationFold> needed;
  std::size_t which = 0;
  const unsigned all = AllFolds;
  for (NotationFold fold : FoldsOf(fired & ~FoldWidth)) {
    if (!Final(Deepest(candidates, record, all & ~fold, mode, which))) needed.push_back(fold);
  }
  if (!needed.empty()) return needed;
  for (NotationFold fold : FoldsOf(fired & ~FoldWidth)) {
    if (Final(Deepest(candidates, record, FoldWidth | fold, mode, which))) return {fold};
  }
  return needed;
}

void AddCodes(std::vector<std::string>& codes, const std::vector<std::string>& more) {
  for (const std::string& code : more) {
    if (codes.size() == 5) break;
    std::string shown = WithHyphen(code);
    if (std::find(codes.begin(), codes.end(), shown) == codes.end()) codes.push_back(shown);
  }
}

std::string Address(const Candidate& c, bool withTown) {
  std::string text(c.Prefecture);
  text.append(c.City);
  if (withTown) text.append(c.Town);
  return text;
}

bool IsDigitAt(std::string_view text, std::size_t at) { return text[at] >= '0' && text[at] <= '9'; }

bool Holds(const std::vector<std::uint32_t>& codes, std::string_view code) {
  return code.size() == 7 && std::find(codes.begin(), codes.end(), CodeNumber(code)) != codes.end();
}

// True when `written` (the digits a postal-code field holds) is one slip away from `code`
// (seven digits): one digit changed, two neighbours swapped, one left out or one too many.
bool OneSlipFrom(std::string_view written, std::string_view code) {
  if (written.size() == 7) {
    std::size_t first = 7, count = 0;
    for (std::size_t i = 0; i < 7; ++i) {
      if (written[i] != code[i]) {
        if (count++ == 0) first = i;
      }
    }
    if (count == 1) return true;
    return count == 2 && first + 1 < 7 && written[first] == code[first + 1] &&
           written[first + 1] == code[first] && written.substr(first + 2) == code.substr(first + 2);
  }
  const std::string_view shorter = written.size() == 6 ? written : code;
  const std::string_view longer = written.size() == 6 ? code : written;
  if (shorter.size() + 1 != longer.size()) return false;
  for (std::size_t skip = 0; skip < longer.size(); ++skip) {
    if (longer.substr(0, skip) == shorter.substr(0, skip) &&
        longer.substr(skip + 1) == shorter.substr(skip)) {
      return true;
    }
  }
  return false;
}

// The seven-digit codes written in a postal-code field, "NNN-NNNN" or seven digits standing
// alone, each once.
std::vector<std::string> WrittenCodes(std::string_view field) {
  const std::string half = ToHalfWidth(field);
  std::vector<std::string> codes;
  std::string digits;
  auto flush = [&] {
    if (digits.size() == 7 && std::find(codes.begin(), codes.end(), digits) == codes.end()) {
      codes.push_back(digits);
    }
    digits.clear();
  };
  for (std::size_t i = 0; i < half.size(); ++i) {
    const char c = half[i];
    if (c >= '0' && c <= '9') {
      digits += c;
    } else if (c == '-' && digits.size() == 3 && i + 1 < half.size() && half[i + 1] >= '0' &&
               half[i + 1] <= '9') {
      continue;
    } else {
      flush();
    }
  }
  flush();
  return codes;
}

// The facility word a town area's name or remark ends with, or empty.
std::string_view FacilityWord(std::string_view town) {
  const auto [at, length] = TownStemRange(town);
  std::string_view remark = town.substr(std::min(town.size(), at + length));
  static const std::string open = FromUtf8("（"), close = FromUtf8("）");
  if (remark.starts_with(open)) remark.remove_prefix(open.size());
  if (remark.ends_with(close)) remark.remove_suffix(close.size());
  for (const std::string_view part : {town.substr(at, length), remark}) {
    for (const std::string& word : T().FacilityWords) {
      if (!part.empty() && part.ends_with(word)) return word;
    }
  }
  return {};
}

}  // namespace

const std::string& JudgementText(Judgement judgement) {
  return T().Judgements[static_cast<std::size_t>(judgement)];
}

JudgementColour ColourOf(Judgement judgement) {
  switch (judgement) {
    case Judgement::NeedsFix:
      return {255, 199, 153};  // orange: act
    case Judgement::NeedsCheck:
      return {255, 240, 153};  // yellow: look
    case Judgement::NotationOnly:
      return {214, 234, 248};  // pale blue: fine, written otherwise
    case Judgement::OfficeCode:
      return {218, 240, 218};  // pale green: fine, an office's own code
    case Judgement::NoProblem:
      break;
  }
  return {255, 255, 255};
}

namespace {

// One record judged: what the explainer knows of it, worked out once each as needed.
class Judge {
 public:
  Judge(const AddressIndex& index, const BusinessCodes& offices, const RecordFields& record,
        MatchMode mode, std::string_view name)
      : Index_(index),
        Offices_(offices),
        Record_(record),
        Mode_(mode),
        Name_(name),
        Code_(NormalisePostalCode(record[0])),
        Joined_(Joined(record, JoinedStorage_)) {}

  Explanation Ok();
  Explanation Doubtful(bool partly);
  Explanation Error();

 private:
  const AddressIndex::Resolution& Resolved() {
    if (!Resolution_) Resolution_ = Index_.Resolve(Joined_);
    return *Resolution_;
  }
  // The address folded as the index folds it.
  const std::string& Folded() {
    if (!Folded_) Folded_ = FoldNotation(Joined_, IndexFolds);
    return *Folded_;
  }
  // The mode the folded matching uses: the prefecture is not looked for when the address does
  // not write it, which is a notation difference of its own.
  MatchMode MatcherMode() {
    return Mode_ == MatchMode::MatchAll && !Resolved().PrefectureWritten
               ? MatchMode::MatchSkipPrefecture
               : Mode_;
  }
  bool InCityOf(const std::vector<Candidate>& candidates) {
    const AddressIndex::Resolution& r = Resolved();
    return std::any_of(candidates.begin(), candidates.end(), [&](const Candidate& c) {
      return c.City == r.City && c.Prefecture == r.Prefecture;
    });
  }
  // The suggestions for a record whose code does not fit, and whether one of them is the one
  // right code: the only best one, or the only best one a slip away from the written code.
  std::pair<std::vector<std::string>, bool> Suggestions();
  // True when the address names no town and the city lists towns: any of them may be meant.
  bool TownLeftOut() {
    const AddressIndex::Resolution& r = Resolved();
    return r.Reading == AddressIndex::TownReading::None && r.CityListsTowns && !r.Codes.empty();
  }
  std::string NotationNames(const std::vector<Candidate>& candidates, const std::string& extra);
  // True when the code's town is the town the address names with 町 added (新田塚町 for an
  // address 新田塚408, where both towns exist) and the address's number is written as a 番地
  // (no 丁目): the 町 may have been left out.
  bool ChoLeftOut(const std::vector<Candidate>& candidates);
  // 要確認 for a code of a part of the town named by its districts, none of which the address
  // names; no code is suggested over it.
  Explanation UnnamedDistrict();
  // True when the code is a floor's of a building in the town the address names, and the
  // address names that floor: the building's name is written otherwise (ＡＥＲ for アエル).
  bool SameFloor(const std::vector<Candidate>& candidates);
  // The way the address names the code's own town where the index does not read it: the city
  // left out, shortened or named as it was before a merger, or the town without its first
  // part. Null when the address does not name that town.
  const std::string* ReadOtherwise(const std::vector<Candidate>& candidates);
  bool OfficeAgrees(const BusinessCodes::Office& office);
  bool FacilityCode(const std::vector<Candidate>& candidates);
  std::string Mismatch(const std::vector<Candidate>& candidates);
  void Suggest(Explanation& e);

  const AddressIndex& Index_;
  const BusinessCodes& Offices_;
  const RecordFields& Record_;
  MatchMode Mode_;
  std::string_view Name_;
  std::string Code_;
  std::string JoinedStorage_;
  std::string_view Joined_;
  std::optional<AddressIndex::Resolution> Resolution_;
  std::optional<std::string> Folded_;
};

std::pair<std::vector<std::string>, bool> Judge::Suggestions() {
  const AddressIndex::Resolution& r = Resolved();
  std::vector<std::string> codes;
  AddCodes(codes, r.Codes);
  // The address alone decides when its town is read; a city's own code is sure only where the
  // city lists no towns, since an address may leave its town out.
  const bool readable =
      (r.TownFound && r.Reading != AddressIndex::TownReading::Partial) || !r.CityListsTowns;
  if (r.Fitting.empty() || !readable) return {codes, false};
  if (r.BestCount == 1) return {codes, true};
  std::optional<std::uint32_t> near;
  int nearCount = 0;
  for (int k = 0; k < r.BestCount; ++k) {
    if (!Code_.empty() && OneSlipFrom(Code_, CodeText(r.Fitting[static_cast<std::size_t>(k)]))) {
      near = r.Fitting[static_cast<std::size_t>(k)];
      ++nearCount;
    }
  }
  if (nearCount != 1) return {codes, false};
  const std::string shown = WithHyphen(CodeText(*near));
  codes.erase(std::remove(codes.begin(), codes.end(), shown), codes.end());
  codes.insert(codes.begin(), shown);
  if (codes.size() > 5) codes.resize(5);
  return {codes, true};
}

void Judge::Suggest(Explanation& e) {
  auto [codes, sure] = Suggestions();
  for (std::string& code : codes) {
    if (std::find(e.Codes.begin(), e.Codes.end(), code) == e.Codes.end() && e.Codes.size() < 5) {
      e.Codes.push_back(std::move(code));
    }
  }
  e.Judged = sure ? Judgement::NeedsFix : Judgement::NeedsCheck;
  if (e.Codes.empty() && e.Text.empty()) e.Text = T().Unreadable;
}

const std::string* Judge::ReadOtherwise(const std::vector<Candidate>& candidates) {
  const AddressIndex::Resolution& r = Resolved();
  const std::string& folded = Folded();
  std::string prefecture, city, shortCity;
  std::vector<TownArea> areas;
  auto municipal = [&](std::string_view text, std::size_t at) {
    for (const std::string& end : T().Municipal) {
      if (at >= end.size() && text.substr(at - end.size(), end.size()) == end) return true;
    }
    return false;
  };
  // Without its last character: 世田谷 for 世田谷区.
  auto shortened = [](std::string_view name) {
    std::size_t last = 0;
    for (std::size_t i = 0; i < name.size(); i += CharLength(name, i)) last = i;
    return name.substr(0, last);
  };
  for (const Candidate& c : candidates) {
    FoldNotationInto(c.Prefecture, IndexFolds, prefecture);
    const bool written = std::string_view(folded).starts_with(prefecture);
    if (!written && r.PrefectureWritten) continue;
    const std::string_view after = std::string_view(folded).substr(written ? prefecture.size() : 0);
    FoldNotationInto(c.City, IndexFolds, city);
    FoldNotationInto(CityWithoutCounty(c.City), IndexFolds, shortCity);
    ReadTownArea(c.Town, areas);
    for (const TownArea& area : areas) {
      const std::string_view key = area.Key;
      if (key.size() < 4) continue;
      if (r.City.empty()) {
        if (written && after.starts_with(key)) return &T().CityLeftOutWhole;
        for (const std::string_view name : {shortened(city), shortened(shortCity)}) {
          if (name.size() >= 4 && after.starts_with(name) &&
              after.substr(name.size()).starts_with(key)) {
            return &T().CityShortened;
          }
        }
        const std::size_t at = FindCharacters(after, key);
        if (at != std::string_view::npos && at > 0 && at <= 18 && municipal(after, at)) {
          return &T().FormerCity;
        }
      } else if (r.City == c.City && !r.TownFound) {
        // The town's first part left out: 三崎町 for 神田三崎町, 小鴨部甲 for 玉川町小鴨部.
        std::size_t at = FindCharacters(after, city);
        std::size_t length = city.size();
        if (at == std::string_view::npos && !shortCity.empty()) {
          at = FindCharacters(after, shortCity);
          length = shortCity.size();
        }
        if (at == std::string_view::npos) continue;
        const std::string_view rest = after.substr(at + length);
        std::size_t named = 0;
        while (named < rest.size() && !IsDigitAt(rest, named)) named += CharLength(rest, named);
        const std::string_view town = rest.substr(0, named);
        for (std::size_t i = CharLength(key, 0); i + 4 <= key.size(); i += CharLength(key, i)) {
          const std::string_view tail = key.substr(i);
          if (tail == town || (municipal(key, i) && rest.starts_with(tail))) {
            return &T().PartialTown;
          }
        }
      }
    }
  }
  return nullptr;
}

Explanation Judge::UnnamedDistrict() {
  Explanation e;
  e.Judged = Judgement::NeedsCheck;
  const std::vector<Candidate> candidates = Index_.RecordsWithCode(Code_);
  if (!candidates.empty()) {
    e.Text = T().Unnamed + Address(candidates.front(), true) + T().UnnamedEnd;
  }
  return e;
}

bool Judge::SameFloor(const std::vector<Candidate>& candidates) {
  const AddressIndex::Resolution& r = Resolved();
  if (!r.TownFound || !InCityOf(candidates)) return false;
  const FloorMention floor = FindFloor(Folded());
  if (!floor.Found) return false;
  std::vector<TownArea> areas;
  for (const Candidate& c : candidates) {
    ReadTownArea(c.Town, areas);
    for (const TownArea& area : areas) {
      if (area.Kind == TownKind::Floor && area.Floor == floor.Value &&
          area.Key.size() > r.TownKey.size() && area.Key.starts_with(r.TownKey)) {
        return true;
      }
    }
  }
  return false;
}

bool Judge::ChoLeftOut(const std::vector<Candidate>& candidates) {
  static const std::string cho = FromUtf8("町");
  const AddressIndex::Resolution& r = Resolved();
  const std::string& folded = Folded();
  const std::size_t at = FindCharacters(folded, r.TownKey);
  if (at == std::string::npos) return false;
  const std::string_view after = std::string_view(folded).substr(at + r.TownKey.size());
  const LeadingNumber number = ReadLeadingNumber(after);
  if (!number.Found || number.Unit == BlockUnit::Chome) return false;
  // Three numbers in a row (1-2-3) are a 丁目, a 番 and a 号.
  std::size_t hyphens = 0;
  for (std::size_t i = 0; i < after.size() && (IsDigitAt(after, i) || after[i] == '-'); ++i) {
    hyphens += after[i] == '-' ? 1 : 0;
  }
  if (hyphens >= 2) return false;
  std::vector<TownArea> areas;
  for (const Candidate& c : candidates) {
    ReadTownArea(c.Town, areas);
    for (const TownArea& area : areas) {
      if (area.Key.size() == r.TownKey.size() + cho.size() && area.Key.starts_with(r.TownKey) &&
          area.Key.ends_with(cho)) {
        return true;
      }
    }
  }
  return false;
}

std::string Judge::NotationNames(const std::vector<Candidate>& candidates,
                                 const std::string& extra) {
  const AddressIndex::Resolution& r = Resolved();
  std::vector<std::string> names;
  auto add = [&](const std::string& name) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  };
  if (Mode_ == MatchMode::MatchAll && !r.PrefectureWritten) add(T().PrefectureLeftOut);
  switch (r.Naming) {
    case AddressIndex::CityNaming::Full:
      break;
    case AddressIndex::CityNaming::CountyLeftOut:
      add(FoldName(FoldCounty));
      break;
    case AddressIndex::CityNaming::WardLeftOut:
      add(T().WardLeftOut);
      break;
    case AddressIndex::CityNaming::CityLeftOut:
      add(T().CityLeftOut);
      break;
    case AddressIndex::CityNaming::OtherWard:
      add(T().OtherWard);
      break;
  }
  switch (r.Reading) {
    case AddressIndex::TownReading::SuffixLeftOut:
      add(T().SuffixLeftOut);
      break;
    case AddressIndex::TownReading::Partial:
      add(T().PartialTown);
      break;
    case AddressIndex::TownReading::AfterStreet:
      add(T().AfterStreet);
      break;
    case AddressIndex::TownReading::None:
      if (TownLeftOut()) add(T().TownLeftOut);
      break;
    case AddressIndex::TownReading::AtTown:
      break;
  }
  if (!extra.empty()) add(extra);
  // The folds are named only where the width alone does not make the texts agree: a record
  // that differs in its prefecture alone needs none.
  std::size_t which = 0;
  if (!Final(Deepest(candidates, Record_, FoldWidth, MatcherMode(), which)) &&
      Final(Deepest(candidates, Record_, AllFolds, MatcherMode(), which))) {
    for (NotationFold fold : NeededFolds(candidates, Record_, MatcherMode())) add(FoldName(fold));
  }
  if (names.empty()) add(T().OtherForm);
  std::string joined;
  for (const std::string& name : names) {
    if (!joined.empty()) joined += T().Comma;
    joined += name;
  }
  return joined;
}

bool Judge::OfficeAgrees(const BusinessCodes::Office& office) {
  // The index reads both the way it reads any address: a ward or a county left out.
  std::string officeAddress(office.Prefecture);
  officeAddress.append(office.City).append(office.Town).append(office.Street);
  const AddressIndex::Resolution there = Index_.Resolve(officeAddress);
  const AddressIndex::Resolution& here = Resolved();
  const std::vector<Candidate> place = {{office.Prefecture, office.City, office.Town}};
  bool sameTown = false;
  if (here.TownFound && there.TownFound) {
    sameTown = here.City == there.City && here.Prefecture == there.Prefecture &&
               here.TownKey == there.TownKey;
  } else {
    std::size_t which = 0;
    sameTown = Final(Deepest(place, Record_, AllFolds, MatcherMode(), which)) ||
               (!here.TownFound && ReadOtherwise(place) != nullptr);
  }
  if (!sameTown) return false;
  // An office's code is its building's: in the same town, the record names the office or its
  // first number (丁目 or 番地).
  if (!Name_.empty()) {
    const std::string name = FoldNotation(Name_, AllFolds);
    const std::string officeName = FoldNotation(office.Name, AllFolds);
    if (officeName.size() >= 6 && (FindCharacters(name, officeName) != std::string::npos ||
                                   (name.size() >= 6 && FindCharacters(officeName, name) !=
                                                            std::string::npos))) {
      return true;
    }
  }
  auto firstNumber = [](std::string_view folded, std::size_t from) {
    for (std::size_t i = from; i < folded.size(); i += CharLength(folded, i)) {
      if (IsDigitAt(folded, i)) return ReadLeadingNumber(folded.substr(i));
    }
    return LeadingNumber{};
  };
  // Each number is read after the town's name, which may hold numbers of its own (北14条西).
  auto afterTown = [](const std::string& folded, const AddressIndex::Resolution& r) {
    const std::size_t at = r.TownFound ? FindCharacters(folded, r.TownKey) : std::string::npos;
    return at == std::string::npos ? 0 : at + r.TownKey.size();
  };
  const std::string& mine = Folded();
  const std::string theirs = FoldNotation(officeAddress, IndexFolds);
  const LeadingNumber a = firstNumber(mine, afterTown(mine, here));
  const LeadingNumber b = firstNumber(theirs, afterTown(theirs, there));
  return !a.Found || !b.Found || a.Value == b.Value;
}

bool Judge::FacilityCode(const std::vector<Candidate>& candidates) {
  if (Name_.empty() || !InCityOf(candidates)) return false;
  return std::any_of(candidates.begin(), candidates.end(), [&](const Candidate& c) {
    const std::string_view word = FacilityWord(c.Town);
    return !word.empty() && FindCharacters(Name_, word) != std::string_view::npos;
  });
}

std::string Judge::Mismatch(const std::vector<Candidate>& candidates) {
  const AddressIndex::Resolution& r = Resolved();
  std::size_t which = 0;
  const MatchState state = Deepest(candidates, Record_, AllFolds, MatcherMode(), which);
  const Candidate& c = candidates[which];
  if (state == NothingMatched && (r.Prefecture.empty() || r.Prefecture == c.Prefecture)) {
    return T().NoPrefecture + std::string(c.Prefecture) + T().Missing;
  }
  if (state == NothingMatched) {
    return T().Prefecture + std::string(c.Prefecture) + T().Record + std::string(r.Prefecture) +
           T().End;
  }
  if (state == PrefectureMatched && r.City == c.City) {
    return T().NoCity + std::string(c.City) + T().Missing;
  }
  if (state == PrefectureMatched) {
    return T().City + Address(c, false) + T().Record +
           (r.City.empty() ? Quoted(Joined_) : std::string(r.Prefecture) + std::string(r.City)) +
           T().End;
  }
  return T().Town + Address(c, true) + T().Record + Quoted(Joined_) + T().End;
}

Explanation Judge::Ok() {
  Explanation e;
  // Most records: the code's one town named right where the town stands.
  if (Index_.NamesPlainTown(Code_, Joined_)) return e;
  const AddressIndex::Resolution& r = Resolved();
  // The diagnosis found the code's town somewhere after the city; only a town read where the
  // town stands, that the code does not fit, says otherwise.
  if (!r.TownFound || r.Fitting.empty() || Holds(r.Fitting, Code_)) return e;
  if (Holds(r.Unnamed, Code_)) return UnnamedDistrict();
  if (r.Reading != AddressIndex::TownReading::AtTown &&
      r.Reading != AddressIndex::TownReading::AfterStreet) {
    return e;
  }
  const std::vector<Candidate> candidates = Index_.RecordsWithCode(Code_);
  if (candidates.empty() || !InCityOf(candidates)) return e;
  bool longer = false;
  std::vector<TownArea> areas;
  const std::string& folded = Folded();
  const std::size_t townAt = FindCharacters(folded, r.TownKey);
  for (const Candidate& c : candidates) {
    ReadTownArea(c.Town, areas);
    for (const TownArea& area : areas) {
      if (area.Key.empty()) continue;
      // A building in the town has codes of its own: no other town is meant.
      longer = longer || (!r.Building && r.TownKey.size() > area.Key.size() &&
                          r.TownKey.starts_with(area.Key));
      // The code's town begins inside the town read and goes on after it (神町中央南 read as
      // 神町中央, the code's town 中央南): the address may be read either way.
      for (std::size_t at = FindCharacters(folded, area.Key); at != std::string::npos;
           at = FindCharacters(folded, area.Key, at + CharLength(folded, at))) {
        if (townAt != std::string::npos && at > townAt && at < townAt + r.TownKey.size() &&
            at + area.Key.size() > townAt + r.TownKey.size()) {
          return e;
        }
      }
    }
  }
  Suggest(e);
  if (e.Codes.empty()) return {};
  std::string pointed;
  const std::vector<Candidate> there =
      Index_.RecordsWithCode(std::string(e.Codes.front()).erase(3, 1));
  if (!there.empty()) pointed = Address(there.front(), true);
  if (longer) {
    e.Judged = Judgement::NeedsCheck;
    e.Text = T().LongerTown + (there.empty() ? std::string() : std::string(there.front().Town)) +
             T().LongerTownMiddle + std::string(candidates.front().Town) + T().LongerTownEnd;
  } else {
    e.Text = T().OkButOther + Address(candidates.front(), true) + T().OkButOtherMiddle + pointed +
             T().OkButOtherEnd;
  }
  return e;
}

Explanation Judge::Doubtful(bool partly) {
  Explanation e;
  const std::vector<Candidate> candidates = Index_.RecordsWithCode(Code_);
  if (candidates.empty()) {
    e.Judged = Judgement::NeedsCheck;
    return e;
  }
  const AddressIndex::Resolution& r = Resolved();
  std::size_t which = 0;
  // The code fits where the index reads the address to it; where the address names no town of
  // a city that lists towns, the code of any of them may be right; where the index cannot read
  // the town at all, the folded matching of the diagnosis decides.
  bool fits = Holds(r.Fitting, Code_) || (TownLeftOut() && InCityOf(candidates));
  if (!fits && Holds(r.Unnamed, Code_)) return UnnamedDistrict();
  std::string extra;
  if (!fits && SameFloor(candidates)) {
    fits = true;
    extra = T().BuildingName;
  }
  if (!fits && r.TownFound && r.Reading == AddressIndex::TownReading::AtTown &&
      InCityOf(candidates) && ChoLeftOut(candidates)) {
    // Either town may be meant: no code is suggested over the record's own.
    e.Judged = Judgement::NeedsCheck;
    e.Text = T().ChoEither + Address(candidates.front(), true) + T().NotationEnd;
    return e;
  }
  if (!fits && !r.TownFound) {
    if (Final(Deepest(candidates, Record_, AllFolds, MatcherMode(), which))) {
      fits = true;
    } else if (const std::string* how = ReadOtherwise(candidates)) {
      fits = true;
      extra = *how;
    }
  }
  if (fits && partly && !r.TownFound) {
    e.Text = T().PartlyRight + Address(candidates.front(), false) + T().NotationEnd;
    return e;
  }
  if (fits) {
    e.Judged = Judgement::NotationOnly;
    Deepest(candidates, Record_, AllFolds, MatcherMode(), which);
    e.Text = T().Notation + NotationNames(candidates, extra) + T().NotationAddress +
             Address(candidates[which], true) + T().NotationEnd;
    return e;
  }
  if (FacilityCode(candidates)) {
    e.Judged = Judgement::OfficeCode;
    e.Text = T().Facility + Address(candidates.front(), true) + T().FacilityEnd;
    return e;
  }
  if (partly) {
    std::string towns;
    for (const Candidate& c : candidates) {
      if (!towns.empty()) towns += T().Comma;
      towns.append(c.Town);
    }
    e.Text = T().Partly + towns + T().PartlyCity + Address(candidates[0], false) + T().PartlyEnd;
  } else {
    e.Text = Mismatch(candidates);
  }
  Suggest(e);
  return e;
}

Explanation Judge::Error() {
  Explanation e;
  const AddressIndex::Resolution& r = Resolved();
  std::size_t which = 0;
  if (Code_.size() == 6) {
    const std::string padded = "0" + Code_;
    const std::vector<Candidate> candidates = Index_.RecordsWithCode(padded);
    if (!candidates.empty() &&
        (Holds(r.Fitting, padded) ||
         Final(Deepest(candidates, Record_, AllFolds, MatcherMode(), which)))) {
      e.Judged = Judgement::NeedsFix;
      e.Text = T().LostZero + WithHyphen(padded) + T().LostZeroAgrees;
      AddCodes(e.Codes, {padded});
      AddCodes(e.Codes, r.Codes);
      return e;
    }
  }
  if (Code_.empty() && std::all_of(Record_.begin(), Record_.end(), [](std::string_view f) {
        return f.find_first_not_of(" \t") == std::string::npos;
      })) {
    // A line that holds no address at all (a heading of the book): nothing to correct.
    e.Text = T().Empty;
    return e;
  }
  if (Code_.empty()) {
    // A code written at the start of the address instead of in its own field.
    const std::string start =
        ToHalfWidth(Joined_.substr(0, std::min<std::size_t>(Joined_.size(), 16)));
    static const std::string mark = ToHalfWidth(FromUtf8("〒"));
    std::string_view lead = start;
    if (lead.starts_with(mark)) lead.remove_prefix(mark.size());
    const std::size_t end = lead.find_first_not_of("0123456789-");
    for (const std::string& written : WrittenCodes(lead.substr(0, end))) {
      const BusinessCodes::Office* office = Offices_.Find(written);
      if (Holds(r.Fitting, written) || (office != nullptr && OfficeAgrees(*office))) {
        e.Judged = Judgement::NeedsFix;
        e.Text = T().InAddress + WithHyphen(written) + T().InAddressEnd;
        AddCodes(e.Codes, {written});
        return e;
      }
    }
  }
  if (Code_.size() != 7) {
    // A field holding a code among other marks, or the same code twice.
    for (const std::string& written : WrittenCodes(Record_[0])) {
      const BusinessCodes::Office* office = Offices_.Find(written);
      if (Holds(r.Fitting, written) || (office != nullptr && OfficeAgrees(*office))) {
        e.Judged = Judgement::NeedsFix;
        e.Text = T().Written + WithHyphen(written) + T().WrittenEnd;
        AddCodes(e.Codes, {written});
        AddCodes(e.Codes, r.Codes);
        return e;
      }
    }
  }
  if (Code_.empty()) {
    e.Text = T().NoDigits;
  } else if (Code_.size() != 7) {
    e.Text = T().NotSeven + std::to_string(Code_.size()) + T().Digits + Quoted(Code_) +
             T().DigitsEnd;
  } else if (const BusinessCodes::Office* office = Offices_.Find(Code_)) {
    const bool agrees = OfficeAgrees(*office);
    e.Text = T().Office;
    for (const std::string_view part :
         {office->Name, std::string_view(T().Colon), office->Prefecture, office->City,
          office->Town, office->Street}) {
      e.Text += part;
    }
    e.Text += agrees ? T().OfficeAgrees : T().OfficeDiffers;
    if (agrees) {
      e.Judged = Judgement::OfficeCode;
      return e;
    }
  } else {
    e.Text = T().NoCode + WithHyphen(Code_) + T().NoCodeEnd;
  }
  Suggest(e);
  return e;
}

}  // namespace

RecordExplainer::RecordExplainer(const CheckProgram& engine, BusinessCodes offices)
    : Index_(engine), Offices_(std::move(offices)) {}

RecordExplainer::RecordExplainer(AddressIndex index, BusinessCodes offices)
    : Index_(std::move(index)), Offices_(std::move(offices)) {}

Explanation RecordExplainer::Explain(const RecordFields& record, std::string_view verdict,
                                     MatchMode mode, std::string_view name) const {
  const bool ok = verdict == VerdictOk();
  const bool error = verdict == VerdictConversionError();
  const bool unmatched = verdict == VerdictUnmatched();
  const bool partly = verdict == VerdictPartlyOk();
  if (!ok && !error && !unmatched && !partly) return {{}, {}, Judgement::NeedsCheck};
  // Without matching every found code is right as far as the user asked.
  if (ok && mode == MatchMode::MatchNone) return {};
  Judge judge(Index_, Offices_, record, mode, name);
  if (ok) return judge.Ok();
  if (error) return judge.Error();
  return judge.Doubtful(partly);
}

}  // namespace sorano
