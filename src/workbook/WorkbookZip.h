#pragma once
// The zip container of an Office Open XML workbook, read from memory through libzip: its parts
// are found by name and streamed out piece by piece, never inflated beyond a limit that the
// caller sets for each part, so that a part declaring or reaching a huge size is refused early.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct zip;

namespace sorano {

class WorkbookZip {
 public:
  // Opens the archive held in `bytes`, which must outlive the object. Throws WorkbookError:
  // Damaged when the bytes are no readable zip (cut short, an inconsistent directory).
  explicit WorkbookZip(std::string_view bytes);
  ~WorkbookZip();
  WorkbookZip(const WorkbookZip&) = delete;
  WorkbookZip& operator=(const WorkbookZip&) = delete;

  // The index of the part named `name` (exactly, else ignoring case, as some writers differ in
  // the case of a name); nothing when there is none.
  std::optional<std::uint64_t> Find(std::string_view name) const;

  // Gives the content of part `index` to `sink`, in pieces in order. Throws WorkbookError:
  // Encrypted for an encrypted part, TooLarge when its declared or its inflated size exceeds
  // `limit` bytes (before more than `limit` bytes have been inflated), Damaged when its data do
  // not inflate to its size and checksum. What `sink` throws passes through.
  void Read(std::uint64_t index, std::uint64_t limit,
            const std::function<void(std::string_view)>& sink) const;

  // Gives the content of part `index` to `sink` as Read does and throws as it does, but each
  // time as one text that begins with what `sink` left of the text before: sink(text, last)
  // returns how many bytes at the start of `text` it has used, or nothing to end the reading
  // there. `last` comes once, with the rest of the part.
  void ReadOn(std::uint64_t index, std::uint64_t limit,
              const std::function<std::optional<std::size_t>(std::string_view, bool)>& sink) const;

  // The whole content of part `index`, read as Read reads it.
  std::string ReadAll(std::uint64_t index, std::uint64_t limit) const;

  // The name of part `index`, as stored.
  std::string Name(std::uint64_t index) const;

  // The size part `index` declares once inflated; 0 when unknown.
  std::uint64_t DeclaredSize(std::uint64_t index) const;

 private:
  std::string_view Bytes_;
  zip* Archive_ = nullptr;
};

}  // namespace sorano
