/*
 * Presents a ResultList as a Qt table: one row per line after the header line, the line's fields
 * as columns, and a last judgement column. Fill caches each row's colour from its verdict and
 * clears earlier judgements. SetJudgements then adds one judgement per row, and SetTaken overlays
 * a TakenCodes set whose entries replace a row's line and judgement and mark its postal cell. A
 * single-row cache of split fields (CachedRow_) must be reset whenever any of these inputs change.
 * When switched on, NeedsUserFilter keeps only taken rows and rows whose judgement needs the user.
 */
#include "ui/ResultGridModel.h"

#include <QFont>

#include "explain/ExplainColumns.h"
#include "fix/CorrectedBook.h"
#include "postal/PostalTexts.h"
#include "run/Export.h"
#include "stringlist/CommaText.h"
#include "ui/QtText.h"

namespace sorano {

void ResultGridModel::Fill(const ResultList& results) {
  beginResetModel();
  Results_ = &results;
  CachedRow_ = -1;
  Judgements_.clear();
  Judged_ = false;
  NeedsUserCount_ = 0;
  Colours_.assign(static_cast<std::size_t>(std::max(0, results.Count() - 1)), RowColour::Default);
  for (int r = 1; r < results.Count(); ++r) Colours_[r - 1] = ColourOfLine(results.Line(r));
  endResetModel();
}

// A conversion error or an unmatched line is coloured as an error, a partly matched line gets its
// own colour, and every other verdict keeps the default colour.
ResultGridModel::RowColour ResultGridModel::ColourOfLine(std::string_view line) {
  std::vector<std::string_view> items;
  std::string scratch;
  const std::string_view verdict = ResultLineVerdict(line, items, scratch);
  if (verdict == VerdictConversionError() || verdict == VerdictUnmatched()) return RowColour::Error;
  if (verdict == VerdictPartlyOk()) return RowColour::PartlyOk;
  return RowColour::Default;
}

// Only the pointer is kept, so the caller must keep the set alive while the model uses it. A null
// pointer removes the overlay.
void ResultGridModel::SetTaken(const TakenCodes* taken) {
  beginResetModel();
  Taken_ = taken;
  CachedRow_ = -1;
  endResetModel();
}

const TakenCode* ResultGridModel::TakenOf(int row) const {
  return Taken_ != nullptr ? Taken_->Find(row) : nullptr;
}

// The range is clamped to the existing rows; for example, rows -3 to 5 in a three-row model become
// 0 to 2. The cache is dropped because a row's line may now come from a taken entry.
void ResultGridModel::TakenChanged(int first, int last) {
  first = std::max(first, 0);
  last = std::min(last, rowCount() - 1);
  if (first > last) return;
  CachedRow_ = -1;
  emit dataChanged(index(first, 0), index(last, JudgementColumn));
}

std::string_view ResultGridModel::LineOf(int row) const {
  if (const TakenCode* taken = TakenOf(row)) return taken->Line;
  return Results_->Line(row + 1);
}

// Several cells of one row are usually asked for in a row, so the line is split once and reused
// until another row is requested.
const std::vector<std::string>& ResultGridModel::Fields(int row) const {
  if (row != CachedRow_) {
    SplitCommaText(LineOf(row), CachedFields_);
    CachedRow_ = row;
  }
  return CachedFields_;
}

std::string ResultGridModel::Cell(int row, int column) const {
  const auto& fields = Fields(row);
  const std::size_t c = static_cast<std::size_t>(column);
  // A field that is missing or empty is returned as a single space.
  return c < fields.size() && !fields[c].empty() ? fields[c] : std::string(" ");
}

void ResultGridModel::SetJudgements(std::vector<Judgement> judgements) {
  // There must be exactly one judgement per row; a list of any other length leaves the model
  // unchanged.
  if (judgements.size() != Colours_.size()) return;
  Judgements_ = std::move(judgements);
  Judged_ = true;
  NeedsUserCount_ = 0;
  for (const Judgement j : Judgements_) NeedsUserCount_ += NeedsUser(j) ? 1 : 0;
  CachedRow_ = -1;
  if (!Judgements_.empty()) {
    emit dataChanged(index(0, JudgementColumn),
                     index(static_cast<int>(Judgements_.size()) - 1, JudgementColumn));
  }
}

std::optional<Judgement> ResultGridModel::JudgementOf(int row) const {
  // Until SetJudgements has succeeded, no row has a judgement. After that, a taken entry's
  // judgement replaces the stored one.
  if (!Judged_ || row < 0 || static_cast<std::size_t>(row) >= Judgements_.size()) return {};
  if (const TakenCode* taken = TakenOf(row)) return taken->Now.Judged;
  return Judgements_[static_cast<std::size_t>(row)];
}

// Starts from the count over the stored judgements and corrects it for each taken row. For
// example, a base count of 4 with one taken row that needed the user before but does not now gives
// 3.
int ResultGridModel::NeedsUserCount() const {
  if (!Judged_) return 0;
  int count = NeedsUserCount_;
  if (Taken_ != nullptr) {
    for (const auto& [row, taken] : Taken_->All()) {
      if (row < 0 || static_cast<std::size_t>(row) >= Judgements_.size()) continue;
      count += (NeedsUser(taken.Now.Judged) ? 1 : 0) -
               (NeedsUser(Judgements_[static_cast<std::size_t>(row)]) ? 1 : 0);
    }
  }
  return count;
}

int ResultGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(Colours_.size());
}

int ResultGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : JudgementColumn + 1;
}

QVariant ResultGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() > JudgementColumn) return {};
  if (index.column() == JudgementColumn) {
    const std::optional<Judgement> judged = JudgementOf(index.row());
    if (role == Qt::DisplayRole) return judged ? Qs(JudgementText(*judged)) : QString();
    // Rows judged NoProblem keep the default background.
    if (role == Qt::BackgroundRole && judged && *judged != Judgement::NoProblem) {
      const JudgementColour c = ColourOf(*judged);
      return QColor(c.Red, c.Green, c.Blue);
    }
  } else if (role == Qt::DisplayRole) {
    return Qs(Cell(index.row(), index.column()));
  }
  const TakenCode* taken = TakenOf(index.row());
  // On a taken row, the postal cell is marked with its own background, a bold font, and a tooltip
  // showing the original code.
  const bool takenCell = taken != nullptr && index.column() == PostalColumn;
  if (takenCell && role == Qt::BackgroundRole) return TakenCodeColour;
  if (takenCell && role == Qt::FontRole) {
    QFont bold;
    bold.setBold(true);
    return bold;
  }
  if (role == Qt::ToolTipRole) {
    QString tip;
    if (takenCell) {
      tip = QStringLiteral("元の郵便番号：%1（%2）")
                .arg(Qs(ResultPostalField(*Results_, index.row())),
                     Qs(TakenByText(taken->Change.By)));
    }
    const QString rowTip = RowToolTip ? RowToolTip(index.row()) : QString();
    // The postal note and the caller's row tooltip are joined by a newline when both exist.
    if (!rowTip.isEmpty()) tip += (tip.isEmpty() ? QString() : QStringLiteral("\n")) + rowTip;
    if (!tip.isEmpty()) return tip;
  }
  if (role == Qt::ForegroundRole) {
    // A taken row's colour is recomputed from its replacement line on every call; other rows use
    // the colour cached by Fill.
    const RowColour colour = taken != nullptr ? ColourOfLine(taken->Line)
                                              : Colours_[static_cast<std::size_t>(index.row())];
    switch (colour) {
      case RowColour::Error:
        return ErrorRowColour;
      case RowColour::PartlyOk:
        return PartlyOkRowColour;
      case RowColour::Default:
        break;
    }
  }
  return {};
}

QVariant ResultGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal && section >= 0 && section < JudgementColumn) {
    return Qs(ColumnHeaders()[section]);
  }
  if (orientation == Qt::Horizontal && section == JudgementColumn) {
    // The judgement column's header is the third explanation header.
    return Qs(ExplanationHeaders()[2]);
  }
  if (orientation == Qt::Vertical) return section + 1;
  return {};
}

void NeedsUserFilter::ShowOnlyNeedsUser(bool only) {
  // Setting the same state again causes no refiltering.
  if (only == Only_) return;
  Only_ = only;
  invalidateFilter();
}

void NeedsUserFilter::JudgementsChanged() {
  if (Only_) invalidateFilter();
}

bool NeedsUserFilter::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
  if (!Only_) return true;
  const auto* grid = static_cast<const ResultGridModel*>(sourceModel());
  // With the filter on, taken rows always stay visible. Every other row is hidden until it is
  // judged as needing the user, so before any judgements only taken rows are shown.
  if (grid->TakenOf(sourceRow) != nullptr) return true;
  const std::optional<Judgement> judged = grid->JudgementOf(sourceRow);
  return judged && NeedsUser(*judged);
}

}  // namespace sorano
