#pragma once
// Zip archives made in memory for tests and fuzz harnesses: entries stored or deflated, with the
// sizes and flags they declare open to lies, so that a reader meets damaged and hostile archives
// as well as good ones.

#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sorano::test {

// One entry as it goes into the archive.
struct ZipItem {
  std::string Name;
  std::string Data;
  // Deflated (method 8) instead of stored.
  bool Deflate = false;
  // Marked as encrypted (general-purpose flag bit 0); the data stay as they are.
  bool Encrypted = false;
  // When not 0, the uncompressed size the directory declares instead of the true one.
  std::uint32_t DeclaredSize = 0;
};

namespace detail {
inline void Put(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

inline std::string RawDeflate(std::string_view data) {
  z_stream z{};
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}
}  // namespace detail

// The bytes of a zip archive holding `items` in order.
inline std::string MakeZip(const std::vector<ZipItem>& items) {
  std::string out, directory;
  for (const ZipItem& item : items) {
    const std::string packed = item.Deflate ? detail::RawDeflate(item.Data) : item.Data;
    const std::uint32_t crc = static_cast<std::uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(item.Data.data()), static_cast<uInt>(item.Data.size())));
    const std::uint32_t size = item.DeclaredSize != 0 ? item.DeclaredSize
                                                      : static_cast<std::uint32_t>(item.Data.size());
    const std::uint32_t flags = item.Encrypted ? 1 : 0;
    const std::uint32_t method = item.Deflate ? 8 : 0;
    const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    using detail::Put;
    Put(out, 0x04034b50, 4);
    Put(out, 20, 2);
    Put(out, flags, 2);
    Put(out, method, 2);
    Put(out, 0, 2);
    Put(out, 0x21, 2);
    Put(out, crc, 4);
    Put(out, static_cast<std::uint32_t>(packed.size()), 4);
    Put(out, size, 4);
    Put(out, static_cast<std::uint32_t>(item.Name.size()), 2);
    Put(out, 0, 2);
    out += item.Name;
    out += packed;
    Put(directory, 0x02014b50, 4);
    Put(directory, 20, 2);
    Put(directory, 20, 2);
    Put(directory, flags, 2);
    Put(directory, method, 2);
    Put(directory, 0, 2);
    Put(directory, 0x21, 2);
    Put(directory, crc, 4);
    Put(directory, static_cast<std::uint32_t>(packed.size()), 4);
    Put(directory, size, 4);
    Put(directory, static_cast<std::uint32_t>(item.Name.size()), 2);
    Put(directory, 0, 2);
    Put(directory, 0, 2);
    Put(directory, 0, 2);
    Put(directory, 0, 2);
    Put(directory, 0, 4);
    Put(directory, offset, 4);
    directory += item.Name;
  }
  const std::uint32_t directoryAt = static_cast<std::uint32_t>(out.size());
  out += directory;
  using detail::Put;
  Put(out, 0x06054b50, 4);
  Put(out, 0, 2);
  Put(out, 0, 2);
  Put(out, static_cast<std::uint32_t>(items.size()), 2);
  Put(out, static_cast<std::uint32_t>(items.size()), 2);
  Put(out, static_cast<std::uint32_t>(directory.size()), 4);
  Put(out, directoryAt, 4);
  Put(out, 0, 2);
  return out;
}

// The parts of a minimal workbook around the given sheets (part texts of xl/worksheets/sheetN.xml
// in order, named "Sheet1", "Sheet2", ...), with `sharedStrings` and `styles` when not empty.
inline std::vector<ZipItem> WorkbookItems(const std::vector<std::string>& sheets,
                                          const std::string& sharedStrings = {},
                                          const std::string& styles = {}) {
  const std::string ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  std::vector<ZipItem> items;
  items.push_back({"[Content_Types].xml", "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"});
  items.push_back({"_rels/.rels",
                   "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                   "<Relationship Id=\"rId1\" Type=\"" + rel + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"});
  std::string workbook = "<?xml version=\"1.0\"?><workbook " + ns + "><sheets>";
  std::string rels = "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (std::size_t k = 0; k < sheets.size(); ++k) {
    const std::string n = std::to_string(k + 1);
    workbook += "<sheet name=\"Sheet" + n + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + rel + "worksheet\" Target=\"worksheets/sheet" + n + ".xml\"/>";
    items.push_back({"xl/worksheets/sheet" + n + ".xml", sheets[k]});
  }
  if (!sharedStrings.empty()) {
    rels += "<Relationship Id=\"rS\" Type=\"" + rel + "sharedStrings\" Target=\"sharedStrings.xml\"/>";
    items.push_back({"xl/sharedStrings.xml", sharedStrings});
  }
  if (!styles.empty()) {
    rels += "<Relationship Id=\"rT\" Type=\"" + rel + "styles\" Target=\"styles.xml\"/>";
    items.push_back({"xl/styles.xml", styles});
  }
  workbook += "</sheets></workbook>";
  rels += "</Relationships>";
  items.push_back({"xl/workbook.xml", workbook});
  items.push_back({"xl/_rels/workbook.xml.rels", rels});
  return items;
}

// A sheet part whose sheetData is `rows` (the <row> elements).
inline std::string SheetXml(const std::string& rows, const std::string& after = {}) {
  return "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
         "<sheetData>" + rows + "</sheetData>" + after + "</worksheet>";
}

}  // namespace sorano::test
