#pragma once
// sorano-check --fix: the book checked once more, every sure suggestion taken (the rule of the
// window's "take every sure suggestion") and the corrected copy saved with its change list, the
// two files removed again when the command fails after all.

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "addressbook/ColumnMap.h"
#include "explain/RecordExplainer.h"
#include "fix/CorrectedBook.h"
#include "platform/FileSystem.h"
#include "run/CheckRun.h"

namespace sorano {

// Files a command wrote, removed again when the object goes unless it is told to keep them;
// a file whose name something else has taken meanwhile is left alone.
class WrittenFiles {
 public:
  WrittenFiles() = default;
  // Notes the files at `paths` as they are now.
  explicit WrittenFiles(const std::vector<std::string>& paths);
  WrittenFiles(WrittenFiles&& other) noexcept;
  WrittenFiles& operator=(WrittenFiles&& other) noexcept;
  WrittenFiles(const WrittenFiles&) = delete;
  WrittenFiles& operator=(const WrittenFiles&) = delete;
  ~WrittenFiles();
  // The files stay.
  void Keep() { Files_.clear(); }

 private:
  void Remove();
  std::vector<std::pair<std::string, FileIdentity>> Files_;
};

// How --fix ended.
struct SureFix {
  // The check run's ending: only a completed run saves anything.
  RunOutcome Outcome = RunOutcome::Completed;
  // As the run's CheckRunResult gives them, for a run that did not complete.
  int FailedLine = -1;
  std::exception_ptr Failure;
  // The number of records given a new code.
  int Changes = 0;
  // The save, when the run completed.
  FixSaveResult Save;
  // The two files, once saved.
  WrittenFiles Files;
};

// What a --fix is given.
struct SureFixRequest {
  // The book as it was loaded, and the path it was read from.
  const AddressBook* Book = nullptr;
  BookOrigin Origin;
  ColumnMap Columns;
  bool FirstLineHoldsNames = false;
  // The engine that checks the book again, and the explainer and mode that judge the records.
  CheckProgram* Engine = nullptr;
  const RecordExplainer* Explainer = nullptr;
  MatchMode Mode = MatchMode::MatchAll;
  // The threads the records are explained on.
  int Threads = 1;
  // Asked after every record's diagnosis; true ends the run as Cancelled. May be empty.
  std::function<bool()> StopRequested;
  // Told after each record as CheckRunHooks::Progress is. May be empty.
  std::function<void(int index, int count, int percent)> Progress;
  // The corrected copy and the change list (native paths).
  std::string FixPath;
  std::string ListPath;
};

// Refuses a --fix before anything is checked: a workbook book, or a copy or list path where
// something stands already (Exists). nullopt when neither.
std::optional<FixSaveResult> RefuseFixEarly(const BookOrigin& origin, const std::string& fixPath,
                                            const std::string& listPath);

// Checks the book again, takes every sure code and saves the corrected copy and the change list
// (SaveCorrectedBook). The files are removed again when the result goes, unless its Files are
// kept.
SureFix FixWithSureCodes(const SureFixRequest& request);

}  // namespace sorano
