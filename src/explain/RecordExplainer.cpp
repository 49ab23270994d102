#include "explain/RecordExplainer.h"

#include <algorithm>
#include <array>

#include "explain/Notation.h"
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
  std::string Notation = FromUtf8("表記の違いだけです（");
  std::string NotationAddress = FromUtf8("）。郵便番号の住所は「");
  std::string NotationEnd = FromUtf8("」です。");
  std::string OwnCode = FromUtf8("住所の指す郵便番号はこの番号です。");
  std::string Marker = UnidentifiableTownMarker();
};

const Texts& T() {
  static const Texts texts;
  return texts;
}

std::string Joined(const DiagnosisInput& record) {
  std::string joined;
  joined.reserve(record[1].size() + record[2].size() + record[3].size() + record[4].size());
  for (int f = 1; f <= 4; ++f) joined += record[f];
  return joined;
}

// What a candidate (prefecture, city, town) is matched against.
using Candidate = AddressIndex::CodeRecord;

// The matching of the diagnosis, field by field with the state carried on, on both sides folded
// with `folds`. Without any fold but the width's it finds what the diagnosis finds.
class FoldedMatcher {
 public:
  FoldedMatcher(const DiagnosisInput& record, unsigned folds) : Folds_(folds) {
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
        if ((Folds_ & FoldAza) != 0) stem.erase(0, stem.size() - DropAza(stem).size());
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
MatchState Deepest(const std::vector<Candidate>& candidates, const DiagnosisInput& record,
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

std::vector<Candidate> CandidatesOf(const AddressIndex& index, std::string_view code) {
  return index.RecordsWithCode(code);
}

bool Final(MatchState state) { return state >= TownUnidentifiable; }

// The folds without which the record no longer agrees with the candidates.
std::vector<NotationFold> NeededFolds(const std::vector<Candidate>& candidates,
                                      const DiagnosisInput& record, MatchMode mode) {
  std::vector<NotationFold> needed;
  std::size_t which = 0;
  const unsigned all = AllFolds;
  for (NotationFold fold : FoldsOf(all & ~FoldWidth)) {
    if (!Final(Deepest(candidates, record, all & ~fold, mode, which))) needed.push_back(fold);
  }
  if (!needed.empty()) return needed;
  for (NotationFold fold : FoldsOf(all & ~FoldWidth)) {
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

}  // namespace

RecordExplainer::RecordExplainer(const CheckProgram& engine, BusinessCodes offices)
    : Index_(engine), Offices_(std::move(offices)) {}

RecordExplainer::RecordExplainer(AddressIndex index, BusinessCodes offices)
    : Index_(std::move(index)), Offices_(std::move(offices)) {}

Explanation RecordExplainer::Explain(const DiagnosisInput& record, std::string_view verdict,
                                     MatchMode mode) const {
  Explanation e;
  const bool error = verdict == VerdictConversionError();
  const bool unmatched = verdict == VerdictUnmatched();
  const bool partly = verdict == VerdictPartlyOk();
  if (!error && !unmatched && !partly) return e;
  const std::string code = NormalisePostalCode(record[0]);
  const std::string joined = Joined(record);
  auto suggestUnlessOwn = [&](const AddressIndex::Resolution& resolution) {
    if (std::find(resolution.Codes.begin(), resolution.Codes.end(), code) ==
        resolution.Codes.end()) {
      AddCodes(e.Codes, resolution.Codes);
    }
  };
  std::size_t which = 0;

  if (error) {
    const AddressIndex::Resolution resolution = Index_.Resolve(joined);
    if (code.size() == 6) {
      const std::string padded = "0" + code;
      const std::vector<Candidate> candidates = CandidatesOf(Index_, padded);
      const bool listed = std::find(resolution.Codes.begin(), resolution.Codes.end(), padded) !=
                          resolution.Codes.end();
      if (!candidates.empty() &&
          (listed || Final(Deepest(candidates, record, AllFolds, mode, which)))) {
        e.Text = T().LostZero + WithHyphen(padded) + T().LostZeroAgrees;
        AddCodes(e.Codes, {padded});
        AddCodes(e.Codes, resolution.Codes);
        return e;
      }
    }
    if (code.empty()) {
      e.Text = T().NoDigits;
    } else if (code.size() != 7) {
      e.Text = T().NotSeven + std::to_string(code.size()) + T().Digits + code + T().DigitsEnd;
    } else if (const BusinessCodes::Office* office = Offices_.Find(code)) {
      const std::vector<Candidate> place = {{office->Prefecture, office->City, office->Town}};
      const bool agrees = Final(Deepest(place, record, AllFolds, mode, which));
      e.Text = T().Office;
      for (const std::string_view part :
           {office->Name, std::string_view(T().Colon), office->Prefecture, office->City,
            office->Town, office->Street}) {
        e.Text += part;
      }
      e.Text += agrees ? T().OfficeAgrees : T().OfficeDiffers;
      if (agrees) return e;
    } else {
      e.Text = T().NoCode + WithHyphen(code) + T().NoCodeEnd;
    }
    AddCodes(e.Codes, resolution.Codes);
    return e;
  }

  const std::vector<Candidate> candidates = CandidatesOf(Index_, code);
  if (candidates.empty()) return e;
  if (unmatched && Final(Deepest(candidates, record, AllFolds, mode, which))) {
    std::string names;
    for (NotationFold fold : NeededFolds(candidates, record, mode)) {
      if (!names.empty()) names += T().Comma;
      names += FoldName(fold);
    }
    e.Text = T().Notation + names + T().NotationAddress + Address(candidates[which], true) +
             T().NotationEnd;
    return e;
  }
  const AddressIndex::Resolution resolution = Index_.Resolve(joined);
  if (partly) {
    std::string towns;
    for (const Candidate& c : candidates) {
      if (!towns.empty()) towns += T().Comma;
      towns.append(c.Town);
    }
    e.Text = T().Partly + towns + T().PartlyCity + Address(candidates[0], false) + T().PartlyEnd;
  } else {
    const MatchState state = Deepest(candidates, record, FoldWidth, mode, which);
    const Candidate& c = candidates[which];
    if (state == NothingMatched &&
        (resolution.Prefecture.empty() || resolution.Prefecture == c.Prefecture)) {
      e.Text = T().NoPrefecture + std::string(c.Prefecture) + T().Missing;
    } else if (state == NothingMatched) {
      e.Text = T().Prefecture + std::string(c.Prefecture) + T().Record +
               std::string(resolution.Prefecture) + T().End;
    } else if (state == PrefectureMatched && resolution.City == c.City) {
      e.Text = T().NoCity + std::string(c.City) + T().Missing;
    } else if (state == PrefectureMatched) {
      e.Text = T().City + Address(c, false) + T().Record +
               (resolution.City.empty()
                    ? joined
                    : std::string(resolution.Prefecture) + std::string(resolution.City)) +
               T().End;
    } else {
      e.Text = T().Town + Address(c, true) + T().Record + joined + T().End;
    }
  }
  suggestUnlessOwn(resolution);
  if (e.Codes.empty() && !resolution.Codes.empty()) e.Text += T().OwnCode;
  return e;
}

}  // namespace sorano
