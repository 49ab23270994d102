#pragma once
// An update of the postal data as a program that keeps running carries it out: look at the
// new file and what it would change, install it, find the records of a check's results that the
// change touches, and tell when the installed edition is old enough to suggest an update.
//
//   UpdatePreview preview = PreviewUpdate(file, installDir);   // throws when refused
//   ... show preview.Changes, ask ...
//   ApplyUpdate(preview, installDir);                           // throws; data as before then
//   engine.RebuildDatabase(failure, PostalDataFolder(layout) + "/KEN_ALL.CSV");

#include <optional>
#include <string>
#include <vector>

#include "addressbook/PackedLines.h"
#include "postaldata/EditionDiff.h"
#include "postaldata/PostalDataStore.h"

namespace sorano {

// A file read and checked for an update, with what it would change.
struct UpdatePreview {
  PostalSource Source;
  // The edition installed now in the install folder (or shipped, when it holds none); nullopt
  // when there is none.
  std::optional<EditionRecord> Installed;
  // The new file's edition is older than Installed: installing it goes back.
  bool Older() const { return Installed && Source.Edition < Installed->Date; }
  // From the edition read now (`readFrom`) to the new file; KEN_ALL only, empty for JIGYOSYO.
  EditionDiff Changes;
};

// Reads and checks `file` whole (as ReadPostalSource, by `rules`: the window keeps the
// defaults) and compares it with the KEN_ALL.CSV in `readFrom` (the folder the program reads
// now, which may be the shipped one); `installDir` is where it would go, `shippedDir` the
// shipped data folder of an installation (see PostalDataStore). Throws PostalDataError saying
// which line is wrong and why, or FileOpenError; nothing is changed.
UpdatePreview PreviewUpdate(const std::string& file, const std::string& readFrom,
                            const std::string& installDir, const ValidationRules& rules = {},
                            const std::string& shippedDir = {});

// Installs the previewed file into `installDir` (PostalDataStore::Install, with `shippedDir` as
// there). Throws as that does; the installed data are then as they were.
EditionRecord ApplyUpdate(const UpdatePreview& preview, const std::string& installDir,
                          const std::string& shippedDir = {});

// The lines of a check's result list (line 0 is the header line, so the first record is line 1)
// whose postal code (field 3) was retired, changed or added by `changes`.
std::vector<AffectedRecord> AffectedResultLines(const EditionDiff& changes,
                                                const PackedLines& results);

// True when the KEN_ALL.CSV in `dataDir` has an edition more than 90 days older than `today`;
// false when it is newer or there is no edition to tell.
bool ShouldSuggestUpdate(const std::string& dataDir, const EditionDate& today);

}  // namespace sorano
