#pragma once
// The update hand-over with the external checker. The program makes a folder private to the
// user, starts the checker with that folder's path as its only argument, and waits: the checker
// removes the folder to let the program go on, or creates "update" inside it to make the
// program quit while an update is installed. Only the folder the program made counts (a folder
// made later under its name, by anyone, does not), and a checker that ends without doing either
// ends the wait as one that found nothing. A folder left over from an update is removed at the
// next start.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "platform/Launcher.h"

namespace sorano {

// This user's hand-over folder: $XDG_RUNTIME_DIR/sorano, else <temporary folder>/sorano-<uid>;
// nullopt when neither folder is known.
std::optional<std::string> DefaultHandOverDir();

// The folder whose appearance signals an update: `handOverDir` + "/update".
std::string UpdateSignalDir(const std::string& handOverDir);

// The checker program of the installation in `appDir`.
std::string CheckerPath(const std::string& appDir);

// What the hand-over needs from the program around it.
struct HandOverHost {
  // Starts the checker; required.
  DesktopLauncher* Launcher = nullptr;
  // Lets the user interface handle its pending events between two tests; may be empty.
  std::function<void()> ProcessMessages;
  // Ends the wait early when it returns true (the application is ending); may be empty.
  std::function<bool()> Abandon;
  // Rest between two tests of the folders, so that the wait does not keep a processor busy.
  std::chrono::milliseconds Pause{5};
};

// How a hand-over ended.
enum class HandOverResult {
  Skipped,            // no usable folder: no temporary folder, or it is not this user's folder
  LeftOverRemoved,    // a folder from an earlier start was removed; the checker was not run
  NotCreated,         // the folder could not be made
  CheckerNotStarted,  // the checker could not be started; the folder stays for the next start
  CheckerFinished,    // the checker removed the folder, or ended without an answer (the
                      // folder is then removed here)
  UpdateSignalled,    // the checker created the update signal
  Abandoned,          // Abandon() said so while waiting
};

// The hand-over at start: removes a left-over folder of this user (without following links)
// and returns, or creates the folder, starts the checker and waits for it.
HandOverResult StartupHandOver(const std::optional<std::string>& handOverDir,
                               const std::string& checker, const HandOverHost& host);

// The hand-over on demand: a left-over folder is removed first and the check goes on. Returns
// Skipped when the folder is unknown, not this user's or cannot be removed; NotCreated and
// CheckerNotStarted as at start; else how the wait ended.
HandOverResult OnDemandHandOver(const std::optional<std::string>& handOverDir,
                                const std::string& checker, const HandOverHost& host);

// True for the results the on-demand check reports as its failure.
bool IsHandOverFailure(HandOverResult result);

}  // namespace sorano
