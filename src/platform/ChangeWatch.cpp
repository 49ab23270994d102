/*
 * Keeps one inotify descriptor with three kinds of watch: the parent folder of each path component
 * (for the one entry that leads on), the folders themselves, and single files added by WatchFile.
 * Generation drains the pending events. Any event on a folder or file raises the counter. Anything
 * that may redirect a watched path, such as a touched path entry, a moved or deleted folder, or a
 * queue overflow, closes the watch for good. Once closed, every Generation call raises the
 * counter, so callers check again at every use.
 */
#include "platform/ChangeWatch.h"

#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>

namespace sorano {
namespace {

// File systems whose every change goes through this kernel, so that it can report it.
bool ReportsAllChanges(const std::string& path) {
  struct statfs fs {};
  if (::statfs(path.c_str(), &fs) != 0) return false;
  // Any file-system type not listed here counts as one whose changes may go unreported.
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // xfs
    case 0x9123683E:  // btrfs
    case 0x01021994:  // tmpfs
    case 0xF2F52010:  // f2fs
      return true;
    default:
      return false;
  }
}

constexpr std::uint32_t ContentEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE;
constexpr std::uint32_t EntryEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr std::uint32_t SelfEvents = IN_DELETE_SELF | IN_MOVE_SELF;

}  // namespace

ChangeWatch::ChangeWatch(const std::vector<std::string>& folders) {
  // Non-blocking, so the reads in Generation end with EAGAIN once the queue is empty instead of
  // waiting.
  Fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (Fd_ < 0) return;
  for (const std::string& folder : folders) {
    // A relative or empty folder makes the whole watch inactive, not just that folder.
    if (folder.empty() || folder[0] != '/') {
      Close();
      return;
    }
    // Each parent on the path, for the one entry that leads on; then the folder itself.
    std::size_t at = 0;
    // For "/home/a": at 0 gives parent "/" and name "home"; at 5 gives parent "/home" and name
    // "a"; then at reaches the end. Doubled slashes give empty names, which are skipped.
    while (at < folder.size()) {
      const std::size_t next = folder.find('/', at + 1);
      const std::string parent = at == 0 ? "/" : folder.substr(0, at);
      const std::string name =
          folder.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
      at = next == std::string::npos ? folder.size() : next;
      if (name.empty()) continue;
      const int wd = ::inotify_add_watch(
          Fd_, parent.c_str(), IN_ATTRIB | EntryEvents | SelfEvents | IN_ONLYDIR | IN_MASK_ADD);
      if (wd < 0) {
        Close();
        return;
      }
      Watches_.emplace(wd, std::make_pair(Kind::PathEntry, name));
    }
    const int wd = ::inotify_add_watch(
        Fd_, folder.c_str(), ContentEvents | EntryEvents | SelfEvents | IN_ONLYDIR | IN_MASK_ADD);
    // A folder on an unlisted file system also closes the whole watch.
    if (wd < 0 || !ReportsAllChanges(folder)) {
      Close();
      return;
    }
    Watches_.emplace(wd, std::make_pair(Kind::Folder, std::string()));
  }
}

ChangeWatch::~ChangeWatch() { Close(); }

void ChangeWatch::Close() {
  if (Fd_ >= 0) ::close(Fd_);
  Fd_ = -1;
  Watches_.clear();
}

bool ChangeWatch::WatchFile(const std::string& path) {
  if (Fd_ < 0) return false;
  const int wd =
      ::inotify_add_watch(Fd_, path.c_str(), ContentEvents | SelfEvents | IN_DONT_FOLLOW);
  if (wd < 0) return false;
  auto [first, last] = Watches_.equal_range(wd);
  // The same descriptor is noted as a file only once, however often the file is watched.
  for (auto it = first; it != last; ++it) {
    if (it->second.first == Kind::File) return true;
  }
  Watches_.emplace(wd, std::make_pair(Kind::File, std::string()));
  return true;
}

std::uint64_t ChangeWatch::Generation() {
  // While inactive, every call gives a new generation, so nothing cached is ever taken as current.
  if (Fd_ < 0) return ++Generation_;
  alignas(struct inotify_event) char buffer[8192];
  bool changed = false;
  for (;;) {
    const ssize_t got = ::read(Fd_, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) break;
      Close();
      return ++Generation_;
    }
    // Events vary in length: each is a header followed by event->len bytes of name, so at steps
    // over both.
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
      const std::string_view name = event->len > 0 ? std::string_view(event->name) : "";
      // IN_Q_OVERFLOW means events were lost, so nothing can be trusted any longer.
      bool pathChanged = (event->mask & IN_Q_OVERFLOW) != 0;
      bool fileGone = false;
      auto [first, last] = Watches_.equal_range(event->wd);
      for (auto it = first; it != last; ++it) {
        switch (it->second.first) {
          case Kind::File:
            changed = true;
            // IN_IGNORED means the kernel dropped this file's watch; its entry is erased after the
            // event is handled.
            fileGone = fileGone || (event->mask & IN_IGNORED) != 0;
            break;
          case Kind::Folder:
            changed = true;
            pathChanged = pathChanged || (event->mask & (SelfEvents | IN_IGNORED)) != 0;
            break;
          case Kind::PathEntry:
            // On a parent folder, only an event without a name (on the folder itself) or one
            // naming the guarded component counts; other entries in that folder are ignored.
            pathChanged = pathChanged || name.empty() || it->second.second == name;
            break;
        }
      }
      if (pathChanged) {
        // The paths may now lead to other folders than the ones watched.
        Close();
        return ++Generation_;
      }
      if (fileGone) Watches_.erase(event->wd);
    }
  }
  // The counter grows by one per call, however many events were read.
  if (changed) ++Generation_;
  return Generation_;
}

}  // namespace sorano
