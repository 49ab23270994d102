#include "startup/HandOver.h"

#include <unistd.h>

#include <thread>

#include "platform/FileSystem.h"
#include "platform/UserFolders.h"

namespace sorano {
namespace {

// The folder inside the hand-over folder whose appearance signals an update.
constexpr const char* UpdateSignalName = "update";

HandOverResult StartAndWait(const std::string& dir, const std::string& checker,
                            const HandOverHost& host) {
  const auto folder = MadeFolder::Make(dir);
  if (!folder) return HandOverResult::NotCreated;
  const auto program =
      host.Launcher == nullptr ? nullptr : host.Launcher->StartWatchedProgram(checker, {dir});
  if (!program) return HandOverResult::CheckerNotStarted;
  // Only the folder made here speaks: once it is gone, a folder that someone makes under its
  // name, with or without "update" inside, means nothing.
  for (;;) {
    // Asked before the folder is looked at: a checker seen ended has done all it will do.
    const bool ended = program->ExitStatus().has_value();
    if (!folder->StillThere()) return HandOverResult::CheckerFinished;
    if (folder->HoldsOwnFolder(UpdateSignalName)) return HandOverResult::UpdateSignalled;
    if (ended) {
      // It ended without an answer: as after a check that found nothing.
      folder->Remove();
      return HandOverResult::CheckerFinished;
    }
    if (host.ProcessMessages) host.ProcessMessages();
    if (host.Abandon && host.Abandon()) return HandOverResult::Abandoned;
    std::this_thread::sleep_for(host.Pause);
  }
}

// A left-over folder ends the hand-over at start (the start after an update runs no checker);
// on demand it is removed and the check goes on.
HandOverResult HandOver(const std::optional<std::string>& handOverDir, const std::string& checker,
                        const HandOverHost& host, bool atStart) {
  if (!handOverDir) return HandOverResult::Skipped;
  switch (InspectPrivateFolder(*handOverDir)) {
    case FolderOwnership::Foreign:
      return HandOverResult::Skipped;
    case FolderOwnership::OwnFolder:
      if (atStart) {
        // Whether the removal worked matters not: this start skips the check either way.
        DeleteTree(*handOverDir);
        return HandOverResult::LeftOverRemoved;
      }
      if (!DeleteTree(*handOverDir)) return HandOverResult::Skipped;
      break;
    case FolderOwnership::Missing:
      break;
  }
  return StartAndWait(*handOverDir, checker, host);
}

}  // namespace

std::optional<std::string> DefaultHandOverDir() {
  if (const auto runtime = UserRuntimeFolder()) return *runtime + "/sorano";
  if (const auto temp = TemporaryFolder()) {
    return *temp + "/sorano-" + std::to_string(::geteuid());
  }
  return std::nullopt;
}

std::string UpdateSignalDir(const std::string& handOverDir) {
  return handOverDir + "/" + UpdateSignalName;
}

std::string CheckerPath(const std::string& appDir) {
  return appDir + "/sub_program/version_checker";
}

HandOverResult StartupHandOver(const std::optional<std::string>& handOverDir,
                               const std::string& checker, const HandOverHost& host) {
  return HandOver(handOverDir, checker, host, true);
}

HandOverResult OnDemandHandOver(const std::optional<std::string>& handOverDir,
                                const std::string& checker, const HandOverHost& host) {
  return HandOver(handOverDir, checker, host, false);
}

bool IsHandOverFailure(HandOverResult result) {
  return result == HandOverResult::Skipped || result == HandOverResult::NotCreated ||
         result == HandOverResult::CheckerNotStarted || result == HandOverResult::LeftOverRemoved;
}

}  // namespace sorano
