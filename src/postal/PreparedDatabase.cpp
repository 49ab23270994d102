#include "postal/PreparedDatabase.h"

#include "postal/PreparedBytes.h"
#include "postal/WorkFiles.h"
#include "stringlist/Concurrent.h"
#include "stringlist/ContentHash.h"
#include "stringlist/Errors.h"
#include "stringlist/FileIo.h"

namespace sorano {
namespace {

constexpr std::string_view Magic = "SORANOPF";
// 3: the tables lie aligned, the slot table whole, so that a load uses them where they are.
constexpr std::uint32_t FormatVersion = 3;
// Magic, version, four zero bytes (so that the payload starts at a multiple of eight), payload
// size and fingerprint, the source's identity (five numbers) and fingerprint.
constexpr std::size_t HeaderSize = 8 + 4 + 4 + 8 + 8 + 5 * 8 + 8;
static_assert(HeaderSize % 8 == 0);

void SaveIdentity(ByteWriter& w, const FileIdentity& id) {
  w.U64(id.Device);
  w.U64(id.Inode);
  w.U64(static_cast<std::uint64_t>(id.Size));
  w.U64(static_cast<std::uint64_t>(id.ModifiedSeconds));
  w.U64(static_cast<std::uint64_t>(id.ModifiedNanoseconds));
}

FileIdentity LoadIdentity(ByteReader& r) {
  FileIdentity id;
  id.Device = r.U64();
  id.Inode = r.U64();
  id.Size = static_cast<std::int64_t>(r.U64());
  id.ModifiedSeconds = static_cast<std::int64_t>(r.U64());
  id.ModifiedNanoseconds = static_cast<std::int64_t>(r.U64());
  return id;
}

// Places (below `limit`) in a table of their own: false when one is out of range.
bool LoadPlaces(ByteReader& r, std::uint32_t count, std::uint32_t limit,
                std::vector<std::uint32_t>& places) {
  places.resize(count);
  for (std::uint32_t& place : places) {
    place = r.U32();
    if (place >= limit) return false;
  }
  return r.Ok();
}

// Reads `payload`, which `backing` keeps alive, into `db`, whose tables then lie in it.
bool LoadPayload(std::string_view payload, const std::shared_ptr<const void>& backing,
                 PreparedDatabase& db) {
  ByteReader r(payload);
  const std::uint32_t entryCount = r.U32();
  if (!r.Ok() || entryCount > payload.size()) return false;
  db.Entries.resize(entryCount);
  for (PreparedDatabase::Entry& e : db.Entries) {
    e.Min = r.Text();
    e.Max = r.Text();
    e.Prefecture = r.Text();
  }
  if (!r.Ok() || !db.Records.LoadFinished(r, entryCount, backing)) return false;
  const auto count = static_cast<std::uint32_t>(db.Records.Count());
  if (!LoadPlaces(r, count, count, db.FileOrder)) return false;
  // Every record has exactly one place in the file's order.
  std::vector<bool> seen(count, false);
  for (std::uint32_t place : db.FileOrder) {
    if (seen[place]) return false;
    seen[place] = true;
  }
  const std::uint32_t noListing = r.U32();
  if (!r.Ok() || noListing > count || !LoadPlaces(r, noListing, count, db.NoListing)) return false;
  for (std::size_t k = 1; k < db.NoListing.size(); ++k) {
    if (db.NoListing[k] <= db.NoListing[k - 1]) return false;
  }
  const std::uint64_t extraSize = r.U64();
  // Where its maker's tables can be read in place, as at the start of a text of its own.
  r.Align(8);
  db.Extra = r.Take(extraSize);
  db.Backing = backing;
  return r.AtEnd();
}

}  // namespace

std::string PreparedPathFor(const std::string& csvPath) {
  return ReplaceExtension(csvPath, ".prepared");
}

void SavePreparedDatabase(const std::string& path, const PreparedDatabase& db,
                          const FileIdentity& source, std::uint64_t sourceHash) {
  std::string payload;
  ByteWriter p(payload);
  p.U32(static_cast<std::uint32_t>(db.Entries.size()));
  for (const PreparedDatabase::Entry& e : db.Entries) {
    p.Text(e.Min);
    p.Text(e.Max);
    p.Text(e.Prefecture);
  }
  db.Records.SaveFinished(payload);
  for (std::uint32_t place : db.FileOrder) p.U32(place);
  p.U32(static_cast<std::uint32_t>(db.NoListing.size()));
  for (std::uint32_t place : db.NoListing) p.U32(place);
  p.U64(db.Extra.size());
  p.Align(8);
  p.Raw(db.Extra.data(), db.Extra.size());

  std::string file;
  file.reserve(HeaderSize + payload.size());
  ByteWriter w(file);
  w.Raw(Magic.data(), Magic.size());
  w.U32(FormatVersion);
  w.U32(0);
  w.U64(payload.size());
  w.U64(ContentHash(payload));
  SaveIdentity(w, source);
  w.U64(sourceHash);
  file += payload;
  WriteWholeFile(path, file);
}

namespace {

// What a prepared form is checked against: the size and fingerprint of its source's content.
struct SourceContent {
  bool Readable = false;
  std::uint64_t Size = 0, Hash = 0;
};

SourceContent ReadSource(const std::string& sourcePath) {
  SourceContent content;
  try {
    // Only its fingerprint is wanted: it is not kept in memory.
    std::size_t size = 0;
    content.Hash = HashWholeFile(sourcePath, size);
    content.Size = size;
    content.Readable = true;
  } catch (const Error&) {
    content.Readable = false;
  }
  return content;
}

// LoadPreparedDatabase of the one file at `path`; `source` is read when still empty.
std::optional<PreparedDatabase> LoadForm(const std::string& path, const std::string& sourcePath,
                                         std::optional<SourceContent>& source,
                                         PreparedState& result) {
  if (!IdentifyFile(path)) {
    result = PreparedState::Missing;
    return std::nullopt;
  }
  result = PreparedState::Damaged;
  // Kept as read: the tables are used where they lie in it.
  std::shared_ptr<const WholeFile> file;
  try {
    file = std::make_shared<const WholeFile>(path, FileKinds::RegularOnly);
  } catch (const Error&) {
    return std::nullopt;
  }
  ByteReader header(file->Text());
  if (header.Take(Magic.size()) != Magic) return std::nullopt;
  const std::uint32_t version = header.U32();
  if (version >= 1 && version < FormatVersion) result = PreparedState::Older;
  if (version != FormatVersion || header.U32() != 0) return std::nullopt;
  const std::uint64_t payloadSize = header.U64();
  const std::uint64_t payloadHash = header.U64();
  // Of the source's identity only the size is relied on: an edit in place whose times are set
  // back keeps the rest. Its content decides, at every use.
  const FileIdentity stored = LoadIdentity(header);
  const std::uint64_t storedSourceHash = header.U64();
  const std::string_view payload = header.Take(payloadSize);
  if (!header.AtEnd()) return std::nullopt;
  // The tables are read while the fingerprints are taken beside them. Reading checks every
  // bound, so bytes not yet vouched for are read safely, and they are used only if the
  // fingerprints then agree.
  PreparedDatabase db;
  bool loaded = false;
  std::uint64_t hash = 0;
  RunTogether(
      [&] {
        hash = ContentHash(payload);
        if (!source) source = ReadSource(sourcePath);
      },
      [&] { loaded = LoadPayload(payload, file, db); });
  if (hash != payloadHash) return std::nullopt;
  // Tied to its source: the same content (the file it was made from, a copy, a restore).
  if (!source->Readable || source->Size != static_cast<std::uint64_t>(stored.Size) ||
      source->Hash != storedSourceHash) {
    result = PreparedState::Stale;
    return std::nullopt;
  }
  if (!loaded) return std::nullopt;
  result = PreparedState::Current;
  return db;
}

}  // namespace

std::optional<PreparedDatabase> LoadPreparedDatabase(const std::string& path,
                                                     const std::string& sourcePath,
                                                     PreparedState* state) {
  PreparedState ignored;
  PreparedState& result = state != nullptr ? *state : ignored;
  std::optional<SourceContent> source;
  auto db = LoadForm(path, sourcePath, source, result);
  if (db) return db;
  // An install cut off after its data file was put in place leaves the new form beside it.
  PreparedState staged = PreparedState::Missing;
  db = LoadForm(StagedPathFor(path), sourcePath, source, staged);
  if (db) result = PreparedState::Current;
  return db;
}

}  // namespace sorano
