/*
 * Derives the windows' installation layout from WindowServices, then builds the postal engine
 * options and the postal data folder from that layout. Both of those go through WindowLayout, so a
 * given Layout or the fallback applies to all three.
 */
#include "ui/WindowEngine.h"

namespace sorano {

InstallationLayout WindowLayout(const WindowServices& services) {
  // In the fallback, AppDir A gives DataDir A/data, WorkDir A/work, and both AppDir and SetupRoot
  // A.
  if (!services.Layout.AppDir.empty()) return services.Layout;
  InstallationLayout layout;
  layout.AppDir = services.AppDir;
  layout.DataDir = services.AppDir + "/data";
  layout.SetupRoot = services.AppDir;
  layout.WorkDir = services.AppDir + "/work";
  return layout;
}

CheckProgramOptions WindowEngineOptions(const WindowServices& services) {
  const InstallationLayout layout = WindowLayout(services);
  CheckProgramOptions options;
  options.KenAllPath = PostalDataFolder(layout) + "/KEN_ALL.CSV";
  options.WorkDir = layout.WorkDir;
  options.SetupRoot = layout.SetupRoot;
  return options;
}

std::string WindowPostalDataDir(const WindowServices& services) {
  return PostalDataFolder(WindowLayout(services));
}

}  // namespace sorano
