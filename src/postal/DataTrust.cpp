/*
 * Checks the data folder and the files kept beside a postal CSV, and throws UntrustedDataError
 * with a code page 932 message when InspectTrust reports another owner or write access for others.
 * Every public function ends in Require, which lets Trust::Trusted and Trust::Missing pass and
 * throws for the other two kinds.
 */
#include "postal/DataTrust.h"

#include "platform/UserFolders.h"
#include "postal/WorkFiles.h"
#include "stringlist/Cp932.h"
#include "stringlist/FileIo.h"

namespace sorano {
namespace {

// A native path inside a message: UTF-8 as it mostly is, else its bytes as they stand.
std::string Shown(const std::string& path) {
  // A path that is not well-formed UTF-8 goes into the message unconverted, so FromUtf8 only ever
  // gets well-formed input.
  return IsWellFormedUtf8(path) ? FromUtf8(path) : path;
}

void Require(const std::string& path, std::string_view whatUtf8) {
  switch (InspectTrust(path)) {
    case Trust::Trusted:
    case Trust::Missing:
      return;
    case Trust::OthersMayWrite:
      // The path appears twice: once in brackets, and once in single quotes as the argument of a
      // chmod go-w command the user can run.
      throw UntrustedDataError(
          FromUtf8(whatUtf8) + FromUtf8("「") + Shown(path) +
          FromUtf8("」は他のユーザーも書き込めるため、使いません。chmod go-w '") + Shown(path) +
          FromUtf8("' で自分だけが書き込めるようにしてください。"));
    case Trust::ForeignOwner:
      throw UntrustedDataError(FromUtf8(whatUtf8) + FromUtf8("「") + Shown(path) +
                               FromUtf8("」は他のユーザーのものなので、使いません。削除して、"
                                        "自分で作り直してください。"));
  }
}

}  // namespace

void RequireTrustedFolder(const std::string& folder, std::string_view whatUtf8) {
  Require(folder, whatUtf8);
}

void RequireTrustedFile(const std::string& path) { Require(path, "ファイル"); }

void RequireTrustedPostalData(const std::string& csvPath) {
  // The folder is checked first, so a folder others may write fails before any file in it is
  // looked at.
  const std::string folder = FolderOf(csvPath);
  RequireTrustedFolder(folder, "データのフォルダー");
  for (const std::string& companion :
       {ReplaceExtension(csvPath, ".prepared"), ReplaceExtension(csvPath, ".edition")}) {
    // Each companion and its staged path are checked, so a staged replacement waiting in the
    // folder must pass too.
    RequireTrustedFile(companion);
    RequireTrustedFile(StagedPathFor(companion));
  }
  RequireTrustedFile(csvPath);
  // The business-office files are checked under fixed names in the same folder, whatever the CSV
  // itself is called.
  RequireTrustedFile(folder + "/JIGYOSYO.CSV");
  RequireTrustedFile(folder + "/JIGYOSYO.edition");
}

}  // namespace sorano
