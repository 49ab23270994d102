// The update checker the program starts at every start and from its Help menu. It is given the
// hand-over folder, which the program created empty and watches: removing the folder lets the
// program go on; creating "update" inside it would make the program quit for an installer.
//
// This checker never downloads or runs anything. An update source may be named in the file
// "update-source" beside it; the checker then tells the user where newer editions are
// published. Either way it lets the program go on at once.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

namespace {

std::string UpdateSource(const std::filesystem::path& self) {
  std::ifstream in(self.parent_path() / "update-source");
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: version_checker HAND-OVER-FOLDER\n";
    return 2;
  }
  const std::string folder = argv[1];
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (const std::string source = ec ? std::string() : UpdateSource(self); !source.empty()) {
    std::cerr << "Sorano: newer editions are published at " << source << "\n";
  }
  // Only this user's own folder is touched, and only while it is empty as the program made it:
  // rmdir removes nothing else and never follows a link.
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
    std::cerr << "version_checker: " << folder << " is not a hand-over folder\n";
    return 1;
  }
  if (::rmdir(folder.c_str()) != 0) {
    std::cerr << "version_checker: cannot remove " << folder << "\n";
    return 1;
  }
  return 0;
}
