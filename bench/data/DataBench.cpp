// Times the managed postal data on Japan Post's real files, each figure the best of several
// runs: reading and checking a zip, installing it, the difference of two editions, loading the
// prepared form against parsing the file, and how soon a running window's engine is ready to
// check again after an update. Run on demand:
//   sorano-data-bench NEW.zip OLD.zip

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "BestTime.h"
#include "platform/RecordingMessageBox.h"
#include "postal/CheckProgram.h"
#include "postaldata/EditionDiff.h"
#include "postaldata/PostalDataStore.h"
#include "postaldata/PostalUpdate.h"
#include "stringlist/FileIo.h"

namespace {

using sorano::bench::BestTime;

void Print(const char* what, const std::optional<double>& ms, const char* target) {
  sorano::bench::PrintTime(what, ms, 52, target);
}

// Best of an engine's builds: a build that failed is a failure, not a quick build.
template <typename Build>
std::optional<double> BestBuild(int runs, const Build& build) {
  return BestTime(runs, [&] { return !build()->BuildFailed(); });
}

}  // namespace

int main(int argc, char** argv) {
  using namespace sorano;
  if (argc < 3) {
    std::fprintf(stderr, "usage: sorano-data-bench NEW.zip OLD.zip\n");
    return 1;
  }
  const std::string fresh = argv[1], older = argv[2];
  char pattern[] = "/tmp/sorano-data-bench-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 1;
  const std::string root = pattern;
  const std::string data = root + "/data";
  RecordingMessageBox quiet;

  PostalSource source;
  Print("read, check and join a zip (ReadPostalSource)",
        BestTime(5, [&] { source = ReadPostalSource(fresh); }), "");
  int round = 0;
  Print("check and install a zip (read, check, write, prepare)",
        BestTime(5,
                 [&] {
                   // Alternate editions so that every install replaces one.
                   PostalDataStore(data).Install(ReadPostalSource(++round % 2 ? older : fresh));
                 }),
        "target < 1000 ms");
  PostalDataStore store(data);
  store.Install(ReadPostalSource(older));
  store.Install(ReadPostalSource(fresh));
  const std::string installed = store.CsvPath(PostalKind::KenAll);
  const std::string previous = store.PreviousDir(PostalKind::KenAll) + "/KEN_ALL.CSV";
  EditionDiff diff;
  Print(
      "diff of two installed editions (files read)",
      BestTime(5, [&] { diff = DiffEditions(ReadWholeFile(previous), ReadWholeFile(installed)); }),
      "target < 500 ms");
  Print("diff of two zips (read, check, join both, diff)",
        BestTime(3,
                 [&] {
                   diff = DiffEditions(ReadPostalSource(older).Text, ReadPostalSource(fresh).Text);
                 }),
        "");
  std::printf("  %lld added, %lld retired, %lld changed\n", diff.Added, diff.Retired, diff.Changed);

  CheckProgramOptions memory;
  memory.InMemory = true;
  memory.KenAllPath = installed;
  memory.FixedMatchMode = MatchMode::MatchAll;
  Print("engine in memory from the prepared form",
        BestBuild(
            7,
            [&] {
              return std::make_unique<CheckProgram>(root, CheckProgramHost{&quiet, {}, {}}, memory);
            }),
        "");
  memory.UsePrepared = false;
  Print("engine in memory parsing KEN_ALL.CSV",
        BestBuild(
            7,
            [&] {
              return std::make_unique<CheckProgram>(root, CheckProgramHost{&quiet, {}, {}}, memory);
            }),
        "");

  // The window's engine: a work folder, the setting read from the installation.
  CheckProgramOptions window;
  window.KenAllPath = installed;
  window.WorkDir = root + "/work";
  window.SetupRoot = root;
  Print("window engine from the prepared form (work folder)",
        BestBuild(
            5,
            [&] {
              return std::make_unique<CheckProgram>(root, CheckProgramHost{&quiet, {}, {}}, window);
            }),
        "");
  window.UsePrepared = false;
  Print("window engine parsing KEN_ALL.CSV (work folder)",
        BestBuild(
            5,
            [&] {
              return std::make_unique<CheckProgram>(root, CheckProgramHost{&quiet, {}, {}}, window);
            }),
        "");
  window.UsePrepared = true;
  CheckProgram engine(root, {&quiet, {}, {}}, window);
  std::string failure;
  Print("window engine ready after an update (RebuildDatabase)",
        BestTime(5, [&] { return engine.RebuildDatabase(failure); }), "target < 500 ms");
  Print("update from the window: preview, install, rebuild",
        BestTime(3,
                 [&] {
                   const UpdatePreview preview =
                       PreviewUpdate(++round % 2 ? older : fresh, data, data);
                   ApplyUpdate(preview, data);
                   return engine.RebuildDatabase(failure);
                 }),
        "");
  if (!failure.empty() || !quiet.Boxes.empty()) std::fprintf(stderr, "a build failed\n");
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return 0;
}
