#pragma once
// Reads the files of a zip archive held in memory, as Japan Post publishes its postal data: the
// central directory, then an entry's bytes, stored or deflated (zlib), checked against the
// stored size and CRC. Entry names are only looked at, never used as paths.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sorano {

// One entry of the archive's central directory.
struct ZipEntry {
  // The name as stored (any folders in front included).
  std::string Name;
  // 0 stored, 8 deflated; others cannot be read.
  std::uint16_t Method = 0;
  // The general-purpose flags (bit 0: encrypted), the CRC-32 and the sizes as stored, and where
  // the entry's local header lies in the archive.
  std::uint16_t Flags = 0;
  std::uint32_t Crc = 0;
  std::uint64_t CompressedSize = 0;
  std::uint64_t Size = 0;
  std::uint64_t LocalHeader = 0;
  // The date and time of the file, as stored (MS-DOS form, local time).
  std::uint16_t DosDate = 0;
  std::uint16_t DosTime = 0;
  // A folder entry (its name ends in "/").
  bool Folder = false;
  // Made on Unix and marked as something else than a regular file or folder (a link above all).
  bool Special = false;
};

// A zip archive in memory: its directory, and each entry's content on demand.
class ZipArchive {
 public:
  // Reads the central directory of the archive in `bytes`, which must outlive the object.
  // Throws PostalDataError when the bytes are not a zip archive or its directory is damaged.
  explicit ZipArchive(std::string_view bytes);

  // Every entry, in the order of the directory.
  const std::vector<ZipEntry>& Entries() const { return Entries_; }

  // The entry's content. Throws PostalDataError for an encrypted entry, an unknown method, a
  // size above `limit`, a local header that says other than the directory (name, method,
  // encryption, sizes or CRC; for an entry written as a stream, the numbers after its data), or
  // bytes that do not inflate to the stored size and CRC.
  std::string Read(const ZipEntry& entry, std::uint64_t limit) const;

 private:
  std::string_view Bytes_;
  std::vector<ZipEntry> Entries_;
};

// The general-purpose flag of an entry whose name is UTF-8; without it the name is in the
// writer's code page, code page 932 for Japanese archives.
inline constexpr std::uint16_t Utf8NameFlag = 1u << 11;

// True when `name`, used as a path, could lead out of the folder it is unpacked into: an
// absolute name, a drive letter, a backslash, or a ".." part. The name is judged by its
// characters: UTF-8 when `utf8` (Utf8NameFlag), else code page 932, where a backslash byte that
// is the second half of a character (ソ, 表) is none; a code page 932 name that also reads as
// UTF-8 must be safe both ways.
bool IsUnsafeEntryName(std::string_view name, bool utf8);

// The entry's name as UTF-8, for a message.
std::string ShownEntryName(const ZipEntry& entry);

}  // namespace sorano
