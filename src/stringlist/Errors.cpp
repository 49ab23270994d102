/*
 * Builds the code page 932 messages of the failure types from a Japanese reason for an errno value
 * and a path set in Japanese quotes. The Japanese literals are UTF-8 and pass through FromUtf8,
 * while the path goes through PathForMessage.
 */
#include "stringlist/Errors.h"

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "stringlist/Cp932.h"

namespace sorano {

std::string SystemErrorReason(int err) {
  switch (err) {
    case ENOENT:
      return "ファイルまたはフォルダーが見つかりません";
    case EACCES:
    case EPERM:
      return "アクセスが拒否されました";
    case EISDIR:
      return "フォルダーです";
    case ENOTDIR:
      return "パスの途中がフォルダーではありません";
    case ENOSPC:
      return "ディスクの空き容量が足りません";
    case EROFS:
      return "読み取り専用のファイルシステムです";
    case EEXIST:
      return "同じ名前のファイルが既にあります";
    case EINVAL:
      return "ファイル名が正しくありません";
    case ENAMETOOLONG:
      return "パスが長すぎます";
    case EIO:
      return "入出力エラーが発生しました";
    case EFBIG:
      return "ファイルが大きすぎます";
    case EDQUOT:
      return "ディスクの使用量の上限に達しました";
    case EINTR:
      return "中断されました";
    case ELOOP:
      return "リンクをたどれません";
    case EMFILE:
    case ENFILE:
      return "開いているファイルが多すぎます";
    case ENOMEM:
      return "メモリが足りません";
    case EXDEV:
      return "別のファイルシステムです";
    default:
      // An errno with no case of its own is given by its number, still as UTF-8 like the other
      // reasons.
      return "エラー番号 " + std::to_string(err);
  }
}

namespace {

// A native path for a message: folders are UTF-8, but a file may be named with code page 932
// text (a prefecture's), so each component is converted on its own.
std::string PathForMessage(const std::string& path) {
  std::string out;
  std::size_t start = 0;
  // With <= the loop runs once past the last slash, so a final component is still taken: "a/b"
  // gives "a" and "b", and "a/" gives "a" and an empty part.
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view part(path.data() + start, end - start);
    // A component that is not well-formed UTF-8 is taken to be code page 932 already and copied as
    // it stands.
    out += IsWellFormedUtf8(part) ? FromUtf8(part) : std::string(part);
    if (end < path.size()) out += '/';
    start = end + 1;
  }
  return out;
}

std::string FileMessage(const char* what, const std::string& path, std::string_view reason) {
  // The reason is joined to the UTF-8 tail before converting, so one FromUtf8 call converts them
  // together.
  return FromUtf8("ファイル「") + PathForMessage(path) +
         FromUtf8(std::string("」を") + what + "。" + std::string(reason));
}

}  // namespace

FileOpenError::FileOpenError(const std::string& path, int err)
    : Error("EFOpenError", FileMessage("開けません", path, SystemErrorReason(err))) {}

FileOpenError::FileOpenError(const std::string& path, std::string_view reasonUtf8)
    : Error("EFOpenError", FileMessage("開けません", path, reasonUtf8)) {}

FileCreateError::FileCreateError(const std::string& path, int err)
    : Error("EFCreateError", FileMessage("作成できません", path, SystemErrorReason(err))) {}

StringListError::StringListError(long long index)
    : Error("EStringListError",
            FromUtf8("リストのインデックスが範囲を超えています (" + std::to_string(index) + ")")) {}

}  // namespace sorano
