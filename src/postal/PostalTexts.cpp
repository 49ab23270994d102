/*
 * Holds the diagnosis's fixed texts. Each is converted from UTF-8 to code page 932 once, on its
 * first call, and kept in a function-local static, so callers get a reference that stays valid to
 * the end of the program.
 */
#include "postal/PostalTexts.h"

#include "stringlist/Cp932.h"

namespace sorano {

const std::string& VerdictConversionError() {
  static const std::string text = FromUtf8("住所変換エラー！");
  return text;
}
const std::string& VerdictUnmatched() {
  static const std::string text = FromUtf8("住所アンマッチ！");
  return text;
}
const std::string& VerdictPartlyOk() {
  static const std::string text = FromUtf8("一部を除きＯＫ！");
  return text;
}
const std::string& VerdictOk() {
  static const std::string text = FromUtf8("ＯＫ！");
  return text;
}
const std::string& ConversionErrorResult() {
  // The text is joined from VerdictConversionError rather than written again, so this result
  // always carries the same verdict. Its first call also sets up that function's static.
  static const std::string text = FromUtf8("？,") + VerdictConversionError();
  return text;
}
const std::string& ExceptionResult() {
  static const std::string text = FromUtf8("例外発生！");
  return text;
}
const std::string& UnidentifiableTownMarker() {
  static const std::string text = FromUtf8("≪町域名の特定不可≫");
  return text;
}

const std::array<std::string, 47>& JapanPrefectures() {
  // The lambda runs once, converting all 47 names in a single pass.
  static const std::array<std::string, 47> names = [] {
    constexpr const char* utf8[47] = {
        "北海道", "青森県", "岩手県", "宮城県", "秋田県", "山形県",   "福島県", "茨城県",
        "栃木県", "群馬県", "埼玉県", "千葉県", "東京都", "神奈川県", "新潟県", "富山県",
        "石川県", "福井県", "山梨県", "長野県", "岐阜県", "静岡県",   "愛知県", "三重県",
        "滋賀県", "京都府", "大阪府", "兵庫県", "奈良県", "和歌山県", "鳥取県", "島根県",
        "岡山県", "広島県", "山口県", "徳島県", "香川県", "愛媛県",   "高知県", "福岡県",
        "佐賀県", "長崎県", "熊本県", "大分県", "宮崎県", "鹿児島県", "沖縄県"};
    std::array<std::string, 47> texts;
    // Index k keeps the order of the literal list: 0 is 北海道 and 46 is 沖縄県.
    for (std::size_t k = 0; k < texts.size(); ++k) texts[k] = FromUtf8(utf8[k]);
    return texts;
  }();
  return names;
}

}  // namespace sorano
