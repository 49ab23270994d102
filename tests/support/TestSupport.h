#pragma once
// Helpers the tests share: code page 932 literals, temporary folders, and the real postal file.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorano::test {

// A UTF-8 source literal as code page 932 bytes.
std::string Sj(std::string_view utf8);

// Code page 932 bytes shown as UTF-8, for readable failure messages.
std::string Show(std::string_view cp932);

// A fresh folder below the system's temporary folder, removed with everything in it when the
// object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return Path_; }
  // Path() + "/" + name.
  std::string operator/(std::string_view name) const { return Path_ + "/" + std::string(name); }

 private:
  std::string Path_;
};

// A file opened for reading, closed when the object goes; Fd is -1 when it could not be opened.
struct ReadOnlyFile {
  explicit ReadOnlyFile(const std::string& path);
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  int Fd;
};

// Sets an environment variable for the object's life and puts the old value back.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value);
  ~ScopedVariable();
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* Name_;
  std::optional<std::string> Old_;
};

// A home of the test program's own while it lives: HOME, the XDG base folders
// (XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_STATE_HOME, XDG_CACHE_HOME), the desktop folder and
// the runtime folder all point into a fresh temporary folder, so that nothing a test does (nor
// a program it starts) reads or writes the user's own ~/.config, ~/.local or desktop.
class PrivateHome {
 public:
  PrivateHome();
  // The home folder.
  const std::string& Path() const { return Home_; }

 private:
  TempDir Root_;
  std::string Home_;
  std::vector<std::unique_ptr<ScopedVariable>> Variables_;
};

// Reads and writes whole files as bytes.
std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, std::string_view bytes);

// Writes `bytes` over the start of the file at `path` in place (the same inode, the same size
// when `bytes` is as long) and sets its access and modification times back to what they were,
// as an edit that hides itself would; only the change time moves. False when that fails.
bool RewriteInPlace(const std::string& path, std::string_view bytes);

// Makes an AppDir below `root` with data/ (and help/), and returns its path.
std::string MakeAppDir(const TempDir& root);

// The real KEN_ALL.CSV zip (environment SORANO_KEN_ALL_ZIP, else the build's setting); empty
// when it is absent.
std::string KenAllZip();

// Unpacks KEN_ALL.CSV from the zip into `folder` (with the unzip program); true on success.
bool UnpackKenAll(const std::string& zip, const std::string& folder);

// The bundled sample in KEN_ALL format.
std::string SampleKenAllPath();

}  // namespace sorano::test
