#include "postal/WorkFiles.h"

#include <unistd.h>

#include <cerrno>

#include "stringlist/Cp932.h"
#include "stringlist/Errors.h"
#include "stringlist/FileIo.h"

namespace sorano {

void WriteWorkFile(const std::string& path, std::string_view text) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) throw FileCreateError(path, errno);
  WriteWholeFile(path, text, WriteMode::CreateNew);
}

// A prefecture name must not lead a file name out of WorkDir. "/" and NUL are never the second
// byte of a character; "\\" is, so it counts only as a character of its own.
bool IsSafePrefectureName(std::string_view name) {
  if (name == "." || name == ".." ||
      name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
    return false;
  }
  for (std::size_t i = 0; i < name.size(); i += CharLength(name, i)) {
    if (CharLength(name, i) == 1 && name[i] == '\\') return false;
  }
  return true;
}

std::string ReplaceExtension(const std::string& path, std::string_view extension) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  const bool has = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (has ? path.substr(0, dot) : path) + std::string(extension);
}

std::string StagedPathFor(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(0, name) + "." + path.substr(name) + ".new";
}

}  // namespace sorano
