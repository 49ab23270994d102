#pragma once
// The progress line sorano-check draws on a terminal while the records are diagnosed.

#include <string>

namespace sorano {

// One line on standard error redrawn in place: a bar, the percentage and the lines done of all.
class ProgressBar {
 public:
  // Draws only when `enabled` (standard error is a terminal and --quiet is not given).
  explicit ProgressBar(bool enabled) : Enabled_(enabled) {}

  // True when the bar is drawn at all.
  bool Enabled() const { return Enabled_; }

  // Shows the state after line `index` of `count`; redraws only when the percentage changes.
  void Update(int index, int count, int percent);

  // Removes the line again, if one was drawn.
  void Clear();

 private:
  bool Enabled_;
  bool Drawn_ = false;
  int Percent_ = -1;
};

}  // namespace sorano
