#pragma once
// The rows of the result grid as a table model over the result list of the last completed run:
// nine columns headed by the ColumnHeaders, one row per result line after line 0 (which stands
// for the header row), each split with the comma-text rules when it is shown. Rows whose
// verdict is doubtful carry their colour as the foreground.

#include <QAbstractTableModel>
#include <QColor>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "run/ResultList.h"

namespace sorano {

// The text colour of a row with the verdict "住所変換エラー！" or "住所アンマッチ！": crimson.
inline const QColor ErrorRowColour{220, 20, 60};
// The text colour of a row with the verdict "一部を除きＯＫ！": grey.
inline const QColor PartlyOkRowColour{128, 128, 128};

class ResultGridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  using QAbstractTableModel::QAbstractTableModel;

  // Shows the lines 1.. of `results`, which must stay unchanged and alive until the next Fill.
  // Every row's verdict is read once here, for its colour.
  void Fill(const ResultList& results);

  // The text of a cell as the grid holds it (code page 932): the field, or a single space for an
  // empty one. Requires a valid row and column.
  std::string Cell(int row, int column) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  // The tooltip of a row (every cell of it shows the same); none when empty or not set.
  std::function<QString(int row)> RowToolTip;

  // DisplayRole: the cell's text; ForegroundRole: the row's colour when its verdict is doubtful;
  // ToolTipRole: RowToolTip's text.
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  // The ColumnHeaders across; row numbers down.
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  enum class RowColour : std::uint8_t { Default, Error, PartlyOk };

  // The fields of `row`, split once for all the cells of that row that are asked in turn.
  const std::vector<std::string>& Fields(int row) const;

  const ResultList* Results_ = nullptr;
  std::vector<RowColour> Colours_;
  mutable int CachedRow_ = -1;
  mutable std::vector<std::string> CachedFields_;
};

}  // namespace sorano
