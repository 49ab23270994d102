/*
 * Shared test helpers: conversion between UTF-8 and code page 932, owners of a temporary folder, a
 * read-only descriptor and an environment variable, a private home built from those, byte-level
 * file reading and writing, an in-place rewrite that keeps file times, and lookup and unpacking of
 * the postal zip.
 */
#include "support/TestSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "platform/Launcher.h"
#include "stringlist/Cp932.h"

namespace sorano::test {

std::string Sj(std::string_view utf8) { return FromUtf8(utf8); }
std::string Show(std::string_view cp932) { return ToUtf8(cp932); }

ReadOnlyFile::ReadOnlyFile(const std::string& path)
    : Fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}

ReadOnlyFile::~ReadOnlyFile() {
  if (Fd >= 0) ::close(Fd);
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "sorano-test-XXXXXX").string();
  // mkdtemp fills in the trailing XXXXXX within the buffer itself, so it needs the writable copy,
  // and it creates the folder for the owner only.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  Path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Owner rights are added back to the top folder first, in case a test left it unwritable and
  // remove_all would fail; the error codes keep the destructor from throwing.
  std::filesystem::permissions(Path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(Path_, ec);
}

ScopedVariable::ScopedVariable(const char* name, const std::string& value) : Name_(name) {
  // The old value is copied before setenv may change what getenv pointed at; an unset variable
  // leaves Old_ empty, so the destructor unsets it instead of setting it to an empty string.
  if (const char* old = std::getenv(name)) Old_ = old;
  ::setenv(name, value.c_str(), 1);
}

ScopedVariable::~ScopedVariable() {
  if (Old_) {
    ::setenv(Name_, Old_->c_str(), 1);
  } else {
    ::unsetenv(Name_);
  }
}

// Root_ is declared before Home_, so the folder exists when Home_ is built from it.
PrivateHome::PrivateHome() : Home_(Root_ / "home") {
  const std::pair<const char*, std::string> folders[] = {
      {"HOME", Home_},
      {"XDG_CONFIG_HOME", Home_ + "/.config"},
      {"XDG_DATA_HOME", Home_ + "/.local/share"},
      {"XDG_STATE_HOME", Home_ + "/.local/state"},
      {"XDG_CACHE_HOME", Home_ + "/.cache"},
      {"XDG_DESKTOP_DIR", Home_ + "/Desktop"},
      {"XDG_RUNTIME_DIR", Root_ / "runtime"},
  };
  for (const auto& [name, folder] : folders) {
    // Each folder is made before its variable points at it.
    std::filesystem::create_directories(folder);
    Variables_.push_back(std::make_unique<ScopedVariable>(name, folder));
  }
  // The runtime folder must be the user's alone, or Qt refuses it.
  std::filesystem::permissions(Root_ / "runtime", std::filesystem::perms::owner_all);
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool RewriteInPlace(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  // Zero-initialised so that the times are read from defined values even when open or fstat
  // failed; the && chain then skips futimens.
  struct stat before {};
  bool done = fd >= 0 && ::fstat(fd, &before) == 0 &&
              ::pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
  const timespec back[2] = {before.st_atim, before.st_mtim};
  done = done && ::futimens(fd, back) == 0;
  if (fd >= 0) ::close(fd);
  return done;
}

std::string MakeAppDir(const TempDir& root) {
  const std::string app = root / "app";
  std::filesystem::create_directories(app + "/data");
  std::filesystem::create_directories(app + "/help");
  return app;
}

std::string KenAllZip() {
  const char* env = std::getenv("SORANO_KEN_ALL_ZIP");
  // An empty environment value counts as unset and falls back to the build's setting.
  std::string path = (env != nullptr && *env != '\0') ? env : SORANO_KEN_ALL_ZIP;
  return std::filesystem::exists(path) ? path : std::string();
}

bool UnpackKenAll(const std::string& zip, const std::string& folder) {
  // -o overwrites without asking, so unzip never waits for input.
  if (RunAndWait({"unzip", "-o", "-q", zip, "-d", folder}) != 0) return false;
  // The archive may spell the name in either case.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    for (auto& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Only a name that matches once upper-cased but is spelled differently is renamed, so a
    // lower-case ken_all.csv becomes KEN_ALL.CSV.
    if (name == "KEN_ALL.CSV" && entry.path().filename() != "KEN_ALL.CSV") {
      std::filesystem::rename(entry.path(), std::filesystem::path(folder) / "KEN_ALL.CSV");
    }
  }
  return std::filesystem::exists(std::filesystem::path(folder) / "KEN_ALL.CSV");
}

std::string SampleKenAllPath() {
  return std::string(SORANO_SOURCE_DIR) + "/data/sample/KEN_ALL.CSV";
}

}  // namespace sorano::test
