#pragma once
// What the windows take from the program around them, handed to each window's constructor.

#include <chrono>
#include <optional>
#include <string>

#include "platform/Installation.h"
#include "platform/Launcher.h"
#include "platform/MessageBox.h"
#include "postaldata/PostalText.h"
#include "ui/Terminate.h"

namespace sorano {

struct WindowServices {
  // The installation folder: data/, help/, sub_program/, and work/ while the program runs.
  std::string AppDir;
  // Every message box of the windows; required.
  MessageBoxService* Messages = nullptr;
  // Starts the update checker and opens the manual; required.
  DesktopLauncher* Launcher = nullptr;
  // The update hand-over folder; nullopt when there is none.
  std::optional<std::string> HandOverDir;
  // Rest between two tests of the hand-over folders.
  std::chrono::milliseconds HandOverPause{5};
  // Where the windows tell the application to terminate; required.
  TerminateRequest* Terminate = nullptr;
  // Where the postal data, the setting and the work folder are; an empty AppDir in it means the
  // build folder's layout around AppDir above (see WindowLayout).
  InstallationLayout Layout;
  // What a file must hold to be taken by the postal data update: Japan Post's full files by
  // default; tests take small ones.
  ValidationRules PostalRules;
  // The records of one block of a check run on both cores (RunCheckInParts); 0 for its default.
  // A run of fewer than two blocks' records stays on one thread. Tests take small blocks.
  int CheckBlockRecords = 0;
};

}  // namespace sorano
