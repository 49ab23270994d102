// Measures the postal engine on Japan Post's real file: the database build, lookups per second
// and diagnoses per second over a realistic mix of codes. Run on demand:
//   sorano-bench [path/to/ken_all.zip]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "platform/Launcher.h"
#include "platform/RecordingMessageBox.h"
#include "postal/CheckProgram.h"
#include "postal/TextNormalisation.h"
#include "stringlist/CommaText.h"
#include "stringlist/FileIo.h"

namespace {

using Clock = std::chrono::steady_clock;

// Seconds since `since` on the steady clock, as a fraction, so the rates below can divide a record
// count by a run shorter than a second.
double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// The fields of one KEN_ALL line that records are made from; main fills them from fields 2, 6, 7
// and 8 of each line.
struct Sample {
  std::string Code, Prefecture, City, Town;
};

// Address-book style records: mostly right, some with the town wrong, some written half-width,
// some with codes that do not exist or are malformed.
std::vector<sorano::DiagnosisInput> MakeRecords(const std::vector<Sample>& samples, std::size_t n) {
  // A fixed seed, so every run draws the same records and figures from separate runs can be
  // compared.
  std::mt19937 rng(20261215);
  std::vector<sorano::DiagnosisInput> records;
  records.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    // Picks a sample by modulo; `samples` must hold at least one line or the modulo divides by
    // zero.
    const Sample& s = samples[rng() % samples.size()];
    // `kind` is 0 to 99 and chooses the record's damage: 0 to 7 (8 %) a random code, 8 to 9 (2 %)
    // a cut code, 10 to 19 (10 %) no town, 20 to 34 (15 %) half width, and the other 65 % as
    // written.
    const unsigned kind = rng() % 100;
    // Writes the code with a hyphen after its third digit, so "1000001" becomes "100-0001".
    std::string code = s.Code.substr(0, 3) + "-" + s.Code.substr(3);
    std::string address = s.Prefecture + s.City + sorano::TownStem(s.Town) + "1-2-3";
    if (kind < 8) {
      // 1000000 plus a number below 9000000 is always seven digits and never starts with 0.
      code = std::to_string(1000000 + rng() % 9000000);  // mostly codes that do not exist
    } else if (kind < 10) {
      // The hyphenated code is eight characters, so the first six keep "NNN-NN", as in "100-00".
      code = code.substr(0, 6);
    } else if (kind < 20) {
      address = s.Prefecture + s.City;  // town missing
    } else if (kind < 35) {
      address = sorano::ToHalfWidth(address);
    }
    // The code goes in the first field and the whole address in the second; the other three
    // address fields stay empty.
    records.push_back({code, address, "", "", ""});
  }
  return records;
}

// Times two passes over the same records, lookups and then full diagnoses, and prints each as
// records per second.
void Measure(const char* label, sorano::CheckProgram& engine,
             const std::vector<sorano::DiagnosisInput>& records) {
  std::size_t found = 0;
  auto start = Clock::now();
  for (const auto& r : records) {
    // A lookup counts as found when the conversion returns any text.
    found += !engine.ConvertPostalCode(sorano::NormalisePostalCode(r[0]), nullptr).empty();
  }
  // For example, 500000 lookups in 0.25 s print 2000000 /s.
  const double lookup = Seconds(start);
  start = Clock::now();
  std::size_t ok = 0;
  for (const auto& r : records) ok += engine.DiagnoseAddress(r, nullptr).size() > 20;
  const double diagnose = Seconds(start);
  std::printf("%-28s lookups: %9.0f /s   diagnoses: %9.0f /s   (%zu of %zu found)\n", label,
              records.size() / lookup, records.size() / diagnose, found, records.size());
  (void)ok;
}

}  // namespace

int main(int argc, char** argv) {
  // Path order: the first argument, then the SORANO_KEN_ALL_ZIP environment variable, then the
  // built-in SORANO_KEN_ALL_ZIP value.
  const char* env = std::getenv("SORANO_KEN_ALL_ZIP");
  const std::string zip = argc > 1 ? argv[1] : (env != nullptr ? env : SORANO_KEN_ALL_ZIP);
  if (!std::filesystem::exists(zip)) {
    std::fprintf(stderr, "sorano-bench: %s not found\n", zip.c_str());
    return 1;
  }
  const std::string root = (std::filesystem::temp_directory_path() / "sorano-bench").string();
  // Clears whatever a previous run left behind, so each build starts from an empty folder.
  std::filesystem::remove_all(root);
  const std::string app = root + "/app";
  std::filesystem::create_directories(app + "/data");
  // -o overwrites, -q keeps unzip quiet, and -j drops the zip's folders, so KEN_ALL.CSV lands
  // directly in data/. Any non-zero exit stops the run.
  if (sorano::RunAndWait({"unzip", "-o", "-q", "-j", zip, "-d", app + "/data"}) != 0) {
    std::fprintf(stderr, "sorano-bench: cannot unpack %s\n", zip.c_str());
    return 1;
  }
  sorano::RecordingMessageBox messages;
  // Warm the page cache so the figures show the build, not the disk.
  (void)sorano::ReadWholeFile(app + "/data/KEN_ALL.CSV");

  // Seven builds in each mode: first with files written, then in memory.
  for (bool inMemory : {false, true}) {
    std::vector<double> times;
    for (int run = 0; run < 7; ++run) {
      sorano::CheckProgramOptions options;
      options.InMemory = inMemory;
      const auto start = Clock::now();
      sorano::CheckProgram engine(app, {&messages, {}, {}}, options);
      times.push_back(Seconds(start));
    }
    // After sorting seven times, index 3 is the median and index 0 the best.
    std::sort(times.begin(), times.end());
    std::printf("build (%s): median %.1f ms, best %.1f ms\n",
                inMemory ? "in memory, no files" : "47 files written", times[3] * 1e3,
                times[0] * 1e3);
  }

  std::vector<Sample> samples;
  std::vector<std::string> fields;
  for (const std::string& line :
       sorano::SplitLines(sorano::ReadWholeFile(app + "/data/KEN_ALL.CSV"))) {
    sorano::SplitCommaText(line, fields);
    // Keeps the code, prefecture, city and town of each line, reading fields 2, 6, 7 and 8.
    samples.push_back({fields[2], fields[6], fields[7], fields[8]});
  }
  const auto records = MakeRecords(samples, 500000);

  {
    // Each configuration lives in its own block, so each engine is destroyed before the next one
    // is built.
    sorano::CheckProgram engine(app, {&messages, {}, {}});
    Measure("files, change watch:", engine, records);
  }
  {
    sorano::CheckProgramOptions options;
    options.WatchForChanges = false;
    sorano::CheckProgram engine(app, {&messages, {}, {}}, options);
    Measure("files, identity every use:", engine, records);
  }
  {
    sorano::CheckProgramOptions options;
    options.InMemory = true;
    options.FixedMatchMode = sorano::MatchMode::MatchAll;
    sorano::CheckProgram engine(app, {&messages, {}, {}}, options);
    Measure("in memory, fixed mode:", engine, records);
  }
  std::filesystem::remove_all(root);
  // Exits with 2 when any engine raised a message box, even though every figure was still printed.
  return messages.Boxes.empty() ? 0 : 2;
}
