// The texts numbers show under their formats: postal codes, dates, eras, times, grouping,
// decimals, percent, exponents, fractions, sections and conditions.

#include <gtest/gtest.h>

#include "workbook/NumberFormat.h"

namespace sorano {
namespace {

// One row of the table: a value, the format code applied to it, and the text expected.
struct Case {
  double Value;
  const char* Code;
  const char* Expect;
};

TEST(NumberFormatTest, ShowsWhatTheSpreadsheetShows) {
  // Rows to note: 12345678 under 000-0000 keeps its extra digit on the left (1234-5678); 0.5 and
  // 2.5 under 0 round away from zero to 1 and 3; -0.4 keeps its sign as -0; serial 60 shows the
  // 1900/2/29 that the 1900 system counts, so 61 is 1900/3/1.
  const Case cases[] = {
      // Postal codes stored as numbers.
      {1000001, "0000000", "1000001"},
      {600042, "0000000", "0600042"},
      {600042, "000-0000", "060-0042"},
      {600042, "000\\-0000", "060-0042"},
      {1000001, "000-0000", "100-0001"},
      {12345678, "000-0000", "1234-5678"},
      {600042, "General", "600042"},
      {600042, "\"〒\"000-0000", "〒060-0042"},
      {42, "#-###", "-42"},
      // Plain numbers.
      {1234.5, "#,##0.00", "1,234.50"},
      {1234567, "#,##0", "1,234,567"},
      {-1234567, "#,##0", "-1,234,567"},
      {0, "#,##0", "0"},
      {0.5, "0", "1"},
      {2.5, "0", "3"},
      {-0.4, "0", "-0"},
      {3.14159, "0.00", "3.14"},
      {2.675, "0.00", "2.68"},
      {1.5, "0.0#", "1.5"},
      {1.25, "0.###", "1.25"},
      {7, "0.##", "7."},
      {1234567, "#,##0,", "1,235"},
      {0.256, "0.0%", "25.6%"},
      {12345, "0.00E+00", "1.23E+04"},
      {0.00012, "0.0E+0", "1.2E-4"},
      {12345, "##0.0E+0", "12.3E+3"},
      {1.5, "# ?/?", "1 1/2"},
      {0.75, "# ?\?/?\?", " 3/4"},
      // A number too large for a fraction, as the fuzzer found it.
      {1e300, "# ?/?", "1E+300"},
      {-5, "0;(0)", "(5)"},
      {0, "0;(0);\"ゼロ\"", "ゼロ"},
      {-5, "[Red]0;[Blue]-0", "-5"},
      {150, "[>=100]\"多い\";[<0]\"負\";0", "多い"},
      {5, "[>=100]\"多い\";[<0]\"負\";0", "5"},
      {1234, "[$¥-411]#,##0", "¥1,234"},
      {5, "_(0_)", " 5 "},
      {5, "* 0", "5"},
      {5, ";;;", ""},
      {5, "\"件数：\"General", "件数：5"},
      // General itself.
      {1e20, "General", "1E+20"},
      {0.1 + 0.2, "General", "0.3"},
      {-12.5, "General", "-12.5"},
      {123456789012345.0, "General", "123456789012345"},
      // Dates and times (1900 system).
      {45413, "yyyy/m/d", "2024/5/1"},
      {45413, "yyyy-mm-dd", "2024-05-01"},
      {45413, "YYYY/MM/DD", "2024/05/01"},
      {45413, "d-mmm-yy", "1-May-24"},
      {45413, "mmmm d, yyyy (dddd)", "May 1, 2024 (Wednesday)"},
      {45413, "m月d日(aaa)", "5月1日(水)"},
      {45413, "aaaa", "水曜日"},
      {43586, "[$-1030411]ggge\\年m\\月d\\日", "令和1年5月1日"},
      {43585, "ggge\"年\"m\"月\"d\"日\"", "平成31年4月30日"},
      {32516, "gge.m.d", "平1.1.8"},
      {32515, "ge.m.d", "S64.1.7"},
      {60, "yyyy/m/d", "1900/2/29"},
      {61, "yyyy/m/d", "1900/3/1"},
      {1, "yyyy/m/d", "1900/1/1"},
      {45413.5, "yyyy/m/d h:mm", "2024/5/1 12:00"},
      {0.75, "h:mm AM/PM", "6:00 PM"},
      {0.999999, "hh:mm:ss", "00:00:00"},
      {1.5, "[h]:mm", "36:00"},
      {0.5 + 1.0 / 86400 * 1.25, "hh:mm:ss.00", "12:00:01.25"},
      {0.0006944444, "mm:ss", "01:00"},
      {0.5, "h\"時\"mm\"分\"", "12時00分"},
  };
  for (const Case& c : cases) {
    // The code and the value name the failing row; std::to_string prints six decimals.
    SCOPED_TRACE(std::string(c.Code) + " of " + std::to_string(c.Value));
    EXPECT_EQ(FormatNumber(c.Value, c.Code), c.Expect);
  }
}

// The third argument selects the 1904 system: serial 0 is 1904/1/1, and 43951 is 1462 less than
// the 45413 that gives 2024/5/1 in the 1900 system.
TEST(NumberFormatTest, CountsFrom1904WhenTheWorkbookSaysSo) {
  EXPECT_EQ(FormatNumber(0, "yyyy/m/d", true), "1904/1/1");
  EXPECT_EQ(FormatNumber(43951, "yyyy/m/d", true), "2024/5/1");
}

// The expected texts are those a Japanese spreadsheet shows, such as id 31 giving 2024年5月1日 and id
// 28 the era date 令和6年5月1日.
TEST(NumberFormatTest, BuiltInFormatsAreThoseOfAJapaneseSpreadsheet) {
  const struct {
    int Id;
    double Value;
    const char* Expect;
  } cases[] = {
      {0, 1000001, "1000001"}, {1, 2.6, "3"},          {3, 1234, "1,234"},
      {9, 0.5, "50%"},         {14, 45413, "2024/5/1"}, {22, 45413.25, "2024/5/1 6:00"},
      {31, 45413, "2024年5月1日"},                     {28, 45413, "令和6年5月1日"},
      {49, 600042, "600042"},  {200, 600042, "600042"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Id);
    // The built-in id is turned into its code first, and then formatted like any written code.
    EXPECT_EQ(FormatNumber(c.Value, BuiltInNumberFormat(c.Id)), c.Expect);
  }
}

}  // namespace
}  // namespace sorano
