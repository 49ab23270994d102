/*
 * Draws a 40-character bar, a percentage and a line count on standard error, overwriting the line
 * with a carriage return, and erases it with the ANSI clear-to-end-of-line sequence.
 */
#include "app/check/ProgressBar.h"

#include <cstdio>

namespace sorano {

void ProgressBar::Update(int index, int count, int percent) {
  if (!Enabled_ || percent == Percent_) return;
  Percent_ = percent;
  constexpr int Width = 40;
  // For example, 37% gives 14 '#' and 26 '-'. Index is zero-based and is shown as index+1.
  const int filled = percent * Width / 100;
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.append(static_cast<std::size_t>(Width - filled), '-');
  std::fprintf(stderr, "\r[%s] %3d%% %d/%d", bar.c_str(), percent, index + 1, count);
  std::fflush(stderr);
  Drawn_ = true;
}

void ProgressBar::Clear() {
  if (!Drawn_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  Drawn_ = false;
}

}  // namespace sorano
