#pragma once
// The postal database and diagnosis engine: splits KEN_ALL.CSV into one file per prefecture
// in WorkDir with an in-memory range index, looks postal codes up, and diagnoses records.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ChangeWatch.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "postal/KenAllCheck.h"
#include "postal/PrefectureRecords.h"
#include "settings/MatchMode.h"
#include "stringlist/Errors.h"
#include "stringlist/StringList.h"

namespace sorano {

// What the engine takes from the program around it.
struct CheckProgramHost {
  // Where exception reports go; required.
  MessageBoxService* Messages = nullptr;
  // Lets the user interface handle its pending events; called once per diagnosis. May be empty.
  std::function<void()> ProcessMessages;
  // Asks the application to end once its message loop runs; called when the build fails.
  std::function<void()> RequestTerminate;
};

// Choices for programs other than the desktop window.
struct CheckProgramOptions {
  // KEN_ALL.CSV to read; empty means AppDir + "/data/KEN_ALL.CSV".
  std::string KenAllPath;
  // Keep the database in memory only: no WorkDir is written, read or deleted.
  bool InMemory = false;
  // Use this mode instead of reading data/setup.dat for every diagnosis.
  std::optional<MatchMode> FixedMatchMode;
  // Let the kernel's change notification on WorkDir and data/ stand in for checking each
  // cached file's identity while nothing there changes (identities are checked otherwise).
  bool WatchForChanges = true;
  // The work folder; empty means AppDir + "/work".
  std::string WorkDir;
  // The folder whose data/setup.dat holds the matching setting; empty means AppDir.
  std::string SetupRoot;
  // Load the prepared form beside KEN_ALL.CSV (PreparedPathFor) instead of parsing the file,
  // when it is current and whole; otherwise the file is parsed as if there were none.
  bool UsePrepared = true;
  // After a successful build from the file itself, write its prepared form here. A failure to
  // write counts as a failed build.
  std::string WritePreparedTo;
  // What the prepared form keeps besides the records (PreparedDatabase::Extra), made from the
  // records as built and the prefecture of each index entry in order; none when empty. Read back
  // by PreparedExtra() of an engine built from the form.
  std::function<std::string(std::shared_ptr<const PrefectureRecords> records,
                            const std::vector<std::string>& prefectures)>
      PrepareExtra;
};

// How far one candidate has been matched; never lowered while a candidate is matched.
enum MatchState : int {
  NothingMatched = 0,
  PrefectureMatched = 1,
  CityMatched = 2,
  TownUnidentifiable = 3,
  TownMatched = 4,
};

// A record to diagnose: the postal-code field, then address 1 to 4 (empty when not mapped).
using DiagnosisInput = std::array<std::string, 5>;

class CheckProgram {
 public:
  // Builds the database from KEN_ALL.CSV. A failure is shown as an exception report with no
  // owner, termination is requested and the object stays usable with what was built.
  CheckProgram(std::string appDir, CheckProgramHost host, CheckProgramOptions options = {});

  // Deletes WorkDir with everything in it (not in memory-only mode).
  ~CheckProgram();

  CheckProgram(const CheckProgram&) = delete;
  CheckProgram& operator=(const CheckProgram&) = delete;

  // Finds every record bearing `code` (exact bytes). Returns the converted address (records
  // joined by "／"), the empty text when none is found, or "例外発生！" after an exception
  // report owned by `owner`. Fills CandidateCount and the candidate lists.
  std::string ConvertPostalCode(const std::string& code, WindowHandle owner);

  // Diagnoses one record: "<converted address>,<verdict>", "？,住所変換エラー！", or
  // "例外発生！" after an exception report owned by `owner`. Processes pending events first.
  std::string DiagnoseAddress(const DiagnosisInput& record, WindowHandle owner);

  // Tells the engine the postal-code field of a record it will diagnose soon. A run that tells
  // each record's field, in order, some twelve records before diagnosing it finds the parts of
  // the database its lookups read already fetched into the processor's cache. Changes no
  // result; any field may be told, or none.
  void Upcoming(std::string_view postalField);

  // Diagnoses with `mode` from now on instead of the stored setting or the options' fixed mode,
  // until called again with nullopt: a run the user asked to match otherwise, which leaves the
  // stored setting as it is.
  void SetRunMatchMode(std::optional<MatchMode> mode) { RunMatchMode_ = mode; }

  // The matching mode a diagnosis would use now: the run's, the options' fixed one, or else the
  // stored setting read as a diagnosis reads it (a line that is no setting is replaced by the
  // strict one). nullopt after an exception report owned by `owner` when the setting cannot be
  // read or written. A run reads it once and gives it to SetRunMatchMode: the records of one run
  // are all matched alike, and a run so fixed needs nothing but the database.
  std::optional<MatchMode> ReadMatchMode(WindowHandle owner);

  // Matches one address field against candidate k (0 <= k < CandidateCount) from `state`;
  // returns the new state. May replace CandidateTowns[k] by its stem.
  MatchState MatchAddressField(std::string_view field, MatchState state, int k);

  // A second engine over the same database for another thread: it shares the records read-only
  // and has candidate lists of its own. Only for a database kept in memory (InMemory) whose
  // build succeeded; nullptr otherwise. The host is shared, so its services must be safe to
  // use from both threads.
  std::unique_ptr<CheckProgram> CloneInMemory() const;

  // A second engine over the same database for another thread, for a database kept in WorkDir
  // too: it shares the records read-only, has candidate lists of its own and checks the work
  // files and the setting on its own (with a change watch of its own), as this engine would;
  // `host` is its host. The work folder stays this engine's: the clone never deletes it. Use it
  // only while this engine is not rebuilt. nullptr when the build failed.
  std::unique_ptr<CheckProgram> CloneForThread(CheckProgramHost host) const;

  // The records as built, shared read-only: a record's Group is its prefecture's entry in
  // PrefectureIndex(). Null when the build failed.
  std::shared_ptr<const PrefectureRecords> BuiltRecords() const {
    return BuildFailed_ ? nullptr : BuiltRecords_;
  }

  // True when the build failed (and termination was requested).
  bool BuildFailed() const { return BuildFailed_; }

  // The first sign that KEN_ALL.CSV is not Japan Post's file whole (no line, a line of other
  // than 15 fields, a last line without its line break), found while it was read; nullopt when
  // none was seen. The build itself is not changed by it: a failed build may have one too.
  const std::optional<KenAllDamage>& DataDamage() const { return Damage_; }

  // True when the database came from the prepared form rather than from parsing KEN_ALL.CSV.
  bool FromPrepared() const { return FromPrepared_; }
  // What the prepared form the database came from keeps besides the records (see
  // CheckProgramOptions::PrepareExtra), shared read-only; empty otherwise.
  std::shared_ptr<const std::string_view> PreparedExtra() const { return PreparedExtra_; }

  // Builds the database again from the postal data now installed, for a program that goes on
  // running (after an update): from `kenAllPath` when given (it then stays this engine's file),
  // else from the file it was built from. The new data is read whole first with nothing of this
  // engine touched: when that fails, returns false with the reason (code page 932) in `failure`
  // and the engine answers as before. Then the work folder is written anew; when that fails,
  // the engine answers from memory alone and `failure` says why, and the result is still true.
  // No exception report is shown and no termination requested. Not while a check runs.
  bool RebuildDatabase(std::string& failure, const std::string& kenAllPath = {});

  const std::string& AppDir() const { return AppDir_; }
  // AppDir + "/work".
  const std::string& WorkDir() const { return WorkDir_; }
  // One "min,max,prefecture" entry per prefecture, in the order of first appearance.
  const StringList& PrefectureIndex() const { return PrefectureIndex_; }
  // The prefecture of entry `k` of PrefectureIndex() (0 <= k < its Count()), as the file names
  // it: no split of the entry, whose codes may hold commas in a file that is not Japan Post's.
  const std::string& EntryPrefecture(int k) const {
    return Entries_[static_cast<std::size_t>(k)].Prefecture;
  }
  // The path of a prefecture's file.
  std::string PrefectureFilePath(std::string_view prefecture) const;

  // The candidates of the last lookup: entries 0..CandidateCount-1 are aligned.
  int CandidateCount() const { return CandidateCount_; }
  const std::vector<std::string>& CandidatePrefectures() const { return CandidatePrefectures_; }
  const std::vector<std::string>& CandidateCities() const { return CandidateCities_; }
  const std::vector<std::string>& CandidateTowns() const { return CandidateTowns_; }

 private:
  struct IndexEntry {
    std::string Min, Max, Prefecture;
    std::string Path;                      // the prefecture file
    std::uint64_t MinKey = 0, MaxKey = 0;  // PrefectureRecords::KeyOf(Min), (Max)
    // The file's records: in BuiltRecords_ (group = this entry's index) while the file is as
    // the build wrote it, else in Records once read again; neither while it must be read.
    bool AsBuilt = false;
    std::shared_ptr<PrefectureRecords> Records;
    FileIdentity Identity;           // of the file the records came from
    std::uint64_t CheckedIn = 0;     // change generation of the last check
    bool Watched = false;            // its changes are all notified
    std::optional<Error> ReadError;  // in memory only: what reading the file would raise
  };

  // One prefecture's file while the build runs.
  struct BuiltGroup {
    std::string FileText;
    bool Plain = true;
    std::uint32_t Number = 0;  // order of first appearance, which is the order of the entries
  };

  struct CloneTag {};
  CheckProgram(const CheckProgram& other, CloneTag);
  // Refuses postal data, a setting or a work folder that another user could change
  // (DataTrust.h); throws UntrustedDataError.
  void RequireTrustedData(const std::string& kenAllPath) const;
  // Makes the work folder (private) when missing and refuses one that is not this user's alone.
  void PrepareWorkFolder() const;
  void Build(const std::string& kenAllPath);
  bool BuildFromPrepared(const std::string& kenAllPath);
  void CompleteBuild(std::map<std::string, BuiltGroup>& groups);
  void SavePrepared(const std::vector<std::uint32_t>& placedAt, const FileIdentity& source,
                    std::uint64_t sourceHash, std::map<std::string, BuiltGroup>& groups) const;
  void AdoptDatabase(CheckProgram& other);
  std::string SetupRoot() const;
  void AddIndexEntry(const std::string& min, const std::string& max, const std::string& prefecture);
  void MakeCurrent(IndexEntry& entry, std::uint64_t generation);
  void MakeRangeBuckets();
  bool Lookup(const std::string& code, std::string& converted, std::uint64_t generation);
  MatchMode CurrentMatchMode(std::uint64_t generation);
  std::uint64_t ChangeGeneration();
  MatchState MatchFullWidth(std::string_view full, MatchState state, int k);
  void SetCandidate(std::vector<std::string>& list, int k, std::string_view text);

  std::string AppDir_;
  std::string WorkDir_;
  CheckProgramHost Host_;
  CheckProgramOptions Options_;
  StringList PrefectureIndex_;
  StringList SetupLines_;
  std::vector<std::string> CandidatePrefectures_, CandidateCities_, CandidateTowns_;
  int CandidateCount_ = 0;
  bool BuildFailed_ = false;
  bool OwnsWorkDir_ = true;
  std::optional<KenAllDamage> Damage_;
  bool FromPrepared_ = false;
  std::shared_ptr<const std::string_view> PreparedExtra_;

  std::vector<IndexEntry> Entries_;
  // Every prefecture's records as built, in one table; shared read-only with clones.
  std::shared_ptr<PrefectureRecords> BuiltRecords_ = std::make_shared<PrefectureRecords>();
  // For codes that start with three digits ddd: the entries whose range may hold such a code
  // are RangeEntries_[RangeBuckets_[ddd] .. RangeBuckets_[ddd + 1]), in index order.
  std::vector<std::uint32_t> RangeBuckets_;
  std::vector<std::uint32_t> RangeEntries_;
  std::string SetupPath_;
  std::optional<FileIdentity> SetupIdentity_;
  MatchMode SetupMode_ = MatchMode::MatchAll;
  std::optional<MatchMode> RunMatchMode_;
  std::uint64_t SetupCheckedIn_ = 0;
  bool SetupWatched_ = false;
  std::unique_ptr<ChangeWatch> Watch_;
  std::array<std::string, 4> FullWidthFields_;  // reused by every diagnosis
  // The keys of the codes told by Upcoming, in a ring (0 where no code was told); the newest at
  // UpcomingAt_.
  std::array<std::uint64_t, 16> Upcoming_{};
  std::size_t UpcomingAt_ = 0;
};

}  // namespace sorano
