#include "stringlist/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "stringlist/ContentHash.h"
#include "stringlist/Errors.h"
#include "support/TestSupport.h"

namespace sorano {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// Bytes of every value, in a pattern that a misplaced half would not repeat.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 4093) & 0xFF);
  return bytes;
}

TEST(FileIoTest, AWholeFileIsReadByteForByteWhateverItsSize) {
  // Large files are read in two halves at once from one mebibyte on.
  TempDir dir;
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{1}, std::size_t{(1 << 20) - 1}, std::size_t{1 << 20},
        std::size_t{(1 << 20) + 1}, std::size_t{3 * (1 << 20) + 7}}) {
    SCOPED_TRACE(size);
    const std::string bytes = Pattern(size);
    WriteBytes(dir / "f", bytes);
    const WholeFile file(dir / "f");
    EXPECT_TRUE(file.Text() == bytes);
    EXPECT_EQ(ReadWholeFile(dir / "f"), bytes);
    // Just written, it is hashed as WholeFile reads it.
    std::size_t hashed = 1;
    EXPECT_EQ(HashWholeFile(dir / "f", hashed), ContentHash(bytes));
    EXPECT_EQ(hashed, size);
  }
}

TEST(FileIoTest, AFileIsHashedPieceByPieceAsWhole) {
  // Pieces of 32 bytes and their multiples, the last of any length.
  const std::string bytes = Pattern((1 << 20) + 45);
  for (const std::size_t piece : {std::size_t{32}, std::size_t{4096}, std::size_t{1} << 18}) {
    SCOPED_TRACE(piece);
    for (const std::size_t size : {std::size_t{0}, std::size_t{31}, piece, piece + 1,
                                   3 * piece + 40, bytes.size()}) {
      SCOPED_TRACE(size);
      ContentHasher hasher;
      for (std::size_t at = 0; at < size; at += piece) {
        hasher.Add(std::string_view(bytes).substr(at, std::min(piece, size - at)));
      }
      EXPECT_EQ(hasher.Finish(), ContentHash(std::string_view(bytes).substr(0, size)));
    }
  }
  // A file that did not change just before is hashed through a small buffer: this source file.
  const std::string source = std::string(SORANO_SOURCE_DIR) + "/tests/stringlist/FileIoTest.cpp";
  std::size_t size = 0;
  EXPECT_EQ(HashWholeFile(source, size), ContentHash(ReadWholeFile(source)));
  EXPECT_EQ(size, ReadWholeFile(source).size());
  TempDir dir;
  EXPECT_THROW(HashWholeFile(dir / "missing", size), FileOpenError);
  EXPECT_THROW(HashWholeFile(dir.Path(), size), FileOpenError);
  EXPECT_THROW(HashWholeFile("/dev/null", size), FileOpenError);
}

TEST(FileIoTest, AWholeFileFromAPipeIsReadToItsEnd) {
  TempDir dir;
  const std::string fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string bytes = Pattern(3 << 20);
  std::thread writer([&] {
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    std::size_t done = 0;
    while (fd >= 0 && done < bytes.size()) {
      const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (put <= 0) break;
      done += static_cast<std::size_t>(put);
    }
    if (fd >= 0) ::close(fd);
  });
  const WholeFile file(fifo);
  writer.join();
  EXPECT_TRUE(file.Text() == bytes);
}

TEST(FileIoTest, AWholeFileThatCannotBeReadIsAnOpenError) {
  TempDir dir;
  for (const std::string& path : {dir / "missing", dir.Path()}) {
    SCOPED_TRACE(path);
    EXPECT_THROW(WholeFile{path}, FileOpenError);
  }
}

TEST(FileIoTest, AFileChangedWhileItIsReadIsReadAgainWhole) {
  // Another process changes the file between the two halves of the read: what comes back is one
  // version of it whole, never the first half of one and the second of another, and never a
  // crash on a file cut short.
  TempDir dir;
  const std::string path = dir / "book.csv";
  const std::string first = Pattern(64 * 1024);
  std::string second = first;
  std::fill(second.begin(), second.end(), 'B');
  const struct {
    const char* What;
    std::function<void()> Change;
    std::string Expect;
    bool ReadAgain;  // the open file itself changed
  } cases[] = {
      {"the same size, its time set back", [&] { ASSERT_TRUE(test::RewriteInPlace(path, second)); },
       second, true},
      {"cut short", [&] { ASSERT_EQ(::truncate(path.c_str(), 100), 0); }, first.substr(0, 100),
       true},
      {"made longer", [&] { WriteBytes(path, first + first); }, first + first, true},
      // The open file stays the one it was when its name is given to another.
      {"replaced by another file",
       [&] {
         WriteBytes(dir / "other", second);
         std::filesystem::rename(dir / "other", path);
       },
       first, false},
  };
  for (const FileKinds kinds : {FileKinds::Any, FileKinds::RegularOnly}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.What);
      WriteBytes(path, first);
      int changes = 0;
      const WholeFile file(path, kinds, [&] {
        if (changes++ == 0) c.Change();
      });
      EXPECT_TRUE(file.Text() == c.Expect) << file.Text().size();
      if (c.ReadAgain) {
        EXPECT_GE(changes, 2) << "read once only";
      }
    }
  }
}

TEST(FileIoTest, AFileThatKeepsChangingIsRefused) {
  TempDir dir;
  const std::string path = dir / "KEN_ALL.CSV";
  WriteBytes(path, Pattern(4096));
  char next = 'a';
  try {
    const WholeFile file(path, FileKinds::RegularOnly, [&] {
      ASSERT_TRUE(test::RewriteInPlace(path, std::string(4096, next++)));
    });
    FAIL() << "taken";
  } catch (const FileOpenError& e) {
    EXPECT_EQ(test::Show(e.Message()),
              "ファイル「" + path + "」を開けません。読み込むたびに内容が変わっています");
  }
}

TEST(FileIoTest, APipeOrDeviceInPlaceOfADataFileIsRefusedAtOnce) {
  // Opened for reading, a pipe waits for a writer: a data file must never be opened so.
  TempDir dir;
  const std::string fifo = dir / "KEN_ALL.edition";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Should the read wait all the same, a writer ends the wait (the test then fails, not hangs).
  std::thread writer([&] {
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    if (fd >= 0) ::close(fd);
  });
  for (const std::string& path : {fifo, std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    try {
      ReadWholeFile(path);
      ADD_FAILURE() << "read";
    } catch (const FileOpenError& e) {
      EXPECT_NE(test::Show(e.Message()).find("通常のファイルではありません"), std::string::npos);
    }
    EXPECT_THROW(WholeFile(path, FileKinds::RegularOnly), FileOpenError);
  }
  // Lets the writer go.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  writer.join();
  ::close(reader);
}

TEST(FileIoTest, ANewFileWrittenFromPiecesHoldsThemJoined) {
  TempDir dir;
  const std::string big = Pattern((1 << 20) + 3);
  int err = 0;
  EXPECT_EQ(
      WriteNewFile(dir / "out", std::vector<std::string_view>{"head\r\n", "", big, "tail"}, err),
      NewFileStatus::Written);
  EXPECT_EQ(ReadBytes(dir / "out"), "head\r\n" + big + "tail");
  EXPECT_EQ(WriteNewFile(dir / "out", std::vector<std::string_view>{"other"}, err),
            NewFileStatus::Exists);
  EXPECT_EQ(ReadBytes(dir / "out"), "head\r\n" + big + "tail");
}

}  // namespace
}  // namespace sorano
