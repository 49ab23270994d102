/*
 * Runs PosixDesktopLauncher with a small shell script as the opener, which records its working
 * folder and each argument on a line of its own, so tests read back exactly what the child
 * received. Because the child runs on its own, WaitForFile polls for that record before anything
 * is compared. The tests cover a document name full of shell characters arriving as one argument,
 * a web address passed unchanged, and the refusal of missing files, dash-led names and absent
 * openers. They also cover starting a program and watching an opener's exit status.
 */
#include "platform/Launcher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/ProgramRun.h"
#include "support/TestSupport.h"

namespace sorano {
namespace {

// A stand-in opener that writes its working folder and arguments, one a line, to `out`.
std::string WriteRecordingOpener(const test::TempDir& dir, const std::string& out) {
  const std::string script = dir / "opener";
  // The script writes to out.part and renames it to out only when done, so WaitForFile never sees
  // a half-written record.
  test::WriteBytes(script, "#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"$a\"; done; } > '" + out +
                               ".part'\nmv '" + out + ".part' '" + out + "'\n");
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  return script;
}

// Waits for a started program's output file; the child runs on its own, so this is the one
// place a test has to wait.
std::string WaitForFile(const std::string& path) {
  // With ten-millisecond sleeps, GuardSeconds * 100 tries bound the wait to about GuardSeconds
  // seconds; after that the file is read whether or not it appeared.
  for (int i = 0; i < test::GuardSeconds * 100 && !std::filesystem::exists(path); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return test::ReadBytes(path);
}

TEST(PosixDesktopLauncher, HandsTheDocumentOverAsOneArgumentInItsFolder) {
  test::TempDir dir;
  // Had the name gone through a shell, $(touch pwned) would make a file named pwned in the folder;
  // the last check shows none appears.
  const std::string document = dir / "a $(touch pwned) b;.pdf";
  test::WriteBytes(document, "%PDF");
  PosixDesktopLauncher launcher(WriteRecordingOpener(dir, dir / "out"));
  ASSERT_TRUE(launcher.OpenFile(document, dir.Path()));
  EXPECT_EQ(WaitForFile(dir / "out"), dir.Path() + "\n" + document + "\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
}

TEST(PosixDesktopLauncher, WebAddressIsHandedOverAsItIs) {
  test::TempDir dir;
  PosixDesktopLauncher launcher(WriteRecordingOpener(dir, dir / "out"));
  ASSERT_TRUE(launcher.OpenWebAddress("http://example.invalid/"));
  EXPECT_NE(WaitForFile(dir / "out").find("\nhttp://example.invalid/\n"), std::string::npos);
}

TEST(PosixDesktopLauncher, RefusesMissingFilesOptionsAndMissingOpeners) {
  test::TempDir dir;
  test::WriteBytes(dir / "-x.pdf", "");
  PosixDesktopLauncher launcher(WriteRecordingOpener(dir, dir / "out"));
  EXPECT_FALSE(launcher.OpenFile(dir / "missing.pdf", dir.Path()));
  // A name starting with a dash is refused, since the opener could take it for an option.
  EXPECT_FALSE(launcher.OpenFile("-x.pdf", dir.Path()));
  EXPECT_FALSE(launcher.OpenFile("", ""));
  EXPECT_FALSE(launcher.OpenWebAddress("-x"));

  test::WriteBytes(dir / "doc.pdf", "");
  PosixDesktopLauncher noOpener(dir / "no-such-opener");
  EXPECT_FALSE(noOpener.OpenFile(dir / "doc.pdf", ""));
}

TEST(PosixDesktopLauncher, StartsAProgramWithItsArgumentsOrSaysItCannot) {
  test::TempDir dir;
  const std::string program = WriteRecordingOpener(dir, dir / "out");
  ASSERT_TRUE(PosixDesktopLauncher().StartProgram(program, {"/tmp/sorano-1000"}));
  EXPECT_NE(WaitForFile(dir / "out").find("\n/tmp/sorano-1000\n"), std::string::npos);
  EXPECT_FALSE(PosixDesktopLauncher().StartProgram(dir / "missing", {}));
  EXPECT_FALSE(PosixDesktopLauncher().StartProgram("", {}));
}

TEST(PosixDesktopLauncher, AWatchedOpenerTellsHowItEnded) {
  test::TempDir dir;
  test::WriteBytes(dir / "doc.pdf", "%PDF");
  const struct {
    const char* Opener;
    int Status;
  } cases[] = {{"true", 0}, {"false", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Opener);
    auto run = PosixDesktopLauncher(c.Opener).OpenFileWatched(dir / "doc.pdf", dir.Path());
    ASSERT_NE(run, nullptr);
    std::optional<int> status;
    // The loop stops at the first status it gets; asking again must give the same value, so
    // ExitStatus keeps it once known.
    for (int i = 0; i < test::GuardSeconds * 100 && !(status = run->ExitStatus()); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(status, c.Status);
    EXPECT_EQ(run->ExitStatus(), c.Status);
  }
  EXPECT_EQ(PosixDesktopLauncher("true").OpenFileWatched(dir / "missing.pdf", ""), nullptr);
  EXPECT_EQ(PosixDesktopLauncher(dir / "no-such-opener").OpenFileWatched(dir / "doc.pdf", ""),
            nullptr);
}

}  // namespace
}  // namespace sorano
