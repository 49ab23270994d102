/*
 * Tests StringList against its contract: Strings rejects indices outside the list with the
 * StringListError kind, Text ends every line with CR LF, LoadFromFile picks the encoding from a
 * leading mark (code page 932 without one), SaveToFile writes that encoding and mark back, and
 * failed loads and saves report their error kinds without touching the list's contents.
 */
#include "stringlist/StringList.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "stringlist/Errors.h"
#include "support/TestSupport.h"

namespace sorano {
namespace {

using test::ReadBytes;
using test::Sj;
using test::TempDir;
using test::WriteBytes;

TEST(StringListTest, StringsOutsideTheListThrowTheIndexError) {
  StringList list;
  list.Add("a");
  EXPECT_EQ(list.Strings(0), "a");
  // After one Add, Count is 1, so 1 is the first index past the end and must already fail, just as
  // -1 and 5 do.
  for (int bad : {-1, 1, 5}) {
    try {
      (void)list.Strings(bad);
      ADD_FAILURE() << "no error for " << bad;
    } catch (const StringListError& e) {
      EXPECT_EQ(e.KindName(), "EStringListError");
    }
  }
}

TEST(StringListTest, TextAddsCrLfAfterEveryLine) {
  StringList list;
  // A lone LF and a lone CR each end a line, and the last line gets CR LF even without a break of
  // its own, giving three lines.
  list.SetText("a\nb\rc");
  EXPECT_EQ(list.Text(), "a\r\nb\r\nc\r\n");
  // Empty text yields no lines at all rather than one empty line, so Text stays empty instead of a
  // lone CR LF.
  list.SetText("");
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Text(), "");
}

TEST(StringListTest, LoadDetectsTheByteOrderMarkAndSaveWritesItBack) {
  TempDir dir;
  // Text is expected as code page 932 bytes whatever the file held, so loading converts into it,
  // and saving must convert back to the exact input bytes.
  const std::string text = Sj("住所\r\n二行目\r\n");
  struct Case {
    const char* name;
    std::string bytes;
    TextEncoding encoding;
  };
  const std::string utf8 = "住所\r\n二行目\r\n";
  // Each char16_t is split into two bytes after the two-byte mark, low byte first here and high
  // byte first below.
  std::string utf16le = "\xFF\xFE";
  for (char16_t c : std::u16string(u"住所\r\n二行目\r\n")) {
    utf16le.push_back(static_cast<char>(c & 0xFF));
    utf16le.push_back(static_cast<char>(c >> 8));
  }
  std::string utf16be = "\xFE\xFF";
  for (char16_t c : std::u16string(u"住所\r\n二行目\r\n")) {
    utf16be.push_back(static_cast<char>(c >> 8));
    utf16be.push_back(static_cast<char>(c & 0xFF));
  }
  const Case cases[] = {
      {"no mark is code page 932", text, TextEncoding::Cp932},
      {"UTF-8 mark", "\xEF\xBB\xBF" + utf8, TextEncoding::Utf8},
      {"UTF-16 LE mark", utf16le, TextEncoding::Utf16Le},
      {"UTF-16 BE mark", utf16be, TextEncoding::Utf16Be},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / "f.txt";
    WriteBytes(path, c.bytes);
    StringList list;
    list.LoadFromFile(path);
    EXPECT_EQ(list.Encoding(), c.encoding);
    EXPECT_EQ(list.Text(), text);
    // Saving over the same path checks that Encoding, not just the text, survived the load.
    list.SaveToFile(path);
    EXPECT_EQ(ReadBytes(path), c.bytes);
  }
}

TEST(StringListTest, ANewListSavesCodePage932WithoutMark) {
  TempDir dir;
  StringList list;
  list.Add(Sj("あ"));
  list.SaveToFile(dir / "out.txt");
  EXPECT_EQ(ReadBytes(dir / "out.txt"), "\x82\xa0\r\n");
}

TEST(StringListTest, FileErrorsCarryTheirKindAndLeaveTheListAlone) {
  TempDir dir;
  StringList list;
  list.Add("kept");
  try {
    list.LoadFromFile(dir / "missing.txt");
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(e.KindName(), "EFOpenError");
  }
  try {
    list.LoadFromFile(dir.Path());
    ADD_FAILURE() << "a folder must not load";
  } catch (const Error& e) {
    EXPECT_EQ(e.KindName(), "EFOpenError");
  }
  // Both failed loads must leave the earlier content, so the one added line is still there.
  EXPECT_EQ(list.Text(), "kept\r\n");
  try {
    list.SaveToFile(dir / "no/such/folder.txt");
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(e.KindName(), "EFCreateError");
  }
}

}  // namespace
}  // namespace sorano
