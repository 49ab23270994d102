#pragma once
// The "判定" column of an exported workbook in the judgements' colours, as the result grid
// shows them: each cell's background from its text (問題なし keeps the row's).

#include <optional>
#include <string_view>

#include "explain/ExplainColumns.h"
#include "explain/RecordExplainer.h"
#include "workbook/WorkbookWriter.h"

namespace sorano {

inline ColumnColouring JudgementColumnColouring() {
  return {ExplanationHeaders()[2], [](std::string_view text) -> std::optional<CellColours> {
            for (const Judgement j : {Judgement::NotationOnly, Judgement::OfficeCode,
                                      Judgement::NeedsFix, Judgement::NeedsCheck}) {
              if (text != JudgementText(j)) continue;
              const JudgementColour c = ColourOf(j);
              return CellColours{{},
                                 Rgb{static_cast<std::uint8_t>(c.Red),
                                     static_cast<std::uint8_t>(c.Green),
                                     static_cast<std::uint8_t>(c.Blue)}};
            }
            return std::nullopt;
          }};
}

}  // namespace sorano
