#pragma once
// What a writer shows while it runs: the action button's caption and the progress bar.
// Windows implement it with their controls (repainted at once); tests and scripts may
// pass the no-op default.
#include <string>

class Progress {
 public:
  virtual ~Progress() = default;
  virtual void caption(const std::string& /*text*/) {}
  virtual void setMaximum(int /*max*/) {}
  virtual void setValue(int /*value*/) {}
  virtual void setVisible(bool /*visible*/) {}
  // One pass of a long loop: lets the start-up work and repaints proceed.
  virtual void yield() {}

  static Progress& none();
};
