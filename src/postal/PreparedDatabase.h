#pragma once
// The prepared form of the postal database: what a build of KEN_ALL.CSV makes (the index entries
// and the finished record tables, with the file's order of the records), kept beside the file so
// that a start loads it instead of parsing the file again. It names the file it was made from
// (its identity and content fingerprint) and is checked whole, with that file's content, every
// time it is read.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSystem.h"
#include "postal/PrefectureRecords.h"

namespace sorano {

// The database as the prepared form holds it.
struct PreparedDatabase {
  // One index entry: the smallest and largest code of a prefecture, and its name.
  struct Entry {
    std::string Min, Max, Prefecture;
  };
  // The index entries in index order; a record's Group is the number of its entry.
  std::vector<Entry> Entries;
  // The records, finished (searchable).
  PrefectureRecords Records;
  // FileOrder[k] is the place in Records of the file's k-th record.
  std::vector<std::uint32_t> FileOrder;
  // The places of the records whose town area reads "以下に掲載がない場合" in the file (their
  // matched town is the marker that stands for it), in increasing order.
  std::vector<std::uint32_t> NoListing;
  // What another part of the program made from the records and keeps with them (the address
  // index), as its bytes; empty when nothing. The form vouches for these bytes as for the rest.
  // Loaded, they lie in the form's bytes, which Backing keeps.
  std::string_view Extra;
  // The loaded form's bytes, in which Extra and the records' tables lie; null when the database
  // was not loaded (Extra then lies wherever its maker keeps it).
  std::shared_ptr<const void> Backing;
};

// How a prepared form stands against its postal file.
enum class PreparedState {
  Current,  // made from this very file (or one of the same content): loaded
  Missing,  // no prepared form beside the file
  Stale,    // made from another file: ignored
  Older,    // written by an earlier version of the program, laid out otherwise: ignored
  Damaged,  // not a prepared form, or its tables do not hold together: ignored
};

// The prepared form's path for the postal file `csvPath`: the same folder and name, with the
// extension ".prepared" in place of the file's own ("data/KEN_ALL.CSV" -> "data/KEN_ALL.prepared").
std::string PreparedPathFor(const std::string& csvPath);

// Writes `db` to `path` as the prepared form of a file with identity `source` and content
// fingerprint `sourceHash`, replacing what is there. Throws FileCreateError.
void SavePreparedDatabase(const std::string& path, const PreparedDatabase& db,
                          const FileIdentity& source, std::uint64_t sourceHash);

// Reads the prepared form at `path` for the postal file at `sourcePath`. Returns it when its own
// fingerprint, its tables and its source all check out: the source's content, read at every
// call, must have the size and fingerprint stored (its identity alone is not trusted: an edit in
// place may keep it). When the form at `path` does not serve, the staged form beside it
// (StagedPathFor) is tried, which an install cut off after its data file was put in place
// leaves. Otherwise returns nullopt and sets `state` (when given) to why, as the form at `path`
// stands; sets it to Current on success. Never throws for a damaged or missing file.
std::optional<PreparedDatabase> LoadPreparedDatabase(const std::string& path,
                                                     const std::string& sourcePath,
                                                     PreparedState* state = nullptr);

}  // namespace sorano
