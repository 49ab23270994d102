#include "ui/ResultGridModel.h"

#include "explain/ExplainColumns.h"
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
  std::vector<std::string_view> items;
  std::string scratch;
  for (int r = 1; r < results.Count(); ++r) {
    const std::string_view verdict = ResultLineVerdict(results.Line(r), items, scratch);
    if (verdict == VerdictConversionError() || verdict == VerdictUnmatched()) {
      Colours_[r - 1] = RowColour::Error;
    } else if (verdict == VerdictPartlyOk()) {
      Colours_[r - 1] = RowColour::PartlyOk;
    }
  }
  endResetModel();
}

const std::vector<std::string>& ResultGridModel::Fields(int row) const {
  if (row != CachedRow_) {
    SplitCommaText(Results_->Line(row + 1), CachedFields_);
    CachedRow_ = row;
  }
  return CachedFields_;
}

std::string ResultGridModel::Cell(int row, int column) const {
  const auto& fields = Fields(row);
  const std::size_t c = static_cast<std::size_t>(column);
  return c < fields.size() && !fields[c].empty() ? fields[c] : std::string(" ");
}

void ResultGridModel::SetJudgements(std::vector<Judgement> judgements) {
  if (judgements.size() != Colours_.size()) return;
  Judgements_ = std::move(judgements);
  Judged_ = true;
  NeedsUserCount_ = 0;
  for (const Judgement j : Judgements_) NeedsUserCount_ += NeedsUser(j) ? 1 : 0;
  if (!Judgements_.empty()) {
    emit dataChanged(index(0, JudgementColumn),
                     index(static_cast<int>(Judgements_.size()) - 1, JudgementColumn));
  }
}

std::optional<Judgement> ResultGridModel::JudgementOf(int row) const {
  if (!Judged_ || row < 0 || static_cast<std::size_t>(row) >= Judgements_.size()) return {};
  return Judgements_[static_cast<std::size_t>(row)];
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
    if (role == Qt::BackgroundRole && judged && *judged != Judgement::NoProblem) {
      const JudgementColour c = ColourOf(*judged);
      return QColor(c.Red, c.Green, c.Blue);
    }
  } else if (role == Qt::DisplayRole) {
    return Qs(Cell(index.row(), index.column()));
  }
  if (role == Qt::ToolTipRole && RowToolTip) {
    const QString tip = RowToolTip(index.row());
    if (!tip.isEmpty()) return tip;
  }
  if (role == Qt::ForegroundRole) {
    switch (Colours_[static_cast<std::size_t>(index.row())]) {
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
    return Qs(ExplanationHeaders()[2]);
  }
  if (orientation == Qt::Vertical) return section + 1;
  return {};
}

void NeedsUserFilter::ShowOnlyNeedsUser(bool only) {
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
  const std::optional<Judgement> judged = grid->JudgementOf(sourceRow);
  return judged && NeedsUser(*judged);
}

}  // namespace sorano
