#pragma once
// A small hand-written KEN_ALL.CSV with each town-area form the address index reads, and the
// engine and explainer built from it.

#include <memory>
#include <string>
#include <vector>

#include "PostalFixture.h"
#include "explain/RecordExplainer.h"

namespace sorano::test {

// Ranges of 丁目 (大通西), a town split over two lines (大江), buildings with floors and
// "（次のビルを除く）" (丸の内), "以下に掲載がない場合", "…一円", 地割 ranges with "（その他）"
// (葛巻), a county (余市郡), 霞が関 written with が, and a Kyoto town named after its street.
std::vector<std::string> TownFormsKenAll();

// One JIGYOSYO.CSV line (13 fields) from UTF-8 texts.
std::string OfficeLine(const std::string& code, const std::string& name,
                       const std::string& prefecture, const std::string& city,
                       const std::string& town, const std::string& street);

// The forms real address books write, each with the towns that tell a right reading from a
// wrong one: designated cities and their wards, a town whose 町 is left out and one that has a
// sibling with 町, a short town name at the start of a longer one, a town and a longer town
// beside it, a part named by its district, a Kyoto town after its street, a facility's own
// town, a building with floors, a city that lists towns and its own code.
std::vector<std::string> RealFormsKenAll();

// The engine over `kenAll` (TownFormsKenAll() unless given; matching fixed to MatchAll) and an
// explainer over it that knows the office 100-8926 (総務省, 東京都千代田区霞が関２丁目１－２).
class ExplainFixture {
 public:
  explicit ExplainFixture(const std::vector<std::string>& kenAll = TownFormsKenAll());
  CheckProgram& Engine() { return Postal_.Engine(); }
  const RecordExplainer& Explainer() const { return *Explainer_; }
  const std::string& AppDir() const { return Postal_.AppDir(); }

  // Diagnoses the record (UTF-8) and explains it with the verdict it got. Returns the text and
  // the codes joined by "／", in UTF-8.
  std::pair<std::string, std::string> Explain(const std::string& code, const std::string& a1,
                                              const std::string& a2 = "");

  // The same, whole: the explanation of the record (UTF-8 texts) named `name`, in code page 932.
  Explanation Judge(const std::string& code, const std::string& address,
                    const std::string& name = "");

 private:
  PostalFixture Postal_;
  std::unique_ptr<RecordExplainer> Explainer_;
};

}  // namespace sorano::test
