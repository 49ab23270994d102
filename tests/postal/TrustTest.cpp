// Postal data, a setting or a work folder that another user could change is refused with a
// message that names it and the fix, and the engine never writes through a link planted in its
// work folder.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "PostalFixture.h"
#include "postal/PreparedDatabase.h"

namespace sorano {
namespace {

class TrustTest : public ::testing::Test {
 protected:
  TrustTest() {
    std::filesystem::create_directories(Data);
    std::string text;
    for (const std::string& line : test::SmallKenAll()) text += line + "\r\n";
    test::WriteBytes(Csv, text);
    test::WriteBytes(Data + "/JIGYOSYO.CSV", "");
    // This first build writes the prepared form beside the CSV, so the cases have a prepared file
    // whose mode they can loosen.
    EXPECT_TRUE(Engine(true, true, PreparedPathFor(Csv)));
  }

  // An engine of the data folder; true when its build succeeded. `preparedTo`, when given, is
  // where it writes its prepared form.
  bool Engine(bool inMemory, bool fixedMode = true, const std::string& preparedTo = {}) {
    CheckProgramOptions options;
    options.InMemory = inMemory;
    options.KenAllPath = Csv;
    options.WorkDir = Dir / "work";
    options.SetupRoot = Dir / "setup";
    options.WritePreparedTo = preparedTo;
    // Only the setting's-folder case passes false here, since that folder is the one it loosens.
    if (fixedMode) options.FixedMatchMode = MatchMode::MatchAll;
    // Cleared so that Report sees only this build's boxes.
    Messages.Boxes.clear();
    CheckProgram engine(Dir.Path(), {&Messages, {}, {}}, options);
    if (!engine.BuildFailed()) {
      // A build that succeeds must also answer a lookup, so a build that passes but loads nothing
      // still fails.
      EXPECT_EQ(test::Show(engine.ConvertPostalCode("1000001", nullptr)), "東京都千代田区千代田");
    }
    return !engine.BuildFailed();
  }

  // The message of the build's report (UTF-8).
  std::string Report() const {
    return Messages.Boxes.empty() ? std::string()
                                  : test::Show(ExceptionReportMessage(Messages.Boxes.back().Text));
  }

  static void Mode(const std::string& path, mode_t mode) {
    // An ASSERT inside this helper returns from the helper only. The calling test goes on after a
    // failed chmod.
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
  }

  // Members are initialised in declaration order, so Dir exists before Data and Csv are built from
  // it.
  test::TempDir Dir;
  std::string Data = Dir / "data";
  std::string Csv = Data + "/KEN_ALL.CSV";
  RecordingMessageBox Messages;
};

TEST_F(TrustTest, PostalDataThatOthersMayWriteIsRefusedWithTheFix) {
  const std::string setup = Dir / "setup/data";
  std::filesystem::create_directories(setup);
  const struct {
    const char* What;
    std::string Path;
    mode_t Mode, Back;
    std::string Says;
    bool FixedMode = true;
  } cases[] = {
      {"the data folder", Data, 0777, 0755, "データのフォルダー「" + Data + "」"},
      {"the postal file", Csv, 0666, 0644, "ファイル「" + Csv + "」"},
      {"its prepared form, which a crafted one could replace", PreparedPathFor(Csv), 0622, 0644,
       "ファイル「" + PreparedPathFor(Csv) + "」"},
      {"the business offices' file", Data + "/JIGYOSYO.CSV", 0646, 0644,
       "ファイル「" + Data + "/JIGYOSYO.CSV」"},
      {"the setting's folder, read for every record", setup, 0777, 0755,
       "設定のフォルダー「" + setup + "」", false},
  };
  // Each case loosens one path. Both the in-memory and the on-disk builds must refuse it, naming
  // the path and the chmod fix. The mode is then restored, and a build must succeed again, so the
  // next case starts from a trusted state.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    Mode(c.Path, c.Mode);
    for (const bool inMemory : {true, false}) {
      EXPECT_FALSE(Engine(inMemory, c.FixedMode));
      EXPECT_EQ(Report(), c.Says + "は他のユーザーも書き込めるため、使いません。chmod go-w '" +
                              c.Path + "' で自分だけが書き込めるようにしてください。");
    }
    Mode(c.Path, c.Back);
    EXPECT_TRUE(Engine(false, c.FixedMode)) << Report();
  }
}

TEST_F(TrustTest, PostalDataOfAnotherUserIsRefused) {
  // Only root may chown to another owner.
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
  // The data folder goes to another uid and gid. It goes back to root below before the build is
  // retried.
  ASSERT_EQ(::chown(Data.c_str(), 65534, 65534), 0);
  EXPECT_FALSE(Engine(true));
  EXPECT_EQ(Report(), "データのフォルダー「" + Data +
                          "」は他のユーザーのものなので、使いません。削除して、自分で作り直してく"
                          "ださい。");
  ASSERT_EQ(::chown(Data.c_str(), 0, 0), 0);
  EXPECT_TRUE(Engine(true));
}

TEST_F(TrustTest, NothingIsWrittenThroughALinkPlantedInTheWorkFolder) {
  const std::string victim = Dir / "victim.txt";
  test::WriteBytes(victim, "precious");
  const std::string work = Dir / "work";
  // Created with 0700, so the folder passes its own check and only the link is hostile.
  ASSERT_EQ(::mkdir(work.c_str(), 0700), 0);
  // The link takes the name of a prefecture's work file, in code page 932. A build that followed
  // it would overwrite victim.txt.
  const std::string planted = (work + "/").append(test::Sj("東京都")).append(".dat");
  std::filesystem::create_symlink(victim, planted);

  EXPECT_TRUE(Engine(false)) << Report();
  EXPECT_EQ(test::ReadBytes(victim), "precious");

  // A work folder that others may write is not used at all.
  std::filesystem::remove_all(work);
  ASSERT_EQ(::mkdir(work.c_str(), 0700), 0);
  // Made with mkdir first and opened with chmod after, because mkdir's mode is narrowed by the
  // umask.
  Mode(work, 0777);
  EXPECT_FALSE(Engine(false));
  EXPECT_EQ(Report(), "作業フォルダー「" + work +
                          "」は他のユーザーも書き込めるため、使いません。chmod go-w '" + work +
                          "' で自分だけが書き込めるようにしてください。");
}

TEST_F(TrustTest, AWorkFolderTheEngineMakesIsPrivate) {
  CheckProgramOptions options;
  options.KenAllPath = Csv;
  options.WorkDir = Dir / "work";
  options.FixedMatchMode = MatchMode::MatchAll;
  const CheckProgram engine(Dir.Path(), {&Messages, {}, {}}, options);
  struct stat st {};
  ASSERT_EQ(::stat((Dir / "work").c_str(), &st), 0);
  // Masking with 07777 drops the file-type bits. What remains, the permission and special bits,
  // must be exactly owner read, write and search.
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

}  // namespace
}  // namespace sorano
