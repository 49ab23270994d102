/*
 * Builds a CheckProgram from a KEN_ALL.CSV written into a temporary application folder and checks
 * what the build leaves behind. It should leave one work file per prefecture, holding code, city
 * and town in CRLF lines, and a prefecture index of code ranges with names. Further tests cover
 * failures, damage found in the file's lines, teardown of the work folder, the in-memory mode and
 * cloning an in-memory engine. Each failure ends in a single error box naming the exception kind
 * and one call to the terminate callback. PostalFixture wraps the folder, the engine and the
 * recorded messages.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <filesystem>
#include <optional>

#include "PostalFixture.h"
#include "stringlist/Cp932.h"

namespace sorano {
namespace {

using test::KenAllLine;
using test::PostalFixture;
using test::ReadBytes;
using test::Show;
using test::Sj;

// Turns each prefecture index entry into readable text, one string per entry.
std::vector<std::string> IndexOf(const CheckProgram& engine) {
  std::vector<std::string> out;
  for (const auto& entry : engine.PrefectureIndex().Lines()) out.push_back(Show(entry));
  return out;
}

TEST(BuildTest, SplitsIntoOneFilePerPrefectureWithRanges) {
  PostalFixture f({
      KenAllLine("1000005", "東京都", "千代田区", "丸の内（次のビルを除く）"),
      KenAllLine("1000001", "東京都", "千代田区", "千代田"),
      KenAllLine("2080001", "東京都", "武蔵村山市", "中藤"),
      KenAllLine("0100001", "秋田県", "秋田市", "中通"),
      KenAllLine("9000001", "沖縄県", "那覇市", "一条通（室町通西入、室町通東入）"),
  });
  EXPECT_TRUE(f.Messages().Boxes.empty());
  EXPECT_FALSE(f.Engine().BuildFailed());
  // The first record of a group counts in its own range and not in the one before.
  EXPECT_EQ(IndexOf(f.Engine()),
            (std::vector<std::string>{"1000001,2080001,東京都", "0100001,0100001,秋田県",
                                      "9000001,9000001,沖縄県"}));
  // Work file lines keep the input order and carry only code, city and town; the prefecture is
  // given by the file's name.
  EXPECT_EQ(Show(ReadBytes(f.WorkFile("東京都"))),
            "1000005,千代田区,丸の内（次のビルを除く）\r\n1000001,千代田区,千代田\r\n"
            "2080001,武蔵村山市,中藤\r\n");
  EXPECT_EQ(Show(ReadBytes(f.WorkFile("沖縄県"))),
            "9000001,那覇市,一条通（室町通西入、室町通東入）\r\n");
}

TEST(BuildTest, AnEmptyFileGivesOneEmptyPrefecture) {
  PostalFixture f({});
  EXPECT_FALSE(f.Engine().BuildFailed());
  // An empty input still yields one index entry with empty codes and name, and its work file is
  // named just .dat.
  EXPECT_EQ(IndexOf(f.Engine()), std::vector<std::string>{",,"});
  EXPECT_EQ(ReadBytes(f.AppDir() + "/work/.dat"), "");
  // A lookup in it finds nothing and gives the conversion error text.
  EXPECT_EQ(f.Diagnose("1000001", "x"), "？,住所変換エラー！");
  EXPECT_TRUE(f.Messages().Boxes.empty());
}

TEST(BuildTest, ARepeatedPrefectureGroupKeepsAllItsRecords) {
  PostalFixture f({
      KenAllLine("1000001", "東京都", "千代田区", "千代田"),
      KenAllLine("2310023", "神奈川県", "横浜市中区", "山下町"),
      KenAllLine("1500001", "東京都", "渋谷区", "神宮前"),
      KenAllLine("0900001", "東京都", "離島村", "北"),
  });
  // The two groups of 東京都 become one entry spanning 0900001 to 1500001, the lowest and highest of
  // its three codes, and one file keeps all three records in input order.
  EXPECT_EQ(IndexOf(f.Engine()),
            (std::vector<std::string>{"0900001,1500001,東京都", "2310023,2310023,神奈川県"}));
  EXPECT_EQ(Show(ReadBytes(f.WorkFile("東京都"))),
            "1000001,千代田区,千代田\r\n1500001,渋谷区,神宮前\r\n0900001,離島村,北\r\n");
  EXPECT_EQ(Show(f.Engine().ConvertPostalCode("1000001", nullptr)), "東京都千代田区千代田");
  EXPECT_EQ(Show(f.Engine().ConvertPostalCode("1500001", nullptr)), "東京都渋谷区神宮前");
  // One candidate is left from the last lookup.
  EXPECT_EQ(f.Engine().CandidateCount(), 1);
}

TEST(BuildTest, FailuresAreReportedAndEndTheProgram) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    bool removeKenAll;
    const char* kind;
    const char* index;
  };
  const std::string good = KenAllLine("1000001", "東京都", "千代田区", "千代田");
  // Each case expects its exception kind in the message and the index as far as the build got
  // before failing; a missing file leaves only the empty entry.
  const Case cases[] = {
      {"missing KEN_ALL.CSV", {}, true, "EFOpenError", ",,"},
      {"a line of fewer than nine fields",
       {good, Sj("1,2,3,4,5,6,7,8")},
       false,
       "EStringListError",
       "1000001,1000001,東京都"},
      {"a prefecture named ..",
       {KenAllLine("1000001", "..", "a", "b")},
       false,
       "EFCreateError",
       "1000001,1000001,.."},
      {"a prefecture holding /",
       {KenAllLine("1000001", "x/y", "a", "b")},
       false,
       "EFCreateError",
       "1000001,1000001,x/y"},
      {"a prefecture holding \\",
       {KenAllLine("1000001", "x\\y", "a", "b")},
       false,
       "EFCreateError",
       "1000001,1000001,x\\y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir root;
    const std::string app = test::MakeAppDir(root);
    // For the missing-file case no KEN_ALL.CSV is written at all.
    if (!c.removeKenAll) {
      std::string text;
      for (const auto& l : c.lines) text += l + "\r\n";
      test::WriteBytes(app + "/data/KEN_ALL.CSV", text);
    }
    RecordingMessageBox messages;
    int terminate = 0;
    {
      // The terminate callback only counts its calls, so the test goes on after the failure.
      CheckProgram engine(app, {&messages, {}, [&] { ++terminate; }});
      EXPECT_TRUE(engine.BuildFailed());
      EXPECT_EQ(IndexOf(engine), std::vector<std::string>{c.index});
      ASSERT_EQ(messages.Boxes.size(), 1u);
      const auto& box = messages.Boxes[0];
      EXPECT_EQ(Show(box.Caption), "例外 - Sorano");
      EXPECT_EQ(box.Style, MessageStyle::IconError);
      EXPECT_EQ(box.Owner, nullptr);
      EXPECT_NE(Show(box.Text).find(std::string("\n\n例外（") + c.kind +
                                    "）が発生したため、アプリケーションを終了します！"),
                std::string::npos)
          << Show(box.Text);
      EXPECT_EQ(terminate, 1);
    }
    // Nothing was written beside the AppDir, and the work folder went with the engine.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root.Path()), {}), 1);
    EXPECT_FALSE(std::filesystem::exists(app + "/work"));
  }
}

TEST(BuildTest, ABackslashAsSecondByteIsAnOrdinaryName) {
  // In code page 932 the second byte of 表 equals a backslash; the build reads it as part of the
  // two-byte character and makes the file instead of refusing the name.
  PostalFixture f({KenAllLine("1000001", "表県", "市", "町")});
  EXPECT_FALSE(f.Engine().BuildFailed());
  EXPECT_TRUE(std::filesystem::exists(f.WorkFile("表県")));
}

TEST(BuildTest, AnUnwritableWorkFolderFailsTheBuild) {
  test::TempDir root;
  const std::string app = test::MakeAppDir(root);
  test::WriteBytes(app + "/data/KEN_ALL.CSV", KenAllLine("1000001", "東京都", "a", "b") + "\r\n");
  // A file stands where the work folder should be, so creating the first prefecture file fails.
  test::WriteBytes(app + "/work", "a file where the folder should be");
  RecordingMessageBox messages;
  CheckProgram engine(app, {&messages, {}, {}});
  EXPECT_TRUE(engine.BuildFailed());
  ASSERT_EQ(messages.Boxes.size(), 1u);
  // The message names the file readably: its folder and its code page 932 name.
  EXPECT_EQ(Show(messages.Boxes[0].Text),
            "ファイル「" + app +
                "/work/東京都.dat」を作成できません。"
                "パスの途中がフォルダーではありません\n\n例外（EFCreateError）が発生したため、"
                "アプリケーションを終了します！");
}

TEST(BuildTest, AWorkFolderThatCannotBeMadeIsNamedWithItsOwnReason) {
  test::TempDir root;
  test::WriteBytes(root / "KEN_ALL.CSV", KenAllLine("1000001", "東京都", "a", "b") + "\r\n");
  struct Case {
    const char* Name;
    std::string AppDir;
    const char* Reason;
  };
  std::vector<Case> cases = {{"the installation folder is gone", root / "gone",
                              "ファイルまたはフォルダーが見つかりません"}};
  // Permissions hold for every user but the superuser.
  if (::geteuid() != 0) {
    std::filesystem::create_directory(root / "read-only");
    // Read and execute without write, so the work folder cannot be made inside.
    std::filesystem::permissions(root / "read-only", std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::owner_exec);
    cases.push_back(
        {"a read-only installation folder", root / "read-only", "アクセスが拒否されました"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    RecordingMessageBox messages;
    CheckProgramOptions options;
    // KenAllPath points outside the AppDir, so the input is found even when the AppDir is gone.
    options.KenAllPath = root / "KEN_ALL.CSV";
    CheckProgram engine(c.AppDir, {&messages, {}, {}}, options);
    EXPECT_TRUE(engine.BuildFailed());
    ASSERT_EQ(messages.Boxes.size(), 1u);
    EXPECT_EQ(Show(messages.Boxes[0].Text),
              "ファイル「" + c.AppDir + "/work」を作成できません。" + c.Reason +
                  "\n\n例外（EFCreateError）が発生したため、アプリケーションを終了します！");
  }
}

TEST(BuildTest, TeardownDeletesTheWorkFolderWithForeignFiles) {
  PostalFixture f({KenAllLine("1000001", "東京都", "千代田区", "千代田")});
  const std::string work = f.AppDir() + "/work";
  // Nested foreign content and a link leading out of the work folder are added before teardown.
  std::filesystem::create_directories(work + "/extra/deeper");
  test::WriteBytes(work + "/extra/deeper/note.txt", "x");
  test::TempDir outside;
  test::WriteBytes(outside / "keep.txt", "keep");
  std::filesystem::create_symlink(outside.Path(), work + "/link");
  f.DestroyEngine();
  EXPECT_FALSE(std::filesystem::exists(work));
  // The link is removed without being followed, so the file it leads to stays.
  EXPECT_EQ(ReadBytes(outside / "keep.txt"), "keep");
}

TEST(BuildTest, InMemoryWritesNoWorkFolder) {
  CheckProgramOptions options;
  options.InMemory = true;
  PostalFixture f(test::SmallKenAll(), options);
  EXPECT_FALSE(std::filesystem::exists(f.AppDir() + "/work"));
  // Lookups still work though no files were written.
  EXPECT_EQ(f.Diagnose("1000001", "東京都千代田区千代田"), "東京都千代田区千代田,ＯＫ！");
}

TEST(BuildTest, RecordsAreWhatAReadOfTheirFileGives) {
  // A town holding a space is split again when its prefecture file is read; a city holding a
  // quote leaves its line short of fields. In memory or on disk, lookups see the same.
  for (bool inMemory : {false, true}) {
    SCOPED_TRACE(inMemory ? "in memory" : "files");
    CheckProgramOptions options;
    options.InMemory = inMemory;
    PostalFixture f({KenAllLine("1000001", "東京都", "千代田区", "千代田 一丁目"),
                     KenAllLine("2000001", "神奈川県", "\"\"横浜", "山下町")},
                    options);
    EXPECT_FALSE(f.Engine().BuildFailed());
    // Only the part before the space, 千代田, comes back as the town.
    EXPECT_EQ(Show(f.Engine().ConvertPostalCode("1000001", nullptr)), "東京都千代田区千代田");
    // The short line shows up as an exception at lookup time rather than at build time, with one
    // box naming EStringListError.
    EXPECT_EQ(Show(f.Engine().ConvertPostalCode("2000001", nullptr)), "例外発生！");
    ASSERT_EQ(f.Messages().Boxes.size(), 1u);
    EXPECT_NE(Show(f.Messages().Boxes[0].Text).find("EStringListError"), std::string::npos);
  }
}

TEST(BuildTest, AnEngineInMemoryCanBeClonedForAnotherThread) {
  CheckProgramOptions options;
  options.InMemory = true;
  options.FixedMatchMode = MatchMode::MatchAll;
  PostalFixture f(test::SmallKenAll(), options);
  // The clone answers from the same records while keeping its own lookup state.
  auto clone = f.Engine().CloneInMemory();
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(
      Show(clone->DiagnoseAddress({"6038999", Sj("京都府京都市北区大宮"), "", "", ""}, nullptr)),
      "京都府京都市北区紫野／京都府京都市北区紫竹／京都府京都市北区大宮,ＯＫ！");
  // Each has candidate lists of its own.
  EXPECT_EQ(clone->CandidateCount(), 3);
  // Lookups on the original leave the clone's count alone, and the other way round.
  EXPECT_EQ(f.Diagnose("1000001", "東京都千代田区千代田"), "東京都千代田区千代田,ＯＫ！");
  EXPECT_EQ(f.Engine().CandidateCount(), 1);
  EXPECT_EQ(clone->CandidateCount(), 3);
  clone.reset();
  // The original keeps working after its clone is destroyed.
  EXPECT_EQ(f.Diagnose("2100001", "神奈川県川崎市川崎区本町"), "神奈川県川崎市川崎区本町,ＯＫ！");
  // An engine with files in WorkDir is not cloned.
  PostalFixture onDisk(test::SmallKenAll());
  EXPECT_EQ(onDisk.Engine().CloneInMemory(), nullptr);
}

TEST(BuildTest, ADamagedFileIsBuiltAsEverAndItsFirstDamageKept) {
  const std::string a = KenAllLine("1000001", "東京都", "千代田区", "千代田");
  const std::string b = KenAllLine("1000002", "東京都", "千代田区", "千代田二");
  const struct {
    const char* name;
    std::string bytes;
    std::optional<std::size_t> line;  // nullopt: no damage
    const char* description;          // a part of it
    bool buildFails;
  } cases[] = {
      {"whole", a + "\r\n" + b + "\r\n", std::nullopt, "", false},
      {"LF and CR line ends", a + "\n" + b + "\r", std::nullopt, "", false},
      {"empty", "", 0, "には行が 1 行もありません。", false},
      {"only a byte-order mark", "\xEF\xBB\xBF", 0, "には行が 1 行もありません。", false},
      {"cut inside the last line", a + "\r\n" + b.substr(0, b.size() - 20), 2,
       "の 2 行目が改行で終わっていません（ファイルが途中で切れているようです）。", false},
      {"a last line without its break", a + "\r\n" + b, 2, "の 2 行目が改行で終わっていません",
       false},
      {"an empty line at the end", a + "\r\n" + b + "\r\n\r\n", 3,
       "の 3 行目には項目が 0 個しかありません（日本郵便の形式では 15 個）。", true},
      {"a short line in the middle", a + "\r\n" + Sj("1,2,3,4,5,6,東京都,8,9\r\n") + b + "\r\n", 2,
       "の 2 行目には項目が 9 個しかありません", false},
      {"a line of too many fields", a + ",x,y\r\n" + b + "\r\n", 1,
       "の 1 行目には項目が 15 個より多くあります", false},
  };
  // For each byte layout, the test compares the build outcome, the box count and the first damaged
  // line; the description is matched as a part of the text after the file's name.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir root;
    const std::string app = test::MakeAppDir(root);
    test::WriteBytes(app + "/data/KEN_ALL.CSV", c.bytes);
    RecordingMessageBox messages;
    CheckProgram engine(app, {&messages, {}, {}});
    // Only the trailing empty line fails the build; the other kinds of damage are recorded while
    // the build goes on.
    EXPECT_EQ(engine.BuildFailed(), c.buildFails);
    EXPECT_EQ(messages.Boxes.size(), c.buildFails ? 1u : 0u);
    const auto& damage = engine.DataDamage();
    ASSERT_EQ(damage.has_value(), c.line.has_value());
    // Cases without damage stop here, having no line or description to check.
    if (!damage) continue;
    EXPECT_EQ(damage->Line, *c.line);
    EXPECT_EQ(damage->Path, app + "/data/KEN_ALL.CSV");
    EXPECT_NE(Show(DescribeKenAllDamage(*damage))
                  .find("ファイル「" + app + "/data/KEN_ALL.CSV」" + c.description),
              std::string::npos)
        << Show(DescribeKenAllDamage(*damage));
  }
}

TEST(BuildTest, AKenAllWithByteOrderMarkIsDecoded) {
  test::TempDir root;
  const std::string app = test::MakeAppDir(root);
  // A UTF-8 byte-order mark followed by UTF-8 text is accepted, and the lookup gives the same text
  // as it does from a code page 932 file.
  test::WriteBytes(app + "/data/KEN_ALL.CSV",
                   "\xEF\xBB\xBF" + ToUtf8(KenAllLine("1000001", "東京都", "千代田区", "千代田")));
  RecordingMessageBox messages;
  CheckProgram engine(app, {&messages, {}, {}});
  EXPECT_EQ(Show(engine.ConvertPostalCode("1000001", nullptr)), "東京都千代田区千代田");
}

}  // namespace
}  // namespace sorano
