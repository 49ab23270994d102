/*
 * Builds and answers from a postal-code database. Build reads KEN_ALL.CSV line by line and groups
 * its rows by prefecture. Each group becomes a text file in the work folder (unless kept in
 * memory) and also goes into one shared record table, while each prefecture's code range goes into
 * Entries_ and PrefectureIndex_, kept in step. MakeRangeBuckets turns those ranges into a
 * three-digit bucket table, so Lookup visits only entries that may hold a code. Before each use,
 * MakeCurrent checks by file identity, and by a change watch's generation when there is one, that
 * a prefecture's file still matches its records, and reads it again otherwise. DiagnoseAddress
 * chains Lookup, CurrentMatchMode and MatchFullWidth, which works on the candidate lists Lookup
 * fills.
 */
#include "postal/CheckProgram.h"

#include <sys/stat.h>

#include <cerrno>
#include <map>

#include "postal/DataTrust.h"
#include "postal/KenAllCheck.h"
#include "postal/PostalTexts.h"
#include "postal/TextNormalisation.h"
#include "postal/WorkFiles.h"
#include "stringlist/CommaText.h"
#include "stringlist/ContentHash.h"
#include "stringlist/Cp932.h"
#include "stringlist/Errors.h"
#include "stringlist/FileIo.h"

namespace sorano {
namespace {

// The first line of `text` at or after `pos`, by the string-list line rules; advances `pos`.
bool NextLine(std::string_view text, std::size_t& pos, std::string_view& line) {
  // Past the end there is no line, so a text ending in a break yields no empty last line; "a\n"
  // gives "a" once, then false.
  if (pos >= text.size()) return false;
  std::size_t end = pos;
  while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
  line = text.substr(pos, end - pos);
  pos = end;
  if (pos < text.size())
    pos += (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ? 2 : 1;
  return true;
}

// A field that a prefecture file line carries through a comma-text split unchanged.
bool IsPlainField(std::string_view s) {
  // A field without quotes, commas or blanks reads back from the written "code,city,town" line
  // exactly as it was written, which lets CompleteBuild answer from the built records without
  // parsing the file.
  for (unsigned char c : s) {
    if (c == '"' || c == ',' || IsBlank(c)) return false;
  }
  return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool StartsWithByteOrderMark(std::string_view s) {
  // A UTF-8 or UTF-16 byte order mark; only then is the text decoded before it is split.
  return s.substr(0, 3) == "\xEF\xBB\xBF" || s.substr(0, 2) == "\xFF\xFE" ||
         s.substr(0, 2) == "\xFE\xFF";
}

}  // namespace

// WorkDir_ reads `options` before the parameter is moved into Options_; the member declaration
// order makes these initialisers run in exactly this order. SetupPath_ comes after Options_, so
// SetupRoot() sees the options.
CheckProgram::CheckProgram(std::string appDir, CheckProgramHost host, CheckProgramOptions options)
    : AppDir_(std::move(appDir)),
      WorkDir_(options.WorkDir.empty() ? AppDir_ + "/work" : options.WorkDir),
      Host_(std::move(host)),
      Options_(std::move(options)),
      SetupPath_(SetupPath(SetupRoot())) {
  const std::string kenAll =
      Options_.KenAllPath.empty() ? AppDir_ + "/data/KEN_ALL.CSV" : Options_.KenAllPath;
  Build(kenAll);
}

// Copies the index and shares BuiltRecords_ through its shared_ptr. The candidate lists, the
// setting cache and the watch start empty, so each engine keeps its own.
CheckProgram::CheckProgram(const CheckProgram& other, CloneTag)
    : AppDir_(other.AppDir_),
      WorkDir_(other.WorkDir_),
      Host_(other.Host_),
      Options_(other.Options_),
      PrefectureIndex_(other.PrefectureIndex_),
      BuildFailed_(other.BuildFailed_),
      Damage_(other.Damage_),
      Entries_(other.Entries_),
      BuiltRecords_(other.BuiltRecords_),
      RangeBuckets_(other.RangeBuckets_),
      RangeEntries_(other.RangeEntries_),
      SetupPath_(other.SetupPath_),
      RunMatchMode_(other.RunMatchMode_) {}

std::unique_ptr<CheckProgram> CheckProgram::CloneInMemory() const {
  if (!Options_.InMemory) return nullptr;
  // The clone gets the same host, so two threads may call its services.
  return CloneForThread(Host_);
}

std::unique_ptr<CheckProgram> CheckProgram::CloneForThread(CheckProgramHost host) const {
  if (BuildFailed_) return nullptr;
  std::unique_ptr<CheckProgram> clone(new CheckProgram(*this, CloneTag{}));
  clone->Host_ = std::move(host);
  // The clone copies OwnsWorkDir_ as true by default; clearing it keeps the clone's destructor
  // from deleting the folder this engine made.
  clone->OwnsWorkDir_ = false;
  // An in-memory engine never looks at files, so its entries need no fresh check.
  if (Options_.InMemory) return clone;
  // Each file is checked once more before the clone's first use of it, under its own watch.
  for (IndexEntry& entry : clone->Entries_) {
    entry.CheckedIn = 0;
    entry.Watched = false;
  }
  // The clone watches only when this engine does; without a watch, its generation stays 0 and
  // every use checks identities.
  if (Watch_) {
    clone->Watch_ =
        std::make_unique<ChangeWatch>(std::vector<std::string>{WorkDir_, SetupRoot() + "/data"});
  }
  return clone;
}

CheckProgram::~CheckProgram() {
  // Only the engine that built the folder removes it, and never in memory-only mode.
  if (!Options_.InMemory && OwnsWorkDir_) DeleteTree(WorkDir_);
}

std::string CheckProgram::PrefectureFilePath(std::string_view prefecture) const {
  return WorkDir_ + "/" + std::string(prefecture) + ".dat";
}

void CheckProgram::AddIndexEntry(const std::string& min, const std::string& max,
                                 const std::string& prefecture) {
  // Entries_[k] and line k of PrefectureIndex_ are kept in step, so a widened entry rewrites its
  // own line. For example, an entry 0600000..0690000 seen again with 0010000..0050000 becomes
  // 0010000..0690000.
  for (std::size_t k = 0; k < Entries_.size(); ++k) {
    IndexEntry& e = Entries_[k];
    if (e.Prefecture != prefecture) continue;
    // A prefecture seen again widens its one entry, so no code is found twice.
    if (!min.empty() && (e.Min.empty() || min < e.Min)) e.Min = min;
    if (!max.empty() && (e.Max.empty() || max > e.Max)) e.Max = max;
    e.MinKey = PrefectureRecords::KeyOf(e.Min);
    e.MaxKey = PrefectureRecords::KeyOf(e.Max);
    PrefectureIndex_.Strings(static_cast<int>(k)) = e.Min + "," + e.Max + "," + e.Prefecture;
    return;
  }
  IndexEntry entry;
  entry.Min = min;
  entry.Max = max;
  entry.Prefecture = prefecture;
  entry.Path = PrefectureFilePath(prefecture);
  entry.MinKey = PrefectureRecords::KeyOf(min);
  entry.MaxKey = PrefectureRecords::KeyOf(max);
  Entries_.push_back(std::move(entry));
  PrefectureIndex_.Add(min + "," + max + "," + prefecture);
}

void CheckProgram::RequireTrustedData(const std::string& kenAllPath) const {
  RequireTrustedPostalData(kenAllPath);
  // With a fixed mode the setup file is never read, so it need not be trusted.
  if (!Options_.FixedMatchMode) {
    RequireTrustedFolder(FolderOf(SetupPath_), "設定のフォルダー");
    RequireTrustedFile(SetupPath_);
  }
}

void CheckProgram::PrepareWorkFolder() const {
  // An existing folder is accepted here, but the trust check that follows refuses one that another
  // user owns or may write.
  if (::mkdir(WorkDir_.c_str(), 0700) != 0 && errno != EEXIST) {
    throw FileCreateError(WorkDir_, errno);
  }
  RequireTrustedFolder(WorkDir_, "作業フォルダー");
}

void CheckProgram::Build(const std::string& kenAllPath) {
  const bool writePrepared = !Options_.WritePreparedTo.empty();
  std::string current, min, max;
  // A prepared form names the file it was made from, as it was before it was read.
  const std::optional<FileIdentity> sourceIdentity =
      writePrepared ? IdentifyFile(kenAllPath) : std::nullopt;
  std::uint64_t sourceHash = 0;
  // A prefecture seen again goes on with its own file text and number.
  std::map<std::string, BuiltGroup> groups;
  BuiltGroup* group = nullptr;
  // The whole text gathered so far is written each time the group is left, so a prefecture that
  // comes back rewrites its file with all its rows.
  auto saveGroup = [&] {
    // The prefecture becomes a file name, so a name that is not safe fails the build as a file
    // that cannot be made.
    if (!IsSafePrefectureName(current)) throw FileCreateError(PrefectureFilePath(current), EINVAL);
    if (!Options_.InMemory) WriteWorkFile(PrefectureFilePath(current), groups[current].FileText);
  };
  auto flush = [&] {
    saveGroup();
    AddIndexEntry(min, max, current);
    min.clear();
    max.clear();
  };
  KenAllLineCheck check(kenAllPath);
  try {
    RequireTrustedData(kenAllPath);
    // A prepared form that is used returns here, skipping everything below, including the damage
    // record and the range buckets.
    if (Options_.UsePrepared && !writePrepared && BuildFromPrepared(kenAllPath)) return;
    // Read into memory, not mapped: a file that another process cuts short meanwhile would end
    // the program at the first byte past its new end.
    const WholeFile file(kenAllPath, FileKinds::RegularOnly);
    const std::string_view bytes = file.Text();
    if (writePrepared) sourceHash = ContentHash(bytes);
    std::string decoded;
    std::string_view text = bytes;
    if (StartsWithByteOrderMark(bytes)) {
      TextEncoding encoding;
      decoded = DecodeFileBytes(bytes, encoding);
      text = decoded;
    }
    // A folder that cannot be made is reported as what it is (no write permission, a read-only
    // disk...), not as the first file that then cannot be written in it.
    if (!Options_.InMemory) PrepareWorkFolder();
    // Japan Post's lines are about a hundred bytes, of which the records keep under half.
    BuiltRecords_->Reserve(text.size() / 64, text.size() / 2);
    std::vector<std::string_view> fields;
    std::string scratch;
    std::size_t pos = 0;
    std::string_view line;
    std::size_t i = 0;
    for (; NextLine(text, pos, line); ++i) {
      SplitCommaTextViews(line, fields, scratch, KenAllFieldCount + 1);
      // The last argument is true when the line ends before the text does, i.e. a line break
      // follows it.
      check.Line(i, fields.size(), line.data() + line.size() < text.data() + text.size());
      // Fields 2, 6, 7 and 8 are read below, so a line with fewer than 9 fields fails the build.
      if (fields.size() < 9) throw StringListError(fields.size() <= 6 ? 6 : fields.size());
      const std::string_view code = fields[2];
      if (fields[6] != current && i != 0) flush();
      if (i == 0 || fields[6] != current) {
        const std::string name(fields[6]);
        // std::map nodes never move, so `group` stays valid while later prefectures are added.
        const auto [at, added] = groups.try_emplace(name);
        if (added) at->second.Number = static_cast<std::uint32_t>(groups.size() - 1);
        group = &at->second;
      }
      current = fields[6];
      // min and max belong to the current run only; they are cleared at each flush, and
      // AddIndexEntry widens the entry.
      if (min.empty() && max.empty()) {
        min = max = std::string(code);
      } else {
        if (min > code) min = code;
        if (max < code) max = code;
      }
      group->FileText.append(code).append(",").append(fields[7]).append(",").append(fields[8]);
      group->FileText.append("\r\n");
      group->Plain =
          group->Plain && IsPlainField(code) && IsPlainField(fields[7]) && IsPlainField(fields[8]);
      // group->Number is the entry index that Lookup later compares with a record's Group.
      BuiltRecords_->Add(code, fields[7], fields[8], group->Number);
    }
    check.End(i);
    // The last run is saved here, but its index entry is added below, outside the try.
    saveGroup();
  } catch (const Error& e) {
    // A report with no owner; after it, the code below still indexes what was read before the
    // failure.
    ShowExceptionReport(*Host_.Messages, e.Message(), e.KindName(), nullptr);
    BuildFailed_ = true;
    if (Host_.RequestTerminate) Host_.RequestTerminate();
  }
  Damage_ = check.Damage();
  // This runs even after a failure, so the engine answers from the prefectures read so far.
  AddIndexEntry(min, max, current);
  MakeRangeBuckets();
  if (BuildFailed_) return;

  std::vector<std::uint32_t> placedAt;
  // placedAt is filled only when a prepared form is to be written.
  BuiltRecords_->Finish(writePrepared ? &placedAt : nullptr);
  if (writePrepared) {
    try {
      // Without the identity taken before reading, the prepared form could not name its source, so
      // the build fails as if the file were missing.
      if (!sourceIdentity) throw FileOpenError(kenAllPath, ENOENT);
      SavePrepared(placedAt, *sourceIdentity, sourceHash, groups);
    } catch (const Error& e) {
      ShowExceptionReport(*Host_.Messages, e.Message(), e.KindName(), nullptr);
      BuildFailed_ = true;
      if (Host_.RequestTerminate) Host_.RequestTerminate();
      return;
    }
  }
  CompleteBuild(groups);
}

void CheckProgram::CompleteBuild(std::map<std::string, BuiltGroup>& groups) {
  // The lookups start from what was just written: records split as a read of the file would.
  for (IndexEntry& entry : Entries_) {
    // Every entry's prefecture has a group, because entries are added only from groups.
    const BuiltGroup& group = groups[entry.Prefecture];
    if (!Options_.InMemory) {
      const auto identity = IdentifyFile(entry.Path);
      // An entry whose file cannot be identified keeps neither AsBuilt nor Records, so its first
      // lookup reads the file.
      if (!identity) continue;
      entry.Identity = *identity;
    }
    if (group.Plain && !StartsWithByteOrderMark(group.FileText)) {
      entry.AsBuilt = true;
      continue;
    }
    // A file that a plain split would change, or one that starts with a byte order mark, is parsed
    // from the same bytes a read would give.
    TextEncoding encoding;
    auto records = std::make_shared<PrefectureRecords>();
    try {
      records->Parse(DecodeFileBytes(group.FileText, encoding));
    } catch (const Error& e) {
      // The first lookup that reads the file meets the error.
      if (Options_.InMemory) entry.ReadError = e;
      // In file mode the entry is left with nothing, so MakeCurrent reads the file and raises the
      // same error at the first lookup.
      continue;
    }
    entry.Records = std::move(records);
  }
  if (!Options_.InMemory && Options_.WatchForChanges) {
    Watch_ =
        std::make_unique<ChangeWatch>(std::vector<std::string>{WorkDir_, SetupRoot() + "/data"});
    const std::uint64_t generation = Watch_->Generation();
    for (IndexEntry& entry : Entries_) {
      // What was written may have changed before the watch began: check it once more.
      bool plain = false;
      // The file is watched before it is identified, so a change after the identity was taken
      // still bumps the generation.
      const bool watched = Watch_->WatchFile(entry.Path);
      const auto identity = IdentifyFile(entry.Path, &plain);
      if (!identity || *identity != entry.Identity) {
        entry.AsBuilt = false;
        entry.Records.reset();
      }
      // Only a file the watch took and that IdentifyFile marks plain may skip later identity
      // checks.
      entry.Watched = watched && plain;
      entry.CheckedIn = generation;
    }
  }
}

void CheckProgram::MakeRangeBuckets() {
  // Offsets for buckets 000 to 999, plus one closing offset at 1000, so bucket b spans
  // [RangeBuckets_[b], RangeBuckets_[b + 1]).
  RangeBuckets_.assign(1001, 0);
  RangeEntries_.clear();
  for (int bucket = 0; bucket < 1000; ++bucket) {
    RangeBuckets_[bucket] = static_cast<std::uint32_t>(RangeEntries_.size());
    // For bucket 123 the digits are "123".
    const char digits[3] = {static_cast<char>('0' + bucket / 100),
                            static_cast<char>('0' + bucket / 10 % 10),
                            static_cast<char>('0' + bucket % 10)};
    // Every code that starts with these digits has a key from low to high.
    const std::uint64_t low = PrefectureRecords::KeyOf(std::string_view(digits, 3));
    const std::uint64_t high = low | 0xFFFFFFFFFFull;
    for (std::uint32_t k = 0; k < Entries_.size(); ++k) {
      // An entry joins a bucket when its [MinKey, MaxKey] overlaps the bucket's keys; entries keep
      // their index order inside each bucket.
      if (Entries_[k].MinKey <= high && Entries_[k].MaxKey >= low) RangeEntries_.push_back(k);
    }
  }
  // The closing offset is needed by bucket 999.
  RangeBuckets_[1000] = static_cast<std::uint32_t>(RangeEntries_.size());
}

std::uint64_t CheckProgram::ChangeGeneration() {
  // Without a watch every use is a new generation, so every cached file is checked.
  static constexpr std::uint64_t unwatched = 0;
  return Watch_ ? Watch_->Generation() : unwatched;
}

void CheckProgram::MakeCurrent(IndexEntry& entry, std::uint64_t generation) {
  if (Options_.InMemory) {
    if (entry.ReadError) throw Error(*entry.ReadError);
    return;
  }
  const bool held = entry.AsBuilt || entry.Records;
  // Fast path: records are held, every change to the file is notified, and nothing has changed
  // since the last check, so no file is touched.
  if (held && entry.Watched && generation != 0 && entry.CheckedIn == generation) return;
  const std::string& path = entry.Path;
  const bool watched = Watch_ && Watch_->WatchFile(path);
  bool plain = false;
  const auto identity = IdentifyFile(path, &plain);
  // Same identity: the held records stand, and only the check is renewed.
  if (identity && held && *identity == entry.Identity) {
    entry.CheckedIn = generation;
    entry.Watched = watched && plain;
    return;
  }
  // Changed, replaced or missing: read it as if for the first time.
  entry.AsBuilt = false;
  // The records are dropped before reading, so a throwing read leaves the entry to be read again
  // next time.
  entry.Records.reset();
  const std::string bytes = ReadWholeFile(path);
  TextEncoding encoding;
  auto records = std::make_shared<PrefectureRecords>();
  records->Parse(DecodeFileBytes(bytes, encoding));
  entry.Records = std::move(records);
  // Without an identity the next lookup reads the file again.
  entry.Identity = identity ? *identity : FileIdentity{};
  entry.Watched = identity.has_value() && watched && plain;
  entry.CheckedIn = generation;
}

void CheckProgram::SetCandidate(std::vector<std::string>& list, int k, std::string_view text) {
  // The first candidate of a lookup trims the list to one; later ones reuse existing strings or
  // append. For example, k = 2 with size 2 appends.
  if (k == 0) list.resize(1);
  if (static_cast<std::size_t>(k) < list.size()) {
    list[static_cast<std::size_t>(k)].assign(text);
  } else {
    list.emplace_back(text);
  }
}

bool CheckProgram::Lookup(const std::string& code, std::string& converted,
                          std::uint64_t generation) {
  static const std::string separator = FromUtf8("／");
  CandidateCount_ = 0;
  converted.clear();
  const std::uint64_t key = PrefectureRecords::KeyOf(code);
  // Only the entries whose range may hold the code are looked at, in index order.
  std::uint32_t from = 0, to = static_cast<std::uint32_t>(Entries_.size());
  const std::uint32_t* ks = nullptr;
  // Codes that do not start with three digits fall back to scanning every entry.
  if (code.size() >= 3 && !RangeBuckets_.empty() && IsDigit(code[0]) && IsDigit(code[1]) &&
      IsDigit(code[2])) {
    const int bucket = (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
    from = RangeBuckets_[bucket];
    to = RangeBuckets_[bucket + 1];
    ks = RangeEntries_.data();
  }
  converted.reserve(96);
  for (std::uint32_t at = from; at < to; ++at) {
    const std::uint32_t k = ks != nullptr ? ks[at] : at;
    IndexEntry& entry = Entries_[k];
    // Keys order as the codes do; only equal keys need the whole texts.
    if (key < entry.MinKey || (key == entry.MinKey && code < entry.Min)) continue;
    if (key > entry.MaxKey || (key == entry.MaxKey && code > entry.Max)) continue;
    MakeCurrent(entry, generation);
    auto take = [&](const PrefectureRecords& records, const PrefectureRecords::Record& r) {
      if (CandidateCount_ > 0) converted += separator;
      converted += entry.Prefecture;
      converted += records.Text(r.City, r.CityLength);
      converted += records.Text(r.Shown, r.ShownLength);
      SetCandidate(CandidatePrefectures_, CandidateCount_, entry.Prefecture);
      SetCandidate(CandidateCities_, CandidateCount_, records.Text(r.City, r.CityLength));
      SetCandidate(CandidateTowns_, CandidateCount_, records.Text(r.Town, r.TownLength));
      ++CandidateCount_;
    };
    if (entry.AsBuilt) {
      // BuiltRecords_ holds every prefecture, so only records whose Group is this entry's index
      // are taken.
      BuiltRecords_->ForEachWithCode(code, [&](const PrefectureRecords::Record& r) {
        if (r.Group == k) take(*BuiltRecords_, r);
      });
    } else if (entry.Records) {
      entry.Records->ForEachWithCode(
          code, [&](const PrefectureRecords::Record& r) { take(*entry.Records, r); });
    }
  }
  if (CandidateCount_ == 0) converted.clear();
  return CandidateCount_ > 0;
}

std::string CheckProgram::ConvertPostalCode(const std::string& code, WindowHandle owner) {
  std::string converted;
  try {
    // One generation serves the whole lookup.
    Lookup(code, converted, ChangeGeneration());
  } catch (const Error& e) {
    ShowExceptionReport(*Host_.Messages, e.Message(), e.KindName(), owner);
    return ExceptionResult();
  }
  return converted;
}

MatchMode CheckProgram::CurrentMatchMode(std::uint64_t generation) {
  // Order of precedence: the run's mode, then the fixed option, then the stored setting, cached by
  // the file's identity.
  if (RunMatchMode_) return *RunMatchMode_;
  if (Options_.FixedMatchMode) return *Options_.FixedMatchMode;
  if (SetupIdentity_ && SetupWatched_ && generation != 0 && SetupCheckedIn_ == generation) {
    return SetupMode_;
  }
  const std::string& path = SetupPath_;
  const bool watched = Watch_ && Watch_->WatchFile(path);
  bool plain = false;
  const auto before = IdentifyFile(path, &plain);
  if (before && SetupIdentity_ && *before == *SetupIdentity_) {
    SetupCheckedIn_ = generation;
    SetupWatched_ = watched && plain;
    return SetupMode_;
  }
  // The cache is cleared first, so if LoadMatchMode throws, no old mode is kept.
  SetupIdentity_.reset();
  const MatchMode mode = LoadMatchMode(SetupRoot(), SetupLines_);
  const auto after = IdentifyFile(path);
  // Remember only a file that did not change while it was read.
  if (before && after && *before == *after) {
    SetupIdentity_ = after;
    SetupMode_ = mode;
    SetupCheckedIn_ = generation;
    SetupWatched_ = watched && plain;
  }
  return mode;
}

std::optional<MatchMode> CheckProgram::ReadMatchMode(WindowHandle owner) {
  try {
    return CurrentMatchMode(ChangeGeneration());
  } catch (const Error& e) {
    ShowExceptionReport(*Host_.Messages, e.Message(), e.KindName(), owner);
    return std::nullopt;
  }
}

MatchState CheckProgram::MatchAddressField(std::string_view field, MatchState state, int k) {
  // Converts the field to full width, then matches as DiagnoseAddress does.
  return MatchFullWidth(ToFullWidth(field), state, k);
}

MatchState CheckProgram::MatchFullWidth(std::string_view full, MatchState state, int k) {
  const std::size_t index = static_cast<std::size_t>(k);
  // A search goes on from the character after the first character of the previous match.
  auto after = [&](std::size_t at) {
    // For example, a match at 0 whose character is CharLength(full, 0) bytes long lets the next
    // search start at that byte.
    return at < full.size() ? at + CharLength(full, at) : full.size() + 1;
  };
  std::size_t start = 0;
  if (state == NothingMatched) {
    const std::size_t i = FindCharacters(full, CandidatePrefectures_[index], 0);
    if (i == std::string_view::npos) return NothingMatched;
    start = after(i);
  }
  if (state == NothingMatched || state == PrefectureMatched) {
    const std::size_t j = FindCharacters(full, CandidateCities_[index], start);
    if (j == std::string_view::npos) return PrefectureMatched;
    start = after(j);
  } else {
    start = 0;
  }
  std::string& town = CandidateTowns_[index];
  if (town == UnidentifiableTownMarker()) return TownUnidentifiable;
  const auto [offset, length] = TownStemRange(town);
  town.erase(offset + length).erase(0, offset);
  // A candidate whose city matched but whose town is not found stays at CityMatched.
  return FindCharacters(full, town, start) != std::string_view::npos ? TownMatched : CityMatched;
}

void CheckProgram::Upcoming(std::string_view postalField) {
  // The three fetch steps of a code are taken when it is told and four and eight codes later,
  // each some diagnoses after the step before it, so that its data has arrived by the next step.
  constexpr std::size_t Step = 4;
  // With 16 slots, Mask is 15, and unsigned wraparound keeps the index in the ring; for example,
  // (2 - 4) & 15 is 14.
  constexpr std::size_t Mask = std::tuple_size_v<decltype(Upcoming_)> - 1;
  static_assert(((Mask + 1) & Mask) == 0 && Mask >= 2 * Step);
  const std::string code = NormalisePostalCode(postalField);
  const std::uint64_t key = code.size() == 7 ? PrefectureRecords::KeyOf(code) : 0;
  UpcomingAt_ = (UpcomingAt_ + 1) & Mask;
  Upcoming_[UpcomingAt_] = key;
  const PrefectureRecords& records = *BuiltRecords_;
  // Key 0 marks a field that is not a seven-character code, and nothing is fetched for it.
  if (key != 0) records.PrefetchSlot(key);
  if (const std::uint64_t k = Upcoming_[(UpcomingAt_ - Step) & Mask]; k != 0) {
    records.PrefetchRecords(k);
  }
  if (const std::uint64_t k = Upcoming_[(UpcomingAt_ - 2 * Step) & Mask]; k != 0) {
    records.PrefetchTexts(k);
  }
}

std::string CheckProgram::DiagnoseAddress(const DiagnosisInput& record, WindowHandle owner) {
  // Pending events are handled before any work, so the interface stays responsive during a long
  // run.
  if (Host_.ProcessMessages) Host_.ProcessMessages();
  const std::string code = NormalisePostalCode(record[0]);
  if (code.size() != 7) return ConversionErrorResult();
  std::string converted;
  MatchMode mode;
  try {
    // Lookup and the mode read share one generation, so both judge the files at the same moment.
    const std::uint64_t generation = ChangeGeneration();
    if (!Lookup(code, converted, generation)) return ConversionErrorResult();
    mode = CurrentMatchMode(generation);
  } catch (const Error& e) {
    ShowExceptionReport(*Host_.Messages, e.Message(), e.KindName(), owner);
    return ExceptionResult();
  }
  MatchState state = TownMatched;
  // MatchNone leaves the state at TownMatched, so every found code is judged as matching.
  if (mode != MatchMode::MatchNone) {
    const MatchState start = mode == MatchMode::MatchAll ? NothingMatched : PrefectureMatched;
    std::array<std::string, 4>& full = FullWidthFields_;
    // The fields are converted once and reused for every candidate.
    for (int f = 0; f < 4; ++f) ToFullWidthInto(record[f + 1], full[f]);
    for (int k = 0; k < CandidateCount_; ++k) {
      // Each candidate starts fresh, and its state carries over from address 1 to 4, so the
      // prefecture may be in one field and the town in a later one.
      state = start;
      for (int f = 0; f < 4; ++f) {
        if (!record[f + 1].empty() && state < TownUnidentifiable) {
          state = MatchFullWidth(full[f], state, k);
        }
      }
      // The first candidate that reaches TownUnidentifiable or TownMatched decides; otherwise the
      // last candidate's state stands.
      if (state >= TownUnidentifiable) break;
    }
  }
  const std::string& verdict = state == TownMatched          ? VerdictOk()
                               : state == TownUnidentifiable ? VerdictPartlyOk()
                                                             : VerdictUnmatched();
  converted.reserve(converted.size() + 1 + verdict.size());
  converted += ',';
  converted += verdict;
  return converted;
}

}  // namespace sorano
