/*
 * Builds one modal, read-only text window for each help class and keeps track of the one currently
 * open. A per-class slot holds the window: the accessor fills it, and a guarded pointer empties it
 * when the window is destroyed. The registry maps module names to two functions per class, one
 * that may create a window and one that only looks, and the functions taking a name go through it.
 * Titles and texts come from the help contents table when a window is constructed.
 */
#include "controls/help_windows.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QTextEdit>
#include <functional>
#include <map>

#include "common/common.h"
#include "controls/help_texts.h"
#include "controls/modal.h"

namespace {

// An unknown module gives an empty title rather than a failure.
QString title_of(const std::string& module) {
  const HelpContent* c = help_content(module);
  return c ? QString::fromStdString(c->title) : QString();
}

}  // namespace

HelpWindow::HelpWindow(const QString& title, const QString& text, QWidget* parent) : QDialog(parent) {
  // Window: fixed 600 x 400, a title bar with a close button only.
  setWindowTitle(title);
  // CustomizeWindowHint switches off the default title bar buttons, so just the hints named here
  // appear.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(600, 400);
  setSizeGripEnabled(false);
  // The accessors create windows without a parent, so this attribute is what frees them.
  setAttribute(Qt::WA_DeleteOnClose);

  TextArea1 = new QTextEdit(this);
  TextArea1->setGeometry(10, 10, 580, 352);
  TextArea1->setReadOnly(true);
  TextArea1->setAcceptRichText(false);
  TextArea1->setLineWrapMode(QTextEdit::WidgetWidth);
  // Breaking inside an over-long word keeps all text reachable, since the horizontal scroll bar is
  // off.
  TextArea1->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  TextArea1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  TextArea1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  TextArea1->setFrameShape(QFrame::StyledPanel);
  // Base and text colours are set together so that a dark desktop theme cannot leave the text
  // unreadable.
  QPalette pal = TextArea1->palette();
  pal.setColor(QPalette::Base, Qt::white);
  pal.setColor(QPalette::Text, Qt::black);
  TextArea1->setPalette(pal);
  TextArea1->setAlignment(Qt::AlignLeft);
  TextArea1->setPlainText(text);
  TextArea1->setFocusPolicy(Qt::StrongFocus);

  copyright_label = new QLabel(this);
  // Ends at x = 590, in line with the right edge of the text area (10 + 580).
  copyright_label->setGeometry(300, 372, 290, 20);
  copyright_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  copyright_label->setTextInteractionFlags(Qt::NoTextInteraction);
  copyright_label->setTextFormat(Qt::PlainText);

  setTabOrder(TextArea1, copyright_label);
  help_open();
}

void HelpWindow::help_open() { copyright_label->setText(QString::fromStdString(common::copyright_text)); }

void HelpWindow::ShowModal() { show_modal(*this); }

// Deletion after a close is deferred to the event loop, so the slot can still point at this window
// for a while. The flag lets open_window pass over it in that time.
void HelpWindow::closeEvent(QCloseEvent* event) {
  closed_ = true;
  QDialog::closeEvent(event);
}

// Escape ends a dialog through reject(), which calls done() and not close(), so the flag has to be
// set here too.
void HelpWindow::done(int result) {
  closed_ = true;
  QDialog::done(result);
}

namespace {
// The one window of each class, kept here so close_help can find it without creating one.
template <class W>
QPointer<W>& slot() {
  // Each W gets its own static pointer. QPointer turns null when the window is deleted, so the
  // slot needs no clearing by hand.
  static QPointer<W> open;
  return open;
}

// Gives null both for a window already deleted and for one closed but still waiting for deletion.
template <class W>
W* open_window() {
  QPointer<W>& s = slot<W>();
  return s && !s->is_closed() ? s.data() : nullptr;
}
}  // namespace

// Defines the constructor and the accessor of one class. When the slot holds a closed window, the
// accessor overwrites the pointer; the old window still deletes itself. The closing static_assert
// lets each use end in a semicolon.
#define PLIVANE_HELP_CLASS(cls, module)                                                  \
  cls::cls(QWidget* parent) : HelpWindow(title_of(module), help_text(module), parent) {} \
  cls* cls##_instance() {                                                                \
    if (!open_window<cls>()) slot<cls>() = new cls();                                    \
    return slot<cls>().data();                                                           \
  }                                                                                      \
  static_assert(true)

// The name given here selects title and text, while the registry key below selects the class. The
// two must match, and may differ from the class name, as with help_single and "single_copy".
PLIVANE_HELP_CLASS(help_ups, "ups");
PLIVANE_HELP_CLASS(help_centre_pin, "centre_pin");
PLIVANE_HELP_CLASS(help_single, "single_copy");
PLIVANE_HELP_CLASS(help_split, "split");
PLIVANE_HELP_CLASS(help_blank, "blank_page");
PLIVANE_HELP_CLASS(help_resize, "resize");
PLIVANE_HELP_CLASS(help_page, "page");
PLIVANE_HELP_CLASS(help_combine, "combine");
PLIVANE_HELP_CLASS(help_join, "join");
PLIVANE_HELP_CLASS(help_add_text, "add_text");
PLIVANE_HELP_CLASS(help_pdf_info, "pdf_info");
PLIVANE_HELP_CLASS(help_scale, "scale");
PLIVANE_HELP_CLASS(help_tile, "tile");
PLIVANE_HELP_CLASS(help_defaults, "defaults");
PLIVANE_HELP_CLASS(help_duplicate, "duplicate");
PLIVANE_HELP_CLASS(help_rotate, "rotate");
PLIVANE_HELP_CLASS(help_ss_perfect, "ss_perfect");
PLIVANE_HELP_CLASS(help_script, "script");
PLIVANE_HELP_CLASS(help_blank_pdf, "blank_pdf");

#undef PLIVANE_HELP_CLASS

namespace {

// The two ways to reach a class's window, kept apart so that closing or querying help does not
// create a window as a side effect.
struct Entry {
  std::function<HelpWindow*()> instance;
  // The open window of the class without creating one (nullptr when none is open).
  std::function<HelpWindow*()> open;
};

// W is deduced from the accessor's return type, so a table row needs just the function and both
// lambdas are sure to use the same slot.
template <class W>
Entry entry(W* (*accessor)()) {
  return {[accessor]() -> HelpWindow* { return accessor(); }, []() -> HelpWindow* { return open_window<W>(); }};
}

// Built on first use. A new help window needs a row here as well as its contents, because
// help_modules() lists the contents and not this table.
const std::map<std::string, Entry>& registry() {
  static const std::map<std::string, Entry> table = {
      {"ups", entry(&help_ups_instance)},
      {"centre_pin", entry(&help_centre_pin_instance)},
      {"single_copy", entry(&help_single_instance)},
      {"split", entry(&help_split_instance)},
      {"blank_page", entry(&help_blank_instance)},
      {"resize", entry(&help_resize_instance)},
      {"page", entry(&help_page_instance)},
      {"combine", entry(&help_combine_instance)},
      {"join", entry(&help_join_instance)},
      {"add_text", entry(&help_add_text_instance)},
      {"pdf_info", entry(&help_pdf_info_instance)},
      {"scale", entry(&help_scale_instance)},
      {"tile", entry(&help_tile_instance)},
      {"defaults", entry(&help_defaults_instance)},
      {"duplicate", entry(&help_duplicate_instance)},
      {"rotate", entry(&help_rotate_instance)},
      {"ss_perfect", entry(&help_ss_perfect_instance)},
      {"script", entry(&help_script_instance)},
      {"blank_pdf", entry(&help_blank_pdf_instance)},
  };
  return table;
}

}  // namespace

HelpWindow* help_instance(const std::string& module_name) {
  auto it = registry().find(module_name);
  return it == registry().end() ? nullptr : it->second.instance();
}

bool show_help(const std::string& module_name) {
  HelpWindow* w = help_instance(module_name);
  if (!w) return false;
  // The window has been deleted when this returns, so w must not be used after it.
  w->ShowModal();
  return true;
}

void close_help(const std::string& module_name) {
  auto it = registry().find(module_name);
  if (it == registry().end()) return;
  // open() gives null for a window that is already closed, so a second call does nothing.
  if (HelpWindow* w = it->second.open()) w->close();
}

bool help_is_open(const std::string& module_name) {
  auto it = registry().find(module_name);
  return it != registry().end() && it->second.open() != nullptr;
}

const std::vector<std::string>& help_modules() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const HelpContent& c : all_help_contents()) v.push_back(c.module);
    return v;
  }();
  return names;
}

QString help_text(const std::string& module_name) {
  const HelpContent* c = help_content(module_name);
  return c ? QString::fromStdString(format_help(*c)) : QString();
}
