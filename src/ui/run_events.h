#pragma once
// A run holds the GUI thread. To keep its window live without letting anything else happen,
// the run hands events over now and then: paints and exposes are handled, the operator's input
// (clicks, keys, drops, the close box) is thrown away rather than kept for after the run, and
// no timer fires.
#include <QElapsedTimer>

namespace run_events {

// Handles what is pending now: paints and exposes, input thrown away.
void process();

// For callers that report often (per page): process() at most a few dozen times a second,
// however fast the reports come.
class Pacer {
 public:
  // True when process() is due again.
  bool due() const;
  void tick();
  // process() now, and the next tick() waits a full interval.
  void now();

 private:
  QElapsedTimer since_;
};

}  // namespace run_events
