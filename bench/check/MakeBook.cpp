// Writes a made-up address book of N records in code page 932 for timing sorano-check: names,
// postal codes in the ways people write them, addresses built from the records of the given
// KEN_ALL.CSV (mostly right, some with a wrong town, some with a broken code), buildings with
// spaces, and quoted memos with commas.
//
//   sorano-make-book KEN_ALL.CSV RECORDS [SEED] > book.csv
// Columns: 氏名,郵便番号,住所,住所２,電話,メモ (a header line first).

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "postal/TextNormalisation.h"
#include "stringlist/CommaText.h"
#include "stringlist/Cp932.h"
#include "stringlist/FileIo.h"

namespace {

using sorano::FromUtf8;

struct Place {
  std::string Code, Prefecture, City, Town;
};

// Lines with fewer than nine fields are skipped. The town is kept as its TownStem, so addresses
// carry no remark.
std::vector<Place> ReadPlaces(const std::string& path) {
  std::vector<Place> places;
  std::vector<std::string> fields;
  for (const std::string& line : sorano::SplitLines(sorano::ReadWholeFile(path))) {
    sorano::SplitCommaText(line, fields);
    if (fields.size() < 9) continue;
    places.push_back({fields[2], fields[6], fields[7], sorano::TownStem(fields[8])});
  }
  return places;
}

// Converts each UTF-8 literal with FromUtf8, so names, buildings and memos share the encoding of
// the KEN_ALL text they are joined to.
std::vector<std::string> Texts(std::initializer_list<const char*> utf8) {
  std::vector<std::string> out;
  for (const char* s : utf8) out.push_back(FromUtf8(s));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: sorano-make-book KEN_ALL.CSV RECORDS [SEED]\n");
    return 1;
  }
  const std::vector<Place> places = ReadPlaces(argv[1]);
  const long records = std::atol(argv[2]);
  // The seed is the third argument when given, otherwise a fixed default, so the same arguments
  // always write the same book.
  std::mt19937 random(argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 2009u);
  // Uniform in 0 to n-1; n must not be zero.
  auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  auto percent = [&] { return static_cast<int>(pick(100)); };

  const auto family =
      Texts({"山田", "佐藤", "鈴木", "高橋", "田中", "伊藤", "渡辺", "中村", "小林", "加藤"});
  const auto given = Texts({"太郎", "花子", "一郎", "美咲", "健太", "陽子", "翔", "さくら"});
  const auto buildings =
      Texts({"サンプルマンション 101", "ハイツ青空 2F", "第一ビル５階", "コーポ 桜 203"});
  const auto memos = Texts({"\"要確認, 再送\"", "年賀状", "\"旧住所 \"\"転居済\"\"\"", ""});
  const std::string fullSpace = FromUtf8("　");
  const std::string wrongTown = FromUtf8("存在しない町");
  const std::string fullDigits = FromUtf8("０１２３４５６７８９");
  const std::string fullHyphen = FromUtf8("－");

  // The header line, and every record after it, ends in CRLF.
  std::string out = FromUtf8("氏名,郵便番号,住所,住所２,電話,メモ") + "\r\n";
  for (long r = 0; r < records; ++r) {
    const Place& place = places[pick(places.size())];
    const int roll = percent();
    std::string name = family[pick(family.size())];
    // Below 30 the name gets a half-width space, from 30 to 59 a full-width one, and otherwise no
    // space.
    name += roll < 30 ? " " : roll < 60 ? fullSpace : "";
    name += given[pick(given.size())];
    std::string code = place.Code;
    // Rolls 7, 27, 47, 67 and 87 (5 %) cut the code to six digits; a cut code always goes through
    // the plain branch below because its size is not 7.
    if (roll % 20 == 7) code = code.substr(0, 6);  // a broken code
    std::string postal;
    const int style = percent();
    // `style` below 60 gives "NNN-NNNN", 60 to 89 plain digits, and 90 to 99 full-width digits
    // with a full-width hyphen.
    if (style < 60 && code.size() == 7) {
      postal = code.substr(0, 3) + "-" + code.substr(3);
    } else if (style < 90 || code.size() != 7) {
      postal = code;
    } else {
      for (std::size_t i = 0; i < code.size(); ++i) {
        if (i == 3) postal += fullHyphen;
        // Each full-width digit takes two bytes here, so digit d is bytes 2d and 2d+1; '5' takes
        // bytes 10 and 11. The hyphen goes before the fourth digit.
        postal += fullDigits.substr(static_cast<std::size_t>(code[i] - '0') * 2, 2);
      }
    }
    // Rolls 3, 23, 43, 63 and 83 (5 %) give a town that does not exist; no roll both breaks the
    // code and gives a wrong town, since 3 and 7 differ.
    std::string address = place.Prefecture + place.City + (roll % 20 == 3 ? wrongTown : place.Town);
    address += std::to_string(1 + pick(30)) + "-" + std::to_string(1 + pick(20));
    const int extra = percent();
    const std::string building = extra < 50 ? "" : buildings[pick(buildings.size())];
    // Only a non-empty building is quoted, which needs extra of 50 or more that is also a multiple
    // of 3.
    const bool quoteBuilding = extra % 3 == 0 && !building.empty();
    out += name + "," + postal + "," + address + "," +
           (quoteBuilding ? "\"" + building + "\"" : building) + ",03-" +
           std::to_string(1000 + pick(9000)) + "-" + std::to_string(1000 + pick(9000)) + "," +
           memos[pick(memos.size())] + "\r\n";
  }
  // The whole book is built in one string and written in a single call.
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
