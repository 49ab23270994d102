#include "postaldata/PostalDataStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

#include "explain/AddressIndex.h"
#include "platform/FileSystem.h"
#include "platform/Installation.h"
#include "platform/RecordingMessageBox.h"
#include "platform/UserFolders.h"
#include "postal/CheckProgram.h"
#include "postal/DataTrust.h"
#include "postal/PreparedDatabase.h"
#include "postal/WorkFiles.h"
#include "postaldata/PostalDataError.h"
#include "stringlist/ContentHash.h"
#include "stringlist/Errors.h"
#include "stringlist/FileIo.h"

namespace sorano {

struct PostalDataStore::Paths {
  std::string Csv, Edition, Prepared, Previous;
  std::string NewCsv, NewEdition, NewPrepared, NewPrevious, OldPrevious;
  bool HasPrepared = false;
};

namespace {

// Writes a new file and flushes it to the disk before returning. Throws FileCreateError.
void WriteSynced(const std::string& path, std::string_view data) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) throw FileCreateError(path, errno);
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t put = ::write(fd, data.data() + done, data.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) {
      const int err = errno;
      ::close(fd);
      throw FileCreateError(path, err);
    }
    done += static_cast<std::size_t>(put);
  }
  const int synced = ::fsync(fd);
  const int err = errno;
  if (::close(fd) != 0 || synced != 0) throw FileCreateError(path, synced != 0 ? err : errno);
}

void SyncFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw FileCreateError(path, errno);
  const int synced = ::fsync(fd);
  const int err = errno;
  ::close(fd);
  if (synced != 0) throw FileCreateError(path, err);
}

// Makes the renames in a folder last through a power cut.
void SyncFolder(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

void Rename(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) throw FileCreateError(to, errno);
}

bool Exists(const std::string& path) { return EntryExists(path); }

// A second name for a file (the same data, no copy), or a copy where links are not possible.
void LinkOrCopy(const std::string& from, const std::string& to) {
  if (::link(from.c_str(), to.c_str()) == 0) return;
  WriteSynced(to, ReadWholeFile(from));
}

void RemoveFile(const std::string& path) { ::unlink(path.c_str()); }

std::string Base(const std::string& name) { return name.substr(0, name.rfind('.')); }

// The file in a data folder whose lock one install or rollback holds at a time.
constexpr const char* LockName = ".sorano.lock";

}  // namespace

// The lock that lets one install or rollback at a time work in a data folder, held from the
// start of its recovery to the end of its commit: an advisory lock (flock) on a file in the
// folder, which the system lets go when its holder ends, however it ends.
class PostalDataStore::FolderLock {
 public:
  enum class Outcome { Taken, Busy, Failed };

  FolderLock() = default;
  ~FolderLock() {
    if (Fd_ >= 0) ::close(Fd_);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Takes the lock of the folder `dataDir`, waiting up to `wait` while another holder has it.
  // Failed (with `err` set) when the lock file cannot be made or opened.
  Outcome Take(const std::string& dataDir, std::chrono::milliseconds wait, int& err) {
    const std::string path = dataDir + "/" + LockName;
    Fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    struct stat st {};
    if (Fd_ < 0 || ::fstat(Fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
      err = Fd_ < 0 ? errno : EINVAL;
      return Outcome::Failed;
    }
    const auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
      if (::flock(Fd_, LOCK_EX | LOCK_NB) == 0) return Outcome::Taken;
      if (errno != EWOULDBLOCK && errno != EINTR) {
        err = errno;
        return Outcome::Failed;
      }
      const auto now = std::chrono::steady_clock::now();
      if (now >= until) return Outcome::Busy;
      std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
          until - now, std::chrono::milliseconds(20)));
    }
  }

 private:
  int Fd_ = -1;
};

PostalDataStore::PostalDataStore(std::string dataDir, std::string shippedDir)
    : DataDir_(std::move(dataDir)), ShippedDir_(std::move(shippedDir)) {
  if (ShippedDir_ == DataDir_) ShippedDir_.clear();
}

std::string PostalDataStore::CurrentCsvPath(PostalKind kind) const {
  if (Exists(CsvPath(kind))) return CsvPath(kind);
  if (ShippedDir_.empty()) return {};
  const std::string shipped = ShippedDir_ + "/" + InstalledName(kind);
  return IdentifyFile(shipped) ? shipped : std::string();
}

std::string PostalDataStore::CsvPath(PostalKind kind) const {
  return DataDir_ + "/" + InstalledName(kind);
}

std::string PostalDataStore::PreviousDir(PostalKind kind) const {
  return DataDir_ + "/" + Base(InstalledName(kind)) + ".previous";
}

PostalDataStore::Paths PostalDataStore::PathsOf(PostalKind kind) const {
  const std::string name = InstalledName(kind);
  Paths p;
  p.Csv = CsvPath(kind);
  p.Edition = EditionPathFor(p.Csv);
  p.Prepared = PreparedPathFor(p.Csv);
  p.Previous = PreviousDir(kind);
  p.NewCsv = StagedPathFor(p.Csv);
  p.NewEdition = StagedPathFor(p.Edition);
  p.NewPrepared = StagedPathFor(p.Prepared);
  p.NewPrevious = StagedPathFor(p.Previous);
  p.OldPrevious = DataDir_ + "/." + Base(name) + ".previous.old";
  p.HasPrepared = kind == PostalKind::KenAll;
  return p;
}

void PostalDataStore::Undo(const Paths& p) {
  if (Exists(p.OldPrevious)) {
    DeleteTree(p.Previous);
    ::rename(p.OldPrevious.c_str(), p.Previous.c_str());
  }
  DeleteTree(p.NewPrevious);
  RemoveFile(p.NewPrepared);
  RemoveFile(p.NewEdition);
  // The new data file goes last: while it exists, the install counts as not done.
  RemoveFile(p.NewCsv);
  SyncFolder(DataDir_);
}

bool PostalDataStore::Recover() {
  // Only the folder's own user tidies it, and only while no install or rollback works in it.
  if (DataDir_.empty() || InspectTrust(DataDir_) != Trust::Trusted) return false;
  FolderLock lock;
  int err = 0;
  if (lock.Take(DataDir_, std::chrono::milliseconds(0), err) != FolderLock::Outcome::Taken) {
    return false;
  }
  return RecoverHeld();
}

bool PostalDataStore::RecoverHeld() {
  bool acted = false;
  for (PostalKind kind : {PostalKind::KenAll, PostalKind::Jigyosyo}) {
    const Paths p = PathsOf(kind);
    if (Exists(p.NewCsv)) {
      Undo(p);
      acted = true;
      continue;
    }
    if (Exists(p.NewEdition) || Exists(p.NewPrepared)) {
      // The new data file is in place: its companions follow it.
      if (Exists(p.NewEdition)) ::rename(p.NewEdition.c_str(), p.Edition.c_str());
      if (Exists(p.NewPrepared)) ::rename(p.NewPrepared.c_str(), p.Prepared.c_str());
      acted = true;
    }
    if (Exists(p.OldPrevious) || Exists(p.NewPrevious)) {
      DeleteTree(p.OldPrevious);
      DeleteTree(p.NewPrevious);
      acted = true;
    }
    if (acted) SyncFolder(DataDir_);
  }
  return acted;
}

void PostalDataStore::EnsureWritable() const {
  if (DataDir_.empty()) {
    RefusePostalData(
        "ホームフォルダーがわからないため、郵便番号データのフォルダーを決められません。");
  }
  if (!MakeFolders(DataDir_)) {
    RefusePostalData("データのフォルダー「" + DataDir_ +
                     "」を作れないため、郵便番号データを更新できません。");
  }
  RequireTrustedFolder(DataDir_, "データのフォルダー");
  // What the data stays as is for the caller to say, once.
  if (::access(DataDir_.c_str(), W_OK | X_OK) != 0) {
    RefusePostalData("データのフォルダー「" + DataDir_ +
                     "」に書き込む権限がないため、郵便番号データを更新できません。");
  }
}

std::unique_ptr<PostalDataStore::FolderLock> PostalDataStore::TakeLock() const {
  auto lock = std::make_unique<FolderLock>();
  int err = 0;
  switch (lock->Take(DataDir_, LockWait, err)) {
    case FolderLock::Outcome::Taken:
      return lock;
    case FolderLock::Outcome::Busy:
      RefusePostalData("データのフォルダー「" + DataDir_ +
                       "」では別の郵便番号データの更新が実行中です。それが終わってから、もう一度"
                       "実行してください。");
    case FolderLock::Outcome::Failed:
      break;
  }
  RefusePostalData("データのフォルダー「" + DataDir_ + "」に更新用のロックファイル「" + LockName +
                   "」を作れないため、郵便番号データを更新できません（" + SystemErrorReason(err) +
                   "）。");
}

void PostalDataStore::Commit(PostalKind kind, const std::function<void(const Paths&)>& stage) {
  const Paths p = PathsOf(kind);
  auto step = [&](InstallStep s) {
    if (AfterStep) AfterStep(s);
  };
  try {
    stage(p);
    step(InstallStep::Staged);
    if (const std::string standing = CurrentCsvPath(kind); !standing.empty()) {
      if (!MakeDirectory(p.NewPrevious)) throw FileCreateError(p.NewPrevious, errno);
      const std::string inside = p.NewPrevious + "/" + InstalledName(kind);
      const std::string edition = EditionPathFor(standing), prepared = PreparedPathFor(standing);
      LinkOrCopy(standing, inside);
      if (Exists(edition)) LinkOrCopy(edition, EditionPathFor(inside));
      if (p.HasPrepared && Exists(prepared)) LinkOrCopy(prepared, PreparedPathFor(inside));
      SyncFolder(p.NewPrevious);
      if (Exists(p.Previous)) Rename(p.Previous, p.OldPrevious);
      Rename(p.NewPrevious, p.Previous);
      SyncFolder(DataDir_);
    }
    step(InstallStep::PreviousKept);
    Rename(p.NewCsv, p.Csv);
    SyncFolder(DataDir_);
  } catch (const Error&) {
    Undo(p);
    throw;
  }
  step(InstallStep::Committed);
  // From here on the new edition stands; what is left is finished now or by Recover().
  RecoverHeld();
}

EditionRecord PostalDataStore::Install(const PostalSource& source) {
  EnsureWritable();
  const auto lock = TakeLock();
  RecoverHeld();
  EditionRecord record;
  record.Date = source.Edition;
  record.Source = source.Source;
  record.Entry = source.Entry;
  record.Encoding = source.Encoding;
  record.Records = source.Records;
  record.Hash = HashDigits(ContentHash(source.Text));
  Commit(source.Kind, [&](const Paths& p) {
    WriteSynced(p.NewCsv, source.Text);
    WriteSynced(p.NewEdition, FormatEditionRecord(record));
    if (p.HasPrepared) {
      WritePreparedForm(p.NewCsv, p.NewPrepared);
      SyncFile(p.NewPrepared);
    }
  });
  return record;
}

EditionRecord PostalDataStore::Rollback(PostalKind kind) {
  const std::string previous = PreviousDir(kind) + "/" + InstalledName(kind);
  auto refuseWithout = [&] { RefusePostalData("戻せる前の版の郵便番号データがありません。"); };
  // No folder is made for nothing to roll back to.
  if (!IsDirectory(DataDir_)) refuseWithout();
  EnsureWritable();
  const auto lock = TakeLock();
  // What an install cut off left is tidied first: it may change which edition is the previous.
  RecoverHeld();
  if (!Exists(previous)) refuseWithout();
  auto record = Previous(kind);
  Commit(kind, [&](const Paths& p) {
    LinkOrCopy(previous, p.NewCsv);
    WriteSynced(p.NewEdition, FormatEditionRecord(*record));
    if (p.HasPrepared) {
      const std::string prepared = PreparedPathFor(previous);
      if (Exists(prepared)) {
        LinkOrCopy(prepared, p.NewPrepared);
      } else {
        WritePreparedForm(p.NewCsv, p.NewPrepared);
      }
    }
  });
  return *record;
}

namespace {

std::optional<EditionRecord> EditionOf(const std::string& csv) {
  const auto identity = IdentifyFile(csv);
  if (!identity) return std::nullopt;
  if (auto record = ReadEditionRecord(csv)) return record;
  // No record of this file: its own date stands in.
  EditionRecord record;
  record.Date = LocalDate(static_cast<std::time_t>(identity->ModifiedSeconds));
  record.Entry = csv.substr(csv.rfind('/') + 1);
  return record;
}

}  // namespace

std::optional<EditionRecord> PostalDataStore::Current(PostalKind kind) const {
  const std::string standing = CurrentCsvPath(kind);
  if (standing.empty()) return std::nullopt;
  return EditionOf(standing);
}

std::optional<EditionRecord> PostalDataStore::Previous(PostalKind kind) const {
  return EditionOf(PreviousDir(kind) + "/" + InstalledName(kind));
}

bool PostalDataStore::HasPrevious(PostalKind kind) const {
  return IdentifyFile(PreviousDir(kind) + "/" + InstalledName(kind)).has_value();
}

void WritePreparedForm(const std::string& csvPath, const std::string& preparedPath) {
  RecordingMessageBox quiet;
  CheckProgramOptions options;
  options.InMemory = true;
  options.UsePrepared = false;
  options.KenAllPath = csvPath;
  options.WritePreparedTo = preparedPath;
  options.FixedMatchMode = MatchMode::MatchAll;
  // The address index goes with the records, so that an explained check need not build it.
  options.PrepareExtra = [](std::shared_ptr<const PrefectureRecords> records,
                            const std::vector<std::string>& prefectures) {
    std::string saved;
    AddressIndex(std::move(records), prefectures).SaveTo(saved);
    return saved;
  };
  const CheckProgram engine(".", CheckProgramHost{&quiet, {}, {}}, options);
  // The reason alone, without the report's ending: the caller says what follows.
  if (engine.BuildFailed()) {
    throw PostalDataError(quiet.Boxes.empty()
                              ? std::string()
                              : std::string(ExceptionReportMessage(quiet.Boxes.front().Text)));
  }
}

}  // namespace sorano
