// The quick reader of plain XML: it tells what expat tells of the forms spreadsheet programs
// write, however the part is cut into pieces, and gives up on everything else.

#include <gtest/gtest.h>

#include <string>

#include "XmlEvents.h"

namespace sorano {
namespace {

using test::ExpatEvents;
using test::ScannedEvents;

// Every way of cutting `xml` into pieces of one size.
void ExpectReadAsExpatReadsIt(const std::string& xml) {
  // An empty optional means expat rejects the text; ASSERT_TRUE leaves only this helper, so the
  // calling test goes on to its next case.
  const auto expat = ExpatEvents(xml);
  ASSERT_TRUE(expat.has_value()) << "expat refuses it";
  // Piece 1 feeds one byte at a time, cutting every UTF-8 sequence, reference and tag; size + 1 is
  // larger than the text, so the last pass reads it whole.
  for (std::size_t piece = 1; piece <= xml.size() + 1; ++piece) {
    SCOPED_TRACE(piece);
    // Events are compared as the text that each reader gives, and they must match expat's for
    // every cut.
    EXPECT_EQ(ScannedEvents(xml, piece), expat);
  }
}

TEST(PlainXmlTest, ReadsWhatSpreadsheetsWriteAsExpatReadsIt) {
  const struct {
    const char* Name;
    std::string Xml;
  } cases[] = {
      {"a sheet as one program writes it",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
       "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
       "<sheetData><row r=\"1\" spans=\"1:2\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
       "<c r=\"B1\" s=\"1\"><v>600042</v></c></row></sheetData></worksheet>"},
      {"prefixes, single quotes, attributes in any order, white space inside tags",
       "\xEF\xBB\xBF<?xml version='1.0' encoding='utf-8'?>\n<x:worksheet xmlns:x='urn:x' >"
       "<x:row r = '2'><x:c s='3' t=\"inlineStr\"\tr='B2' ><x:is><x:t>東京都</x:t></x:is></x:c>"
       "<x:c/><x:c /></x:row ></x:worksheet >\n"},
      {"references and line ends in text",
       "<si><t xml:space=\"preserve\">a &amp; b &lt;&gt; &quot;&apos; &#13;&#10;&#x41;&#x1F600;"
       "&#12354; x\r\ny\rz ]] > ]</t></si>"},
      {"references and white space in values",
       "<c a=\"1&amp;2&#x9;3\" b='\t x\r\ny\nz\r' c=\"&quot;'&gt;]]>\"/>"},
      {"characters of every length", "<t>a\xC3\xA9\xE3\x81\x82\xF0\xA0\xAE\xB7\xEF\xBF\xBD</t>"},
      {"no declaration", "<a><b>x</b></a>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectReadAsExpatReadsIt(c.Xml);
  }
  // In five-byte pieces: &#x9; stays a tab, while a literal tab, CR, LF or CR LF in a value each
  // becomes one space, so b='\t x\r\ny\nz\r' reads as "  x y z ".
  EXPECT_EQ(ScannedEvents(cases[3].Xml, 5), "<c a=1&2\t3 b=  x y z  c=\"'>]]>></c>");
}

// The quick reader must decline each of these; ExpatReads records whether expat itself accepts the
// text, so rows marked true are ones left for expat to read.
TEST(PlainXmlTest, GivesUpOnAnythingElseForExpatToDecide) {
  const struct {
    const char* Name;
    std::string Xml;
    bool ExpatReads;
  } cases[] = {
      {"a document type", "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", false},
      {"a comment", "<a><!-- note --><b/></a>", true},
      {"CDATA", "<a><![CDATA[<b>]]></a>", true},
      {"a processing instruction", "<a><?pi x?></a>", true},
      {"a name beyond ASCII", "<a><名前/></a>", true},
      {"another encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9</a>", true},
      {"an unknown entity", "<a>&nbsp;</a>", false},
      {"a character reference to no character", "<a>&#0;</a>", false},
      {"a reference without its end", "<a>&amp</a>", false},
      {"ends that do not match", "<a><b></a></b>", false},
      {"cut short", "<a><b>text</b>", false},
      {"two roots", "<a/><b/>", false},
      {"text outside the root", "<a/>text", false},
      {"nothing", "", false},
      {"'<' in a value", "<a b=\"<\"/>", false},
      {"an attribute twice", "<a b=\"1\" b=\"2\"/>", false},
      {"attributes run together", "<a b=\"1\"c=\"2\"/>", false},
      {"a value without quotes", "<a b=1/>", false},
      {"a malformed UTF-8 sequence", "<a>\xE3\x81</a>", false},
      {"an overlong UTF-8 sequence", "<a>\xC0\xAF</a>", false},
      {"a surrogate", "<a>\xED\xA0\x80</a>", false},
      {"U+FFFF", "<a>\xEF\xBF\xBF</a>", false},
      {"a control character", "<a>\x01</a>", false},
      {"]]> in text", "<a>]]></a>", false},
      {"a declaration not at the start", " <?xml version=\"1.0\"?><a/>", false},
      {"another version", "<?xml version=\"1.1\"?><a/>", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Declining must not depend on the cut: one byte at a time, seven bytes, and the whole text at
    // once.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, c.Xml.size() + 1}) {
      EXPECT_EQ(ScannedEvents(c.Xml, piece), std::nullopt) << piece;
    }
    // Keeps the ExpatReads column true to what expat actually does.
    EXPECT_EQ(ExpatEvents(c.Xml).has_value(), c.ExpatReads);
  }
}

}  // namespace
}  // namespace sorano
