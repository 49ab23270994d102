/*
 * Runs the --fix path: the book is checked again through the engine's hooks, the sure codes of a
 * completed run become changes, and the corrected copy and its change list are saved;
 * RefuseFixEarly can turn a request away before any run. Saved files are noted in a WrittenFiles
 * by device, inode, size and modification time. They are removed when that object is destroyed or
 * assigned over, unless Keep is called, so a command that fails later leaves nothing behind.
 */
#include "fix/SureFix.h"

#include <sys/stat.h>
#include <unistd.h>

#include "fix/TakenCodes.h"

namespace sorano {

// A path with no regular file behind it now gets no entry, so it is never removed later.
WrittenFiles::WrittenFiles(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    if (const std::optional<FileIdentity> identity = IdentifyFile(path)) {
      Files_.emplace_back(path, *identity);
    }
  }
}

WrittenFiles::WrittenFiles(WrittenFiles&& other) noexcept : Files_(std::move(other.Files_)) {
  // Clearing the moved-from vector makes sure its destructor unlinks nothing, whatever state the
  // move left it in.
  other.Files_.clear();
}

WrittenFiles& WrittenFiles::operator=(WrittenFiles&& other) noexcept {
  if (this != &other) {
    // The files this object already held are removed first, as its destructor would do, before it
    // takes over the other's.
    Remove();
    Files_ = std::move(other.Files_);
    other.Files_.clear();
  }
  return *this;
}

WrittenFiles::~WrittenFiles() { Remove(); }

void WrittenFiles::Remove() {
  for (const auto& [path, identity] : Files_) {
    // A file is unlinked only while its identity is still the one noted; a file rewritten or
    // replaced since then (other inode, size or time) stays.
    if (IdentifyFile(path) == identity) ::unlink(path.c_str());
  }
  Files_.clear();
}

std::optional<FixSaveResult> RefuseFixEarly(const BookOrigin& origin, const std::string& fixPath,
                                            const std::string& listPath) {
  FixSaveResult result;
  if (origin.IsWorkbook) {
    result.Status = FixSaveStatus::Refused;
    result.Refusal = FixRefusal::Workbook;
    return result;
  }
  // The copy path is checked before the list path. lstat means a dangling link also counts as
  // something standing there. A list path equal to the copy path is reported as Exists for the
  // list even when nothing stands there.
  for (const std::string* path : {&fixPath, &listPath}) {
    struct stat st {};
    if (::lstat(path->c_str(), &st) == 0 || (path == &listPath && listPath == fixPath)) {
      result.Status = FixSaveStatus::Exists;
      result.Path = *path;
      return result;
    }
  }
  return std::nullopt;
}

SureFix FixWithSureCodes(const SureFixRequest& request) {
  SureFix fix;
  CheckRunHooks hooks;
  // The hooks call through request.Engine, so Engine, Book and Explainer must be set for any run.
  hooks.Diagnose = [&request](const DiagnosisInput& input) {
    return request.Engine->DiagnoseAddress(input, nullptr);
  };
  hooks.Upcoming = [&request](std::string_view postal) { request.Engine->Upcoming(postal); };
  hooks.StopRequested = request.StopRequested;
  hooks.Progress = request.Progress;
  CheckRunResult run = RunCheck(*request.Book, request.Columns, request.FirstLineHoldsNames, hooks);
  fix.Outcome = run.Outcome;
  fix.FailedLine = run.FailedLine;
  fix.Failure = run.Failure;
  // A cancelled or failed run returns with Changes 0 and Save left at its default Saved status, so
  // callers must test Outcome first.
  if (run.Outcome != RunOutcome::Completed) return fix;
  const std::vector<BookChange> changes =
      SureChanges(*request.Explainer, run.Results, request.Mode, request.Threads);
  fix.Changes = static_cast<int>(changes.size());
  // Results points at run.Results, which lives only inside this function; source is used only by
  // the save call below.
  const FixSource source{request.Origin, request.Columns[Role::PostalCode],
                         request.FirstLineHoldsNames, &run.Results};
  fix.Save = SaveCorrectedBook(source, changes, request.FixPath, request.ListPath);
  if (fix.Save.Status == FixSaveStatus::Saved) {
    // Only a Saved result notes the two files; they are removed when the SureFix goes unless
    // fix.Files.Keep() is called.
    fix.Files = WrittenFiles({request.FixPath, request.ListPath});
  }
  return fix;
}

}  // namespace sorano
