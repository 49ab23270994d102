#include "postaldata/ZipArchive.h"

#include <zlib.h>

#include <algorithm>

#include "postaldata/PostalDataError.h"
#include "stringlist/Cp932.h"

namespace sorano {
namespace {

constexpr std::uint32_t EndSignature = 0x06054b50;
constexpr std::uint32_t CentralSignature = 0x02014b50;
constexpr std::uint32_t LocalSignature = 0x04034b50;
constexpr std::uint32_t DescriptorSignature = 0x08074b50;

std::uint32_t Le(std::string_view b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) {
    v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
  }
  return v;
}

[[noreturn]] void Damaged() {
  RefusePostalData("zip ファイルとして読めません（壊れているか、zip ではありません）。");
}

}  // namespace

ZipArchive::ZipArchive(std::string_view bytes) : Bytes_(bytes) {
  // The end record lies in the last 22 bytes plus a comment of up to 65,535 bytes.
  if (bytes.size() < 22) Damaged();
  std::size_t end = std::string_view::npos;
  const std::size_t lowest = bytes.size() > 22 + 65535 ? bytes.size() - 22 - 65535 : 0;
  for (std::size_t at = bytes.size() - 22;; --at) {
    if (Le(bytes, at, 4) == EndSignature) {
      end = at;
      break;
    }
    if (at == lowest) break;
  }
  if (end == std::string_view::npos) Damaged();
  const std::uint32_t count = Le(bytes, end + 10, 2);
  const std::uint32_t size = Le(bytes, end + 12, 4);
  const std::uint32_t offset = Le(bytes, end + 16, 4);
  // Zip64 archives (offsets of 0xFFFFFFFF) are far larger than any postal file.
  if (offset == 0xFFFFFFFFu || std::uint64_t{offset} + size > end) Damaged();
  std::size_t at = offset;
  for (std::uint32_t k = 0; k < count; ++k) {
    if (at + 46 > end || Le(bytes, at, 4) != CentralSignature) Damaged();
    ZipEntry e;
    const std::uint32_t madeBy = Le(bytes, at + 4, 2) >> 8;
    e.Flags = static_cast<std::uint16_t>(Le(bytes, at + 8, 2));
    e.Method = static_cast<std::uint16_t>(Le(bytes, at + 10, 2));
    e.DosTime = static_cast<std::uint16_t>(Le(bytes, at + 12, 2));
    e.DosDate = static_cast<std::uint16_t>(Le(bytes, at + 14, 2));
    e.Crc = Le(bytes, at + 16, 4);
    e.CompressedSize = Le(bytes, at + 20, 4);
    e.Size = Le(bytes, at + 24, 4);
    const std::uint32_t nameLength = Le(bytes, at + 28, 2);
    const std::uint32_t extraLength = Le(bytes, at + 30, 2);
    const std::uint32_t commentLength = Le(bytes, at + 32, 2);
    const std::uint32_t attributes = Le(bytes, at + 38, 4);
    e.LocalHeader = Le(bytes, at + 42, 4);
    if (at + 46 + nameLength + extraLength + commentLength > end) Damaged();
    e.Name.assign(bytes.substr(at + 46, nameLength));
    e.Folder = !e.Name.empty() && e.Name.back() == '/';
    // Unix keeps the file's mode in the upper half: 0100000 regular, 0040000 folder.
    constexpr std::uint32_t unixHost = 3;
    const std::uint32_t mode = attributes >> 16;
    // Several zip writers leave the type out: a mode of permissions alone is a regular file.
    if (madeBy == unixHost && mode != 0) {
      const std::uint32_t type = mode & 0170000;
      e.Special = type != 0 && type != 0100000 && type != 0040000;
      e.Folder = e.Folder || type == 0040000;
    }
    Entries_.push_back(std::move(e));
    at += 46 + nameLength + extraLength + commentLength;
  }
}

std::string ZipArchive::Read(const ZipEntry& entry, std::uint64_t limit) const {
  if ((entry.Flags & 1) != 0) RefusePostalData("暗号化された zip は読めません。");
  if (entry.Method != 0 && entry.Method != 8) {
    RefusePostalData("zip の圧縮方式 " + std::to_string(entry.Method) + " には対応していません。");
  }
  if (entry.Size > limit) RefusePostalData("zip の中のファイルが大きすぎます。");
  const std::string_view b = Bytes_;
  const std::uint64_t at = entry.LocalHeader;
  if (at + 30 > b.size() || Le(b, at, 4) != LocalSignature) Damaged();
  const std::uint32_t nameLength = Le(b, at + 26, 2);
  const std::uint64_t data = at + 30 + nameLength + Le(b, at + 28, 2);
  if (data + entry.CompressedSize > b.size()) Damaged();
  // Unpackers read an entry by its local header: one that says other than the directory would
  // give them other bytes than those checked here.
  const std::uint32_t flags = Le(b, at + 6, 2);
  bool agrees = b.substr(at + 30, nameLength) == entry.Name && Le(b, at + 8, 2) == entry.Method &&
                (flags & 1) == (entry.Flags & 1u);
  auto sameNumbers = [&](std::uint64_t from) {
    return Le(b, from, 4) == entry.Crc && Le(b, from + 4, 4) == entry.CompressedSize &&
           Le(b, from + 8, 4) == entry.Size;
  };
  if ((flags & 8) == 0) {
    agrees = agrees && sameNumbers(at + 14);
  } else {
    // Written as a stream: the numbers follow the data (after a signature or not), and the
    // header holds them or zeros.
    const bool zeros = Le(b, at + 14, 4) == 0 && Le(b, at + 18, 4) == 0 && Le(b, at + 22, 4) == 0;
    std::uint64_t after = data + entry.CompressedSize;
    if (after + 16 <= b.size() && Le(b, after, 4) == DescriptorSignature &&
        !(after + 12 <= b.size() && sameNumbers(after))) {
      after += 4;
    }
    agrees =
        agrees && (zeros || sameNumbers(at + 14)) && after + 12 <= b.size() && sameNumbers(after);
  }
  if (!agrees) {
    RefusePostalData("zip の中の「" + ShownEntryName(entry) +
                     "」のローカルヘッダーが中央ディレクトリと食い違っています（壊れているか、"
                     "作り替えられた zip です）。");
  }
  const std::string_view packed = b.substr(data, entry.CompressedSize);
  std::string out;
  if (entry.Method == 0) {
    if (entry.CompressedSize != entry.Size) Damaged();
    out.assign(packed);
  } else {
    out.resize(entry.Size);
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) Damaged();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = static_cast<uInt>(packed.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&z, Z_FINISH);
    const std::uint64_t produced = z.total_out;
    inflateEnd(&z);
    // Exactly the stored size, and the stream must end there.
    if (status != Z_STREAM_END || produced != entry.Size) Damaged();
  }
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(out.data()),
                          static_cast<uInt>(out.size()));
  if (crc != entry.Crc) Damaged();
  return out;
}

namespace {

// IsUnsafeEntryName of a name whose every byte stands for itself (UTF-8, ASCII).
bool IsUnsafeByBytes(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos) return true;
  if (name.size() >= 2 && name[1] == ':') return true;
  std::size_t start = 0;
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find('/', start), name.size());
    if (name.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

bool IsUnsafeEntryName(std::string_view name, bool utf8) {
  if (utf8) return IsUnsafeByBytes(name);
  // Code page 932: a backslash byte may be the second half of a character (ソ, 表, 能...), and
  // only one of its own counts. "/", ":" and "." are never such a half. A name that reads as
  // UTF-8 too is judged that way as well, as an unpacker may read it.
  for (std::size_t i = 0; i < name.size(); i += CharLength(name, i)) {
    if (CharLength(name, i) == 1 && name[i] == '\\') return true;
  }
  std::string plain(name);
  std::replace(plain.begin(), plain.end(), '\\', '_');
  return IsUnsafeByBytes(plain) || (IsWellFormedUtf8(name) && IsUnsafeByBytes(name));
}

std::string ShownEntryName(const ZipEntry& entry) {
  return (entry.Flags & Utf8NameFlag) != 0 ? entry.Name : ToUtf8(entry.Name);
}

}  // namespace sorano
