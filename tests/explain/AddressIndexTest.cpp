// The address index over a small hand-written KEN_ALL.CSV: which codes an address points to.

#include <gtest/gtest.h>

#include "ExplainFixture.h"
#include "explain/ExplainColumns.h"

namespace sorano {
namespace {

using test::Show;
using test::Sj;

TEST(AddressIndexTest, AnAddressPointsToTheCodesOfItsTownArea) {
  test::ExplainFixture fixture;
  const AddressIndex& index = fixture.Explainer().Index();
  struct Case {
    const char* Address;
    const char* Codes;  // joined by "／", best first
  };
  const Case cases[] = {
      {"北海道札幌市中央区大通西25丁目3", "0640820"},
      {"北海道札幌市中央区大通西２５－３", "0640820"},
      {"札幌市中央区大通西二丁目", "0600042"},           // no prefecture, kanji numeral
      {"北海道札幌市中央区大通西", "0600042／0640820"},  // no number: both parts
      {"北海道札幌市中央区宮ノ森1条", "0640951"},        // ノ and an arabic numeral
      {"北海道札幌市中央区", "0600000"},                 // the city's own code
      {"北海道札幌市中央区３－５", "0600000"},
      {"北海道札幌市中央区存在しない町", ""},                  // points nowhere
      {"北海道仁木町大江１－５", "0482402"},                   // county left out, split town
      {"北海道余市郡仁木町大字大江1丁目", "0482402"},          // 大字
      {"岩手県岩手郡葛巻町葛巻第42地割", "0285102"},            // inside: not the rest
      {"岩手県岩手郡葛巻町葛巻10地割", "0285101"},             // outside: the rest of the town
      {"東京都千代田区丸の内サンプルタワー２階", "1006592"},
      {"東京都千代田区丸の内サンプルタワー", "1006590／1006591／1006592"},  // any floor
      {"東京都千代田区丸の内2-7-2 ｻﾝﾌﾟﾙﾀﾜｰ 1F", "1006591"},
      {"東京都千代田区丸の内１－１", "1000005"},
      {"東京都千代田区霞ヶ関１－１", "1000013"},
      {"東京都利島村123", "1000301"},
      {"京都府京都市上京区室町通今出川上る愛染寺町", "6028278"},  // the town after its street
      {"どこでもない", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Address);
    std::string codes;
    for (const std::string& code : index.Resolve(Sj(c.Address)).Codes) {
      codes += (codes.empty() ? "" : "／") + code;
    }
    EXPECT_EQ(codes, c.Codes);
  }
}

TEST(AddressIndexTest, EachAddressIsReadAfreshWhateverWasResolvedBefore) {
  // Addresses of one length, one after the other: nothing read of one is kept for the next.
  test::ExplainFixture fixture;
  const AddressIndex& index = fixture.Explainer().Index();
  for (const auto& [address, code] :
       {std::pair{"東京都千代田区丸の内サンプルタワー１階", "1006591"},
        std::pair{"東京都千代田区丸の内サンプルタワー２階", "1006592"},
        std::pair{"東京都千代田区丸の内サンプルタワー１階", "1006591"}}) {
    SCOPED_TRACE(address);
    EXPECT_EQ(index.Resolve(Sj(address)).Codes, std::vector<std::string>{code});
  }
}

TEST(AddressIndexTest, TellsThePrefectureAndCityItRecognised) {
  test::ExplainFixture fixture;
  const auto r = fixture.Explainer().Index().Resolve(Sj("仁木町大江1"));
  EXPECT_EQ(Show(r.Prefecture), "北海道");
  EXPECT_EQ(Show(r.City), "余市郡仁木町");
  EXPECT_TRUE(r.TownFound);
  EXPECT_FALSE(fixture.Explainer().Index().Resolve(Sj("北海道札幌市中央区")).TownFound);
}

TEST(AddressIndexTest, ListsTheRecordsOfACodeInLookupOrder) {
  test::ExplainFixture fixture;
  const auto records = fixture.Explainer().Index().RecordsWithCode("0482402");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(Show(records[1].Town), "３－４、２０、６７８、６８７番地）");
  EXPECT_TRUE(fixture.Explainer().Index().HasCode("1000013"));
  EXPECT_FALSE(fixture.Explainer().Index().HasCode("1000014"));
}

TEST(AddressIndexTest, ARecordsPrefectureIsItsOwnWhateverTheCodesOfItsEntryHold) {
  // A file that is not Japan Post's may hold a comma in a code: the prefecture's name is not cut
  // out of the index entry that joins the prefecture's smallest and largest codes with commas.
  test::PostalFixture f({test::KenAllLine(",6038999", "京都府", "京都市北区", "紫野"),
                         test::KenAllLine("6038999", "京都府", "京都市北区", "紫竹")});
  const AddressIndex index(f.Engine());
  const auto records = index.RecordsWithCode("6038999");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(Show(records[0].Prefecture), "京都府");
  EXPECT_EQ(Show(records[0].Town), "紫竹");
}

// The codes `index` resolves each address of the realistic fixture to, and the facts a judgement
// reads, as one text per address.
std::vector<std::string> Readings(const AddressIndex& index) {
  std::vector<std::string> seen;
  for (const char* address :
       {"北海道札幌市中央区大通西25丁目3", "札幌市中央区大通西", "北海道仁木町大江１－５",
        "東京都千代田区丸の内2-7-2 ｻﾝﾌﾟﾙﾀﾜｰ 1F", "東京都千代田区丸の内サンプルタワー",
        "京都府京都市上京区室町通今出川上る愛染寺町", "岩手県岩手郡葛巻町葛巻第42地割",
        "東京都千代田区霞ヶ関１－１", "どこでもない"}) {
    const AddressIndex::Resolution r = index.Resolve(Sj(address));
    std::string line = address;
    for (const std::string& code : r.Codes) line.append(" ").append(code);
    line.append(" ").append(std::to_string(r.BestCount)).append(Show(std::string(r.City)));
    line.append(Show(std::string(r.TownKey))).append(r.TownFound ? "+" : "-");
    seen.push_back(line);
  }
  return seen;
}

TEST(AddressIndexTest, ASavedIndexLoadsBackAsTheSameIndex) {
  test::ExplainFixture fixture;
  const AddressIndex& built = fixture.Explainer().Index();
  std::string saved;
  built.SaveTo(saved);
  const auto records = fixture.Engine().BuiltRecords();
  const auto loaded = AddressIndex::LoadFrom(saved, records, PrefectureNames(fixture.Engine()));
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(Readings(*loaded), Readings(built));
  EXPECT_TRUE(loaded->NamesPlainTown("1000013", Sj("東京都千代田区霞が関1-1")));
  std::string again;
  loaded->SaveTo(again);
  EXPECT_EQ(again, saved);
  // Used where the bytes lie, which the index keeps for as long as it lives, moved or not.
  auto held = std::make_shared<const std::string>(saved);
  auto inPlace = AddressIndex::LoadFrom(*held, records, PrefectureNames(fixture.Engine()), held);
  held.reset();
  ASSERT_TRUE(inPlace.has_value());
  const AddressIndex moved = std::move(*inPlace);
  inPlace.reset();
  EXPECT_EQ(Readings(moved), Readings(built));
  std::string fromPlace;
  moved.SaveTo(fromPlace);
  EXPECT_EQ(fromPlace, saved);
}

TEST(AddressIndexTest, ASavedIndexThatDoesNotHoldTogetherIsNotLoaded) {
  test::ExplainFixture fixture;
  std::string saved;
  fixture.Explainer().Index().SaveTo(saved);
  const auto records = fixture.Engine().BuiltRecords();
  const std::vector<std::string> prefectures = PrefectureNames(fixture.Engine());
  auto loads = [&](const std::string& bytes, std::vector<std::string> names) {
    return AddressIndex::LoadFrom(bytes, records, std::move(names)).has_value();
  };
  ASSERT_TRUE(loads(saved, prefectures));
  // The areas' table follows the header (magic, build, two counts, the prefectures' count):
  // its count, zeros up to a multiple of eight bytes, then 56 bytes an area, the second field
  // the area's city, the fifth the next area of its key and byte 44 its kind, followed by its
  // two flags.
  const std::size_t header = 8 + 4 + 64 + 8 + 8 + 4;
  const std::size_t areas = header + 4 + 4;
  auto with = [&](std::size_t at, std::uint32_t value) {
    std::string bytes = saved;
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
    return bytes;
  };
  EXPECT_FALSE(loads(saved.substr(0, saved.size() - 1), prefectures)) << "cut short";
  EXPECT_FALSE(loads(saved + "x", prefectures)) << "bytes after its end";
  EXPECT_FALSE(loads(with(8 + 4, 'x'), prefectures)) << "another build";
  EXPECT_FALSE(loads(saved, {"北海道"})) << "other prefectures";
  EXPECT_FALSE(loads(with(areas + 4, 0xFFFF), prefectures)) << "a city it lacks";
  EXPECT_FALSE(loads(with(areas + 16, 0), prefectures)) << "an area chained to itself";
  EXPECT_FALSE(loads(with(areas + 44, 0xFF), prefectures)) << "a kind no build writes";
  EXPECT_FALSE(loads(with(areas + 44, 0x0200), prefectures)) << "a flag neither true nor false";
  EXPECT_FALSE(loads(with(header, 0xFFFFFFFF), prefectures)) << "more areas than bytes";
  // Records other than those it was made from.
  test::PostalFixture other({test::KenAllLine("6038999", "京都府", "京都市北区", "紫竹")});
  EXPECT_FALSE(AddressIndex::LoadFrom(saved, other.Engine().BuiltRecords(), prefectures));
}

}  // namespace
}  // namespace sorano
