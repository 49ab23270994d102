#include "stringlist/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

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
  }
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
