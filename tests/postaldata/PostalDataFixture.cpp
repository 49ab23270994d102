/*
 * Builds the test inputs the header declares: KEN_ALL and JIGYOSYO lines converted from UTF-8 to
 * code page 932, a file with one record per prefecture, and zip archives assembled byte by byte.
 * MakeZip writes each entry's local header and data, and builds its central-directory record
 * alongside. It then appends that directory and the end record. Le writes every little-endian
 * field, and RawDeflate packs the content. Header fields come straight from each ZipItem, so a
 * test can make an archive whose declared flags or sizes disagree with its data.
 */
#include "PostalDataFixture.h"

#include <zlib.h>

#include "stringlist/Cp932.h"

namespace sorano::test {
namespace {

// Writes the low `bytes` bytes of v, least significant first. For example, 0x04034b50 with 4 gives
// 50 4B 03 04.
void Le(std::string& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i, v >>= 8) out.push_back(static_cast<char>(v & 0xFF));
}

std::string RawDeflate(const std::string& in) {
  z_stream z{};
  // Negative window bits make zlib write raw deflate data with no zlib header or checksum, which
  // is the form zip method 8 stores.
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // deflateBound sizes the buffer so that one Z_FINISH call can finish the stream. total_out then
  // trims the buffer to the bytes written.
  std::string out(deflateBound(&z, in.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace

std::string KenAllLine(std::string_view code, std::string_view prefecture, std::string_view city,
                       std::string_view town, std::string_view kana) {
  // The first two fields are fixed and the three kana fields are constant, except the one `kana`
  // fills. The six trailing zeros are the flag fields. The whole line is converted at once by
  // FromUtf8.
  return FromUtf8("01101,\"060  \",\"" + std::string(code) + "\",\"ｶﾅ\",\"ｶﾅ\",\"" +
                  std::string(kana) + "\",\"" + std::string(prefecture) + "\",\"" +
                  std::string(city) + "\",\"" + std::string(town) + "\",0,0,0,0,0,0\r\n");
}

std::string JigyosyoLine(std::string_view code, std::string_view prefecture,
                         std::string_view name) {
  return FromUtf8("01101,\"ｶﾅ\",\"" + std::string(name) + "\",\"" + std::string(prefecture) +
                  "\",\"札幌市中央区\",\"北一条西\",\"６丁目\",\"" + std::string(code) +
                  "\",\"060  \",\"札幌中央\",0,0,0\r\n");
}

const std::vector<std::string>& PrefectureNamesUtf8() {
  static const std::vector<std::string> names = {
      "北海道", "青森県", "岩手県", "宮城県", "秋田県", "山形県",   "福島県", "茨城県",
      "栃木県", "群馬県", "埼玉県", "千葉県", "東京都", "神奈川県", "新潟県", "富山県",
      "石川県", "福井県", "山梨県", "長野県", "岐阜県", "静岡県",   "愛知県", "三重県",
      "滋賀県", "京都府", "大阪府", "兵庫県", "奈良県", "和歌山県", "鳥取県", "島根県",
      "岡山県", "広島県", "山口県", "徳島県", "香川県", "愛媛県",   "高知県", "福岡県",
      "佐賀県", "長崎県", "熊本県", "大分県", "宮崎県", "鹿児島県", "沖縄県"};
  return names;
}

std::string EveryPrefecture(std::string_view extra) {
  std::string text;
  const auto& names = PrefectureNamesUtf8();
  for (std::size_t k = 0; k < names.size(); ++k) {
    const std::string number = std::to_string(k + 1);
    // Pads the prefecture number to two digits and appends five zeros: 1 gives 0100000 and 13
    // gives 1300000.
    const std::string code = std::string(2 - number.size(), '0') + number + "00000";
    text += KenAllLine(code, names[k], "中央市", "本町");
  }
  // `extra` is appended unconverted, because it is already in code page 932.
  return text + std::string(extra);
}

std::string MakeZip(const std::vector<ZipItem>& items) {
  std::string zip, central;
  for (const ZipItem& item : items) {
    const std::string packed = item.Deflate ? RawDeflate(item.Content) : item.Content;
    // Zip's CRC covers the uncompressed content, not the packed bytes.
    const auto crc =
        static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(item.Content.data()),
                                         static_cast<uInt>(item.Content.size())));
    // The local header's offset, which the central record points back to.
    const auto offset = static_cast<std::uint32_t>(zip.size());
    const std::uint32_t method = item.Deflate ? 8 : 0;
    // Bit 0 is added for Encrypted and bit 3 for Streamed, on top of the caller's Flags.
    const std::uint32_t flags = item.Flags | (item.Encrypted ? 1u : 0u) | (item.Streamed ? 8u : 0u);
    // DeclaredSize replaces only the uncompressed size in every header. The compressed size is
    // always the true one.
    const std::uint32_t size =
        item.DeclaredSize != 0 ? item.DeclaredSize : static_cast<std::uint32_t>(item.Content.size());
    // CRC, compressed size, then uncompressed size: the order used by the local header, the data
    // descriptor and the central record alike.
    const auto numbers = [&](std::string& out) {
      Le(out, crc, 4);
      Le(out, static_cast<std::uint32_t>(packed.size()), 4);
      Le(out, size, 4);
    };
    Le(zip, 0x04034b50, 4);
    Le(zip, 20, 2);
    Le(zip, flags, 2);
    Le(zip, method, 2);
    Le(zip, 0, 2);
    Le(zip, item.DosDate, 2);
    if (item.Streamed) {
      // A streamed entry leaves these 12 bytes zero. The same three numbers follow the data, after
      // the 0x08074b50 signature.
      zip.append(12, '\0');
    } else {
      numbers(zip);
    }
    Le(zip, static_cast<std::uint32_t>(item.Name.size()), 2);
    Le(zip, 0, 2);
    zip += item.Name;
    zip += packed;
    if (item.Streamed) {
      Le(zip, 0x08074b50, 4);
      numbers(zip);
    }

    Le(central, 0x02014b50, 4);
    // A high byte of 3 marks the archive as made on Unix, so readers take the top 16 bits of the
    // external attributes below as the file mode.
    Le(central, (item.UnixMode != 0 ? 3u << 8 : 0u) | 20u, 2);
    Le(central, 20, 2);
    Le(central, flags, 2);
    Le(central, method, 2);
    Le(central, 0, 2);
    Le(central, item.DosDate, 2);
    Le(central, crc, 4);
    Le(central, static_cast<std::uint32_t>(packed.size()), 4);
    Le(central, size, 4);
    Le(central, static_cast<std::uint32_t>(item.Name.size()), 2);
    // Extra length, comment length, disk start and internal attributes below are all zero.
    Le(central, 0, 2);
    Le(central, 0, 2);
    Le(central, 0, 2);
    Le(central, 0, 2);
    Le(central, item.UnixMode << 16, 4);
    Le(central, offset, 4);
    central += item.Name;
  }
  // The central directory begins right after the last entry's data. Its offset goes in the end
  // record.
  const auto centralAt = static_cast<std::uint32_t>(zip.size());
  zip += central;
  Le(zip, 0x06054b50, 4);
  Le(zip, 0, 2);
  Le(zip, 0, 2);
  // Both the entries on this disk and the total count equal items.size(), since the archive is a
  // single disk.
  Le(zip, static_cast<std::uint32_t>(items.size()), 2);
  Le(zip, static_cast<std::uint32_t>(items.size()), 2);
  Le(zip, static_cast<std::uint32_t>(central.size()), 4);
  Le(zip, centralAt, 4);
  Le(zip, 0, 2);
  return zip;
}

}  // namespace sorano::test
