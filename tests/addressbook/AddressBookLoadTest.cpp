/*
 * Tests LoadAddressBook on files that give no record and on books in each encoding it recognises,
 * plus PackedLines' access to lines. Each case is written into a TempDir and loaded whole. Its
 * status, detected encoding, mark length, shown name and prepared text are then compared with what
 * the case expects. Prepared text ends every line in CR LF, joins quoted line breaks and drops
 * empty lines.
 */
#include "addressbook/AddressBook.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "stringlist/Errors.h"
#include "support/TestSupport.h"

namespace sorano {
namespace {

using test::Sj;
using test::TempDir;
using test::WriteBytes;

TEST(AddressBookLoadTest, RefusesWhatCannotBeListed) {
  TempDir dir;
  WriteBytes(dir / "empty.csv", "");
  WriteBytes(dir / "breaks.csv", "\r\n\n\r\n");
  WriteBytes(dir / "mark.csv", "\xEF\xBB\xBF");
  ::mkdir((dir / "folder.csv").c_str(), 0700);
  struct Case {
    const char* name;
    std::string file;
    BookLoadStatus expect;
  };
  const Case cases[] = {
      {"missing", "none.csv", BookLoadStatus::Unreadable},
      {"a folder", "folder.csv", BookLoadStatus::Unreadable},
      {"0 bytes", "empty.csv", BookLoadStatus::Empty},
      {"only line breaks", "breaks.csv", BookLoadStatus::NoLine},
      {"only a byte-order mark", "mark.csv", BookLoadStatus::NoLine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BookLoad load = LoadAddressBook(dir / c.file);
    EXPECT_EQ(load.Status, c.expect);
    EXPECT_EQ(load.Book.Count(), 0);
    // Only Unreadable carries a reason; Empty and NoLine leave it empty.
    EXPECT_EQ(load.Reason.empty(), c.expect != BookLoadStatus::Unreadable);
  }
}

// Writes a byte-order mark, then each code unit high byte first or low byte first: 'A' (0x0041)
// gives 00 41 big-endian and 41 00 little-endian.
std::string Utf16(std::u16string_view text, bool bigEndian) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t c : text) {
    const char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
    bytes += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

TEST(AddressBookLoadTest, DecodesAsTheBytesTellAndPreparesTheLines) {
  TempDir dir;
  // The first five cases must all come out as this text: code page 932 bytes, CR LF endings, and
  // 山田太郎 joined across its quoted break.
  const std::string prepared = Sj("氏名,〒\r\n\"山田太郎\",100-0001\r\n");
  struct Case {
    const char* name;
    std::string bytes;
    TextEncoding encoding;
    std::size_t mark;
    const char* shown;
    std::string text;  // the prepared lines
  };
  // Text without a mark is taken as UTF-8 only when it is well-formed. ASCII alone and a cut last
  // character fall to code page 932 and are kept byte for byte, with CR LF added. Marks count 3
  // bytes in UTF-8 and 2 in UTF-16.
  const Case cases[] = {
      {"code page 932", Sj("氏名,〒\n\"山田\r\n太郎\",100-0001"), TextEncoding::Cp932, 0,
       "シフトJIS", prepared},
      {"UTF-8 with a mark", "\xEF\xBB\xBF氏名,〒\r\n\"山田\n太郎\",100-0001\r\n\r\n",
       TextEncoding::Utf8, 3, "UTF-8（BOM付き）", prepared},
      {"UTF-8 without a mark", "氏名,〒\r\n\"山田\n太郎\",100-0001\r\n", TextEncoding::Utf8, 0,
       "UTF-8（BOMなし）", prepared},
      {"UTF-16 LE", Utf16(u"氏名,〒\r\n\"山田\r\n太郎\",100-0001\r\n", false),
       TextEncoding::Utf16Le, 2, "UTF-16LE（BOM付き）", prepared},
      {"UTF-16 BE", Utf16(u"氏名,〒\r\n\"山田\r\n太郎\",100-0001\r\n", true), TextEncoding::Utf16Be,
       2, "UTF-16BE（BOM付き）", prepared},
      // Kanji, kana and half-width katakana in code page 932 are no well-formed UTF-8.
      {"code page 932 Japanese", Sj("東京都千代田区,ｶﾅ,かな\r\n"), TextEncoding::Cp932, 0,
       "シフトJIS", Sj("東京都千代田区,ｶﾅ,かな\r\n")},
      {"ASCII alone", "a,1000001\r\n", TextEncoding::Cp932, 0, "シフトJIS", "a,1000001\r\n"},
      {"UTF-8 cut inside its last character", "東京\xE9\x83", TextEncoding::Cp932, 0, "シフトJIS",
       "東京\xE9\x83\r\n"},
      // Characters that code page 932 lacks become "?", as in a book with a mark.
      {"UTF-8 beyond code page 932", "𠮷野家,髙橋\r\n", TextEncoding::Utf8, 0, "UTF-8（BOMなし）",
       Sj("?野家,髙橋\r\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(dir / "book.csv", c.bytes);
    const BookLoad load = LoadAddressBook(dir / "book.csv");
    ASSERT_EQ(load.Status, BookLoadStatus::Loaded);
    EXPECT_EQ(load.Encoding.Encoding, c.encoding);
    EXPECT_EQ(load.Encoding.MarkLength, c.mark);
    EXPECT_EQ(test::Show(EncodingName(load.Encoding)), c.shown);
    EXPECT_EQ(load.Book.Text(), c.text);
  }
  // cases[2] is UTF-8 without a mark, so the first line's fields come back converted to code page
  // 932.
  WriteBytes(dir / "book.csv", cases[2].bytes);
  EXPECT_EQ(FirstLineFields(LoadAddressBook(dir / "book.csv").Book),
            (std::vector<std::string>{Sj("氏名"), Sj("〒")}));
}

TEST(AddressBookLoadTest, PackedLinesAreLinesWithoutTheirBreaks) {
  // Lines are counted from 0 and come without their CR LF; the empty middle line is kept here,
  // unlike in a prepared book.
  PackedLines lines = PackedLines::FromText("a\r\n\r\nb c\r\n");
  ASSERT_EQ(lines.Count(), 3);
  EXPECT_EQ(lines.Line(1), "");
  EXPECT_EQ(lines.Line(2), "b c");
  lines.Add("d");
  EXPECT_EQ(lines.Line(3), "d");
  EXPECT_EQ(lines.Text(), "a\r\n\r\nb c\r\nd\r\n");
  // An index outside 0 to Count() - 1 throws StringListError.
  EXPECT_THROW(lines.Line(4), StringListError);
  EXPECT_THROW(lines.Line(-1), StringListError);
}

}  // namespace
}  // namespace sorano
