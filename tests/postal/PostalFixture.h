#pragma once
// Small KEN_ALL.CSV files for the engine tests, and an engine built from one.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/RecordingMessageBox.h"
#include "postal/CheckProgram.h"
#include "support/TestSupport.h"

namespace sorano::test {

// One KEN_ALL.CSV record (15 fields, quoted like Japan Post's) from UTF-8 texts.
std::string KenAllLine(const std::string& code, const std::string& prefecture,
                       const std::string& city, const std::string& town);

// An AppDir in a temporary folder whose data/KEN_ALL.CSV holds `lines` (each ended by CR LF),
// with an engine built from it and a recording message box.
class PostalFixture {
 public:
  explicit PostalFixture(const std::vector<std::string>& lines, CheckProgramOptions options = {});
  ~PostalFixture();

  CheckProgram& Engine() { return *Engine_; }
  RecordingMessageBox& Messages() { return Messages_; }
  const std::string& AppDir() const { return AppDir_; }
  std::string WorkFile(const std::string& prefectureUtf8) const;
  int TerminateRequests() const { return TerminateRequests_; }
  int PumpCalls() const { return PumpCalls_; }
  // Destroys the engine (its teardown runs).
  void DestroyEngine() { Engine_.reset(); }

  // Diagnoses a record given in UTF-8 and returns the result in UTF-8.
  std::string Diagnose(const std::string& code, const std::string& a1 = "",
                       const std::string& a2 = "", const std::string& a3 = "",
                       const std::string& a4 = "");

 private:
  TempDir Root_;
  std::string AppDir_;
  RecordingMessageBox Messages_;
  int TerminateRequests_ = 0;
  int PumpCalls_ = 0;
  std::unique_ptr<CheckProgram> Engine_;
};

// A fixture of a few prefectures: 東京都 (1000001..2080001), 神奈川県 (1990299..2310023) whose
// ranges overlap, a code with three records, "以下に掲載がない場合" and "（次のビルを除く）".
std::vector<std::string> SmallKenAll();

// A test of the small fixture that runs once with the change watch standing in for identity
// checks and once without it.
class WatchedOrChecked : public ::testing::TestWithParam<bool> {
 protected:
  static CheckProgramOptions Options() {
    CheckProgramOptions options;
    options.WatchForChanges = GetParam();
    return options;
  }
  PostalFixture F{SmallKenAll(), Options()};
};

// Names the two runs of a WatchedOrChecked test.
std::string WatchName(const ::testing::TestParamInfo<bool>& info);

}  // namespace sorano::test
