#include "run/ExportFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "stringlist/Cp932.h"
#include "stringlist/Errors.h"

namespace sorano {
namespace {

// Writes all of `text` to `fd` and closes it; the errno of the first failure, else 0.
int WriteAndClose(int fd, std::string_view text) {
  int err = 0;
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    done += static_cast<std::size_t>(put);
  }
  if (::close(fd) != 0 && err == 0) err = errno;
  return err;
}

}  // namespace

std::string ExportFileName(int n) {
  static const std::string stem = FromUtf8("Soranoエクスポートファイル");
  if (n <= 1) return stem + ".csv";
  return stem + "(" + std::to_string(n) + ").csv";
}

std::string WriteExportFile(const std::string& folder, std::string_view text) {
  for (int n = 1;; ++n) {
    const std::string name = ExportFileName(n);
    const std::string path = folder + "/" + ToUtf8(name);
    // O_EXCL makes the test for a free name and the creation one step.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      throw FileCreateError(path, errno);
    }
    if (const int err = WriteAndClose(fd, text); err != 0) {
      ::unlink(path.c_str());
      throw FileCreateError(path, err);
    }
    return name;
  }
}

}  // namespace sorano
