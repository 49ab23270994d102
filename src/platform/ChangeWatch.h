#pragma once
// Tells cheaply whether files in a few folders may have changed: the kernel's change
// notification on the folders, on the files in use, and on each folder's path from the root. A
// cache checked against a file's identity can skip that check while the generation it was
// checked in is current.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace sorano {

class ChangeWatch {
 public:
  // Watches `folders` (absolute paths). The watch is inactive when change notification is not
  // available, a folder does not exist, or it lies on a file system whose changes may go
  // unreported. It turns inactive for good when a folder or a component of its path is moved,
  // replaced or deleted, or notifications were lost.
  explicit ChangeWatch(const std::vector<std::string>& folders);
  ~ChangeWatch();
  ChangeWatch(const ChangeWatch&) = delete;
  ChangeWatch& operator=(const ChangeWatch&) = delete;

  // True while every change to the folders is reported.
  bool Active() const { return Fd_ >= 0; }

  // Also watches the file now at `path` (in a watched folder, not followed if it is a link), so
  // that writes through any of its links are reported. Call it before checking the file's
  // identity. False when that is not possible: then the file must be checked at every use.
  bool WatchFile(const std::string& path);

  // Takes the pending notifications and returns the current generation: it grows whenever an
  // entry of a folder or a watched file may have changed, and at every call once the watch is
  // inactive. A regular file (not a link) that was watched with WatchFile and then checked in a
  // generation is unchanged while Generation() returns the same number.
  std::uint64_t Generation();

 private:
  enum class Kind { PathEntry, Folder, File };
  void Close();

  int Fd_ = -1;
  std::uint64_t Generation_ = 1;
  // Watch descriptor -> what it watches; a path entry names the component it guards.
  std::unordered_multimap<int, std::pair<Kind, std::string>> Watches_;
};

}  // namespace sorano
