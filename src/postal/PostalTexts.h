#pragma once
// The fixed texts of the diagnosis, in code page 932.

#include <array>
#include <string>

namespace sorano {

// "住所変換エラー！", "住所アンマッチ！", "一部を除きＯＫ！", "ＯＫ！".
const std::string& VerdictConversionError();
const std::string& VerdictUnmatched();
const std::string& VerdictPartlyOk();
const std::string& VerdictOk();

// "？,住所変換エラー！": the result for a code that is not seven digits or not found.
const std::string& ConversionErrorResult();

// "例外発生！": the result after an exception report has been shown.
const std::string& ExceptionResult();

// "≪町域名の特定不可≫": the town area that cannot be identified.
const std::string& UnidentifiableTownMarker();

// The 47 prefectures' names as Japan Post writes them ("北海道", "青森県", … "沖縄県"), in
// Japan Post's order.
const std::array<std::string, 47>& JapanPrefectures();

}  // namespace sorano
