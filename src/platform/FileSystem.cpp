/*
 * Thin wrappers over stat, lstat, mkdir and std::filesystem that answer whether something exists
 * and which file version stands at a path, create or delete folders, and find the executable's
 * folder through /proc/self/exe.
 */
#include "platform/FileSystem.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace sorano {

std::optional<FileIdentity> IdentifyFile(const std::string& path, bool* plain) {
  struct stat st {};
  // Without plain, stat follows links. With it, lstat first tells whether the path itself is a
  // regular file, and then a link is followed for the identity. A link to a regular file gives an
  // identity with plain false.
  if (plain == nullptr) {
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  } else {
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    *plain = S_ISREG(st.st_mode);
    if (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0) return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) return std::nullopt;
  FileIdentity id;
  id.Device = st.st_dev;
  id.Inode = st.st_ino;
  id.Size = st.st_size;
  id.ModifiedSeconds = st.st_mtim.tv_sec;
  id.ModifiedNanoseconds = st.st_mtim.tv_nsec;
  return id;
}

bool DeleteTree(const std::string& path) {
  std::error_code ec;
  // The error_code overload does not throw; a path that does not exist is not an error.
  std::filesystem::remove_all(std::filesystem::path(path), ec);
  return !ec;
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PathExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool MakeDirectory(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return true;
  // EEXIST alone is not success: a regular file standing at the path gives false.
  return errno == EEXIST && IsDirectory(path);
}

}  // namespace sorano

namespace sorano {

std::string ExecutableDir() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // When /proc/self/exe cannot be read, the working folder is used instead; if that fails too, the
  // result is empty.
  if (ec) return std::filesystem::current_path(ec).string();
  return exe.parent_path().string();
}

}  // namespace sorano
