/*
 * Tests the address diagnosis of CheckProgram through PostalFixture: each diagnosis takes a postal
 * code and up to four address fields in UTF-8. The code is looked up in the small fixture, and the
 * result is the found address and a verdict joined by a comma, or an error text. Every
 * DiagnosisTest runs twice through WatchedOrChecked. The match mode comes from data/setup.dat as
 * SetMode writes it, unless a run mode is set with SetRunMatchMode or FixedMatchMode is given in
 * the options. Further tests cover when that file is read, recreated and reported, and show that
 * codes passed ahead to Upcoming change no result.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "PostalFixture.h"

namespace sorano {
namespace {

using test::PostalFixture;
using test::ReadBytes;
using test::Show;
using test::Sj;
using test::WriteBytes;

// Verdict texts that follow the comma of a diagnosis result; in the cases below, Partly comes with
// a first candidate whose town is ≪町域名の特定不可≫.
const char* const Ok = "ＯＫ！";
const char* const Partly = "一部を除きＯＫ！";
const char* const Unmatched = "住所アンマッチ！";

class DiagnosisTest : public test::WatchedOrChecked {
 protected:
  // Writes `mode` into the settings file under the fixture's AppDir through SaveMatchMode, passing
  // it an empty scratch list; the next diagnosis of a found code reads the file again and uses the
  // new mode.
  void SetMode(MatchMode mode) {
    StringList lines;
    SaveMatchMode(F.AppDir(), lines, mode);
  }
};

// Each case sets its mode, diagnoses one record and compares the whole result text, address and
// verdict included.
TEST_P(DiagnosisTest, VerdictsUnderEachMode) {
  struct Case {
    const char* name;
    MatchMode mode;
    const char* code;
    std::vector<std::string> fields;
    std::string expect;
  };
  // What code 1000001 converts to in SmallKenAll; it leads the result even when the verdict is
  // Unmatched, so the found address is shown whatever the match.
  const std::string chiyoda = "東京都千代田区千代田";
  const Case cases[] = {
      {"all in one field",
       MatchMode::MatchAll,
       "100-0001",
       {"東京都千代田区千代田１－１"},
       chiyoda + "," + Ok},
      {"prefecture in address 1, the rest in address 2",
       MatchMode::MatchAll,
       "1000001",
       {"東京都", "千代田区千代田"},
       chiyoda + "," + Ok},
      {"city before prefecture in one field",
       MatchMode::MatchAll,
       "1000001",
       {"千代田区千代田東京都"},
       chiyoda + "," + Unmatched},
      {"no prefecture under MatchAll",
       MatchMode::MatchAll,
       "1000001",
       {"千代田区千代田"},
       chiyoda + "," + Unmatched},
      {"no prefecture under MatchSkipPrefecture",
       MatchMode::MatchSkipPrefecture,
       "1000001",
       {"千代田区千代田"},
       chiyoda + "," + Ok},
      {"all four empty under MatchAll",
       MatchMode::MatchAll,
       "1000001",
       {},
       chiyoda + "," + Unmatched},
      {"MatchNone with empty fields", MatchMode::MatchNone, "1000001", {}, chiyoda + "," + Ok},
      {"MatchNone with a wrong address",
       MatchMode::MatchNone,
       "1000001",
       {"大阪府"},
       chiyoda + "," + Ok},
      {"MatchNone with a code not found",
       MatchMode::MatchNone,
       "1000002",
       {},
       "？,住所変換エラー！"},
      {"six digits", MatchMode::MatchAll, "100000", {"東京都"}, "？,住所変換エラー！"},
      {"empty code", MatchMode::MatchAll, "", {"東京都"}, "？,住所変換エラー！"},
      {"unidentifiable town",
       MatchMode::MatchAll,
       "1000999",
       {"東京都千代田区どこか"},
       std::string("東京都千代田区≪町域名の特定不可≫,") + Partly},
      {"the first final candidate decides",
       MatchMode::MatchAll,
       "1609999",
       {"東京都新宿区西新宿"},
       std::string("東京都新宿区≪町域名の特定不可≫／東京都新宿区西新宿,") + Partly},
      {"a later candidate matches",
       MatchMode::MatchAll,
       "6038999",
       {"京都府京都市北区大宮"},
       std::string("京都府京都市北区紫野／京都府京都市北区紫竹／京都府京都市北区大宮,") + Ok},
      {"a parenthesised remark is cut",
       MatchMode::MatchAll,
       "0600042",
       {"北海道札幌市中央区大通西３丁目"},
       std::string("北海道札幌市中央区大通西（１～１９丁目）,") + Ok},
      {"the building note is cut",
       MatchMode::MatchAll,
       "1000005",
       {"東京都千代田区丸の内２"},
       std::string("東京都千代田区丸の内,") + Ok},
      {"half-width input",
       MatchMode::MatchSkipPrefecture,
       "2310023",
       {"横浜市中区山下町1-2"},
       std::string("神奈川県横浜市中区山下町,") + Ok},
      {"prefecture, city and town spread over four fields",
       MatchMode::MatchAll,
       "2100001",
       {"", "神奈川県", "川崎市川崎区", "本町"},
       std::string("神奈川県川崎市川崎区本町,") + Ok},
      {"city without town",
       MatchMode::MatchAll,
       "2100001",
       {"神奈川県川崎市川崎区"},
       std::string("神奈川県川崎市川崎区本町,") + Unmatched},
  };
  // SCOPED_TRACE names the failing case, since all cases share one EXPECT.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetMode(c.mode);
    // Fields are padded with empty strings to the four that Diagnose takes, so a case with {}
    // diagnoses four empty fields.
    std::vector<std::string> f = c.fields;
    f.resize(4);
    EXPECT_EQ(F.Diagnose(c.code, f[0], f[1], f[2], f[3]), c.expect);
  }
  // No case shows a message box, not even a conversion error; boxes come only from failures such
  // as an unreadable settings file.
  EXPECT_TRUE(F.Messages().Boxes.empty());
}

TEST(DiagnosisBoundaryTest, NoMatchInsideOrAcrossCharacters) {
  // Town 一 is the bytes 88 EA; the address ｈ鵝 (82 88 EA 40) holds them across two characters.
  PostalFixture f({test::KenAllLine("1000011", "東京都", "千代田区", "一")});
  // The fields go straight to DiagnoseAddress instead of through Diagnose, so the raw bytes reach
  // the engine unchanged instead of being converted by Sj.
  EXPECT_EQ(Show(f.Engine().DiagnoseAddress(
                {"1000011", Sj("東京都千代田区") + "\x82\x88\xEA\x40", "", "", ""}, nullptr)),
            std::string("東京都千代田区一,") + Unmatched);
  // The same town written as its own character does match, so the Unmatched above comes only from
  // the character boundary.
  EXPECT_EQ(f.Diagnose("1000011", "東京都千代田区一"), std::string("東京都千代田区一,") + Ok);
}

// One fixture passes through each state of the settings file in turn: unreadable, missing,
// changed, unrecognised, and unwritable.
TEST_P(DiagnosisTest, SettingsFileIsReadForEveryFoundCode) {
  const std::string setup = F.AppDir() + "/data/setup.dat";
  // A code that is not seven digits reads no file: not even a broken settings file.
  WriteBytes(setup, "");
  EXPECT_EQ(F.Diagnose("12345", "x"), "？,住所変換エラー！");
  EXPECT_TRUE(F.Messages().Boxes.empty());
  // An empty settings file fails the diagnosis of a found code.
  EXPECT_EQ(F.Diagnose("1000001", "東京都千代田区千代田"), "例外発生！");
  // Exactly one box is shown, and its text names the exception class.
  ASSERT_EQ(F.Messages().Boxes.size(), 1u);
  EXPECT_NE(Show(F.Messages().Boxes[0].Text).find("（EStringListError）が発生したため"),
            std::string::npos);
  // A missing one is created with the default.
  std::filesystem::remove(setup);
  // The file is recreated holding the default, MatchAll, so an address without its prefecture is
  // Unmatched.
  EXPECT_EQ(F.Diagnose("1000001", "千代田区千代田"),
            std::string("東京都千代田区千代田,") + Unmatched);
  EXPECT_EQ(ReadBytes(setup).size(), 42u);
  // A change takes effect from the next record.
  SetMode(MatchMode::MatchSkipPrefecture);
  // No run mode is set, so each diagnosis sees the mode that SetMode just wrote.
  EXPECT_EQ(F.Diagnose("1000001", "千代田区千代田"), std::string("東京都千代田区千代田,") + Ok);
  SetMode(MatchMode::MatchAll);
  EXPECT_EQ(F.Diagnose("1000001", "千代田区千代田"),
            std::string("東京都千代田区千代田,") + Unmatched);
  // An unrecognised line is replaced by the default.
  WriteBytes(setup, Sj("住所照合チェック処理：照合を行わない \r\n"));
  EXPECT_EQ(F.Diagnose("1000001", "千代田区千代田"),
            std::string("東京都千代田区千代田,") + Unmatched);
  // The unrecognised content is replaced by the line SaveMatchMode stores for MatchAll, ended by
  // CR LF.
  EXPECT_EQ(ReadBytes(setup), StoredLine(MatchMode::MatchAll) + "\r\n");
  // The data folder gone: the default cannot be written.
  std::filesystem::remove_all(F.AppDir() + "/data");
  EXPECT_EQ(F.Diagnose("1000001", "東京都千代田区千代田"), "例外発生！");
  // Boxes.back() is checked because the earlier empty-file step already showed a box.
  EXPECT_NE(Show(F.Messages().Boxes.back().Text).find("（EFCreateError）"), std::string::npos);
}

// A run mode set by SetRunMatchMode stands in for the file: ReadMatchMode returns it without
// reading, and every diagnosis uses it until it is cleared.
TEST_P(DiagnosisTest, ARunReadsTheSettingOnceAndMatchesEveryRecordWithIt) {
  const std::string setup = F.AppDir() + "/data/setup.dat";
  SetMode(MatchMode::MatchSkipPrefecture);
  CheckProgram& e = F.Engine();
  EXPECT_EQ(e.ReadMatchMode(nullptr), MatchMode::MatchSkipPrefecture);
  e.SetRunMatchMode(MatchMode::MatchSkipPrefecture);
  // Whatever happens to the file during the run, the run's mode holds and nothing is reported.
  WriteBytes(setup, "");
  EXPECT_EQ(F.Diagnose("1000001", "千代田区千代田"), std::string("東京都千代田区千代田,") + Ok);
  EXPECT_EQ(e.ReadMatchMode(nullptr), MatchMode::MatchSkipPrefecture);
  EXPECT_TRUE(F.Messages().Boxes.empty());
  // The next run reads it again: a file that cannot be read is reported once, as a diagnosis
  // reports it.
  e.SetRunMatchMode(std::nullopt);
  // With the run mode cleared, ReadMatchMode reads the empty file, returns nullopt, and shows the
  // one box.
  EXPECT_EQ(e.ReadMatchMode(nullptr), std::nullopt);
  ASSERT_EQ(F.Messages().Boxes.size(), 1u);
  EXPECT_NE(Show(F.Messages().Boxes[0].Text).find("（EStringListError）が発生したため"),
            std::string::npos);
}

// Each Diagnose call invokes the host's pump callback once, whether the code is found or
// malformed; PostalFixture counts those calls in PumpCalls.
TEST_P(DiagnosisTest, EachDiagnosisLetsPendingEventsRunFirst) {
  const int before = F.PumpCalls();
  F.Diagnose("123");
  F.Diagnose("1000001", "x");
  EXPECT_EQ(F.PumpCalls(), before + 2);
}

// With FixedMatchMode set to MatchNone, any address passes, and the settings file is neither read
// nor created.
TEST_P(DiagnosisTest, AFixedModeNeverTouchesTheSettingsFile) {
  CheckProgramOptions options = Options();
  options.FixedMatchMode = MatchMode::MatchNone;
  PostalFixture f(test::SmallKenAll(), options);
  EXPECT_EQ(f.Diagnose("1000001", "x"), std::string("東京都千代田区千代田,") + Ok);
  EXPECT_FALSE(std::filesystem::exists(f.AppDir() + "/data/setup.dat"));
}

// MatchAddressField takes the state reached so far and one field, and returns the next state;
// ConvertPostalCode must run first, because it fills the candidates the fields are matched
// against.
TEST_P(DiagnosisTest, MatchAddressFieldStepsThroughTheStates) {
  CheckProgram& e = F.Engine();
  ASSERT_EQ(Show(e.ConvertPostalCode("0600042", nullptr)),
            "北海道札幌市中央区大通西（１～１９丁目）");
  EXPECT_EQ(e.MatchAddressField(Sj("北海道"), NothingMatched, 0), PrefectureMatched);
  EXPECT_EQ(e.MatchAddressField(Sj("札幌市中央区"), PrefectureMatched, 0), CityMatched);
  EXPECT_EQ(e.MatchAddressField(Sj("大通西"), CityMatched, 0), TownMatched);
  // After the town matches, the first candidate town reads without its parenthesised remark,
  // unlike the converted address above.
  EXPECT_EQ(Show(e.CandidateTowns()[0]), "大通西");
  // A city given from NothingMatched, with no prefecture before it, leaves the state unchanged.
  EXPECT_EQ(e.MatchAddressField(Sj("札幌市"), NothingMatched, 0), NothingMatched);
}

// Codes handed to Upcoming ahead of their diagnosis do not alter the result. The told codes come
// in mixed order and mixed with texts that are not codes, and the check runs both with a work
// folder and in memory.
TEST_P(DiagnosisTest, CodesToldAheadChangeNoResult) {
  const std::vector<std::array<std::string, 2>> records = {
      {"1000001", "東京都千代田区千代田"},
      {"1609999", "東京都新宿区西新宿"},
      {"6038999", "京都府京都市北区大宮"},
      {"1000002", "東京都"},
      {"100000", "東京都"},
      {"0600042", "北海道札幌市中央区大通西３丁目"},
      {"1000999", "東京都千代田区どこか"},
      {"１００－０００５", "東京都千代田区丸の内２"},
  };
  // Texts that are not usable codes: empty, letters, a code absent from the fixture, full-width
  // digits, an over-long string, and a lone byte.
  const std::vector<std::string> told = {
      "", "abc", "9999999", Sj("２３１－００２３"), std::string(100, '1'), "\x81"};
  for (const bool inMemory : {false, true}) {
    SCOPED_TRACE(inMemory ? "in memory" : "work folder");
    CheckProgramOptions options = Options();
    options.InMemory = inMemory;
    options.FixedMatchMode = MatchMode::MatchAll;
    PostalFixture f(test::SmallKenAll(), options);
    std::vector<std::string> expect;
    // The results without any Upcoming call set the expectation for each record.
    for (const auto& [code, address] : records) expect.push_back(f.Diagnose(code, address));
    // Each code told some records ahead, with other texts between, two rounds over.
    for (std::size_t i = 0; i < 2 * records.size(); ++i) {
      // With 8 records, i runs from 0 to 15, so k covers every record twice; for i = 0, the code
      // of records[3] is told, then "", then 1000001 itself.
      const std::size_t k = i % records.size();
      f.Engine().Upcoming(Sj(records[(k + 3) % records.size()][0]));
      f.Engine().Upcoming(told[i % told.size()]);
      f.Engine().Upcoming(Sj(records[k][0]));
      SCOPED_TRACE(records[k][0]);
      EXPECT_EQ(f.Diagnose(records[k][0], records[k][1]), expect[k]);
    }
  }
}

// Runs every DiagnosisTest twice, named by WatchName; the bool parameter becomes WatchForChanges
// in WatchedOrChecked::Options.
INSTANTIATE_TEST_SUITE_P(Watch, DiagnosisTest, ::testing::Values(true, false), test::WatchName);

}  // namespace
}  // namespace sorano
