#pragma once
// Which pages the content check reads ahead for its threads.

#include <array>
#include <cstdlib>
#include <vector>

namespace pdf_engine_detail {

// Which pages a run is likely to check next, from the pages it checked so far: runs take pages
// in steps (forward, backward, every other one), a booklet along two such lines at once (from
// both ends of the book inwards). A page near a line's last one sets its step.
class LikelyPages {
 public:
  void note(int page) {
    ++clock_;
    for (auto& line : lines_)
      if (line.at != 0 && (line.at == page || (line.step != 0 && line.at + line.step == page))) {
        line.at = page;
        line.used = clock_;
        return;
      }
    Line* near = nullptr;
    for (auto& line : lines_)
      if (line.at != 0 && std::abs(page - line.at) <= kNear &&
          (!near || std::abs(page - line.at) < std::abs(page - near->at)))
        near = &line;
    if (near) {
      near->step = page - near->at;
      near->at = page;
      near->used = clock_;
      return;
    }
    Line* oldest = &lines_[0];
    for (auto& line : lines_)
      if (line.at == 0 || (oldest->at != 0 && line.used < oldest->used)) oldest = &line;
    *oldest = {page, 0, clock_};
  }
  // The `ahead` next pages along each line that has a step, nearest first, from 1 to `last`.
  std::vector<int> next(int ahead, int last) const {
    std::vector<int> pages;
    for (int i = 1; i <= ahead; ++i)
      for (const auto& line : lines_) {
        if (line.at == 0 || line.step == 0) continue;
        const long long page = line.at + static_cast<long long>(line.step) * i;
        if (page >= 1 && page <= last) pages.push_back(static_cast<int>(page));
      }
    return pages;
  }

 private:
  static constexpr int kNear = 4;
  struct Line {
    int at = 0;  // the page it reached; 0: unused
    int step = 0;
    unsigned used = 0;
  };
  std::array<Line, 4> lines_{};
  unsigned clock_ = 0;
};

}  // namespace pdf_engine_detail
