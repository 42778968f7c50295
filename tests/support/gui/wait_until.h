#pragma once
// Runs the event loop until a test's condition holds, for GUI tests of work the windows do on
// their timers.
#include <QApplication>
#include <QElapsedTimer>
#include <functional>

namespace testsupport {

// Runs the event loop until `done`, for at most `ms`: a hang guard, many times what a quiet
// machine needs, so a busy one passes too.
inline bool wait_until(const std::function<bool()>& done, int ms = 60000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

}  // namespace testsupport
