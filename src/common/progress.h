#pragma once
// What a writer shows while it runs: the action button's caption and the progress bar.
// Windows implement it with their controls; tests and scripts may pass the no-op default.
#include <string>

class PdfEngine;

class Progress {
 public:
  virtual ~Progress() = default;
  virtual void caption(const std::string& /*text*/) {}
  virtual void setMaximum(int /*max*/) {}
  virtual void setValue(int /*value*/) {}
  virtual void setVisible(bool /*visible*/) {}
  // One pass of a long loop: lets the window show what changed.
  virtual void yield() {}
  // The output file is being written, `percent` from 0 to 100; 100 ends the write.
  virtual void writing(int /*percent*/) {}

  static Progress& none();
};

// While it lives, the engine's writing of output files is reported to `progress`.
class WriteProgress {
 public:
  WriteProgress(PdfEngine& pdf, Progress& progress);
  ~WriteProgress();
  WriteProgress(const WriteProgress&) = delete;
  WriteProgress& operator=(const WriteProgress&) = delete;

 private:
  PdfEngine& pdf_;
};
