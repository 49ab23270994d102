#include "startup/HandOver.h"

#include <unistd.h>

#include <thread>

#include "platform/FileSystem.h"
#include "platform/UserFolders.h"

namespace sorano {
namespace {

HandOverResult StartAndWait(const std::string& dir, const std::string& checker,
                            const HandOverHost& host) {
  if (!MakePrivateFolder(dir)) return HandOverResult::NotCreated;
  if (host.Launcher == nullptr || !host.Launcher->StartProgram(checker, {dir})) {
    return HandOverResult::CheckerNotStarted;
  }
  const std::string signal = UpdateSignalDir(dir);
  while (EntryExists(dir)) {
    if (EntryExists(signal)) return HandOverResult::UpdateSignalled;
    if (host.ProcessMessages) host.ProcessMessages();
    if (host.Abandon && host.Abandon()) return HandOverResult::Abandoned;
    std::this_thread::sleep_for(host.Pause);
  }
  return HandOverResult::CheckerFinished;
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

std::string UpdateSignalDir(const std::string& handOverDir) { return handOverDir + "/update"; }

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
