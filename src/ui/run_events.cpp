/*
 * Pumps the GUI event queue from inside a long run. process() puts a filter on the application for
 * the length of one processEvents() call, and thrown_away() decides what that filter swallows;
 * Pacer spaces these pumps out by timing from the end of the last one.
 */
#include "ui/run_events.h"

#include <QCoreApplication>
#include <QEvent>

namespace run_events {

namespace {

constexpr qint64 kIntervalMs = 40;

bool thrown_away(QEvent* e) {
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::Gesture:
    case QEvent::ContextMenu:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::HoverMove:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop: return true;
    case QEvent::Close:
      // The close box: the window must outlive its run. A close from code goes through.
      if (!e->spontaneous()) return false;
      // Events start out accepted, so stopping delivery alone would still report the close as
      // agreed to.
      e->ignore();
      return true;
    default: return false;
  }
}

class InputSink : public QObject {
 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override { return thrown_away(event); }
};

}  // namespace

void process() {
  // A handler run by the pump may itself report progress; the flag turns that nested call into a
  // no-op.
  static bool busy = false;
  if (busy || !QCoreApplication::instance()) return;
  busy = true;
  InputSink sink;
  QCoreApplication::instance()->installEventFilter(&sink);
  // Socket notifications left out here are not lost; they wait for the next ordinary event loop.
  QCoreApplication::processEvents(QEventLoop::X11ExcludeTimers | QEventLoop::ExcludeSocketNotifiers);
  QCoreApplication::instance()->removeEventFilter(&sink);
  busy = false;
}

// An invalid timer means nothing was pumped yet, so the first tick() runs at once; later, 39 ms is
// too early and 40 ms is due.
bool Pacer::due() const { return !since_.isValid() || since_.elapsed() >= kIntervalMs; }

void Pacer::tick() {
  if (due()) now();
}

void Pacer::now() {
  process();
  since_.start();
}

}  // namespace run_events
