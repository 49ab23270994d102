// The corrected copy of a book: every byte as it was but the postal codes given a new code, in
// each encoding, line break and quoting a book may have; the change list; and the saves that
// are refused or fail, which leave nothing written and the book as it was.

#include "fix/CorrectedBook.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "addressbook/AddressBook.h"
#include "postal/PostalTexts.h"
#include "run/CheckRun.h"
#include "stringlist/Cp932.h"
#include "support/TestSupport.h"

namespace sorano {
namespace {

using test::Show;
using test::Sj;

// An encoding a book may be written in, by how FindEncoding tells it.
struct BookEncoding {
  // Printed in the trace, so a failure says which encoding broke.
  const char* Name;
  TextEncoding Encoding;
  // Whether the bytes start with a byte-order mark. Both UTF-16 entries have one, and Shift-JIS
  // never does.
  bool Mark;
};

// Tests below pick entries by position. Entries 1, 3 and 4 are the UTF-8 and UTF-16 forms, used
// where code page 932 cannot hold a character.
const BookEncoding Encodings[] = {
    {"Shift-JIS", TextEncoding::Cp932, false},
    {"UTF-8", TextEncoding::Utf8, false},
    {"UTF-8 with BOM", TextEncoding::Utf8, true},
    {"UTF-16LE with BOM", TextEncoding::Utf16Le, true},
    {"UTF-16BE with BOM", TextEncoding::Utf16Be, true},
};

// `utf8` as a book in `encoding` would hold it.
std::string Encode(std::string_view utf8, const BookEncoding& encoding) {
  // Every case except code page 932 writes the mark bytes ahead of the converted text by hand, so
  // the book starts with the mark as the Encodings table says it should.
  switch (encoding.Encoding) {
    case TextEncoding::Cp932:
      return FromUtf8(utf8);
    case TextEncoding::Utf8:
      return (encoding.Mark ? "\xEF\xBB\xBF" : "") + std::string(utf8);
    case TextEncoding::Utf16Le:
      return "\xFF\xFE" + ConvertEncoding(utf8, "UTF-8", "UTF-16LE", "?");
    case TextEncoding::Utf16Be:
      return "\xFE\xFF" + ConvertEncoding(utf8, "UTF-8", "UTF-16BE", "?");
  }
  // Reached only if TextEncoding has a value the switch does not handle. It keeps the function
  // from ending without a return.
  return {};
}

// Replaces each "\n" of a case text with the break under test, including breaks inside quoted
// fields. One case text thus yields CR LF, LF and CR books.
std::string WithBreaks(std::string text, std::string_view lineBreak) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') {
      out += lineBreak;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// A book on disk as a check read it: its load and the result list of a check whose every
// record got "住所変換エラー！" (name column 1, the postal code in `postal`).
struct CheckedBook {
  // Writes the bytes into a fresh temporary folder and loads them as a book. It then runs a check
  // whose diagnosis always reports a conversion error, so every record has a result line that can
  // be given a new code.
  CheckedBook(const std::string& bytes, int postal, bool header) {
    Path = Dir / "book.csv";
    test::WriteBytes(Path, bytes);
    Load = LoadAddressBook(Path);
    ColumnMap columns;
    columns[Role::Name] = 1;
    columns[Role::PostalCode] = postal;
    CheckRunHooks hooks;
    hooks.Diagnose = [](const DiagnosisInput&) { return ConversionErrorResult(); };
    Run = RunCheck(Load.Book, columns, header, hooks);
    // Source holds the address of Run.Results. A CheckedBook used after a copy or move would
    // therefore still point at the old object's list. Replacing Run in place, as one test does,
    // keeps the pointer valid.
    Source = {{Path, false, Load.Encoding, Load.Source}, postal, header, &Run.Results};
  }

  test::TempDir Dir;
  std::string Path;
  BookLoad Load;
  CheckRunResult Run;
  FixSource Source;
};

// Builds changes from (row, new code) pairs, all marked Chosen with the reason "x". Rows count
// records from 0 and leave out the header line. In the header case, rows 1 and 2 change the second
// and third data lines.
std::vector<BookChange> Changes(const std::vector<std::pair<int, const char*>>& codes) {
  std::vector<BookChange> changes;
  for (const auto& [row, code] : codes) changes.push_back({row, code, TakenBy::Chosen, "x"});
  return changes;
}

// Every case runs under three line breaks and five encodings, fifteen books in all. Each corrected
// book must equal the expected text encoded the same way, so only the code fields may differ by
// even a byte.
TEST(CorrectedBookTest, OnlyThePostalCodesChangeInEveryEncodingAndLineBreak) {
  struct Case {
    const char* Name;
    const char* Book;  // UTF-8, "\n" standing for the line break
    int Postal;
    bool Header;
    std::vector<std::pair<int, const char*>> Codes;
    const char* Expect;
  };
  // The expected texts pin these rules. The new code takes the old field's form, so 〒600042
  // becomes 〒0600042 and full width stays full width. An empty field takes the book's most common
  // form, here 1000001, so it gets 5300001. A code split inside quotes is written on one line.
  // Text after a closing quote up to the tab moves inside the quotes.
  const Case cases[] = {
      {"a header line; 〒, a lost zero and full-width digits",
       "氏名,郵便番号,住所\n山田,100-0001,東京都\n鈴木,〒600042,北海道\n伊藤,１００－０００１,"
       "京都府\n",
       2,
       true,
       {{1, "0600042"}, {2, "5300001"}},
       "氏名,郵便番号,住所\n山田,100-0001,東京都\n鈴木,〒0600042,北海道\n伊藤,５３０－０００１,"
       "京都府\n"},
      {"quoted fields, line breaks inside quotes, padding, empty lines",
       "\"山田\n太郎\",\"100-0001\",\"東京都\n千代田区\"\n\n\"鈴木, 花子\", \"〒 600042\" "
       ",北海道\n\n",
       2,
       false,
       {{0, "1500001"}, {1, "0600042"}},
       "\"山田\n太郎\",\"150-0001\",\"東京都\n千代田区\"\n\n\"鈴木, 花子\", \"〒 0600042\" "
       ",北海道\n\n"},
      {"a stray quote, a comma at the end, an empty code, no break at the end",
       "高橋 \"次郎\",1000001,\n田中,,大阪府",
       2,
       false,
       {{0, "1500001"}, {1, "5300001"}},
       "高橋 \"次郎\",1500001,\n田中,5300001,大阪府"},
      {"a code split over two lines inside quotes",
       "a,\"100\n-0001\",x\n",
       2,
       false,
       {{0, "0600042"}},
       "a,\"060-0042\",x\n"},
      {"a quoted code whose padding text follows",
       "a,\"100-0001\" \tx\n",
       2,
       false,
       {{0, "0600042"}},
       "a,\"060-0042 \"\tx\n"},
      {"a quote after a tab is text, and stays so",
       "a\t\"1000001\n",
       2,
       false,
       {{0, "0600042"}},
       "a\t\"0600042\n"},
      {"the code in the last column, after tabs",
       "a\tb\t1000001\nc\td\t100-0001\n",
       3,
       false,
       {{1, "0600042"}},
       "a\tb\t1000001\nc\td\t060-0042\n"},
      {"no change", "a,1\n", 2, false, {}, "a,1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const std::string_view lineBreak : {"\r\n", "\n", "\r"}) {
      SCOPED_TRACE(lineBreak == "\r\n" ? "CR LF" : lineBreak == "\n" ? "LF" : "CR");
      for (const BookEncoding& encoding : Encodings) {
        SCOPED_TRACE(encoding.Name);
        const std::string original = Encode(WithBreaks(c.Book, lineBreak), encoding);
        CheckedBook book(original, c.Postal, c.Header);
        // The source describes the book only if the check finished; otherwise the corrected copy
        // would mean nothing.
        ASSERT_EQ(book.Run.Outcome, RunOutcome::Completed);
        // Value-initialised, so the number streamed on failure is defined even if
        // MakeCorrectedBook does not set it.
        FixRefusal refusal{};
        const std::optional<CorrectedBook> corrected =
            MakeCorrectedBook(original, book.Source, Changes(c.Codes), refusal);
        ASSERT_TRUE(corrected.has_value()) << static_cast<int>(refusal);
        EXPECT_EQ(corrected->Book, Encode(WithBreaks(c.Expect, lineBreak), encoding));
      }
    }
  }
}

TEST(CorrectedBookTest, CharactersTheCodePageLacksStayAsTheyWere) {
  // 𠮷 is no character of code page 932 (the check reads it as "?") and needs two UTF-16 units.
  const std::string book = "𠮷野,100-0001\r\n髙橋,1000001\r\n";
  // Code page 932 is left out because it cannot hold 𠮷 at all.
  for (const BookEncoding& encoding : {Encodings[1], Encodings[3], Encodings[4]}) {
    SCOPED_TRACE(encoding.Name);
    CheckedBook checked(Encode(book, encoding), 2, false);
    // Saves both the copy and the change list. On failure, the assertion prints the command-line
    // message for the status.
    const FixSaveResult saved =
        SaveCorrectedBook(checked.Source, Changes({{0, "0600042"}}), checked.Dir / "fixed.csv",
                          checked.Dir / "log.csv");
    ASSERT_EQ(saved.Status, FixSaveStatus::Saved)
        << Show(FixSaveMessage(saved, checked.Source, FixReader::CommandLine));
    // 𠮷 comes back as itself, not as the "?" the check read, and the untouched record keeps its
    // bytes.
    EXPECT_EQ(test::ReadBytes(checked.Dir / "fixed.csv"),
              Encode("𠮷野,060-0042\r\n髙橋,1000001\r\n", encoding));
    // The change list is code page 932, as the exports are.
    EXPECT_EQ(
        Show(test::ReadBytes(checked.Dir / "log.csv")),
        "行,氏名,旧郵便番号,新郵便番号,理由,決定\r\n1,?野,100-0001,060-0042,x,候補から選択\r\n");
  }
}

TEST(CorrectedBookTest, TheChangeListSaysWhereWhoWhatAndWhy) {
  const std::string book =
      Sj("氏名,氏名2,郵便番号\r\n山田,太郎,100-0001\r\n\r\n\"鈴木\r\n花子\",,\"〒600042\"\r\n"
         "\"田中, 誠\",\"\",\r\n");
  CheckedBook checked(book, 3, true);
  // The second name in the list comes from the result line's second field: map it.
  ColumnMap columns;
  columns[Role::Name] = 1;
  columns[Role::Name2] = 2;
  columns[Role::PostalCode] = 3;
  CheckRunHooks hooks;
  hooks.Diagnose = [](const DiagnosisInput&) { return ConversionErrorResult(); };
  // The check is rerun with a second name column mapped. Source points at the Run member, so it
  // sees these new results without being rebuilt.
  checked.Run = RunCheck(checked.Load.Book, columns, true, hooks);
  const std::vector<BookChange> changes = {
      {2, "5300001", TakenBy::Typed, Sj("郵便番号が空です")},
      {0, "1500001", TakenBy::SureSuggestion, Sj("町域が違います, \"渋谷\"")},
      {1, "0600042", TakenBy::Chosen, Sj("先頭の「0」が欠けています")},
  };
  FixRefusal refusal{};
  const auto corrected = MakeCorrectedBook(book, checked.Source, changes, refusal);
  ASSERT_TRUE(corrected.has_value());
  // Name and Name2 are joined with a space (山田 太郎), and a break inside a name is dropped (鈴木花子).
  // Fields holding a comma or a quote are quoted with doubled quotes. TakenBy shows as 確実な候補,
  // 候補から選択 or 入力.
  EXPECT_EQ(Show(corrected->ChangeList),
            "行,氏名,旧郵便番号,新郵便番号,理由,決定\r\n"
            "2,山田 太郎,100-0001,150-0001,\"町域が違います, \"\"渋谷\"\"\",確実な候補\r\n"
            "4,鈴木花子,〒600042,〒0600042,先頭の「0」が欠けています,候補から選択\r\n"
            "6,\"田中, 誠\",,530-0001,郵便番号が空です,入力\r\n");
  // In the copy only the three code fields change. The empty field gets 530-0001 in the book's
  // hyphenated form, and the quoted field stays quoted.
  EXPECT_EQ(Show(corrected->Book),
            "氏名,氏名2,郵便番号\r\n山田,太郎,150-0001\r\n\r\n\"鈴木\r\n花子\",,\"〒0600042\"\r\n"
            "\"田中, 誠\",\"\",530-0001\r\n");
}

TEST(CorrectedBookTest, TheSavedFilesAreNewAndTheBookStaysAsItWas) {
  const std::string original = Sj("山田,100-0001\r\n鈴木,600042\r\n");
  CheckedBook checked(original, 2, false);
  // The copy's name adds _修正済み before the extension, and only the last dot counts, so 住所録.v2.CSV
  // gives 住所録.v2_修正済み.csv. The list's name adds _変更一覧 to the copy's name.
  const std::string fixed = CorrectedBookPath(checked.Path);
  const std::string list = ChangeListPath(fixed);
  EXPECT_EQ(fixed, checked.Dir / "book_修正済み.csv");
  EXPECT_EQ(list, checked.Dir / "book_修正済み_変更一覧.csv");
  EXPECT_EQ(CorrectedBookPath("住所録.v2.CSV"), "住所録.v2_修正済み.csv");
  const FixSaveResult saved =
      SaveCorrectedBook(checked.Source, Changes({{1, "0600042"}}), fixed, list);
  ASSERT_EQ(saved.Status, FixSaveStatus::Saved);
  EXPECT_EQ(test::ReadBytes(fixed), Sj("山田,100-0001\r\n鈴木,0600042\r\n"));
  EXPECT_EQ(test::ReadBytes(checked.Path), original);
  // Saving again meets the files of the first save and writes nothing.
  const FixSaveResult again = SaveCorrectedBook(checked.Source, Changes({{0, "1500001"}}), fixed,
                                                checked.Dir / "other.csv");
  // The copy's path is taken, so the save reports Exists for it. It does not create other.csv, so
  // neither file of the pair is written.
  EXPECT_EQ(again.Status, FixSaveStatus::Exists);
  EXPECT_EQ(again.Path, fixed);
  EXPECT_FALSE(std::filesystem::exists(checked.Dir / "other.csv"));
  EXPECT_EQ(test::ReadBytes(fixed), Sj("山田,100-0001\r\n鈴木,0600042\r\n"));
}

// Each case spoils the book, its source or the target paths in one way and then saves. Status,
// refusal and message must match. No new file may appear, and the book must keep its bytes.
TEST(CorrectedBookTest, ASaveThatCannotBeMadeWritesNothing) {
  const std::string original = Sj("山田,100-0001\r\n鈴木,600042\r\n");
  struct Case {
    const char* Name;
    std::function<void(CheckedBook&)> Damage;
    FixSaveStatus Status;
    FixRefusal Refusal;
    const char* Message;  // what the command line says, UTF-8
  };
  // Per its name, the first case keeps the book's size and times. The Changed refusal therefore
  // cannot rest on those alone.
  const Case cases[] = {
      {"the book edited in place, its size and times kept",
       [](CheckedBook& b) { ASSERT_TRUE(test::RewriteInPlace(b.Path, Sj("山田,100-0002"))); },
       FixSaveStatus::Refused, FixRefusal::Changed, "は照合の後に変更されています"},
      {"the book grown",
       [](CheckedBook& b) { test::WriteBytes(b.Path, test::ReadBytes(b.Path) + "x,1\r\n"); },
       FixSaveStatus::Refused, FixRefusal::Changed, "もう一度読み込んで照合し直してください"},
      {"the book gone", [](CheckedBook& b) { std::filesystem::remove(b.Path); },
       FixSaveStatus::Refused, FixRefusal::Unreadable, "を読み込めないため"},
      {"a workbook", [](CheckedBook& b) { b.Source.Origin.IsWorkbook = true; },
       FixSaveStatus::Refused, FixRefusal::Workbook, "は Excel ブックのため"},
      {"a result list of another book",
       [](CheckedBook& b) {
         // static keeps the list alive after the lambda returns, since Source keeps only its
         // address.
         static ResultList other = NewResultList();
         other.Add("x,,1000001,,,,,?,y");
         b.Source.Results = &other;
       },
       FixSaveStatus::Refused, FixRefusal::NotChecked, "のレコードが照合の結果と合わない"},
      {"another postal column than the check read",
       [](CheckedBook& b) { b.Source.PostalColumn = 1; }, FixSaveStatus::Refused,
       FixRefusal::NotChecked, "照合の結果と合わない"},
      {"the copy's name taken",
       [](CheckedBook& b) { test::WriteBytes(b.Dir / "fixed.csv", "mine"); },
       FixSaveStatus::Exists,
       {},
       "fixed.csv」は既にあります。上書きはしません。"},
      {"the list's name taken",
       [](CheckedBook& b) { test::WriteBytes(b.Dir / "list.csv", "mine"); },
       FixSaveStatus::Exists,
       {},
       "list.csv」は既にあります。"},
      {"the list's folder missing",
       [](CheckedBook& b) {
         // Creating and then removing the folder leaves a path that does not exist, so the list
         // cannot be created there.
         std::filesystem::create_directory(b.Dir / "gone");
         std::filesystem::remove(b.Dir / "gone");
       },
       FixSaveStatus::Failed,
       {},
       "を作成できません（ファイルまたはフォルダーが見つかりません）。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    CheckedBook checked(original, 2, false);
    // `before` is read after the damage, so the book is compared with its spoiled bytes. A removed
    // book gives an empty `before`, which skips the last comparison.
    c.Damage(checked);
    const std::string before =
        std::filesystem::exists(checked.Path) ? test::ReadBytes(checked.Path) : "";
    // Only the Failed case aims the list into the missing folder. Every other case puts it beside
    // the book.
    const std::string listPath = c.Status == FixSaveStatus::Failed ? checked.Dir / "gone/list.csv"
                                                                   : checked.Dir / "list.csv";
    const FixSaveResult saved = SaveCorrectedBook(checked.Source, Changes({{1, "0600042"}}),
                                                  checked.Dir / "fixed.csv", listPath);
    EXPECT_EQ(saved.Status, c.Status);
    if (c.Status == FixSaveStatus::Refused) {
      EXPECT_EQ(saved.Refusal, c.Refusal);
    }
    const std::string message = Show(FixSaveMessage(saved, checked.Source, FixReader::CommandLine));
    EXPECT_NE(message.find(c.Message), std::string::npos) << message;
    // Every message, whatever the outcome, must end as a sentence with 。.
    EXPECT_TRUE(message.ends_with("。")) << message;
    // Nothing new but what the case put there itself.
    if (c.Status != FixSaveStatus::Exists) {
      EXPECT_FALSE(std::filesystem::exists(checked.Dir / "fixed.csv"));
      EXPECT_FALSE(std::filesystem::exists(listPath));
    } else {
      for (const char* name : {"fixed.csv", "list.csv"}) {
        const std::string path = checked.Dir / name;
        EXPECT_TRUE(!std::filesystem::exists(path) || test::ReadBytes(path) == "mine") << name;
      }
    }
    if (!before.empty()) {
      EXPECT_EQ(test::ReadBytes(checked.Path), before);
    }
    // After any outcome, no file whose name starts with .sorano- may be left in the folder.
    for (const auto& entry : std::filesystem::directory_iterator(checked.Dir.Path())) {
      EXPECT_FALSE(entry.path().filename().string().starts_with(".sorano-")) << entry.path();
    }
  }
}

TEST(CorrectedBookTest, ACopyThatCannotBeMadeFaithfullyIsRefused) {
  // A lone surrogate: read as "?" by the check, but no UTF-8 holds it.
  std::string lone = "\xFF\xFE" + ConvertEncoding("a,100-0001\r\n", "UTF-8", "UTF-16LE", "?");
  // Inserts a single UTF-16LE unit right after the mark: a high surrogate with no low surrogate
  // after it.
  lone.insert(2, "\x00\xD8", 2);
  struct Case {
    const char* Name;
    std::string Book;
    int Postal;
    FixRefusal Refusal;
    const char* Says;  // what the window says, UTF-8
  };
  const Case cases[] = {
      {"a UTF-16 book that cannot be written back unchanged", lone, 2, FixRefusal::Encoding,
       "UTF-16 として読み書きできない部分があるため、修正した住所録を保存できません！"},
      // The code goes on after its closing quote up to the tab, and the space after the tab is
      // a field of its own; written back quoted, the tab and the space would be padding.
      {"a copy that would read otherwise", "\"100\"0001\t \r\nb,1\r\n", 1, FixRefusal::Unwritable,
       "郵便番号を書き換えると読み方が変わるレコード"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    CheckedBook checked(c.Book, c.Postal, false);
    ASSERT_EQ(checked.Run.Outcome, RunOutcome::Completed);
    FixRefusal refusal{};
    // The optional converts to false when the copy is refused, and refusal says which refusal it
    // was.
    EXPECT_FALSE(MakeCorrectedBook(c.Book, checked.Source, Changes({{0, "0600042"}}), refusal));
    EXPECT_EQ(refusal, c.Refusal);
    // A result built by hand, so the window wording of each refusal can be checked without saving.
    FixSaveResult refused;
    refused.Status = FixSaveStatus::Refused;
    refused.Refusal = refusal;
    EXPECT_NE(Show(FixSaveMessage(refused, checked.Source, FixReader::Window)).find(c.Says),
              std::string::npos);
  }
  // In the second book, the other record is written as usual.
  CheckedBook checked(cases[1].Book, 1, false);
  FixRefusal refusal{};
  // The refusal belongs to the record. Changing only row 1, b,1, still makes a copy.
  EXPECT_TRUE(MakeCorrectedBook(cases[1].Book, checked.Source, Changes({{1, "0600042"}}), refusal));
}

}  // namespace
}  // namespace sorano
