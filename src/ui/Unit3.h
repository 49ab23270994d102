#pragma once
// The result window: the grid of the last completed run, the three explanation labels, and the
// export group.

#include <QWidget>

#include "stringlist/StringList.h"
#include "ui/ResultGridModel.h"
#include "ui/WindowServices.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTableView;

namespace sorano {

class TResultForm : public QWidget {
  Q_OBJECT

 public:
  // Builds the window (hidden, a top-level window of its own) with an empty grid.
  TResultForm(QWidget* owner, const WindowServices& services);
  ~TResultForm() override;

  // The grid's rows, owned by the window; empty until a completed run fills it.
  ResultGridModel* Model = nullptr;
  // The whole ResultList of the last completed run, line 0 ",,,,,,,," included, as the
  // export reads it; empty until then.
  StringList ResultListCopy;
  // The controls, named as on the form and owned by the window.
  QLabel* Label1 = nullptr;
  QTableView* StringGrid1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QComboBox* ComboBox1 = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;

 public slots:
  // Puts the export choice back to item 0, disables the export button and hides the window.
  void Button2Click();

 protected:
  // Keeps the grid following all four edges, the labels the lower left corner, the export
  // group and the close button the lower right corner.
  void resizeEvent(QResizeEvent* event) override;
};

}  // namespace sorano
