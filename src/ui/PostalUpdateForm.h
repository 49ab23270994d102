#pragma once
// The window that shows what an update of the postal data would change before it is installed:
// the editions, the counts of codes added, retired and changed, the list of them, and the rows of
// the current results whose postal code is touched; both lists can be saved as CSV.

#include <QDialog>
#include <vector>

#include "postaldata/PostalUpdate.h"
#include "run/ResultList.h"
#include "ui/WindowServices.h"

class QLabel;
class QPushButton;
class QTabWidget;
class QTableView;

namespace sorano {

class TPostalUpdateForm : public QDialog {
  Q_OBJECT

 public:
  // Shows `preview` against the result list of the last completed run (`results`, line 0 its
  // header line; empty when there is none), whose line 1 is the book's line `firstRecordLine`:
  // the touched rows are numbered by the book's lines, a column-name line counted, as
  // sorano-data diff --book numbers them. Both must outlive the window. Accepted means: install.
  // An edition older than the installed one is not offered as the default.
  TPostalUpdateForm(QWidget* owner, const WindowServices& services, const UpdatePreview& preview,
                    const ResultList& results, int firstRecordLine = 1);
  ~TPostalUpdateForm() override;

  // The records of the current results touched by the update, as found at construction.
  const std::vector<AffectedRecord>& Affected() const { return Affected_; }

  // The controls, named and owned by the window.
  QLabel* Label1 = nullptr;  // the edition installed now
  QLabel* Label2 = nullptr;  // the new edition
  QLabel* Label3 = nullptr;  // the counts
  QLabel* Label4 = nullptr;  // the current results touched
  QTabWidget* PageControl1 = nullptr;
  QTableView* ChangesGrid = nullptr;
  QTableView* AffectedGrid = nullptr;
  QPushButton* SaveButton = nullptr;
  QPushButton* UpdateButton = nullptr;
  QPushButton* CancelButton = nullptr;

 public slots:
  // Saves the list on the page shown (the changes, or the touched rows) as a CSV file the user
  // names; a failure is reported and nothing else changes.
  void SaveButtonClick();

 private:
  const WindowServices& Services_;
  const UpdatePreview& Preview_;
  std::vector<AffectedRecord> Affected_;
  int FirstRecordLine_ = 1;
};

}  // namespace sorano
