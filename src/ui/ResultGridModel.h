#pragma once
// The rows of the result grid as a table model over the result list of the last completed run:
// the nine columns headed by the ColumnHeaders and "判定" at the right end, one row per result
// line after line 0 (which stands for the header row), each split with the comma-text rules when
// it is shown. Rows whose verdict is doubtful carry their colour as the foreground; the judgement
// cell its judgement's colour as the background, once the judgements are given. A row the user
// took a code for shows its line checked again with it, its postal-code cell marked.

#include <QAbstractTableModel>
#include <QColor>
#include <QSortFilterProxyModel>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "explain/RecordExplainer.h"
#include "fix/TakenCodes.h"
#include "run/ResultList.h"

namespace sorano {

// The text colour of a row with the verdict "住所変換エラー！" or "住所アンマッチ！": crimson.
inline const QColor ErrorRowColour{220, 20, 60};
// The text colour of a row with the verdict "一部を除きＯＫ！": grey.
inline const QColor PartlyOkRowColour{128, 128, 128};
// The background of a postal-code cell whose code the user took: light green.
inline const QColor TakenCodeColour{198, 239, 206};

class ResultGridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  using QAbstractTableModel::QAbstractTableModel;

  // Shows the lines 1.. of `results`, which must stay unchanged and alive until the next Fill.
  // Every row's verdict is read once here, for its colour.
  void Fill(const ResultList& results);

  // The text of a cell as the grid holds it (code page 932): the field, or a single space for an
  // empty one. Requires a valid row and one of the nine columns.
  std::string Cell(int row, int column) const;

  // The column of the judgements.
  static constexpr int JudgementColumn = 9;
  // The column of the postal codes.
  static constexpr int PostalColumn = 2;
  // The codes taken, whose rows show their TakenCode's line and judgement instead of their own;
  // must outlive the model or be set back to nullptr.
  void SetTaken(const TakenCodes* taken);
  // Rows first..last have had a code taken or given back: their cells change.
  void TakenChanged(int first, int last);
  // The taken code of `row`, or nullptr.
  const TakenCode* TakenOf(int row) const;
  // Gives every row's judgement (one per row, in order); their cells change, and a size that is
  // not the row count is ignored. Fill takes them away again.
  void SetJudgements(std::vector<Judgement> judgements);
  // True once the judgements of the rows shown are given.
  bool Judged() const { return Judged_; }
  // The judgement of `row`, unless the judgements are not given.
  std::optional<Judgement> JudgementOf(int row) const;
  // How many rows need the user (修正が必要 or 要確認), a taken row as it is judged with its new
  // code; 0 before the judgements are given.
  int NeedsUserCount() const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  // The tooltip of a row (every cell of it shows the same); none when empty or not set.
  std::function<QString(int row)> RowToolTip;

  // DisplayRole: the cell's text; ForegroundRole: the row's colour when its verdict is doubtful;
  // BackgroundRole: the judgement's colour in its column, TakenCodeColour in a taken postal-code
  // cell; ToolTipRole: RowToolTip's text, after the old code in a taken postal-code cell;
  // FontRole: bold in a taken postal-code cell.
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  // The ColumnHeaders across; row numbers down.
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  enum class RowColour : std::uint8_t { Default, Error, PartlyOk };
  static RowColour ColourOfLine(std::string_view line);
  // The line row `row` shows.
  std::string_view LineOf(int row) const;

  // The fields of `row`, split once for all the cells of that row that are asked in turn.
  const std::vector<std::string>& Fields(int row) const;

  const ResultList* Results_ = nullptr;
  const TakenCodes* Taken_ = nullptr;
  std::vector<RowColour> Colours_;
  std::vector<Judgement> Judgements_;
  bool Judged_ = false;
  int NeedsUserCount_ = 0;
  mutable int CachedRow_ = -1;
  mutable std::vector<std::string> CachedFields_;
};

// The grid as the user filters it: every row, or only those that need the user. The rows stay
// in the model; this only maps them.
class NeedsUserFilter : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

  // Shows only the rows judged 修正が必要 or 要確認 (none before the judgements are given) and
  // those the user took a code for, or every row again.
  void ShowOnlyNeedsUser(bool only);
  bool OnlyNeedsUser() const { return Only_; }
  // Applies the filter again after the source's judgements have changed.
  void JudgementsChanged();

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

 private:
  bool Only_ = false;
};

}  // namespace sorano
