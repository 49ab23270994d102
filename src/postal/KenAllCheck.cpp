/*
 * Records the first damage in a postal-data file while a build reads it, and turns that damage
 * into one Japanese sentence. Line is called for each line in order and End once at the end. After
 * the first damage is stored, nothing replaces it.
 */
#include "postal/KenAllCheck.h"

#include "stringlist/Cp932.h"

namespace sorano {

std::string DescribeKenAllDamage(const KenAllDamage& damage) {
  // The whole sentence, path included, goes through FromUtf8 once at the end.
  const std::string file = "ファイル「" + damage.Path + "」";
  const std::string line = std::to_string(damage.Line) + " 行目";
  switch (damage.What) {
    case KenAllDamage::Kind::NoLines:
      return FromUtf8(file + "には行が 1 行もありません。");
    case KenAllDamage::Kind::FieldCount: {
      // For example, Fields 16 gives "15 個より多くあります" and Fields 9 gives "9 個しかありません".
      const std::string count = damage.Fields > KenAllFieldCount
                                    ? std::to_string(KenAllFieldCount) + " 個より多くあります"
                                    : std::to_string(damage.Fields) + " 個しかありません";
      return FromUtf8(file + "の " + line + "には項目が " + count + "（日本郵便の形式では " +
                      std::to_string(KenAllFieldCount) + " 個）。");
    }
    case KenAllDamage::Kind::NoFinalLineBreak:
      return FromUtf8(file + "の " + line +
                      "が改行で終わっていません（ファイルが途中で切れているようです）。");
  }
  // Reached only for a Kind outside the three enumerators, giving empty text.
  return {};
}

void KenAllLineCheck::Line(std::size_t index, std::size_t fields, bool endsWithLineBreak) {
  if (Damage_) return;
  if (!endsWithLineBreak) {
    Damage_ = KenAllDamage{KenAllDamage::Kind::NoFinalLineBreak, Path_, index + 1, 0};
  } else if (fields != KenAllFieldCount) {
    Damage_ = KenAllDamage{KenAllDamage::Kind::FieldCount, Path_, index + 1, fields};
  }
}

void KenAllLineCheck::End(std::size_t lines) {
  // NoLines is added only when no line damage is already kept.
  if (lines == 0 && !Damage_) Damage_ = KenAllDamage{KenAllDamage::Kind::NoLines, Path_, 0, 0};
}

}  // namespace sorano
