#include "ui/ResultGridModel.h"

#include "stringlist/CommaText.h"
#include "ui/QtText.h"

namespace sorano {

const std::array<std::string, 9>& ColumnHeaders() {
  static const std::array<std::string, 9> headers = {
      Sjis("氏名"),       Sjis("氏名（２）"), Sjis("郵便番号"),
      Sjis("住所"),       Sjis("住所（２)"),  Sjis("住所（３）"),
      Sjis("住所（４）"), Sjis("変換後住所"), Sjis("診断結果")};
  return headers;
}

void ResultGridModel::Fill(const StringList& resultList) {
  beginResetModel();
  Rows_.clear();
  std::vector<std::string> fields;
  for (int i = 1; i < resultList.Count(); ++i) {
    SplitCommaText(resultList.Strings(i), fields);
    std::array<std::string, 9> row;
    for (std::size_t c = 0; c < row.size(); ++c) {
      row[c] = c < fields.size() && !fields[c].empty() ? fields[c] : " ";
    }
    Rows_.push_back(std::move(row));
  }
  endResetModel();
}

int ResultGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(Rows_.size());
}

int ResultGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : 9;
}

QVariant ResultGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || role != Qt::DisplayRole) return {};
  return Qs(Rows_[index.row()][index.column()]);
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
