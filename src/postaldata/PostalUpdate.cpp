/*
 * Ties reading, checking, comparing and installing into the two-step update a running program
 * uses. PreviewUpdate reads and compares without changing anything, and ApplyUpdate installs the
 * previewed source through a new PostalDataStore.
 */
#include "postaldata/PostalUpdate.h"

#include "platform/FileSystem.h"
#include "stringlist/CommaText.h"
#include "stringlist/FileIo.h"

namespace sorano {

UpdatePreview PreviewUpdate(const std::string& file, const std::string& readFrom,
                            const std::string& installDir, const ValidationRules& rules,
                            const std::string& shippedDir) {
  UpdatePreview preview;
  preview.Source = ReadPostalSource(file, rules);
  PostalDataStore store(installDir, shippedDir);
  preview.Installed = store.Current(preview.Source.Kind);
  // The diff is taken against the folder the program reads now, which can differ from installDir;
  // with no KEN_ALL.CSV there, Changes stays empty.
  const std::string current = readFrom + "/" + InstalledName(PostalKind::KenAll);
  if (preview.Source.Kind == PostalKind::KenAll && PathExists(current)) {
    preview.Changes = DiffEditions(ReadWholeFile(current), preview.Source.Text);
  }
  return preview;
}

EditionRecord ApplyUpdate(const UpdatePreview& preview, const std::string& installDir,
                          const std::string& shippedDir) {
  return PostalDataStore(installDir, shippedDir).Install(preview.Source);
}

std::vector<AffectedRecord> AffectedResultLines(const EditionDiff& changes,
                                                const PackedLines& results) {
  std::vector<std::string> codes;
  std::vector<std::string> fields;
  // An empty code at index 0 keeps each index equal to its result line number, so a found index is
  // the result line; a line with fewer than three fields also gets an empty code.
  codes.emplace_back();  // the header line
  for (int line = 1; line < results.Count(); ++line) {
    SplitCommaText(results.Line(line), fields, 3);
    codes.push_back(fields.size() >= 3 ? fields[2] : std::string());
  }
  return FindAffected(changes, codes);
}

bool ShouldSuggestUpdate(const std::string& dataDir, const EditionDate& today) {
  const auto edition = InstalledEdition(dataDir + "/" + InstalledName(PostalKind::KenAll));
  return edition && IsEditionOld(*edition, today);
}

}  // namespace sorano
