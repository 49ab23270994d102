// A new postal code written in the form of the field it replaces, in code page 932 and UTF-8.

#include <gtest/gtest.h>

#include "fix/CodeForm.h"
#include "stringlist/Cp932.h"
#include "support/TestSupport.h"

namespace sorano {
namespace {

using test::Show;
using test::Sj;

// One row of the table below. Field is given in UTF-8, and Sj turns it into code page 932 for the
// Cp932 pass.
struct FormCase {
  const char* Name;
  const char* Field;   // UTF-8
  const char* Expect;  // UTF-8; empty: no digit, no rewrite
};

// Every row rewrites to 0600042, and several parts of the field keep their form: 〒, hyphen or
// space separators, full width, kanji numerals, surrounding blanks and a trailing note. A field
// with a lost leading zero comes back with seven digits. A code written twice becomes one code,
// with a hyphen.
const FormCase FormCases[] = {
    {"seven digits", "1000001", "0600042"},
    {"with a hyphen", "100-0001", "060-0042"},
    {"with 〒", "〒100-0001", "〒060-0042"},
    {"〒 and a space", "〒 100-0001", "〒 060-0042"},
    {"full-width digits and hyphen", "１００－０００１", "０６０－００４２"},
    {"full-width with 〒 and a long vowel mark", "〒１００ー０００１", "〒０６０ー００４２"},
    {"a lost leading zero", "600042", "0600042"},
    {"a lost leading zero with a hyphen", "60-0042", "060-0042"},
    {"kanji numerals", "一〇〇－〇〇〇一", "〇六〇－〇〇四二"},
    {"blanks around", " 100-0001 ", " 060-0042 "},
    {"a note after it", "100-0001（自宅）", "060-0042（自宅）"},
    {"written twice", "810-0001 810-0001", "060-0042"},
    {"a space as the separator", "100 0001", "060 0042"},
    {"no digit", "なし", ""},
    {"empty", "", ""},
};

TEST(CodeFormTest, TheNewCodeTakesTheFieldsForm) {
  for (const FormCase& c : FormCases) {
    SCOPED_TRACE(c.Name);
    // Both byte forms must show the same UTF-8 text. The rewrite therefore has to follow
    // characters, not the byte positions of one encoding.
    const std::optional<std::string> cp932 = RewriteCode(Sj(c.Field), "0600042", FieldBytes::Cp932);
    const std::optional<std::string> utf8 = RewriteCode(c.Field, "0600042", FieldBytes::Utf8);
    // A field without digits gives no value at all rather than an empty string, and the same holds
    // in both encodings.
    if (*c.Expect == '\0') {
      EXPECT_FALSE(cp932.has_value());
      EXPECT_FALSE(utf8.has_value());
      continue;
    }
    ASSERT_TRUE(cp932 && utf8);
    EXPECT_EQ(Show(*cp932), c.Expect);
    EXPECT_EQ(*utf8, c.Expect);
  }
}

// The book's form is used only when the field holds no digits. If the book's form is empty or
// holds no digits, the code comes out as three digits, an ASCII hyphen and four digits, e.g.
// 060-0042.
TEST(CodeFormTest, AFieldWithoutDigitsTakesTheBooksForm) {
  using namespace std::literals;
  struct Case {
    const char* Name;
    std::string_view Field;
    const char* BookForm;
    const char* Expect;
  };
  const Case cases[] = {
      {"the book's form", "", "〒150-0001", "〒060-0042"},
      {"a word replaced whole", "不明", "１５００００１", "０６０００４２"},
      {"no form known", "", "", "060-0042"},
      {"a form without digits", "", "なし", "060-0042"},
      {"the field's own form wins", "100-0001", "〒１５０００００１", "060-0042"},
      // A NUL ends what the check reads of a field: the form would read as 060 alone.
      {"a form that would read otherwise",
       "1\0"
       "00-0001"sv,
       "", "060-0042"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The field may hold an embedded NUL. Sj receives it as a string_view, and the UTF-8 pass
    // passes it through unchanged.
    EXPECT_EQ(Show(WriteCodeInForm(Sj(c.Field), "0600042", FieldBytes::Cp932, Sj(c.BookForm))),
              c.Expect);
    EXPECT_EQ(WriteCodeInForm(c.Field, "0600042", FieldBytes::Utf8, c.BookForm), c.Expect);
  }
}

// CommonCodeForm returns the most frequent form among seven-digit code fields, and the first one
// seen wins a tie. Full-width and ASCII digits count as different forms. Codes of five or six
// digits are not counted. A form found only in fields holding a comma or a quote is not chosen.
// With no usable field, the result is empty.
TEST(CodeFormTest, TheBooksFormIsItsMostCommonOne) {
  struct Case {
    const char* Name;
    std::vector<std::string> Fields;  // UTF-8
    const char* Expect;
  };
  const Case cases[] = {
      {"the most common", {"100-0001", "〒150-0001", "", "〒530-0001", "不明"}, "〒150-0001"},
      {"a tie goes to the first", {"1000001", "100-0001"}, "1000001"},
      {"the kind of digit counts", {"１００－０００１", "100-0001", "150-0001"}, "100-0001"},
      {"codes of other lengths do not count", {"12345", "600042", "1000001"}, "1000001"},
      {"a form only a quoted field holds is not lent",
       {"100-0001, 自宅", "\"100-0001", "100-0001, 自宅", "1000001"},
       "1000001"},
      {"none", {"", "不明"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::string> fields;
    // The fields are converted to code page 932 before the call. The string_views point into
    // `fields`, which outlives the call.
    for (const std::string& f : c.Fields) fields.push_back(Sj(f));
    EXPECT_EQ(Show(CommonCodeForm(std::vector<std::string_view>(fields.begin(), fields.end()))),
              c.Expect);
  }
}

}  // namespace
}  // namespace sorano
