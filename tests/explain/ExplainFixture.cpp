#include "ExplainFixture.h"

#include "explain/ExplainColumns.h"
#include "stringlist/Cp932.h"

namespace sorano::test {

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

std::string OfficeLine(const std::string& code, const std::string& name,
                       const std::string& prefecture, const std::string& city,
                       const std::string& town, const std::string& street) {
  return Sj("13101,\"ｿｳﾑｼｮｳ\",\"" + name + "\",\"" + prefecture + "\",\"" + city + "\",\"" + town +
            "\",\"" + street + "\",\"" + code + "\",\"100  \",\"銀座\",0,0,0");
}

namespace {

CheckProgramOptions FixedAll() {
  CheckProgramOptions options;
  options.FixedMatchMode = MatchMode::MatchAll;
  return options;
}

}  // namespace

ExplainFixture::ExplainFixture() : Postal_(TownFormsKenAll(), FixedAll()) {
  WriteBytes(
      Postal_.AppDir() + "/data/JIGYOSYO.CSV",
      OfficeLine("1008926", "総務省", "東京都", "千代田区", "霞が関", "２丁目１－２") + "\r\n");
  BusinessCodes offices;
  long line = 0;
  offices.Load(Postal_.AppDir() + "/data/JIGYOSYO.CSV", line);
  Explainer_ = std::make_unique<RecordExplainer>(Engine(), std::move(offices));
}

std::pair<std::string, std::string> ExplainFixture::Explain(const std::string& code,
                                                            const std::string& a1,
                                                            const std::string& a2) {
  const DiagnosisInput input = {Sj(code), Sj(a1), Sj(a2), "", ""};
  const std::string diagnosis = Engine().DiagnoseAddress(input, nullptr);
  const Explanation e =
      Explainer_->Explain(input, std::string_view(diagnosis).substr(diagnosis.rfind(',') + 1));
  return {Show(e.Text), Show(JoinCodes(e.Codes))};
}

}  // namespace sorano::test
