// What changed between two editions, and which records of a book it touches.

#include <gtest/gtest.h>

#include "PostalDataFixture.h"
#include "postaldata/EditionDiff.h"
#include "support/TestSupport.h"

namespace sorano {
namespace {

using test::KenAllLine;

// Between the editions, 1000002 is retired, 1000003 is added, and 4520961's second town changes
// from 花水木 to 花水木町. 1000001 and 0600000 are the same in both and count nowhere.
TEST(EditionDiffTest, CodesAddedRetiredAndChanged) {
  const std::string before =
      KenAllLine("1000001", "東京都", "千代田区", "千代田") +
      KenAllLine("1000002", "東京都", "千代田区", "皇居外苑") +
      KenAllLine("4520961", "愛知県", "清須市", "春日") +
      KenAllLine("4520961", "愛知県", "清須市", "花水木") +
      KenAllLine("0600000", "北海道", "札幌市中央区", "以下に掲載がない場合");
  const std::string after =
      KenAllLine("1000001", "東京都", "千代田区", "千代田") +
      KenAllLine("4520961", "愛知県", "清須市", "春日") +
      KenAllLine("4520961", "愛知県", "清須市", "花水木町") +
      KenAllLine("0600000", "北海道", "札幌市中央区", "以下に掲載がない場合") +
      KenAllLine("1000003", "東京都", "千代田区", "一ツ橋");
  const EditionDiff diff = DiffEditions(before, after);
  EXPECT_EQ(diff.Added, 1);
  EXPECT_EQ(diff.Retired, 1);
  EXPECT_EQ(diff.Changed, 1);
  // Retired rows come first, then added, then changed. A code's records are joined by ／, and the
  // side where a code is absent is an empty quoted field.
  EXPECT_EQ(test::Show(DiffCsv(diff)),
            "区分,郵便番号,旧住所,新住所\r\n"
            "廃止,1000002,\"東京都千代田区皇居外苑\",\"\"\r\n"
            "追加,1000003,\"\",\"東京都千代田区一ツ橋\"\r\n"
            "変更,4520961,\"愛知県清須市春日／愛知県清須市花水木\","
            "\"愛知県清須市春日／愛知県清須市花水木町\"\r\n");
  // Identical editions give no changes at all.
  EXPECT_EQ(DiffEditions(after, after).Changes.size(), 0u);
}

TEST(EditionDiffTest, TheRecordsOfABookWhoseCodeChanged) {
  const EditionDiff diff = DiffEditions(KenAllLine("1000002", "東京都", "千代田区", "皇居外苑") +
                                            KenAllLine("4520961", "愛知県", "清須市", "春日"),
                                        KenAllLine("4520961", "愛知県", "清須市", "春日町"));
  // Codes as people write them: full-width, with the postal mark and a hyphen.
  const std::vector<std::string> codes = {test::Sj("〒１００－０００２"), "452-0961", "1000001", "",
                                          "?"};
  // The codes are normalised first, so 〒１００－０００２ finds the retired 1000002 and 452-0961 finds the
  // changed code. 1000001 is in neither edition, and "" and "?" match nothing, which leaves two
  // hits.
  const auto affected = FindAffected(diff, codes);
  ASSERT_EQ(affected.size(), 2u);
  // Row is the zero-based index into codes.
  EXPECT_EQ(affected[0].Row, 0);
  EXPECT_EQ(affected[0].Change->Kind, ChangeKind::Retired);
  EXPECT_EQ(affected[1].Row, 1);
  EXPECT_EQ(affected[1].Change->Kind, ChangeKind::Changed);
  // The printed 行 is Row plus the 2 passed here: row 0 prints as 2 and row 1 as 3.
  EXPECT_EQ(test::Show(AffectedCsv(affected, 2)),
            "行,郵便番号,区分,旧住所,新住所\r\n"
            "2,1000002,廃止,\"東京都千代田区皇居外苑\",\"\"\r\n"
            "3,4520961,変更,\"愛知県清須市春日\",\"愛知県清須市春日町\"\r\n");
}

}  // namespace
}  // namespace sorano
