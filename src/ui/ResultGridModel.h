#pragma once
// The rows of the result grid as a table model: nine columns headed by the ColumnHeaders, one
// row per result line of the last completed run.

#include <QAbstractTableModel>
#include <array>
#include <string>
#include <vector>

#include "stringlist/StringList.h"

namespace sorano {

// The grid's and the export's nine column headers, code page 932.
const std::array<std::string, 9>& ColumnHeaders();

class ResultGridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  using QAbstractTableModel::QAbstractTableModel;

  // Replaces the rows by lines 1.. of `resultList` (line 0 stands for the header row), each
  // split with the comma-text rules into nine cells; an empty field becomes a single space.
  void Fill(const StringList& resultList);

  // Cell text, code page 932; requires a valid row and column.
  const std::string& Cell(int row, int column) const { return Rows_[row][column]; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  std::vector<std::array<std::string, 9>> Rows_;
};

}  // namespace sorano
