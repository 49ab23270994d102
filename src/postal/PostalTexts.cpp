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

}  // namespace sorano
