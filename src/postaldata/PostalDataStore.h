#pragma once
// The postal data installed in a data folder as a managed thing: the current edition of each
// kind (data/KEN_ALL.CSV with KEN_ALL.edition and KEN_ALL.prepared beside it; JIGYOSYO.CSV with
// JIGYOSYO.edition), the one before it (data/KEN_ALL.previous/), an install that replaces the
// current edition all at once, and a rollback. An install writes everything beside the data
// first (".KEN_ALL.CSV.new" and its companions, flushed to disk), keeps the current edition as
// the previous one, and then renames the new file into place: that rename is the moment the new
// edition counts. Cut off before it, the old edition stands; after it, the new one. Recover()
// finishes or undoes what a killed install left, so no start ever meets half an edition.
// In an installation the data folder is the user's own, and the edition shipped with the program
// stands in it until the user installs one: that first install keeps the shipped edition as the
// previous one, so a rollback can go back to it.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "postaldata/Edition.h"
#include "postaldata/PostalSource.h"

namespace sorano {

// The points of an install after which a test may stop it as a kill would.
enum class InstallStep {
  Staged,        // the new files lie beside the data, nothing else changed
  PreviousKept,  // the current edition is kept as the previous one as well
  Committed,     // the new data file is in place; its edition and prepared form not yet
};

// The installed postal data of one data folder; see the top of this file.
class PostalDataStore {
 public:
  // A store for the data folder `dataDir` (which need not exist yet). `shippedDir`, when given,
  // is the folder of the edition shipped with the program, only read: it stands for a kind of
  // which `dataDir` holds no file.
  explicit PostalDataStore(std::string dataDir, std::string shippedDir = {});

  // The data folder the store looks after.
  const std::string& DataDir() const { return DataDir_; }
  // The installed file of `kind`: DataDir + "/KEN_ALL.CSV" or "/JIGYOSYO.CSV".
  std::string CsvPath(PostalKind kind) const;
  // The folder that holds the previous edition of `kind` (DataDir + "/KEN_ALL.previous").
  std::string PreviousDir(PostalKind kind) const;

  // Finishes an install or rollback that was cut off after its new file was in place, or undoes
  // one cut off before, and removes the files it left. Returns true when there was something to
  // do. Does nothing (false) while another install or rollback works in the folder (it tidies
  // up itself), and in a folder that this user cannot write or that is not this user's alone.
  // Never throws: what cannot be tidied now is tried again next time.
  bool Recover();

  // Installs `source` as the current edition of its kind, the current one (the shipped one when
  // the data folder holds none) becoming the previous one; writes the edition record and, for
  // KEN_ALL, the prepared form. The data folder is made when missing. One install or rollback at
  // a time works in a data folder: from its recovery (as Recover) to the end of its commit it
  // holds the folder's lock (the file ".sorano.lock" in it), for which it waits up to LockWait.
  // Throws PostalDataError (the folder cannot be made or written, another update holds the lock),
  // UntrustedDataError (the folder is another user's or others may write it) or FileCreateError
  // (a write failed, the disk being full above all), after which the installed data are exactly
  // as they were.
  EditionRecord Install(const PostalSource& source);

  // Makes the previous edition of `kind` current again, and the current one the previous one.
  // Throws PostalDataError when there is no previous edition, and as Install does.
  EditionRecord Rollback(PostalKind kind);

  // The current and the previous edition of `kind`: the recorded edition, or for a file with no
  // record of its own (ReadEditionRecord), its modification date alone; nullopt when there is no
  // file. The current one is the shipped one while the data folder holds none of that kind.
  std::optional<EditionRecord> Current(PostalKind kind) const;
  std::optional<EditionRecord> Previous(PostalKind kind) const;

  // The file of `kind` that stands now: the data folder's, else the shipped one; empty when
  // there is none.
  std::string CurrentCsvPath(PostalKind kind) const;

  // Whether a previous edition of `kind` is kept, without reading it (Previous fingerprints it).
  bool HasPrevious(PostalKind kind) const;

  // Called after each step of an install or rollback. An exception from it leaves everything as
  // a kill at that point would (nothing tidied), for tests of Recover().
  std::function<void(InstallStep)> AfterStep;

  // How long an install or rollback waits for another one in the same data folder to end.
  std::chrono::milliseconds LockWait{2000};

 private:
  struct Paths;
  class FolderLock;
  Paths PathsOf(PostalKind kind) const;
  void Commit(PostalKind kind, const std::function<void(const Paths&)>& stage);
  void Undo(const Paths& p);
  bool RecoverHeld();
  void EnsureWritable() const;
  std::unique_ptr<FolderLock> TakeLock() const;

  std::string DataDir_;
  std::string ShippedDir_;
};

// Writes the prepared form of the KEN_ALL file at `csvPath` to `preparedPath`, with the address
// index, by building the database from the file. Throws PostalDataError with the build's report when it fails.
void WritePreparedForm(const std::string& csvPath, const std::string& preparedPath);

}  // namespace sorano
