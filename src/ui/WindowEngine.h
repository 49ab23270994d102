#pragma once
// What the windows need to know about the postal data: the layout they work in, the options of
// the window's postal engine for it, and the folder its postal data is read from.

#include <string>

#include "platform/Installation.h"
#include "postal/CheckProgram.h"
#include "ui/WindowServices.h"

namespace sorano {

// services.Layout, or when its AppDir is empty the build folder's layout around services.AppDir
// (data/, work/ and the setting all in AppDir).
InstallationLayout WindowLayout(const WindowServices& services);

// The options for the window's postal engine: its KEN_ALL.CSV (the user's updated one first),
// work folder and setting as the layout places them; the rest as the window has always built it.
CheckProgramOptions WindowEngineOptions(const WindowServices& services);

// The folder the postal data is read from now: the install folder once an update was installed
// there, else the shipped data/.
std::string WindowPostalDataDir(const WindowServices& services);

}  // namespace sorano
