// The settings file load and save on any bytes: a load either fails with the program's own
// error or leaves a file that loads again as the same setting; every setting saved loads back.

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "settings/MatchMode.h"
#include "stringlist/Errors.h"
#include "stringlist/FileIo.h"
#include "stringlist/StringList.h"

using namespace sorano;

namespace {

// An AppDir of this process's own with data/, in memory where /dev/shm serves, made once and
// removed at exit; a plain array, so that it outlives every handler that runs at exit.
char AppDirName[64];

void RemoveAppDir() {
  const std::string app = AppDirName;
  ::unlink(SetupPath(app).c_str());
  ::rmdir((app + "/data").c_str());
  ::rmdir(app.c_str());
}

std::string AppDir() {
  static const bool made = [] {
    std::strcpy(AppDirName, "/dev/shm/sorano-fuzz-XXXXXX");
    if (::mkdtemp(AppDirName) == nullptr) {
      std::strcpy(AppDirName, "/tmp/sorano-fuzz-XXXXXX");
      if (::mkdtemp(AppDirName) == nullptr) std::abort();
    }
    ::mkdir((std::string(AppDirName) + "/data").c_str(), 0700);
    std::atexit(RemoveAppDir);
    return true;
  }();
  (void)made;
  return AppDirName;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string app = AppDir();
  WriteWholeFile(SetupPath(app), std::string(reinterpret_cast<const char*>(data), size));
  StringList lines;
  MatchMode mode;
  try {
    mode = LoadMatchMode(app, lines);
  } catch (const Error&) {
    return 0;
  }
  StringList again;
  FUZZ_CHECK(LoadMatchMode(app, again) == mode, "a loaded file loads again the same");
  for (const MatchMode other :
       {MatchMode::MatchAll, MatchMode::MatchSkipPrefecture, MatchMode::MatchNone}) {
    SaveMatchMode(app, lines, other);
    StringList reread;
    FUZZ_CHECK(LoadMatchMode(app, reread) == other, "a saved setting loads back");
    FUZZ_CHECK(reread.Encoding() == lines.Encoding(), "saved in the encoding it was read in");
  }
  return 0;
}
