/*
 * Builds the data and the fixture the explainer tests share: two hand-written lists of KEN_ALL
 * lines, one line of the business offices' file, and an engine with an explainer over it. The
 * constructor builds the PostalFixture first, because the office file is written into its
 * application folder and the explainer is built over its engine. The office file is then loaded
 * into BusinessCodes and handed to the RecordExplainer. Explain and Judge both send the record
 * through the engine's diagnosis first. They pass only the verdict that follows the diagnosis's
 * last comma to the explainer.
 */
#include "ExplainFixture.h"

#include "explain/ExplainColumns.h"
#include "stringlist/Cp932.h"

namespace sorano::test {

// Code 0482402 spans two lines: the first opens a parenthesis and the second closes it, so
// RecordsWithCode on this list returns two records.
std::vector<std::string> TownFormsKenAll() {
  return {
      KenAllLine("0600042", "北海道", "札幌市中央区", "大通西（１～１９丁目）"),
      KenAllLine("0640820", "北海道", "札幌市中央区", "大通西（２０～２８丁目）"),
      KenAllLine("0640951", "北海道", "札幌市中央区", "宮の森一条"),
      KenAllLine("0600000", "北海道", "札幌市中央区", "以下に掲載がない場合"),
      KenAllLine("0482402", "北海道", "余市郡仁木町",
                 "大江（１丁目、２丁目「６５１、６６２、６６８番地」以外、３丁目５、１"),
      KenAllLine("0482402", "北海道", "余市郡仁木町", "３－４、２０、６７８、６８７番地）"),
      KenAllLine("0482400", "北海道", "余市郡仁木町", "以下に掲載がない場合"),
      KenAllLine("0285102", "岩手県", "岩手郡葛巻町",
                 "葛巻（第４０地割「５７番地１２５、１７６を除く」～第４５地割）"),
      KenAllLine("0285101", "岩手県", "岩手郡葛巻町", "葛巻（その他）"),
      KenAllLine("1000005", "東京都", "千代田区", "丸の内（次のビルを除く）"),
      KenAllLine("1006590", "東京都", "千代田区", "丸の内サンプルタワー（地階・階層不明）"),
      KenAllLine("1006591", "東京都", "千代田区", "丸の内サンプルタワー（１階）"),
      KenAllLine("1006592", "東京都", "千代田区", "丸の内サンプルタワー（２階）"),
      KenAllLine("1000013", "東京都", "千代田区", "霞が関"),
      KenAllLine("1000000", "東京都", "千代田区", "以下に掲載がない場合"),
      KenAllLine("1000301", "東京都", "利島村", "利島村一円"),
      KenAllLine("6028278", "京都府", "京都市上京区", "愛染寺町"),
  };
}

// Each town sits beside one that a careless reading could take for it, such as 新田塚 and 新田塚町, 富沢
// and 富沢南, or 東 and 東和町東晴山.
std::vector<std::string> RealFormsKenAll() {
  return {
      KenAllLine("8100001", "福岡県", "福岡市中央区", "天神"),
      KenAllLine("8120011", "福岡県", "福岡市博多区", "博多駅前"),
      KenAllLine("8100000", "福岡県", "福岡市中央区", "以下に掲載がない場合"),
      KenAllLine("4300946", "静岡県", "浜松市中央区", "元城町"),
      KenAllLine("5340024", "大阪府", "大阪市都島区", "東野田町"),
      KenAllLine("9100067", "福井県", "福井市", "新田塚"),
      KenAllLine("9100064", "福井県", "福井市", "新田塚町"),
      KenAllLine("0250099", "岩手県", "花巻市", "東"),
      KenAllLine("0280113", "岩手県", "花巻市", "東和町東晴山"),
      KenAllLine("9820032", "宮城県", "仙台市太白区", "富沢"),
      KenAllLine("9820036", "宮城県", "仙台市太白区", "富沢南"),
      KenAllLine("0710231", "北海道", "上川郡美瑛町", "明治"),
      KenAllLine("0710232", "北海道", "上川郡美瑛町", "明治（沼崎）"),
      KenAllLine("6020871", "京都府", "京都市上京区", "俵屋町"),
      KenAllLine("6020803", "京都府", "京都市上京区", "中町"),
      KenAllLine("7560094", "山口県", "山陽小野田市", "市立病院"),
      KenAllLine("7560080", "山口県", "山陽小野田市", "東高泊"),
      KenAllLine("1000013", "東京都", "千代田区", "霞が関"),
      KenAllLine("1000005", "東京都", "千代田区", "丸の内（次のビルを除く）"),
      KenAllLine("1006590", "東京都", "千代田区", "丸の内サンプルタワー（地階・階層不明）"),
      KenAllLine("1006591", "東京都", "千代田区", "丸の内サンプルタワー（１階）"),
      KenAllLine("3820000", "長野県", "須坂市", "以下に掲載がない場合"),
      KenAllLine("3820911", "長野県", "須坂市", "須坂"),
      KenAllLine("3820076", "長野県", "須坂市", "馬場町"),
      KenAllLine("2360052", "神奈川県", "横浜市金沢区", "富岡西"),
      KenAllLine("0482402", "北海道", "余市郡仁木町", "大江"),
      KenAllLine("0600008", "北海道", "札幌市中央区", "北八条西"),
      KenAllLine("0285102", "岩手県", "岩手郡葛巻町", "葛巻（第４０地割～第４５地割）"),
      KenAllLine("0285101", "岩手県", "岩手郡葛巻町", "葛巻（その他）"),
      KenAllLine("1000301", "東京都", "利島村", "利島村一円"),
      KenAllLine("2820004", "千葉県", "成田市", "古込（成田国際空港内）"),
      KenAllLine("2860104", "千葉県", "成田市", "古込（その他）"),
      KenAllLine("1300001", "東京都", "墨田区", "吾妻橋"),
  };
}

// Only the code, the name and the four address parts vary; the other fields are the same on every
// line. The text fields are quoted, and the whole line is converted to code page 932 by Sj.
std::string OfficeLine(const std::string& code, const std::string& name,
                       const std::string& prefecture, const std::string& city,
                       const std::string& town, const std::string& street) {
  return Sj("13101,\"ｿｳﾑｼｮｳ\",\"" + name + "\",\"" + prefecture + "\",\"" + city + "\",\"" + town +
            "\",\"" + street + "\",\"" + code + "\",\"100  \",\"銀座\",0,0,0");
}

namespace {

// Fixing the match mode to MatchAll makes every fixture's engine diagnose in the same one mode.
CheckProgramOptions FixedAll() {
  CheckProgramOptions options;
  options.FixedMatchMode = MatchMode::MatchAll;
  return options;
}

}  // namespace

ExplainFixture::ExplainFixture(const std::vector<std::string>& kenAll)
    : Postal_(kenAll, FixedAll()) {
  // The file gets one line ending in "\r\n". It must exist before Load below reads it.
  WriteBytes(
      Postal_.AppDir() + "/data/JIGYOSYO.CSV",
      OfficeLine("1008926", "総務省", "東京都", "千代田区", "霞が関", "２丁目１－２") + "\r\n");
  BusinessCodes offices;
  // Load sets `line` to the number of a damaged line. The status is not checked here, because this
  // file holds one well-formed line.
  long line = 0;
  offices.Load(Postal_.AppDir() + "/data/JIGYOSYO.CSV", line);
  // The offices are moved into the explainer, so `offices` is empty from here on.
  Explainer_ = std::make_unique<RecordExplainer>(Engine(), std::move(offices));
}

std::pair<std::string, std::string> ExplainFixture::Explain(const std::string& code,
                                                            const std::string& a1,
                                                            const std::string& a2) {
  // The code and the two address fields, in code page 932; the last two fields stay empty.
  const DiagnosisInput input = {Sj(code), Sj(a1), Sj(a2), "", ""};
  const std::string diagnosis = Engine().DiagnoseAddress(input, nullptr);
  // The verdict is the text after the last comma: "北海道,札幌市中央区,住所アンマッチ！" gives "住所アンマッチ！", even
  // though the address holds a comma. With no comma, rfind gives npos, npos + 1 wraps to 0, and
  // the whole diagnosis is passed.
  const Explanation e =
      Explainer_->Explain(input, std::string_view(diagnosis).substr(diagnosis.rfind(',') + 1));
  // Both the text and the codes joined by "／" are turned back into UTF-8 for comparison.
  return {Show(e.Text), Show(JoinCodes(e.Codes))};
}

}  // namespace sorano::test

namespace sorano::test {

// Unlike Explain, the address goes in one field, MatchAll and the record's name are passed on, and
// the Explanation is returned untouched in code page 932.
Explanation ExplainFixture::Judge(const std::string& code, const std::string& address,
                                  const std::string& name) {
  const DiagnosisInput input = {Sj(code), Sj(address), "", "", ""};
  const std::string diagnosis = Engine().DiagnoseAddress(input, nullptr);
  return Explainer_->Explain(input, std::string_view(diagnosis).substr(diagnosis.rfind(',') + 1),
                             MatchMode::MatchAll, Sj(name));
}

}  // namespace sorano::test
