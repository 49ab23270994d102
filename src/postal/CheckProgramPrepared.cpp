// The engine's side of the prepared form (writing it after a build, building from it) and the
// rebuild of a running engine after the postal data was replaced.

#include <algorithm>
#include <utility>

#include "platform/RecordingMessageBox.h"
#include "postal/CheckProgram.h"
#include "postal/PreparedDatabase.h"
#include "postal/WorkFiles.h"
#include "stringlist/Cp932.h"
#include "stringlist/FileIo.h"

namespace sorano {
namespace {

const std::string& NoListingTown() {
  static const std::string text = FromUtf8("以下に掲載がない場合");
  return text;
}

bool IsPlainText(std::string_view s) {
  for (unsigned char c : s) {
    if (c == '"' || c == ',' || IsBlank(c)) return false;
  }
  return true;
}

}  // namespace

std::string CheckProgram::SetupRoot() const {
  return Options_.SetupRoot.empty() ? AppDir_ : Options_.SetupRoot;
}

void CheckProgram::SavePrepared(const std::vector<std::uint32_t>& placedAt,
                                const FileIdentity& source, std::uint64_t sourceHash,
                                std::map<std::string, BuiltGroup>& groups) const {
  PreparedDatabase db;
  for (const IndexEntry& e : Entries_) db.Entries.push_back({e.Min, e.Max, e.Prefecture});
  db.Records = *BuiltRecords_;
  db.FileOrder = placedAt;
  // The matched town of a record without a listing is the marker; the file's own text is found
  // in its prefecture's lines, which follow the file's order.
  std::vector<const std::string*> texts(groups.size());
  for (const auto& [name, group] : groups) texts[group.Number] = &group.FileText;
  std::vector<std::size_t> at(groups.size(), 0);
  for (const std::uint32_t place : placedAt) {
    const PrefectureRecords::Record& r = db.Records.At(place);
    const std::string& text = *texts[r.Group];
    std::size_t end = text.find("\r\n", at[r.Group]);
    if (end == std::string::npos) end = text.size();
    const std::string_view line = std::string_view(text).substr(at[r.Group], end - at[r.Group]);
    at[r.Group] = end + 2;
    const std::size_t townAt = std::size_t{r.CodeLength} + 1 + r.CityLength + 1;
    if (townAt <= line.size() && line.substr(townAt) == NoListingTown()) {
      db.NoListing.push_back(place);
    }
  }
  std::sort(db.NoListing.begin(), db.NoListing.end());
  std::string extra;
  if (Options_.PrepareExtra) {
    std::vector<std::string> prefectures;
    for (const IndexEntry& e : Entries_) prefectures.push_back(e.Prefecture);
    extra = Options_.PrepareExtra(BuiltRecords_, prefectures);
  }
  db.Extra = extra;
  SavePreparedDatabase(Options_.WritePreparedTo, db, source, sourceHash);
}

bool CheckProgram::BuildFromPrepared(const std::string& kenAllPath) {
  std::optional<PreparedDatabase> db =
      LoadPreparedDatabase(PreparedPathFor(kenAllPath), kenAllPath);
  if (!db) return false;
  for (const PreparedDatabase::Entry& e : db->Entries) {
    if (!IsSafePrefectureName(e.Prefecture)) return false;
  }
  std::map<std::string, BuiltGroup> groups;
  std::vector<BuiltGroup*> byNumber;
  for (std::size_t k = 0; k < db->Entries.size(); ++k) {
    const PreparedDatabase::Entry& e = db->Entries[k];
    const auto [at, added] = groups.try_emplace(e.Prefecture);
    // Each prefecture has one entry; a form that says otherwise is not used.
    if (!added) {
      Entries_.clear();
      PrefectureIndex_.Clear();
      return false;
    }
    at->second.Number = static_cast<std::uint32_t>(k);
    byNumber.push_back(&at->second);
    AddIndexEntry(e.Min, e.Max, e.Prefecture);
  }
  BuiltRecords_ = std::make_shared<PrefectureRecords>(std::move(db->Records));
  FromPrepared_ = true;
  if (!db->Extra.empty()) {
    // The bytes stay where they were loaded, for as long as anyone holds them.
    struct Held {
      std::shared_ptr<const void> Backing;
      std::string_view Bytes;
    };
    const auto held = std::make_shared<const Held>(Held{db->Backing, db->Extra});
    PreparedExtra_ = std::shared_ptr<const std::string_view>(held, &held->Bytes);
  }
  if (!Options_.InMemory) {
    // The work folder is written as a build from the file writes it.
    std::vector<bool> noListing(BuiltRecords_->Count(), false);
    for (const std::uint32_t place : db->NoListing) noListing[place] = true;
    for (const std::uint32_t place : db->FileOrder) {
      const PrefectureRecords::Record& r = BuiltRecords_->At(place);
      BuiltGroup& group = *byNumber[r.Group];
      const std::string_view code = BuiltRecords_->Text(r.Code, r.CodeLength);
      const std::string_view city = BuiltRecords_->Text(r.City, r.CityLength);
      const std::string_view town =
          noListing[place] ? NoListingTown() : BuiltRecords_->Text(r.Town, r.TownLength);
      group.FileText.append(code).append(",").append(city).append(",").append(town);
      group.FileText.append("\r\n");
      group.Plain = group.Plain && IsPlainText(code) && IsPlainText(city) && IsPlainText(town);
    }
    try {
      PrepareWorkFolder();
      for (const PreparedDatabase::Entry& e : db->Entries) {
        WriteWorkFile(PrefectureFilePath(e.Prefecture), groups[e.Prefecture].FileText);
      }
    } catch (const Error& e) {
      ShowExceptionReport(*Host_.Messages, e.Message(), e.KindName(), nullptr);
      BuildFailed_ = true;
      if (Host_.RequestTerminate) Host_.RequestTerminate();
    }
  }
  MakeRangeBuckets();
  if (!BuildFailed_) CompleteBuild(groups);
  return true;
}

void CheckProgram::AdoptDatabase(CheckProgram& other) {
  PrefectureIndex_ = std::move(other.PrefectureIndex_);
  Entries_ = std::move(other.Entries_);
  BuiltRecords_ = std::move(other.BuiltRecords_);
  RangeBuckets_ = std::move(other.RangeBuckets_);
  RangeEntries_ = std::move(other.RangeEntries_);
  BuildFailed_ = other.BuildFailed_;
  FromPrepared_ = other.FromPrepared_;
  PreparedExtra_ = std::move(other.PreparedExtra_);
  Damage_ = other.Damage_;
  Watch_ = std::move(other.Watch_);
  CandidateCount_ = 0;
  Upcoming_ = {};
}

bool CheckProgram::RebuildDatabase(std::string& failure, const std::string& kenAllPath) {
  failure.clear();
  RecordingMessageBox quiet;
  CheckProgramOptions probe = Options_;
  if (!kenAllPath.empty()) probe.KenAllPath = kenAllPath;
  probe.InMemory = true;
  probe.WritePreparedTo.clear();
  // The new data is read whole before anything of this engine changes.
  CheckProgram fresh(AppDir_, CheckProgramHost{&quiet, {}, {}}, probe);
  // The reason alone: nothing ends, as the report's own ending would say.
  if (fresh.BuildFailed()) {
    failure = quiet.Boxes.empty() ? std::string()
                                  : std::string(ExceptionReportMessage(quiet.Boxes.front().Text));
    return false;
  }
  Options_.KenAllPath = probe.KenAllPath;
  if (Options_.InMemory) {
    AdoptDatabase(fresh);
    return true;
  }
  // The work folder is written anew, as at start, without a report or a request to end.
  Watch_.reset();
  Entries_.clear();
  PrefectureIndex_.Clear();
  BuiltRecords_ = std::make_shared<PrefectureRecords>();
  BuildFailed_ = false;
  FromPrepared_ = false;
  PreparedExtra_.reset();
  Damage_.reset();
  CandidateCount_ = 0;
  Upcoming_ = {};
  DeleteTree(WorkDir_);
  const CheckProgramHost host = std::exchange(Host_, CheckProgramHost{&quiet, {}, {}});
  Build(Options_.KenAllPath.empty() ? AppDir_ + "/data/KEN_ALL.CSV" : Options_.KenAllPath);
  Host_ = host;
  if (BuildFailed_) {
    // Without its work folder the engine still answers, from the data read into memory.
    failure = quiet.Boxes.empty() ? std::string()
                                  : std::string(ExceptionReportMessage(quiet.Boxes.back().Text));
    Watch_.reset();
    DeleteTree(WorkDir_);
    Options_.InMemory = true;
    AdoptDatabase(fresh);
  }
  return true;
}

}  // namespace sorano
