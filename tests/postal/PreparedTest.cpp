// The prepared form of the database: made after a build from the file, loaded instead of the
// file only while it belongs to that file and holds together, and giving the same answers and
// the same work folder; and an engine rebuilt in place from new data.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <utility>

#include "PostalFixture.h"
#include "postal/PreparedBytes.h"
#include "postal/PreparedDatabase.h"
#include "stringlist/CommaText.h"

namespace sorano {
namespace {

using test::KenAllLine;

// The small fixture with a prefecture that comes back after another and a town area that reads
// as the marker itself.
std::vector<std::string> Lines() {
  std::vector<std::string> lines = test::SmallKenAll();
  lines.push_back(KenAllLine("1000002", "東京都", "千代田区", "皇居外苑"));
  lines.push_back(KenAllLine("1000003", "東京都", "千代田区", "≪町域名の特定不可≫"));
  return lines;
}

class PreparedTest : public ::testing::Test {
 protected:
  // Every test starts with Lines() in Csv; tests that change the data rewrite it through Write.
  PreparedTest() { Write(Lines()); }

  // Each line is ended with CR LF, as PostalFixture does.
  void Write(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    test::WriteBytes(Csv, text);
  }

  // Builds from the file itself and writes its prepared form beside it.
  void Prepare() {
    CheckProgramOptions options;
    options.InMemory = true;
    // UsePrepared is off, so this build parses Csv even when an older form already lies beside it.
    options.UsePrepared = false;
    options.KenAllPath = Csv;
    options.WritePreparedTo = PreparedPathFor(Csv);
    CheckProgram engine(Dir.Path(), {&Messages, {}, {}}, options);
    // An ASSERT in a void helper only returns from the helper; the calling test goes on.
    ASSERT_FALSE(engine.BuildFailed());
  }

  // Each engine gets its own work folder under Dir, so two engines can be compared file by file.
  // FixedMatchMode keeps the settings file out of the diagnoses.
  std::unique_ptr<CheckProgram> Engine(bool usePrepared, bool inMemory, const char* work = "work") {
    CheckProgramOptions options;
    options.InMemory = inMemory;
    options.UsePrepared = usePrepared;
    options.KenAllPath = Csv;
    options.WorkDir = Dir / work;
    options.FixedMatchMode = MatchMode::MatchAll;
    return std::make_unique<CheckProgram>(Dir.Path(), CheckProgramHost{&Messages, {}, {}}, options);
  }

  // Every code of the fixture and a few that are not in it, looked up (UTF-8).
  static std::vector<std::string> Answers(CheckProgram& engine) {
    std::vector<std::string> answers;
    for (const std::string& line : Lines()) {
      // Field 2 of a KenAllLine is the postal code.
      answers.push_back(test::Show(engine.ConvertPostalCode(SplitCommaText(line).at(2), nullptr)));
    }
    // Codes absent from the data, plus one too short to be a code.
    for (const char* code : {"0000000", "1000004", "9999999", "12"}) {
      answers.push_back(test::Show(engine.ConvertPostalCode(code, nullptr)));
    }
    // One diagnosis brings in the candidate towns as well as the lookup.
    answers.push_back(test::Show(engine.DiagnoseAddress(
        {"1609999", test::Sj("東京都新宿区西新宿２丁目"), "", "", ""}, nullptr)));
    return answers;
  }

  test::TempDir Dir;
  // Csv is declared after Dir, so Dir is already built when Csv is initialised from it.
  std::string Csv = Dir / "KEN_ALL.CSV";
  RecordingMessageBox Messages;
};

TEST_F(PreparedTest, ThePreparedFormAnswersAndWritesTheWorkFolderAsTheFileDoes) {
  Prepare();
  for (bool inMemory : {true, false}) {
    SCOPED_TRACE(inMemory ? "in memory" : "with a work folder");
    auto parsed = Engine(false, inMemory, "work-parsed");
    auto prepared = Engine(true, inMemory, "work-prepared");
    EXPECT_FALSE(parsed->FromPrepared());
    EXPECT_TRUE(prepared->FromPrepared());
    // The prefecture index text must be the same whether it is loaded or parsed.
    EXPECT_EQ(prepared->PrefectureIndex().Text(), parsed->PrefectureIndex().Text());
    EXPECT_EQ(Answers(*prepared), Answers(*parsed));
    // In memory, there are no work files to compare.
    if (inMemory) continue;
    for (const char* prefecture : {"東京都", "神奈川県", "北海道", "京都府"}) {
      SCOPED_TRACE(prefecture);
      const std::string name = std::string("/").append(test::Sj(prefecture)).append(".dat");
      EXPECT_EQ(test::ReadBytes(Dir / "work-prepared" + name),
                test::ReadBytes(Dir / "work-parsed" + name));
    }
  }
  EXPECT_TRUE(Messages.Boxes.empty());
}

// The form is used only while the data matches it: a same-content copy loads as Current, an edited
// file makes it Stale and the engine parses the file, and with no file the build fails despite the
// form.
TEST_F(PreparedTest, OnlyTheFileItWasMadeFromOrOneOfTheSameContentUsesIt) {
  Prepare();
  PreparedState state;
  // A copy of the same content (another identity) is the same data.
  std::filesystem::copy_file(Csv, Dir / "copy.csv");
  // Renaming the copy over Csv gives the same bytes a new identity.
  std::filesystem::rename(Dir / "copy.csv", Csv);
  EXPECT_TRUE(LoadPreparedDatabase(PreparedPathFor(Csv), Csv, &state));
  EXPECT_EQ(state, PreparedState::Current);
  EXPECT_TRUE(Engine(true, true)->FromPrepared());

  std::vector<std::string> changed = Lines();
  changed[0] = KenAllLine("1000001", "東京都", "千代田区", "千代田一丁目");
  Write(changed);
  EXPECT_FALSE(LoadPreparedDatabase(PreparedPathFor(Csv), Csv, &state));
  EXPECT_EQ(state, PreparedState::Stale);
  auto engine = Engine(true, true);
  EXPECT_FALSE(engine->FromPrepared());
  EXPECT_EQ(test::Show(engine->ConvertPostalCode("1000001", nullptr)),
            "東京都千代田区千代田一丁目");

  std::filesystem::remove(Csv);
  // The prepared form alone is not enough to build once the CSV is gone.
  EXPECT_TRUE(Engine(true, true)->BuildFailed());
}

TEST_F(PreparedTest, AnEditInPlaceWithItsTimesSetBackIsNotServedByTheOldForm) {
  // Device, inode, size and modification time all stay as the form recorded them: only the
  // content tells.
  Prepare();
  struct stat before {};
  ASSERT_EQ(::stat(Csv.c_str(), &before), 0);
  std::string bytes = test::ReadBytes(Csv);
  const std::string from = test::Sj("\"千代田\""), to = test::Sj("\"大手町\"");
  // Both replacements have the same byte length, so the file size stays as the form recorded it.
  ASSERT_EQ(from.size(), to.size());
  bytes.replace(bytes.find(from), from.size(), to);
  ASSERT_TRUE(test::RewriteInPlace(Csv, bytes));
  struct stat after {};
  ASSERT_EQ(::stat(Csv.c_str(), &after), 0);
  // These checks confirm that RewriteInPlace kept the identity and the time; without them, a Stale
  // result could come from metadata rather than content.
  ASSERT_EQ(after.st_ino, before.st_ino);
  ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

  PreparedState state;
  EXPECT_FALSE(LoadPreparedDatabase(PreparedPathFor(Csv), Csv, &state));
  EXPECT_EQ(state, PreparedState::Stale);
  auto engine = Engine(true, true);
  EXPECT_FALSE(engine->FromPrepared());
  EXPECT_EQ(test::Show(engine->ConvertPostalCode("1000001", nullptr)), "東京都千代田区大手町");
}

TEST_F(PreparedTest, ADamagedPreparedFormIsNeverTrusted) {
  Prepare();
  const std::string good = test::ReadBytes(PreparedPathFor(Csv));
  // Each case alters a copy of the good form by flipping the 0x20 bit of one byte.
  auto flipped = [&](std::size_t at) {
    std::string bytes = good;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
    return bytes;
  };
  const struct {
    const char* What;
    std::string Bytes;
  } cases[] = {
      {"empty", ""},
      {"not a prepared form", flipped(7)},
      {"cut short", good.substr(0, good.size() - 7)},
      {"a byte changed in the tables", flipped(good.size() / 2)},
      {"a byte changed in the last place", flipped(good.size() - 1)},
      {"a byte changed in the header", flipped(10)},
      {"bytes added", good + "x"},
  };
  // Answers from an engine that parses the file itself; every rejected form must give the same
  // answers.
  auto parsed = Engine(false, true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    test::WriteBytes(PreparedPathFor(Csv), c.Bytes);
    PreparedState state;
    EXPECT_FALSE(LoadPreparedDatabase(PreparedPathFor(Csv), Csv, &state));
    // Every listed damage is reported as Damaged, and the engine falls back to parsing the file.
    EXPECT_EQ(state, PreparedState::Damaged);
    auto engine = Engine(true, true);
    EXPECT_FALSE(engine->FromPrepared());
    EXPECT_EQ(Answers(*engine), Answers(*parsed));
  }
  // A form an earlier version wrote (its version number after the 8-byte mark, little-endian)
  // is said as such, and the file is parsed as for a damaged one.
  std::string older = good;
  // Setting the low byte of the version field to 2 marks the form as written by an earlier
  // version.
  older[8] = 2;
  test::WriteBytes(PreparedPathFor(Csv), older);
  PreparedState olderState;
  EXPECT_FALSE(LoadPreparedDatabase(PreparedPathFor(Csv), Csv, &olderState));
  EXPECT_EQ(olderState, PreparedState::Older);
  auto engine = Engine(true, true);
  EXPECT_FALSE(engine->FromPrepared());
  EXPECT_EQ(Answers(*engine), Answers(*parsed));
  std::filesystem::remove(PreparedPathFor(Csv));
  PreparedState state;
  EXPECT_FALSE(LoadPreparedDatabase(PreparedPathFor(Csv), Csv, &state));
  // With no form at all, the state is Missing rather than Damaged.
  EXPECT_EQ(state, PreparedState::Missing);
}

// The towns of `code` as `records` finds them, joined (UTF-8).
std::string TownsOf(const PrefectureRecords& records, std::string_view code) {
  std::string towns;
  // ForEachWithCode calls back once per record bearing the code; Text returns the town from the
  // record's position and length, and each town is followed by ";".
  records.ForEachWithCode(code, [&](const PrefectureRecords::Record& r) {
    towns += test::Show(std::string(records.Text(r.Town, r.TownLength))) + ";";
  });
  return towns;
}

// A loaded table may refer to the loaded bytes; a copy, a move, a copy-assignment, and a load from
// a shared buffer must all still answer after the database and that buffer are released.
TEST_F(PreparedTest, TablesUsedWhereTheyWereLoadedOutliveTheLoadAndItsCopies) {
  Prepare();
  std::optional<PreparedDatabase> db = LoadPreparedDatabase(PreparedPathFor(Csv), Csv);
  ASSERT_TRUE(db);
  PrefectureRecords parsed;
  std::string text;
  for (const std::string& line : Lines()) {
    const std::vector<std::string> fields = SplitCommaText(line);
    // Fields 2, 7 and 8 (code, city and town) form the three-field line that Parse reads, as in a
    // work file.
    text += fields.at(2) + "," + fields.at(7) + "," + fields.at(8) + "\r\n";
  }
  parsed.Parse(text);
  // Saved again behind one byte, so that none of its tables stands where it can be read.
  std::string saved;
  db->Records.SaveFinished(saved);
  std::shared_ptr<const std::string> held = std::make_shared<const std::string>("x" + saved);
  PrefectureRecords copied;
  ByteReader reader(std::string_view(*held).substr(1));
  // The entry count of the loaded database tells LoadFinished how many tables to read; held is
  // passed so that the buffer can outlive this scope.
  ASSERT_TRUE(copied.LoadFinished(reader, static_cast<std::uint32_t>(db->Entries.size()), held));
  // From here, the buffer survives only if LoadFinished kept the pointer it was given.
  held.reset();
  PrefectureRecords inPlace = db->Records;
  PrefectureRecords moved = std::move(db->Records);
  // Destroying the database must not leave inPlace, moved or assigned without the bytes they
  // answer from.
  db.reset();
  const PrefectureRecords assigned = moved;
  for (const PrefectureRecords* records :
       {&std::as_const(inPlace), &std::as_const(moved), &assigned, &std::as_const(copied)}) {
    ASSERT_EQ(records->Count(), parsed.Count());
    for (const char* code : {"1000001", "1000005", "1000999", "1609999", "0000000"}) {
      SCOPED_TRACE(code);
      EXPECT_EQ(TownsOf(*records, code), TownsOf(parsed, code));
    }
  }
  // Guards against every lookup being empty, which would let the comparisons above pass without
  // proving anything.
  EXPECT_NE(TownsOf(parsed, "1000001"), "");
}

TEST_F(PreparedTest, ARunningEngineIsRebuiltFromNewDataOrKeepsItsOwn) {
  for (bool inMemory : {true, false}) {
    SCOPED_TRACE(inMemory ? "in memory" : "with a work folder");
    Write(Lines());
    auto engine = Engine(true, inMemory);
    EXPECT_EQ(test::Show(engine->ConvertPostalCode("1000001", nullptr)), "東京都千代田区千代田");

    std::vector<std::string> next = Lines();
    next[0] = KenAllLine("1000001", "東京都", "千代田区", "千代田一丁目");
    Write(next);
    // The new form is prepared before the rebuild, so the engine reloads from it, as FromPrepared
    // confirms.
    Prepare();
    std::string failure;
    // RebuildDatabase reports why it failed through `failure`, which is streamed so that a failing
    // check shows it.
    EXPECT_TRUE(engine->RebuildDatabase(failure)) << test::Show(failure);
    EXPECT_TRUE(engine->FromPrepared());
    EXPECT_EQ(test::Show(engine->ConvertPostalCode("1000001", nullptr)),
              "東京都千代田区千代田一丁目");
    if (!inMemory) {
      EXPECT_NE(
          test::Show(test::ReadBytes((Dir / "work/").append(test::Sj("東京都")).append(".dat")))
              .find("千代田一丁目"),
          std::string::npos);
    }

    // Data that cannot be read changes nothing.
    std::filesystem::remove(PreparedPathFor(Csv));
    // The only line is cut to 20 bytes, too short to parse; with the form removed, there is
    // nothing else to load.
    test::WriteBytes(Csv, KenAllLine("1000001", "東京都", "千代田区", "x").substr(0, 20) + "\r\n");
    EXPECT_FALSE(engine->RebuildDatabase(failure));
    EXPECT_FALSE(failure.empty());
    // The failed rebuild left the previous database answering.
    EXPECT_EQ(test::Show(engine->ConvertPostalCode("1000001", nullptr)),
              "東京都千代田区千代田一丁目");

    // Another file, which stays the engine's own.
    const std::string other = Dir / "other.csv";
    test::WriteBytes(other, KenAllLine("1000001", "東京都", "千代田区", "大手町") + "\r\n");
    // Given a path, the rebuild reads that file instead of Csv, and the engine keeps answering
    // from it.
    EXPECT_TRUE(engine->RebuildDatabase(failure, other));
    EXPECT_EQ(test::Show(engine->ConvertPostalCode("1000001", nullptr)), "東京都千代田区大手町");
    EXPECT_TRUE(Messages.Boxes.empty());
  }
}

// A rebuild whose work folder cannot be made again still succeeds. The failure text names the
// folder, and lookups and diagnoses answer from the new data without a message box.
TEST_F(PreparedTest, AWorkFolderThatCannotBeWrittenLeavesTheRebuiltEngineInMemory) {
  CheckProgramOptions options;
  options.KenAllPath = Csv;
  options.WorkDir = Dir / "parent/work";
  options.FixedMatchMode = MatchMode::MatchAll;
  std::filesystem::create_directories(Dir / "parent");
  CheckProgram engine(Dir.Path(), {&Messages, {}, {}}, options);
  ASSERT_FALSE(engine.BuildFailed());
  std::vector<std::string> next = Lines();
  next[0] = KenAllLine("1000001", "東京都", "千代田区", "千代田一丁目");
  Write(next);
  // The work folder's parent is now a file: the folder cannot be made again.
  std::filesystem::remove_all(Dir / "parent");
  test::WriteBytes(Dir / "parent", "a file");
  std::string failure;
  // The rebuild still returns true; only `failure` tells of the folder.
  EXPECT_TRUE(engine.RebuildDatabase(failure));
  EXPECT_NE(test::Show(failure).find("parent/work"), std::string::npos) << test::Show(failure);
  EXPECT_FALSE(engine.BuildFailed());
  EXPECT_EQ(test::Show(engine.ConvertPostalCode("1000001", nullptr)), "東京都千代田区千代田一丁目");
  EXPECT_EQ(test::Show(engine.DiagnoseAddress(
                {"1000001", test::Sj("東京都千代田区千代田一丁目"), "", "", ""}, nullptr)),
            "東京都千代田区千代田一丁目,ＯＫ！");
  EXPECT_TRUE(Messages.Boxes.empty());
}

}  // namespace
}  // namespace sorano
