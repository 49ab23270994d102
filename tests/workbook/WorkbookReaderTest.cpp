// Workbooks read as address books: fixtures saved by a real spreadsheet program, hand-made parts
// for what it does not write, and damaged, hostile and foreign files refused with a sentence.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stringlist/CommaText.h"
#include "support/AllocationLimit.h"
#include "support/TestSupport.h"
#include "WorkbookFixture.h"
#include "workbook/BookSource.h"
#include "workbook/WorkbookReader.h"

namespace sorano {
namespace {

using test::Show;
using test::Sj;

std::string Fixture(const std::string& name) {
  return std::string(SORANO_SOURCE_DIR) + "/tests/workbook/fixtures/" + name;
}

// Every line of `book` split into its fields, shown as UTF-8.
std::vector<std::vector<std::string>> Records(const AddressBook& book) {
  std::vector<std::vector<std::string>> records;
  for (int i = 0; i < book.Count(); ++i) {
    std::vector<std::string> fields;
    for (const std::string& f : SplitCommaText(book.Line(i))) fields.push_back(Show(f));
    records.push_back(fields);
  }
  return records;
}

using Rows = std::vector<std::vector<std::string>>;

LoadedBook LoadZip(const std::vector<test::ZipItem>& items, const SheetChoice& choice = {},
                   const WorkbookLimits& limits = {}) {
  const std::string bytes = test::MakeZip(items);
  return LoadWorkbookBytes(bytes, choice, limits);
}

Rows RecordsOf(const LoadedBook& loaded) {
  EXPECT_EQ(loaded.Load.Status, BookLoadStatus::Loaded) << Show(loaded.Load.Reason);
  return Records(loaded.Load.Book);
}

TEST(WorkbookReaderTest, ReadsWhatTheSpreadsheetShowsInEveryKindOfCell) {
  const LoadedBook loaded = LoadBook(Fixture("formats.xlsx"));
  ASSERT_TRUE(loaded.IsWorkbook);
  ASSERT_EQ(loaded.Sheets.size(), 3u);
  EXPECT_EQ(Show(loaded.Sheets[0]), "名簿");
  EXPECT_EQ(Show(loaded.Sheets[1]), "予備");
  EXPECT_EQ(loaded.Sheet, 0);
  const Rows expect = {
      {"氏名", "郵便番号", "住所", "住所2", "登録日", "会員", "宛名", "金額"},
      // The boolean column holds numbers as the spreadsheet saved them; the formula's cached
      // value stands; 1234.5 shows through #,##0.00.
      {"山田 太郎", "1000001", "東京都千代田区千代田1-1", "", "2024/5/1", "1", "山田 太郎様",
       "1,234.50"},
      // 600042 through 000-0000; the line break inside the address is gone; the era date; a
      // formula's number and a formula's boolean.
      {"佐藤, \"花子\"", "060-0042", "北海道札幌市中央区大通西1", "", "令和1年5月1日", "0", "3",
       "TRUE"},
      // The empty row is left out; the hidden row is read; a run of bold text joins the rest.
      {"鈴木", "1600022", "東京都新宿区歌舞伎町", "", "", "", "", ""},
      // A character outside code page 932 becomes "?"; the merged area keeps its first cell.
      {"?田", "1000999", "東京都千代田区どこか", "", "", "", "", ""},
  };
  EXPECT_EQ(RecordsOf(loaded), expect);
}

TEST(WorkbookReaderTest, TheSheetIsChosenByPositionNameOrNumber) {
  const struct {
    const char* Name;
    SheetChoice Choice;
    int Expect;
  } cases[] = {
      {"first by default", {}, 0},
      {"by position", {1, ""}, 1},
      {"by name", {-1, "予備"}, 1},
      {"by number", {-1, "2"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const LoadedBook loaded = LoadBook(Fixture("formats.xlsx"), c.Choice);
    EXPECT_EQ(loaded.Sheet, c.Expect);
    if (c.Expect == 1) {
      // The empty first column stays a field.
      EXPECT_EQ(RecordsOf(loaded), (Rows{{"", "郵便番号"}, {"", "8100001"}}));
    }
  }
}

TEST(WorkbookReaderTest, APlainCsvSavedAsWorkbookKeepsWhatTheSpreadsheetMadeOfIt) {
  // The spreadsheet took 0600042 for a number and dropped its zero, as users meet it.
  EXPECT_EQ(RecordsOf(LoadBook(Fixture("plain.xlsx"))),
            (Rows{{"氏名", "郵便番号", "住所"},
                  {"山田 太郎", "1000001", "東京都千代田区千代田1-1"},
                  {"佐藤, 花子", "600042", "北海道札幌市中央区大通西1"},
                  {"鈴木", "160-0022", "東京都新宿区歌舞伎町"}}));
}

TEST(WorkbookReaderTest, ReadsWhatOtherWritersPutInTheirParts) {
  const std::string shared =
      "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
      // Rich text runs are joined; the phonetic guide is no part of the text.
      "<si><r><t>東京都</t></r><r><rPr><b/></rPr><t xml:space=\"preserve\">千代田区 </t></r>"
      "<rPh sb=\"0\" eb=\"3\"><t>トウキョウト</t></rPh></si>"
      // Escaped characters: a tab, an escaped underscore, a pair of surrogates.
      "<si><t>a_x0009_b_x005F_x0041_c_xD842__xDFB7_</t></si>"
      "</sst>";
  const std::string styles =
      "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
      "<numFmts><numFmt numFmtId=\"170\" formatCode=\"000-0000\"/></numFmts>"
      "<cellStyleXfs><xf numFmtId=\"14\"/></cellStyleXfs>"
      "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"170\"/><xf numFmtId=\"14\"/></cellXfs>"
      "</styleSheet>";
  // A prefixed namespace, rows and cells without references, an inline string, an error, a
  // boolean, an ISO date, a value in a merged area's covered cell, cells out of order.
  const std::string sheet =
      "<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
      "<x:sheetData>"
      "<x:row><x:c t=\"s\"><x:v>0</x:v></x:c><x:c t=\"s\"><x:v>1</x:v></x:c>"
      "<x:c t=\"inlineStr\"><x:is><x:t>直接</x:t></x:is></x:c></x:row>"
      "<x:row><x:c s=\"1\"><x:v>600042</x:v></x:c><x:c t=\"e\"><x:v>#N/A</x:v></x:c>"
      "<x:c t=\"b\"><x:v>1</x:v></x:c><x:c t=\"d\" s=\"2\"><x:v>2024-05-01T00:00:00</x:v></x:c></x:row>"
      "<x:row r=\"5\"><x:c r=\"C5\"><x:v>3</x:v></x:c><x:c r=\"A5\"><x:v>1</x:v></x:c>"
      "<x:c r=\"B5\"><x:v>2</x:v></x:c></x:row>"
      "</x:sheetData><x:mergeCells><x:mergeCell ref=\"A5:B5\"/></x:mergeCells></x:worksheet>";
  const LoadedBook loaded = LoadZip(test::WorkbookItems({sheet}, shared, styles));
  EXPECT_EQ(RecordsOf(loaded), (Rows{{"東京都千代田区 ", "a\tb_x0041_c?", "直接", ""},
                                     {"060-0042", "#N/A", "TRUE", "2024/5/1"},
                                     {"1", "", "3", ""}}));
}

TEST(WorkbookReaderTest, APartBeyondPlainXmlIsReadWholeThroughExpatOnce) {
  // The quick reading gives up at the comment after the first row: what it had read is
  // forgotten, and expat reads the CDATA and the rest.
  const std::string sheet = test::SheetXml(
      "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a</t></is></c></row><!-- -->"
      "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t><![CDATA[<b>]]></t></is></c></row>");
  const std::string shared = "<sst><si><t>x</t></si><!-- --><si><t>y</t></si></sst>";
  const std::string sheet2 = test::SheetXml(
      "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>");
  EXPECT_EQ(RecordsOf(LoadZip(test::WorkbookItems({sheet}))), (Rows{{"a"}, {"<b>"}}));
  EXPECT_EQ(RecordsOf(LoadZip(test::WorkbookItems({sheet2}, shared))), (Rows{{"x", "y"}}));
}

TEST(WorkbookReaderTest, CellsReadAtOnceGiveWhatExpatGivesWhereverTheInflatedPiecesEnd) {
  // Rows of the cells read at once and of forms near them that are read as events, over more
  // than a megabyte of XML, so that pieces of the inflated part end inside tags, values and
  // references of every kind; the same sheet with a comment at its end is read by expat alone.
  const std::string styles =
      "<styleSheet><numFmts><numFmt numFmtId=\"170\" formatCode=\"000-0000\"/></numFmts>"
      "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"170\"/><xf numFmtId=\"14\"/></cellXfs>"
      "</styleSheet>";
  const std::string shared = "<sst><si><t>甲</t></si><si><t>乙&amp;丙</t></si></sst>";
  std::string rows;
  for (int r = 1; r <= 6000; ++r) {
    const std::string n = std::to_string(r);
    const std::string cells[] = {
        "<c r=\"A" + n + "\" t=\"s\"><v>" + std::to_string(r % 2) + "</v></c>",
        "<c r=\"B" + n + "\" s=\"1\"><v>" + std::to_string(r * 97 % 9999999) + "</v></c>",
        "<c r=\"C" + n + "\" t=\"s\" s=\"0\"><v>1</v></c>",
        "<c r=\"D" + n + "\" s=\"2\" t=\"n\"><v>4" + n + ".5</v></c>",
        "<c r=\"E" + n + "\"><v>-1.5E+" + std::to_string(r % 30) + "</v></c>",
        // Read as events: a space before '>', a value of another shape, an inline string, no
        // reference, a reference in lower case.
        "<c r=\"F" + n + "\" t=\"s\" ><v>0</v></c>",
        "<c r=\"G" + n + "\"><v>&#49;" + n + "</v></c>",
        "<c r=\"H" + n + "\" t=\"inlineStr\"><is><t>丁" + n + "</t></is></c>",
        "<c><v>" + n + "</v></c>",
        "<c r=\"j" + n + "\" t=\"b\"><v>1</v></c>",
    };
    rows += "<row r=\"" + n + "\">";
    // Each row leaves out a different cell, so that the rows differ in length.
    for (int c = 0; c < 10; ++c) {
      if (c != r % 11) rows += cells[c];
    }
    rows += "</row>";
  }
  const std::string sheet = test::SheetXml(rows);
  ASSERT_GT(sheet.size(), std::size_t{1} << 20);
  const Rows quick = RecordsOf(LoadZip(test::WorkbookItems({sheet}, shared, styles)));
  const Rows expat =
      RecordsOf(LoadZip(test::WorkbookItems({test::SheetXml(rows, "<!-- -->")}, shared, styles)));
  ASSERT_EQ(quick.size(), 6000u);
  // The first row leaves out the second cell.
  EXPECT_EQ(quick[0], (Rows{{"乙&丙", "", "乙&丙", "1900/2/10", "-15", "甲", "11", "丁1", "1",
                            "TRUE"}}[0]));
  EXPECT_EQ(quick[1][1], "000-0194");
  EXPECT_TRUE(quick == expat);
}

TEST(WorkbookReaderTest, EveryRecordSplitsIntoItsCellsWhateverTheyHold) {
  // Quotes, commas, blanks and spaces of every kind are written so that the split gives them
  // back, and a row of the widest sheet's width.
  const std::string sheet = test::SheetXml(
      "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>\"a\",b</t></is></c>"
      "<c r=\"B1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">  x  </t></is></c>"
      "<c r=\"C1\" t=\"inlineStr\"><is><t>\"</t></is></c></row>"
      "<row r=\"2\"><c r=\"E2\" t=\"inlineStr\"><is><t>e</t></is></c></row>"
      "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>&#13;&#10;</t></is></c></row>");
  EXPECT_EQ(RecordsOf(LoadZip(test::WorkbookItems({sheet}))),
            (Rows{{"\"a\",b", "  x  ", "\"", "", ""}, {"", "", "", "", "e"}}));
}

TEST(WorkbookReaderTest, AnInlineCellWithoutItsTextIsEmptyNotTheCellBefore) {
  // No spreadsheet writes the value of an inline cell in <v>, but a generator may.
  const std::string sheet = test::SheetXml(
      "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a</t></is></c>"
      "<c r=\"B1\" t=\"inlineStr\"><v>b</v></c></row>");
  EXPECT_EQ(RecordsOf(LoadZip(test::WorkbookItems({sheet}))), (Rows{{"a"}}));
}

TEST(WorkbookReaderTest, AStringItemInsideAnUnfinishedOneTakesItsPlace) {
  // Well-formed, though no writer makes it: the inner item stands, its escapes replaced once.
  const std::string shared = "<sst><si><t>a</t><si><t>b</t></si></si><si><t>c</t></si></sst>";
  const std::string sheet = test::SheetXml(
      "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
      "<c r=\"C1\" t=\"inlineStr\"><is><t>z</t><is><t>_x005F_x0041_</t></is></is></c></row>");
  EXPECT_EQ(RecordsOf(LoadZip(test::WorkbookItems({sheet}, shared))),
            (Rows{{"b", "c", "_x0041_"}}));
}

struct Refusal {
  const char* Name;
  std::string Bytes;
  WorkbookProblem Expect;
  const char* Words;  // a part of the sentence (UTF-8)
};

// A compound file holding one directory entry named `name`, as Excel 97-2003 and encrypted
// workbooks are made.
std::string CompoundFile(const std::u16string& name) {
  std::string bytes = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
  bytes.resize(512 + 128, '\0');
  for (std::size_t k = 0; k < name.size(); ++k) {
    bytes[512 + 2 * k] = static_cast<char>(name[k] & 0xFF);
    bytes[512 + 2 * k + 1] = static_cast<char>(name[k] >> 8);
  }
  bytes[512 + 0x40] = static_cast<char>((name.size() + 1) * 2);
  bytes[512 + 0x42] = 2;
  return bytes;
}

TEST(WorkbookReaderTest, RefusesWhatIsNoReadableWorkbookWithASentence) {
  const std::string good = test::MakeZip(test::WorkbookItems({test::SheetXml(
      "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>")}));
  auto without = [](std::vector<test::ZipItem> items, const std::string& name) {
    std::erase_if(items, [&](const test::ZipItem& i) { return i.Name == name; });
    return test::MakeZip(items);
  };
  auto items = test::WorkbookItems({test::SheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>")});
  std::vector<test::ZipItem> encrypted = items;
  for (auto& i : encrypted) i.Encrypted = i.Name.ends_with("sheet1.xml");
  std::vector<test::ZipItem> xlsb = items;
  for (auto& i : xlsb) {
    if (i.Name == "_rels/.rels") {
      i.Content = "<Relationships><Relationship Id=\"r\" Type=\"http://x/officeDocument\" "
               "Target=\"xl/workbook.bin\"/></Relationships>";
    }
  }
  std::vector<test::ZipItem> doctype = items;
  for (auto& i : doctype) {
    if (i.Name.ends_with("sheet1.xml")) {
      i.Content = "<?xml version=\"1.0\"?><!DOCTYPE worksheet [<!ENTITY a \"aaaa\">]><worksheet/>";
    }
  }
  std::vector<test::ZipItem> document = items;
  for (auto& i : document) {
    if (i.Name == "xl/workbook.xml") i.Content = "<document/>";
  }
  std::vector<test::ZipItem> chartOnly = items;
  for (auto& i : chartOnly) {
    if (i.Name == "xl/_rels/workbook.xml.rels") {
      i.Content = "<Relationships><Relationship Id=\"rId1\" Type=\"http://x/chartsheet\" "
               "Target=\"chartsheets/sheet1.xml\"/></Relationships>";
    }
  }
  const Refusal cases[] = {
      {"Excel 97-2003", CompoundFile(u"Workbook"), WorkbookProblem::OldExcelFormat, "97-2003"},
      {"encrypted workbook", CompoundFile(u"EncryptedPackage"), WorkbookProblem::Encrypted,
       "パスワード"},
      {"another compound file", CompoundFile(u"WordDocument"), WorkbookProblem::NotWorkbook,
       "Excel ブックではありません"},
      {"encrypted entry", test::MakeZip(encrypted), WorkbookProblem::Encrypted, "暗号化"},
      {"cut short", good.substr(0, good.size() / 2), WorkbookProblem::Damaged, "途中で切れて"},
      {"a broken part", without(items, "xl/workbook.xml"), WorkbookProblem::Damaged, "workbook.xml"},
      {"a zip of something else", test::MakeZip({{"readme.txt", "hello"}}),
       WorkbookProblem::NotWorkbook, "ではありません"},
      {"an OpenDocument spreadsheet",
       test::MakeZip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}}),
       WorkbookProblem::NotWorkbook, ".ods"},
      {"a binary workbook", test::MakeZip(xlsb), WorkbookProblem::NotWorkbook, ".xlsb"},
      {"a word-processing document", test::MakeZip(document), WorkbookProblem::NotWorkbook,
       "ではありません"},
      {"a document type", test::MakeZip(doctype), WorkbookProblem::Damaged, "文書型宣言"},
      {"chart sheets only", test::MakeZip(chartOnly), WorkbookProblem::NoSheet, "ワークシート"},
      {"an empty sheet", test::MakeZip(test::WorkbookItems({test::SheetXml("<row r=\"1\"/>")})),
       WorkbookProblem::EmptySheet, "値の入ったセルがありません"},
      {"a cell beyond the sheet",
       test::MakeZip(test::WorkbookItems({test::SheetXml("<row><c r=\"XFE1\"><v>1</v></c></row>")})),
       WorkbookProblem::Damaged, "XFE1"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.Name);
    const LoadedBook loaded = LoadWorkbookBytes(c.Bytes);
    EXPECT_TRUE(loaded.IsWorkbook);
    EXPECT_EQ(loaded.Load.Status, BookLoadStatus::Unreadable);
    ASSERT_TRUE(loaded.Problem.has_value());
    EXPECT_EQ(*loaded.Problem, c.Expect);
    EXPECT_NE(Show(loaded.Load.Reason).find(c.Words), std::string::npos) << Show(loaded.Load.Reason);
    EXPECT_EQ(loaded.Load.Book.Count(), 0);
  }
}

TEST(WorkbookReaderTest, TheRealSpreadsheetsOldFormatIsRefusedWithTheWayOut) {
  const LoadedBook loaded = LoadBook(Fixture("formats.xls"));
  ASSERT_TRUE(loaded.Problem.has_value());
  EXPECT_EQ(*loaded.Problem, WorkbookProblem::OldExcelFormat);
  EXPECT_NE(Show(loaded.Load.Reason).find("「Excel ブック (*.xlsx)」"), std::string::npos);
}

TEST(WorkbookReaderTest, ANameOrNumberOfNoSheetIsRefusedNamingTheSheets) {
  for (const SheetChoice& choice : {SheetChoice{-1, "ない"}, SheetChoice{-1, "4"}, SheetChoice{7, ""}}) {
    SCOPED_TRACE(choice.Asked);
    const LoadedBook loaded = LoadBook(Fixture("formats.xlsx"), choice);
    ASSERT_TRUE(loaded.Problem.has_value());
    EXPECT_EQ(*loaded.Problem, WorkbookProblem::SheetMissing);
    EXPECT_NE(Show(loaded.Load.Reason).find("「名簿」「予備」「空」"), std::string::npos);
    // The sheets are known all the same, for a choice.
    EXPECT_EQ(loaded.Sheets.size(), 3u);
  }
}

TEST(WorkbookReaderTest, AnEmptySheetIsToldButTheOtherSheetsStayOnOffer) {
  const LoadedBook loaded = LoadBook(Fixture("formats.xlsx"), {2, ""});
  ASSERT_TRUE(loaded.Problem.has_value());
  EXPECT_EQ(*loaded.Problem, WorkbookProblem::EmptySheet);
  EXPECT_EQ(Show(loaded.Load.Reason), "シート「空」には値の入ったセルがありません。");
  EXPECT_EQ(loaded.Sheet, 2);
  EXPECT_EQ(loaded.Sheets.size(), 3u);
}

TEST(WorkbookReaderTest, APartBeyondItsLimitIsRefusedBeforeItIsInflated) {
  const std::string rows(200000, ' ');
  auto items = test::WorkbookItems({test::SheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>" + rows)});
  for (auto& i : items) i.Deflate = true;
  WorkbookLimits small;
  small.SheetBytes = 100000;
  // As declared.
  LoadedBook loaded = LoadZip(items, {}, small);
  ASSERT_TRUE(loaded.Problem.has_value());
  EXPECT_EQ(*loaded.Problem, WorkbookProblem::TooLarge);
  EXPECT_NE(Show(loaded.Load.Reason).find("sheet1.xml"), std::string::npos);
  // Declared far beyond any limit: refused without reading it.
  for (auto& i : items) {
    if (i.Name.ends_with("sheet1.xml")) i.DeclaredSize = 0xFFFFFFF0u;
  }
  loaded = LoadZip(items);
  ASSERT_TRUE(loaded.Problem.has_value());
  EXPECT_EQ(*loaded.Problem, WorkbookProblem::TooLarge);
  // Declared just within the limit but small: no room is made for what is not there.
  for (auto& i : items) {
    if (i.Name.ends_with("sheet1.xml")) i.DeclaredSize = (1u << 30) - 1;
  }
  {
    test::AllocationLimit most(64 << 20);
    loaded = LoadZip(items);
  }
  EXPECT_TRUE(loaded.Load.Status == BookLoadStatus::Loaded ||
              loaded.Problem == WorkbookProblem::Damaged);
  // Declared small but inflating beyond: never more than the limit is inflated.
  for (auto& i : items) {
    if (i.Name.ends_with("sheet1.xml")) i.DeclaredSize = 1000;
  }
  loaded = LoadZip(items, {}, small);
  ASSERT_TRUE(loaded.Problem.has_value());
  EXPECT_TRUE(*loaded.Problem == WorkbookProblem::TooLarge ||
              *loaded.Problem == WorkbookProblem::Damaged);
}

TEST(WorkbookReaderTest, ACsvNamedLikeAWorkbookIsReadAsCsvAndTheReverse) {
  test::TempDir dir;
  test::WriteBytes(dir / "book.xlsx", Sj("氏名,郵便番号\r\n山田,1000001\r\n"));
  const LoadedBook csv = LoadBook(dir / "book.xlsx");
  EXPECT_FALSE(csv.IsWorkbook);
  EXPECT_EQ(Records(csv.Load.Book), (Rows{{"氏名", "郵便番号"}, {"山田", "1000001"}}));
  test::WriteBytes(dir / "book.csv", test::ReadBytes(Fixture("plain.xlsx")));
  const LoadedBook workbook = LoadBook(dir / "book.csv");
  EXPECT_TRUE(workbook.IsWorkbook);
  EXPECT_EQ(workbook.Load.Book.Count(), 4);
}

TEST(WorkbookReaderTest, TheKindIsTakenFromTheFirstBytes) {
  EXPECT_EQ(DetectBookFileKind("PK\x03\x04rest"), BookFileKind::Zip);
  EXPECT_EQ(DetectBookFileKind(std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)),
            BookFileKind::Compound);
  EXPECT_EQ(DetectBookFileKind("PK,1000001"), BookFileKind::Text);
  EXPECT_EQ(DetectBookFileKind(""), BookFileKind::Text);
}

TEST(WorkbookReaderTest, DecodesTheEscapesOfOfficeXml) {
  EXPECT_EQ(DecodeXmlEscapes("a_x000D__x000A_b"), "a\r\nb");
  EXPECT_EQ(DecodeXmlEscapes("_x005F_x0041_"), "_x0041_");
  EXPECT_EQ(DecodeXmlEscapes("_xD842__xDFB7_"), "\xF0\xA0\xAE\xB7");
  EXPECT_EQ(DecodeXmlEscapes("_xDFB7_"), "\xEF\xBF\xBD");
  EXPECT_EQ(DecodeXmlEscapes("_x12_ _xZZZZ_"), "_x12_ _xZZZZ_");
}

}  // namespace
}  // namespace sorano
