#include "ui/ResultGridModel.h"

#include "postal/PostalTexts.h"
#include "run/Export.h"
#include "stringlist/CommaText.h"
#include "ui/QtText.h"

namespace sorano {

void ResultGridModel::Fill(const ResultList& results) {
  beginResetModel();
  Results_ = &results;
  CachedRow_ = -1;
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

int ResultGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(Colours_.size());
}

int ResultGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : 9;
}

QVariant ResultGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= 9) return {};
  if (role == Qt::DisplayRole) return Qs(Cell(index.row(), index.column()));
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
  if (orientation == Qt::Horizontal && section >= 0 && section < 9) {
    return Qs(ColumnHeaders()[section]);
  }
  if (orientation == Qt::Vertical) return section + 1;
  return {};
}

}  // namespace sorano
