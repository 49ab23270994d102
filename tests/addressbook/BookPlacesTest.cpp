// Where a book's records and fields stand in its own text: the same records and fields as the
// preparation reads, with the line each record starts on.

#include "addressbook/BookPlaces.h"

#include <gtest/gtest.h>

#include "addressbook/AddressBookText.h"
#include "addressbook/PackedLines.h"
#include "stringlist/CommaText.h"
#include "support/TestSupport.h"

namespace sorano {
namespace {

using test::Sj;

// Books with every way the reader treats a record.
const std::pair<const char*, std::string> Books[] = {
    {"plain lines", "a,1000001,x\r\nb,100-0001,y\r\n"},
    {"LF, CR and no break at the end", "a,1\nb,2\rc,3"},
    {"empty lines between and around", "\r\n\r\na,1\r\n\r\n\nb,2\r\n\r\n"},
    {"quoted fields with line breaks",
     Sj("\"山田\r\n太郎\",\"100\r\n-0001\",x\r\n\"a\"\"\nb\",2\n")},
    {"padding around quotes and text after them", "a, \"1\" ,x\r\nb,\"10\"01 ,y\r\n"},
    {"a stray quote and spaces inside unquoted fields", "a\"b, 1 2 ,c\r\nd,3,e\r\n"},
    {"tabs separate fields", "a\t1\tx\r\n\tb,2\r\n"},
    {"a comma at the end encloses an empty field", "a,\r\nb,,\r\n"},
    {"a line of blanks is a record", "\t\r\n   \r\na,1\r\n"},
    {"an unclosed quote runs to the end", "a,1\r\n\"b\r\n,2\r\n"},
    {"code page 932 text", Sj("氏名,〒\r\n鈴木,〒６００ー００４２\r\n表,ソ\r\n")},
    {"UTF-8 text", "氏名,〒\r\n鈴木,〒６００ー００４２\r\n𠮷野,1\r\n"},
};

// For every sample book and columns 1 to 4, the places found in the raw text must agree record by
// record with the lines PrepareAddressBookText yields. A column past a record's last field must
// come back with HasField false.
TEST(BookPlacesTest, TheFieldsFoundAreThoseThePreparedLinesHold) {
  for (const auto& [name, text] : Books) {
    SCOPED_TRACE(name);
    const PackedLines lines = PackedLines::FromText(PrepareAddressBookText(text));
    for (int column = 1; column <= 4; ++column) {
      SCOPED_TRACE(column);
      const std::vector<RecordPlace> places = LocateRecordField(text, column);
      // There is one place per prepared record. Empty lines give no record, so they get no place
      // either.
      ASSERT_EQ(places.size(), static_cast<std::size_t>(lines.Count()));
      for (int k = 0; k < lines.Count(); ++k) {
        const std::vector<std::string> fields = SplitCommaText(lines.Line(k));
        const RecordPlace& place = places[static_cast<std::size_t>(k)];
        // HasField is true exactly when the prepared record has at least `column` fields. For
        // example, "b,2" has a column 2 but no column 3.
        ASSERT_EQ(place.HasField, static_cast<std::size_t>(column) <= fields.size()) << k;
        if (!place.HasField) continue;
        const FieldSpan span = place.Field;
        // The span must lie inside the text before it is cut out. Otherwise substr would read past
        // the book.
        ASSERT_LE(span.End, text.size());
        // FieldValue turns the raw span (quotes, padding, doubled quotes) into the value the
        // prepared line's split holds for that column.
        EXPECT_EQ(FieldValue(std::string_view(text).substr(span.Begin, span.End - span.Begin)),
                  fields[static_cast<std::size_t>(column - 1)])
            << k;
        // Quoted is expected exactly when the span is non-empty and starts with a quote character,
        // so an empty span is never quoted.
        EXPECT_EQ(span.Quoted, span.End > span.Begin && text[span.Begin] == '"');
        // Value carries the already-read field, so callers need not call FieldValue on the span
        // themselves.
        EXPECT_EQ(place.Value, fields[static_cast<std::size_t>(column - 1)]) << k;
      }
    }
  }
}

TEST(BookPlacesTest, EachRecordTellsTheLineItStartsOn) {
  const std::string text = Sj("氏名,〒\r\n\r\n\"山田\r\n太郎\",1000001\n\r\"鈴木\",\r\n2\r\n");
  const std::vector<RecordPlace> places = LocateRecordField(text, 2);
  ASSERT_EQ(places.size(), 4u);
  const std::size_t lines[] = {1, 3, 6, 7};
  const std::string fields[] = {Sj("〒"), "1000001", "", "2"};
  for (std::size_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(places[k].Line, lines[k]);
    const FieldSpan span = places[k].Field;
    // The last record, "2", has a single field and so has no column 2.
    EXPECT_EQ(places[k].HasField, k != 3);
    if (places[k].HasField) {
      // The third record's trailing comma encloses an empty second field, so its span is empty.
      EXPECT_EQ(text.substr(span.Begin, span.End - span.Begin), fields[k]);
    }
  }
}

}  // namespace
}  // namespace sorano
