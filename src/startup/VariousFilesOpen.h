#pragma once
// Hands one document (a file path) or web address to the desktop, as the Help menu needs it:
//   VariousFilesOpen opener(launcher);
//   opener.SetFileName(appDir + "/help/manual.pdf");
//   if (!opener.Open()) { /* report the failure */ }

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Launcher.h"

namespace sorano {

// The folder a document is opened in: the path split at "/" with empty components dropped; the
// first component followed by "/", then the further components but the last joined by "/",
// kept absolute when the path is. "/opt/sorano/help/manual.pdf" gives "/opt/sorano/help",
// "/opt/manual.pdf" gives "/opt/"; nullopt for fewer than two components.
std::optional<std::string> DocumentFolder(std::string_view path);

class VariousFilesOpen {
 public:
  // An empty text; `launcher` must outlive the object.
  explicit VariousFilesOpen(DesktopLauncher& launcher) : Launcher_(launcher) {}

  // Stores a path or web address of any length.
  void SetFileName(std::string fileName) { FileName_ = std::move(fileName); }
  // The stored text, empty after construction.
  const std::string& FileName() const { return FileName_; }

  // Opens the stored text: one beginning with exactly "http://" as a web address, anything else
  // (other schemes included) as a file in its DocumentFolder. False for an empty text, a path
  // without a folder, or when the launcher refuses (a missing file among others).
  bool Open();

  // Opens as Open() does and returns the opener's run, so that a failure after its start can be
  // learnt too; nullptr where Open() returns false. A web address gives a run that has ended
  // well.
  std::unique_ptr<ProgramRun> OpenWatched();

 private:
  DesktopLauncher& Launcher_;
  std::string FileName_;
};

}  // namespace sorano
