#include "stringlist/Errors.h"

#include <cerrno>

#include "stringlist/Cp932.h"

namespace sorano {
namespace {

// A short Japanese reason for the errno values users meet; the number for the rest.
std::string Reason(int err) {
  switch (err) {
    case ENOENT: return "ファイルまたはフォルダーが見つかりません";
    case EACCES:
    case EPERM: return "アクセスが拒否されました";
    case EISDIR: return "フォルダーです";
    case ENOTDIR: return "パスの途中がフォルダーではありません";
    case ENOSPC: return "ディスクの空き容量が足りません";
    case EROFS: return "読み取り専用のファイルシステムです";
    case EEXIST: return "同じ名前のファイルが既にあります";
    case EINVAL: return "ファイル名が正しくありません";
    case ENAMETOOLONG: return "パスが長すぎます";
    case EIO: return "入出力エラーが発生しました";
    default: return "エラー番号 " + std::to_string(err);
  }
}

std::string FileMessage(const char* what, const std::string& path, int err) {
  return FromUtf8(std::string("ファイル「") + path + "」を" + what + "。" + Reason(err));
}

}  // namespace

FileOpenError::FileOpenError(const std::string& path, int err)
    : Error("EFOpenError", FileMessage("開けません", path, err)) {}

FileCreateError::FileCreateError(const std::string& path, int err)
    : Error("EFCreateError", FileMessage("作成できません", path, err)) {}

StringListError::StringListError(long long index)
    : Error("EStringListError",
            FromUtf8("リストのインデックスが範囲を超えています (" + std::to_string(index) + ")")) {}

}  // namespace sorano
