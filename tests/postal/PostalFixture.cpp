/*
 * Builds the KEN_ALL.CSV lines of the engine tests and the PostalFixture that writes them into a
 * temporary AppDir and constructs a CheckProgram over them. Texts are given in UTF-8 and converted
 * through Sj on the way in and Show on the way out.
 */
#include "PostalFixture.h"

#include "stringlist/Cp932.h"

namespace sorano::test {

std::string KenAllLine(const std::string& code, const std::string& prefecture,
                       const std::string& city, const std::string& town) {
  // Only the code and the three names vary; the other fields are fixed. The whole line goes
  // through Sj, so the file is in the engine's encoding, not UTF-8.
  return Sj("13101,\"100  \",\"" + code + "\",\"ﾄｳｷｮｳﾄ\",\"ﾁﾖﾀﾞｸ\",\"ﾁﾖﾀﾞ\",\"" + prefecture +
            "\",\"" + city + "\",\"" + town + "\",0,0,0,0,0,0");
}

PostalFixture::PostalFixture(const std::vector<std::string>& lines, CheckProgramOptions options)
    : AppDir_(MakeAppDir(Root_)) {
  std::string text;
  // The fixture lines carry no line ending, so each one is ended here with CR LF.
  for (const auto& line : lines) text += line + "\r\n";
  WriteBytes(AppDir_ + "/data/KEN_ALL.CSV", text);
  // The pump and terminate hooks only count their calls, which tests read through PumpCalls and
  // TerminateRequests.
  CheckProgramHost host{&Messages_, [this] { ++PumpCalls_; }, [this] { ++TerminateRequests_; }};
  Engine_ = std::make_unique<CheckProgram>(AppDir_, host, options);
}

PostalFixture::~PostalFixture() { Engine_.reset(); }

std::string PostalFixture::WorkFile(const std::string& prefectureUtf8) const {
  return AppDir_ + "/work/" + Sj(prefectureUtf8) + ".dat";
}

std::string PostalFixture::Diagnose(const std::string& code, const std::string& a1,
                                    const std::string& a2, const std::string& a3,
                                    const std::string& a4) {
  // Every text goes through Sj, the code included, so a full-width code reaches the engine in the
  // engine's encoding.
  return Show(Engine_->DiagnoseAddress({Sj(code), Sj(a1), Sj(a2), Sj(a3), Sj(a4)}, nullptr));
}

std::string WatchName(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "Watched" : "Checked";
}

// Codes with several records list them in the order the lookup returns them as candidates, for
// example the three towns of 6038999.
std::vector<std::string> SmallKenAll() {
  return {
      KenAllLine("1000001", "東京都", "千代田区", "千代田"),
      KenAllLine("1000999", "東京都", "千代田区", "以下に掲載がない場合"),
      KenAllLine("1000005", "東京都", "千代田区", "丸の内（次のビルを除く）"),
      KenAllLine("1600022", "東京都", "新宿区", "新宿"),
      KenAllLine("1609999", "東京都", "新宿区", "以下に掲載がない場合"),
      KenAllLine("1609999", "東京都", "新宿区", "西新宿"),
      KenAllLine("2080001", "東京都", "武蔵村山市", "中藤"),
      KenAllLine("2310023", "神奈川県", "横浜市中区", "山下町"),
      KenAllLine("2100001", "神奈川県", "川崎市川崎区", "本町"),
      KenAllLine("1990299", "神奈川県", "相模原市緑区", "以下に掲載がない場合"),
      KenAllLine("0600042", "北海道", "札幌市中央区", "大通西（１〜１９丁目）"),
      KenAllLine("6038999", "京都府", "京都市北区", "紫野"),
      KenAllLine("6038999", "京都府", "京都市北区", "紫竹"),
      KenAllLine("6038999", "京都府", "京都市北区", "大宮"),
  };
}

}  // namespace sorano::test
