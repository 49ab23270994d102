/*
 * Checks the hand-over to the version checker at start and on demand. A private folder is made,
 * and the checker is started through the host's launcher with that folder as its only argument.
 * The wait then calls the host's ProcessMessages until one of four things happens: the checker
 * removes the folder, the checker makes the update signal folder inside it, the checker ends, or
 * the host abandons the wait. StartupHandOver first removes what an earlier run left and then runs
 * no checker. OnDemandHandOver also removes a leftover but still runs the checker. Most tests
 * script the checker with a FakeLauncher; the last ones use the POSIX launcher and the real
 * environment.
 */
#include "startup/HandOver.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/FileSystem.h"
#include "platform/UserFolders.h"
#include "support/FakeLauncher.h"
#include "support/ProgramRun.h"
#include "support/TestSupport.h"

namespace sorano {
namespace {

namespace fs = std::filesystem;

class HandOverTest : public ::testing::Test {
 protected:
  // A pause of zero lets the wait loop run without sleeping, and every pump is counted in Pumps.
  HandOverHost Host() {
    HandOverHost host;
    host.Launcher = &Launcher;
    host.ProcessMessages = [this] { ++Pumps; };
    host.Pause = std::chrono::milliseconds(0);
    return host;
  }

  test::TempDir Root;
  std::string Dir = Root / "sorano-1000";
  test::FakeLauncher Launcher;
  int Pumps = 0;
};

TEST_F(HandOverTest, CheckerGetsThePrivateFolderAndRemovingItLetsTheProgramGoOn) {
  Launcher.Checker = [&](const std::vector<std::string>& args) {
    // The checker must get the folder as its only argument. The folder must be a real directory
    // (lstat does not follow a link), with mode 0700 and nothing inside.
    ASSERT_EQ(args, std::vector<std::string>{Dir});
    struct stat st {};
    ASSERT_EQ(::lstat(Dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(fs::is_empty(Dir));
    fs::remove(Dir);
  };
  EXPECT_EQ(StartupHandOver(Dir, "/app/sub_program/version_checker", Host()),
            HandOverResult::CheckerFinished);
  ASSERT_EQ(Launcher.Started.size(), 1u);
  EXPECT_EQ(Launcher.Started[0].Target, "/app/sub_program/version_checker");
  EXPECT_FALSE(EntryExists(Dir));
}

TEST_F(HandOverTest, UpdateSignalEndsTheWaitAndLeavesTheFolder) {
  Launcher.Checker = [&](const std::vector<std::string>&) {
    fs::create_directory(UpdateSignalDir(Dir));
  };
  EXPECT_EQ(StartupHandOver(Dir, "checker", Host()), HandOverResult::UpdateSignalled);
  EXPECT_TRUE(IsDirectory(UpdateSignalDir(Dir)));
  // The signal is found at the first look, so not one message is pumped.
  EXPECT_EQ(Pumps, 0);

  // The next start removes what the update left and runs no checker.
  EXPECT_EQ(StartupHandOver(Dir, "checker", Host()), HandOverResult::LeftOverRemoved);
  EXPECT_FALSE(EntryExists(Dir));
  EXPECT_EQ(Launcher.Started.size(), 1u);
}

TEST_F(HandOverTest, WaitKeepsProcessingEventsUntilTheCheckerAnswers) {
  Launcher.Checker = [](const std::vector<std::string>&) {};
  HandOverHost host = Host();
  // Removing the folder on the third pump ends the wait after exactly three pumps.
  host.ProcessMessages = [&] {
    if (++Pumps == 3) fs::remove(Dir);
  };
  EXPECT_EQ(StartupHandOver(Dir, "checker", host), HandOverResult::CheckerFinished);
  EXPECT_EQ(Pumps, 3);
}

TEST_F(HandOverTest, AFolderMadeUnderTheNameAfterwardsMeansNothing) {
  // Another local user waits for the checker to remove the folder and makes one of that name
  // with "update" inside: the program goes on as after any check.
  Launcher.Checker = [&](const std::vector<std::string>&) {
    fs::remove(Dir);
    fs::create_directories(UpdateSignalDir(Dir));
  };
  // The update folder inside the replaced folder is not taken as a signal.
  EXPECT_EQ(StartupHandOver(Dir, "checker", Host()), HandOverResult::CheckerFinished);
  // Without "update" the wait does not go on for ever either.
  fs::remove_all(Dir);
  Launcher.Checker = [&](const std::vector<std::string>&) {
    fs::remove(Dir);
    fs::create_directory(Dir);
  };
  EXPECT_EQ(OnDemandHandOver(Dir, "checker", Host()), HandOverResult::CheckerFinished);
  // A folder of the same name with nothing inside also ends the wait at the first look, so no
  // message is pumped.
  EXPECT_EQ(Pumps, 0);
}

TEST_F(HandOverTest, ACheckerThatEndsWithoutAnAnswerEndsTheWait) {
  Launcher.Checker = [](const std::vector<std::string>&) {};
  // From the second pump on, the checker counts as ended, so each wait stops after two pumps.
  Launcher.CheckerEnded = [&] { return Pumps >= 2; };
  for (const bool atStart : {true, false}) {
    SCOPED_TRACE(atStart ? "at start" : "on demand");
    Pumps = 0;
    EXPECT_EQ(atStart ? StartupHandOver(Dir, "checker", Host())
                      : OnDemandHandOver(Dir, "checker", Host()),
              HandOverResult::CheckerFinished);
    EXPECT_EQ(Pumps, 2);
    // The folder goes, so the next start runs the check again.
    EXPECT_FALSE(EntryExists(Dir));
  }
  // An answer given just before the end still counts.
  Launcher.Checker = [&](const std::vector<std::string>&) {
    fs::create_directory(UpdateSignalDir(Dir));
  };
  // The checker counts as ended at once, but the signal it made first still gives UpdateSignalled.
  Launcher.CheckerEnded = [] { return true; };
  EXPECT_EQ(StartupHandOver(Dir, "checker", Host()), HandOverResult::UpdateSignalled);
}

TEST_F(HandOverTest, EndingApplicationAbandonsTheWait) {
  Launcher.Checker = [](const std::vector<std::string>&) {};
  HandOverHost host = Host();
  // Abandon turns true on the second pump, and the on-demand wait ends as Abandoned.
  host.Abandon = [&] { return Pumps == 2; };
  EXPECT_EQ(OnDemandHandOver(Dir, "checker", host), HandOverResult::Abandoned);
}

TEST_F(HandOverTest, MissingCheckerLeavesTheFolderForTheNextStart) {
  // A launcher that cannot start the checker leaves the new folder in place. This counts as a
  // failure, and the next start removes the folder as a leftover.
  Launcher.Starts = false;
  EXPECT_EQ(StartupHandOver(Dir, "checker", Host()), HandOverResult::CheckerNotStarted);
  EXPECT_TRUE(IsDirectory(Dir));
  EXPECT_TRUE(IsHandOverFailure(HandOverResult::CheckerNotStarted));
  EXPECT_EQ(StartupHandOver(Dir, "checker", Host()), HandOverResult::LeftOverRemoved);
  EXPECT_FALSE(EntryExists(Dir));
}

TEST_F(HandOverTest, OnDemandRemovesALeftOverAndRunsTheCheckerAllTheSame) {
  fs::create_directories(Dir + "/old");
  Launcher.Checker = [&](const std::vector<std::string>&) {
    // The leftover and its contents are gone, and a new empty folder is handed to the checker.
    EXPECT_TRUE(fs::is_empty(Dir));
    fs::remove(Dir);
  };
  EXPECT_EQ(OnDemandHandOver(Dir, "checker", Host()), HandOverResult::CheckerFinished);
  EXPECT_EQ(Launcher.Started.size(), 1u);
}

TEST_F(HandOverTest, ForeignFolderIsNeverUsedNorDeleted) {
  fs::create_directories(Root / "elsewhere/keep");
  // Dir is a link to another folder. Both hand-overs must skip it without starting the checker or
  // touching the linked folder.
  ASSERT_EQ(::symlink((Root / "elsewhere").c_str(), Dir.c_str()), 0);
  EXPECT_EQ(StartupHandOver(Dir, "checker", Host()), HandOverResult::Skipped);
  EXPECT_EQ(OnDemandHandOver(Dir, "checker", Host()), HandOverResult::Skipped);
  EXPECT_TRUE(IsDirectory(Root / "elsewhere/keep"));
  EXPECT_TRUE(Launcher.Started.empty());

  fs::remove(Dir);
  // A plain file at the folder's name is skipped too, and its contents stay as they were.
  test::WriteBytes(Dir, "planted");
  EXPECT_EQ(StartupHandOver(Dir, "checker", Host()), HandOverResult::Skipped);
  EXPECT_EQ(test::ReadBytes(Dir), "planted");
}

TEST_F(HandOverTest, NoTemporaryFolderSkipsTheCheck) {
  // With no folder the check is skipped, and that counts as a failure. A folder whose parent is
  // missing cannot be made, which gives NotCreated.
  EXPECT_EQ(StartupHandOver(std::nullopt, "checker", Host()), HandOverResult::Skipped);
  EXPECT_TRUE(IsHandOverFailure(HandOverResult::Skipped));
  EXPECT_EQ(StartupHandOver(Root / "missing/sorano", "checker", Host()),
            HandOverResult::NotCreated);
}

TEST(HandOverFolder, IsPrivateToTheUser) {
  test::TempDir runtime;
  ::setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
  EXPECT_EQ(DefaultHandOverDir(), runtime / "sorano");
  ::unsetenv("XDG_RUNTIME_DIR");
  test::TempDir temp;
  ::setenv("TMPDIR", temp.Path().c_str(), 1);
  EXPECT_EQ(DefaultHandOverDir(), temp / ("sorano-" + std::to_string(::geteuid())));
  ::unsetenv("TMPDIR");
  EXPECT_EQ(CheckerPath("/opt/sorano"), "/opt/sorano/sub_program/version_checker");
}

TEST(PosixLauncher, TellsWhenAStartedProgramHasEnded) {
  PosixDesktopLauncher launcher;
  const auto program = launcher.StartWatchedProgram("/bin/sh", {"-c", "exit 3"});
  ASSERT_NE(program, nullptr);
  // ExitStatus stays empty until the program ends. It is polled every 10 ms for up to
  // GuardSeconds.
  for (int tries = 0; tries < test::GuardSeconds * 100 && !program->ExitStatus(); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(program->ExitStatus(), 3);
  // A program that cannot be started gives no handle.
  EXPECT_EQ(launcher.StartWatchedProgram("/nonexistent/checker", {}), nullptr);
}

TEST(VersionChecker, WithoutAnUpdateSourceLetsTheProgramGoOn) {
  // The real checker removes the folder; a program that ends without a word lets the program go
  // on too. Each runs on its own; the wait's pause is all the waiting there is.
  for (const char* checker : {SORANO_VERSION_CHECKER, "/bin/true"}) {
    SCOPED_TRACE(checker);
    test::TempDir root;
    const std::string dir = root / "sorano-1000";
    PosixDesktopLauncher launcher;
    HandOverHost host;
    host.Launcher = &launcher;
    EXPECT_EQ(StartupHandOver(dir, checker, host), HandOverResult::CheckerFinished);
    EXPECT_FALSE(EntryExists(dir));
  }
}

}  // namespace
}  // namespace sorano
