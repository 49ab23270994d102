// A short demonstration of the postal engine on the AppDir's data: diagnoses a few records and
// prints the results.

#include <iostream>

#include "platform/FileSystem.h"
#include "postal/CheckProgram.h"
#include "stringlist/Cp932.h"

namespace {

// Writes each report's caption and text to standard error in UTF-8 and always answers Ok, so no
// report waits for a user.
class ConsoleMessageBox : public sorano::MessageBoxService {
 public:
  sorano::MessageAnswer Show(const std::string& text, const std::string& caption, unsigned,
                             sorano::WindowHandle) override {
    std::cerr << sorano::ToUtf8(caption) << ": " << sorano::ToUtf8(text) << "\n";
    return sorano::MessageAnswer::Ok;
  }
};

}  // namespace

int main() {
  using sorano::FromUtf8;
  ConsoleMessageBox messages;
  sorano::CheckProgramOptions options;
  options.InMemory = true;
  // With the match mode fixed, every record below is matched with MatchAll.
  options.FixedMatchMode = sorano::MatchMode::MatchAll;
  sorano::CheckProgram engine(sorano::ExecutableDir(), {&messages, {}, {}}, options);
  if (engine.BuildFailed()) return 3;
  const char* records[][2] = {
      {"１００－０００１", "東京都千代田区千代田１－１"},
      {"〒060-0042", "北海道札幌市中央区大通西３丁目"},
      {"一六〇〇〇二二", "東京都新宿区歌舞伎町"},
      {"1000999", "東京都千代田区どこか"},
      {"12345", "東京都"},
  };
  for (const auto& r : records) {
    // FromUtf8 turns the UTF-8 literals into code page 932 for the engine, and the other three
    // inputs are left empty.
    const sorano::DiagnosisInput input = {FromUtf8(r[0]), FromUtf8(r[1]), "", "", ""};
    // The diagnosis is code page 932 and is converted back with ToUtf8 before it is printed.
    std::cout << r[0] << "  " << r[1] << "  ->  "
              << sorano::ToUtf8(engine.DiagnoseAddress(input, nullptr)) << "\n";
  }
  return 0;
}
