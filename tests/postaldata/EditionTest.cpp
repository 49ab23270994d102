// The edition's date: as the About box writes it, as the edition file stores it, and its age.

#include <gtest/gtest.h>

#include "postaldata/Edition.h"
#include "support/TestSupport.h"

namespace sorano {
namespace {

// Reiwa starts on 2019-05-01 and Heisei on 1989-01-08, and an era's first year is written 元年. For
// 2026: 2026 - 2018 = 8, which gives 令和8年. A date before Heisei keeps the Western year.
TEST(EditionTest, DatesInTheJapaneseEraForm) {
  const struct {
    EditionDate Date;
    const char* Text;
  } cases[] = {
      {{2026, 5, 26}, "令和8年5月26日"},  {{2019, 5, 1}, "令和元年5月1日"},
      {{2019, 4, 30}, "平成31年4月30日"}, {{1989, 1, 8}, "平成元年1月8日"},
      {{1989, 1, 7}, "1989年1月7日"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(test::Show(EraDateText(c.Date)), c.Text);
  }
  EXPECT_EQ(test::Show(DatabaseLine({2026, 5, 26})), "データベース：令和8年5月26日更新版");
}

// The age is a day difference. From 2026-05-26 to 2026-08-24: 5 days in May, then 30, 31 and 24
// make 90, which is still new. One day more makes 91, which is old. A negative age is never old.
TEST(EditionTest, AnEditionIsOldAfterNinetyDays) {
  const struct {
    EditionDate Edition, Today;
    long long Days;
    bool Old;
  } cases[] = {
      {{2026, 5, 26}, {2026, 8, 24}, 90, false},  {{2026, 5, 26}, {2026, 8, 25}, 91, true},
      {{2025, 12, 31}, {2026, 3, 31}, 90, false},  // across a year, February of 28 days
      {{2024, 1, 1}, {2024, 3, 31}, 90, false},    // a leap year's February of 29
      {{2026, 5, 26}, {2026, 5, 1}, -25, false},   // an edition from the future is not old
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Edition.Iso() + " .. " + c.Today.Iso());
    EXPECT_EQ(EditionAgeDays(c.Edition, c.Today), c.Days);
    EXPECT_EQ(IsEditionOld(c.Edition, c.Today), c.Old);
  }
}

TEST(EditionTest, TheEditionFileAndTheZipStamp) {
  EditionRecord record;
  record.Date = {2026, 5, 26};
  record.Source = "ken_all.zip";
  record.Entry = "KEN_ALL.CSV";
  record.Encoding = "cp932";
  record.Records = 124511;
  record.Hash = "0123456789abcdef";
  // The text form must parse back. Entry and Encoding are not compared.
  const auto back = ParseEditionRecord(FormatEditionRecord(record));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Date, record.Date);
  EXPECT_EQ(back->Source, record.Source);
  EXPECT_EQ(back->Records, record.Records);
  EXPECT_EQ(back->Hash, record.Hash);
  // Refused inputs: an empty text, one with no edition line, a date that cannot exist (February
  // 30), and a two-digit year.
  for (const char* bad : {"", "source=x\n", "edition=2026-02-30\n", "edition=26-5-26\n"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseEditionRecord(bad));
  }
  // 46 years after 1980 gives 2026. A zero date has month 0 and day 0, so it gives no date.
  EXPECT_EQ(DateFromDos((46u << 9) | (5u << 5) | 26u), (EditionDate{2026, 5, 26}));
  EXPECT_FALSE(DateFromDos(0));
  // The edition file sits beside the CSV, with the extension replaced.
  EXPECT_EQ(EditionPathFor("data/KEN_ALL.CSV"), "data/KEN_ALL.edition");
}

}  // namespace
}  // namespace sorano
