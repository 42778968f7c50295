/*
 * Carries a tool window from its first showing to its closing and runs its writer over the batch
 * in common::input_files. A click, a drop or the replay timer leads to run(), which calls
 * do_action; that loop sends the entries one by one through write_entry to the tool's write_file,
 * and finish_run ends the step. The script mode decides what becomes of the results: outside a
 * replay the operator is told, a recording appends the step to the script, and a replay notes its
 * failures in common::script_failures. Writers report through ButtonProgress, which holds bar
 * values back until the next paced paint. Opening and closing steps run once per window, guarded
 * by opened_ and closed_.
 */
#include "ui/module_window.h"

#include <algorithm>
#include <optional>

#include <QCloseEvent>
#include <QFontMetrics>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include "common/prompter.h"
#include "common/writer_support.h"
#include "controls/help_windows.h"
#include "controls/modal.h"
#include "ui/passing_prompter.h"
#include "ui/run_events.h"

namespace {

// The first local file of a drag, if its first item is one.
bool first_is_file(const QMimeData* data, QString* file = nullptr) {
  // Later items are not looked at, and `file` is written only when the result is true.
  if (!data || !data->hasUrls() || data->urls().isEmpty()) return false;
  const QUrl url = data->urls().first();
  if (!url.isLocalFile()) return false;
  if (file) *file = url.toLocalFile();
  return true;
}

common::Path to_path(const QString& s) { return common::Path(s.toStdString()); }

// Gives up the time slice without handling events, so the loops that call it cannot be re-entered
// by a click or a drop.
void yield_once() { QThread::yieldCurrentThread(); }

}  // namespace

// ---------------------------------------------------------------------------------------------
ActionButton::ActionButton(QWidget* parent) : QPushButton(parent) {}

void ActionButton::setCaptionColor(const QColor& colour) {
  colour_ = colour;
  QPalette p = palette();
  p.setColor(QPalette::ButtonText, colour);
  setPalette(p);
  // Painted at once, since during a drag the colour is the operator's only hint.
  repaint();
}

void ActionButton::dragEnterEvent(QDragEnterEvent* event) {
  if (onDragEnter) onDragEnter(event->mimeData());
  // Any drag is accepted here, because Qt sends no move, leave or drop events after a refused
  // enter; the drop handler sorts out what is usable.
  event->acceptProposedAction();
}

void ActionButton::dragMoveEvent(QDragMoveEvent* event) { event->acceptProposedAction(); }

void ActionButton::dragLeaveEvent(QDragLeaveEvent* event) {
  if (onDragExit) onDragExit();
  event->accept();
}

void ActionButton::dropEvent(QDropEvent* event) {
  event->acceptProposedAction();
  // The window's handler runs the whole batch before it returns, so the drop is acknowledged
  // first.
  if (onDrop) onDrop(event->mimeData());
}

// ---------------------------------------------------------------------------------------------
RadioGroup::RadioGroup(QObject* parent) : QObject(parent) {}

QRadioButton* RadioGroup::add(const QString& caption, QWidget* parent) {
  auto* b = new QRadioButton(caption, parent);
  // Exclusivity is kept here: Qt's own would forbid a group with nothing selected.
  b->setAutoExclusive(false);
  // The place at which the button was added is its number from here on: the click handler,
  // select() and the order of script flags all use it.
  const int i = size();
  members_.push_back(b);
  connect(b, &QAbstractButton::clicked, this, [this, i] { clicked(i); });
  return b;
}

bool RadioGroup::isSelected(int i) const { return i >= 0 && i < size() && members_[i]->isChecked(); }

// Clears the other members, then sets member i, so Action sees the final state. setChecked emits
// no clicked signal, so this does not come back through clicked(). A number out of range changes
// nothing.
void RadioGroup::select(int i) {
  if (i < 0 || i >= size()) return;
  const bool was = members_[i]->isChecked();
  for (int j = 0; j < size(); ++j)
    if (j != i) members_[j]->setChecked(false);
  members_[i]->setChecked(true);
  members_[i]->repaint();
  if (!was && Action) Action(i);
}

// Runs Action once in either case: select() runs it for a member not selected before, and the line
// after it for one that was. Out of range, neither does.
void RadioGroup::choose(int i) {
  const bool was = isSelected(i);
  select(i);
  if (was && Action) Action(i);
}

void RadioGroup::deselect(int i) {
  if (i < 0 || i >= size()) return;
  members_[i]->setChecked(false);
  members_[i]->repaint();
}

void RadioGroup::clicked(int i) {
  // A click has already toggled the button: a selected member stays selected.
  if (!members_[i]->isChecked()) {
    members_[i]->setChecked(true);
    return;
  }
  // Undoes Qt's toggle so that select() sees the member as not yet selected and runs Action. With
  // member 1 selected, a click on member 2 leaves both checked for a moment; this clears 2, and
  // select(2) clears 1, sets 2 and calls Action(2).
  members_[i]->setChecked(false);
  select(i);
}

// Flags are applied in order, so the last set one wins: 1,0,1 on three unselected members runs
// Action(0), then Action(2), and leaves only member 2 selected. Flags beyond the last member are
// ignored.
void RadioGroup::setFlags(const std::vector<bool>& flags, bool rerun) {
  for (int j = 0; j < static_cast<int>(flags.size()) && j < size(); ++j) {
    if (flags[j] && rerun) choose(j);
    else if (flags[j]) select(j);
    else deselect(j);
    yield_once();
  }
}

std::vector<bool> RadioGroup::flags() const {
  std::vector<bool> f;
  for (auto* b : members_) f.push_back(b->isChecked());
  return f;
}

// ---------------------------------------------------------------------------------------------
// The writers' feedback on the action button and the progress bar. No event loop runs during
// a batch: what changed is painted by run_events, paced, so a long run costs no more than its
// writer.
class ModuleWindow::ButtonProgress : public Progress {
 public:
  // Stores the pointer and nothing more: the window creates this object in its initialiser list,
  // before the button and the bar exist.
  explicit ButtonProgress(ModuleWindow* w) : w_(w) {}
  void caption(const std::string& text) override {
    w_->action_button->setText(QString::fromStdString(text));
    tick();
  }
  void setMaximum(int max) override {
    // A held value belongs to the old maximum and must reach the bar first. With 8 held and the
    // maximum going from 10 to 5, setValue(8) would afterwards be out of range and ignored by Qt.
    show_pending();
    w_->progress->setMaximum(max);
  }
  // The value is shown with the next round of events: a writer reports every page, and the
  // bar's own work for a value (its text, its accessibility update) costs as much as a page.
  void setValue(int value) override {
    // Only the newest value is kept; one that was not painted yet is overwritten.
    pending_ = value;
    tick();
  }
  void setVisible(bool visible) override {
    show_pending();
    w_->progress->setVisible(visible);
    // The bar lies over the lower part of the action button, its sibling on the tab, so it has to
    // be on top to be seen.
    if (visible) w_->progress->raise();
  }
  void yield() override { tick(); }
  // The bar shows the write on a scale of 100 and then goes back to what the writer left.
  void writing(int percent) override {
    QProgressBar* bar = w_->progress;
    if (!writing_) {
      // The writer's last value goes into the bar before its state is saved, otherwise the
      // restored bar would show an older one.
      show_pending();
      writing_ = true;
      // isHidden() tells whether the bar itself was hidden; isVisible() would also be false while
      // a parent is not shown.
      before_ = {!bar->isHidden(), bar->maximum(), bar->value()};
      bar->setMaximum(100);
      setVisible(true);
    }
    // At most a hundred steps: shown as they come.
    pending_ = percent;
    show_pending();
    if (percent < 100) {
      tick();
      return;
    }
    // A report of 100 ends the write. The maximum goes back before the value: for a writer at 150
    // of 200, setValue(150) on the scale of 100 would be ignored.
    writing_ = false;
    bar->setMaximum(before_.maximum);
    bar->setValue(before_.value);
    setVisible(before_.visible);
  }
  // Paints what changed now.
  void refresh() {
    show_pending();
    pace_.now();
  }
  // Paints what changed, paced.
  void tick() {
    // When no paint is due the value stays in pending_ for a later tick, refresh or change of the
    // bar.
    if (!pace_.due()) return;
    show_pending();
    pace_.now();
  }

 private:
  void show_pending() {
    if (!pending_) return;
    const int value = *pending_;
    pending_.reset();
    QProgressBar* bar = w_->progress;
    // Several reports between two paints may end on the value already shown, which costs nothing
    // here.
    if (bar->value() == value) return;
    // Painted by the round of events that follows, not at once.
    bar->setUpdatesEnabled(false);
    bar->setValue(value);
    // Switching updates on again makes Qt schedule a paint of the bar.
    bar->setUpdatesEnabled(true);
  }
  ModuleWindow* w_;
  run_events::Pacer pace_;
  // Empty when the bar already has the last reported value.
  std::optional<int> pending_;
  bool writing_ = false;
  // The bar's state from before a write; meaningful only while writing_ is true.
  struct {
    bool visible;
    int maximum, value;
  } before_{};
};

ModuleWindow::ModuleWindow(const QString& title, const QString& tab_caption, QWidget* parent)
    : QDialog(parent), progress_feedback_(new ButtonProgress(this)) {
  // Qt deletes the window through the event loop after it closes, so code outside must hold it in
  // a QPointer, as module_instance and the module host do.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(title);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                 Qt::CustomizeWindowHint);
  // The controls sit at fixed coordinates, so the window must not change size.
  setFixedSize(900, 600);

  TabPanel1 = new QTabWidget(this);
  TabPanel1->setGeometry(46, 20, 800, 525);
  tab = new QWidget();
  TabPanel1->addTab(tab, tab_caption);

  Canvas1 = new QWidget(tab);
  Canvas1->setGeometry(on_tab(790, 60, 50, 50));
  Canvas1->setAttribute(Qt::WA_TranslucentBackground);

  Label1 = new QLabel("PDF Filename", tab);
  Label1->setGeometry(on_tab(234, 332, 100, 20));
  Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  pdf_file = new QLineEdit(tab);
  pdf_file->setGeometry(on_tab(345, 331, 299, 22));
  // For display only: do_action fills it with the name of the file in work.
  pdf_file->setEnabled(false);

  action_button = new ActionButton(tab);
  action_button->setGeometry(on_tab(248, 363, 396, 78));
  progress = new QProgressBar(tab);
  progress->setGeometry(on_tab(259, 416, 374, 20));
  progress->setRange(0, 100);
  progress->setValue(0);
  progress->setTextVisible(false);

  Label11 = new QLabel("Drop pdf files into the above button or Click the button to select pdf files", tab);
  Label11->setGeometry(on_tab(100, 450, 700, 22));
  Label11->setAlignment(Qt::AlignCenter);
  QFont small = Label11->font();
  small.setPointSize(11);
  Label11->setFont(small);

  help_button = new QPushButton("HELP", this);
  help_button->setGeometry(785, 20, 50, 19);
  copyright_label = new QLabel(this);
  copyright_label->setGeometry(605, 560, 241, 20);
  copyright_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  script_button = new QPushButton("SCRIPT", this);
  // On the tab bar's row, after the tab, as HELP is at its other end: the one window that
  // shows it must not draw it over the tab.
  script_button->setGeometry(TabPanel1->x() + TabPanel1->tabBar()->tabRect(0).right() + 10, 20, 80, 19);
  script_button->setVisible(false);

  Timer1 = new QTimer(this);
  // Started by the first showEvent and fired once, so a replayed step begins from the event loop
  // after the window has opened, not inside the show call.
  Timer1->setSingleShot(true);
  Timer1->setInterval(100);

  action_button->onDragEnter = [this](const QMimeData* d) { action_button_DragEnter(d); };
  action_button->onDragExit = [this] { action_button_DragExit(); };
  action_button->onDrop = [this](const QMimeData* d) { action_button_DropObject(d); };
  connect(action_button, &QPushButton::clicked, this, [this] { action_button_Action(); });
  connect(script_button, &QPushButton::clicked, this, [this] { script_button_Action(); });
  connect(help_button, &QPushButton::clicked, this, [this] { help_button_Action(); });
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Action(); });
}

// The feedback object is no QObject and has no Qt parent, so it is freed by hand; the widgets go
// with their parents.
ModuleWindow::~ModuleWindow() { delete progress_feedback_; }

// Returns the variable itself, shared by all tool windows: assigning to the result replaces the
// viewer for every one of them.
std::function<void(const common::Path&)>& ModuleWindow::viewer() {
  static std::function<void(const common::Path&)> open = open_in_viewer;
  return open;
}

void ModuleWindow::open_in_viewer(const common::Path& file) {
  // Through the desktop's own service, never a shell; an operator without a viewer is told.
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file.string()))))
    prompter().message("No PDF viewer could be started to show " + file.filename().string() + ".");
}

Progress& ModuleWindow::feedback() { return *progress_feedback_; }

// Moves the origin to the tab page's corner at 48,46: the window position 790,60 becomes 742,14.
// The size is unchanged.
QRect ModuleWindow::on_tab(int x, int y, int w, int h) { return QRect(x - 48, y - 46, w, h); }

void ModuleWindow::fit_text(QLabel* label) {
  // The tab page's width in its own coordinates (the window's 48 to 844, as on_tab has it).
  constexpr int kTabWidth = 796, kEdge = 4;
  const QFontMetrics fm = label->fontMetrics();
  // Room the text cannot use: margin and frame on both sides, and 4 pixels to spare.
  const int slack = 2 * label->margin() + 2 * label->frameWidth() + 4;
  QRect r = label->geometry();
  if (!label->wordWrap()) {
    const int need = fm.horizontalAdvance(label->text()) + slack;
    if (need <= r.width()) return;
    const bool centred = label->alignment() & Qt::AlignHCenter;
    const int centre = r.center().x();
    // A centred label may grow only as far as its nearer edge allows on both sides. One at x 52
    // and 700 wide has its centre at 401, so room is 2 * min(397, 391) = 782; a text needing 800
    // gets 782, starts at 10, ends at the edge and wraps.
    const int room = centred ? 2 * std::min(centre - kEdge, kTabWidth - kEdge - centre) : kTabWidth - kEdge - r.left();
    // The label is not made narrower than it was laid out, even where the room is smaller.
    const int width = std::min(need, std::max(room, r.width()));
    if (centred) r.moveLeft(centre - width / 2);
    r.setWidth(width);
    if (need > width) label->setWordWrap(true);
  }
  if (label->wordWrap()) {
    // Measures the wrapped text at the final width, with 10000 as a height it should not reach.
    // The top stays, so the label grows downwards only.
    const QRect lines = fm.boundingRect(QRect(0, 0, r.width() - slack, 10000), Qt::TextWordWrap, label->text());
    r.setHeight(std::max(r.height(), lines.height() + slack));
  }
  label->setGeometry(r);
}

bool ModuleWindow::mode_is(const char* mode) { return common::equals_ci(common::script_mode, mode); }

// ---------------------------------------------------------------------------------------------
void ModuleWindow::action_button_Action() {
  // With script_wait set, this click is the operator's RESUME: the replayed step already has its
  // batch, so no files are asked for.
  if (!takes_files() || common::script_wait) {
    run();
    return;
  }
  const std::vector<std::string> files = prompter().openFiles(
      open_dialog_title().toStdString(), common::desktop_folder().string(), common::pdf_file_type().dialog_filter());
  // Without a choice the former batch stays as it was and nothing runs.
  if (files.empty()) return;
  common::input_files.clear();
  for (const std::string& f : files) {
    common::input_files.push_back(common::Path(f));
    yield_once();
  }
  run();
}

void ModuleWindow::action_button_DragEnter(const QMimeData* mime) {
  QString file;
  if (!first_is_file(mime, &file)) return;
  // The colour is only a hint: .pdf in any case gives green, anything else red, and the drop
  // handler does not check the extension.
  const bool pdf = common::equals_ci(to_path(file).extension().string(), ".pdf");
  action_button->setCaptionColor(pdf ? QColor(0, 255, 0) : QColor(255, 0, 0));
}

void ModuleWindow::action_button_DragExit() { action_button->setCaptionColor(QColor(0, 0, 0)); }

void ModuleWindow::action_button_DropObject(const QMimeData* mime) {
  action_button->setCaptionColor(QColor(0, 0, 0));
  if (!takes_files() || !first_is_file(mime)) return;
  common::input_files.clear();
  for (const QUrl& url : mime->urls()) {
    // Only the first item was checked above, so a later one that is no local file is left out
    // here.
    if (!url.isLocalFile()) continue;
    common::input_files.push_back(to_path(url.toLocalFile()));
    yield_once();
  }
  run();
}

void ModuleWindow::Timer1_Action() {
  // The click works although the button is hidden, and goes through the same handler as the
  // operator's own.
  if (mode_is("r")) script_button->click();
}

void ModuleWindow::script_button_Action() {
  if (takes_files() && common::input_files.empty()) return;
  // The step waits for the operator: the window stays open, the action button starts the run, and
  // finish_run then closes the window and clears script_wait.
  if (common::script_wait) {
    action_button->setText("RESUME");
    action_button->repaint();
    return;
  }
  run();
  // The run may have closed the window already through refuse_step. The object still exists, as
  // its deletion waits for the event loop, and closed_ keeps the closing steps from running twice.
  close();
}

void ModuleWindow::help_button_Action() {
  help_ = help_window();
  if (help_) show_modal(*help_);
}

void ModuleWindow::run() {
  // What the dialog just closed left to repaint is painted before the run starts.
  progress_feedback_->refresh();
  {
    // Lives for this block only, so it is gone before the finished documents are torn down.
    WriteProgress shown(common::engine(), feedback());
    do_action();
  }
  // The result is told: the run's documents are destroyed now, where nobody waits for them.
  common::engine().TearDownFinished();
  // Input that came during the run's last stretch is thrown away too, not run afterwards. A
  // window the run closed is left alone: handing events over could delete it under its caller.
  if (!closed_) progress_feedback_->refresh();
}

// ---------------------------------------------------------------------------------------------
std::string ModuleWindow::result_message(int written, const std::string& last_output) const {
  // Builds the message from the parts that apply, with a blank line between them. If a batch of a,
  // b and c stops at b, it holds the tool's text for a's output, b as not processed and c as not
  // tried; "Written:" is added from two outputs on, as the text for one is given its name.
  std::vector<std::string> parts;
  if (written > 0) parts.push_back(written == 1 ? one_file_message(last_output) : several_files_message(written));
  // A batch that stopped names what it wrote; the tool's own count does not.
  if (stopped_ && written > 1) parts.push_back("Written: " + common::joined(written_) + ".");
  if (!failed_.empty()) parts.push_back("Not processed (see the messages before): " + common::joined(failed_) + ".");
  if (!not_tried_.empty())
    parts.push_back("Not tried, as the batch stopped at " + stopped_at_ + ": " + common::joined(not_tried_) + ".");
  for (const std::string& note : unchanged_) parts.push_back(note);
  return common::joined(parts, "\n\n");
}

bool ModuleWindow::refuses_recording() {
  if (!mode_is("n")) return false;
  // Must exist before script_params is called: that call is made only for what this object gathers
  // meanwhile, and its result is dropped.
  step_params::UnstorableValues unstorable;
  (void)script_params();
  const std::string refusal = unstorable.refusal();
  if (refusal.empty()) return false;
  prompter().message(refusal);
  return true;
}

void ModuleWindow::refuse_step(const std::string& reason) { refuse_step(reason, common::input_files); }

void ModuleWindow::refuse_step(const std::string& reason, const common::PathList& files) {
  // Outside a replay the batch and the window stay, so the operator can change the settings and
  // start again.
  if (!mode_is("r")) {
    prompter().message(reason);
    return;
  }
  // The run goes on without these files; the runner names them when it ends.
  if (files.empty()) common::script_failures.push_back({common::Path(), module_name(), reason});
  // `files` may be common::input_files itself, so every failure has to be noted before the batch
  // is cleared below.
  for (const common::Path& f : files) common::script_failures.push_back({f, module_name(), reason});
  common::input_files.clear();
  common::script_wait = false;
  close();
}

std::string ModuleWindow::entry_name(std::size_t i) {
  const common::Path file = i < common::input_files.size() ? common::input_files[i] : common::Path();
  return file.empty() ? "entry " + std::to_string(i + 1) : file.filename().string();
}

void ModuleWindow::fail_entry(std::size_t i, const std::string& reason) {
  const common::Path file = i < common::input_files.size() ? common::input_files[i] : common::Path();
  // The entry is only marked here; removing it now would shift the places the batch loop still
  // counts on.
  failed_entries_.push_back(i);
  failed_.push_back(entry_name(i));
  if (mode_is("r")) common::script_failures.push_back({file, module_name(), reason});
}

bool ModuleWindow::write_entry(std::size_t i, const std::function<bool()>& write, const std::string& failure_note) {
  // One message per failed file: the writer's own, which names the file and the cause, or the
  // failure note when the writer said nothing. In a script run they become the file's reason.
  const bool run = mode_is("r");
  HeldMessages said(run);
  const bool ok = write();
  if (ok) {
    said.pass();
    return true;
  }
  said.restore();
  if (!run) {
    if (said.count == 0 && !failure_note.empty()) prompter().message(failure_note);
    fail_entry(i, failure_note);
    return false;
  }
  // The reason is the writer's own messages, else the failure note, else a fixed sentence, so a
  // failure noted for the runner has a text.
  std::string reason = said.text();
  if (reason.empty()) reason = failure_note;
  fail_entry(i, reason.empty() ? "it could not be processed." : reason);
  return false;
}

void ModuleWindow::hand_on_several(std::size_t i, const common::PathList& outputs) {
  if (mode_is("r") && i < common::input_files.size())
    common::script_outputs.push_back({common::input_files[i], outputs});
}

void ModuleWindow::drop_failed_entries() {
  if (common::script_mode.empty()) return;
  // Sorted, freed of duplicates and erased from the back, so the places still to go remain right:
  // 3,1,3 becomes 1,3, and entry 3 goes before entry 1. Erasing 1 first would move the old 3 to 2,
  // and a duplicate would take out a neighbour that was written.
  std::vector<std::size_t> gone = failed_entries_;
  std::sort(gone.begin(), gone.end());
  gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
  for (auto it = gone.rbegin(); it != gone.rend(); ++it)
    if (*it < common::input_files.size())
      common::input_files.erase(common::input_files.begin() + static_cast<std::ptrdiff_t>(*it));
  // A second call then removes nothing more.
  failed_entries_.clear();
}

void ModuleWindow::start_run() {
  failed_.clear();
  written_.clear();
  not_tried_.clear();
  stopped_ = false;
  stopped_at_.clear();
  unchanged_.clear();
  failed_entries_.clear();
}

void ModuleWindow::do_action() {
  // Comes before the refusals, so that a refused run keeps no names from the one before.
  start_run();
  if (refuses_recording()) return;
  if (const std::string refusal = settings_error(); !refusal.empty()) {
    refuse_step(refusal);
    return;
  }
  int written = 0;
  common::Path written_out;
  // The viewer shows what this run wrote, never an output left from an earlier run.
  last_written.clear();
  for (std::size_t i = 0; i < common::input_files.size(); ++i) {
    pdf_in = common::input_files[i];
    pdf_file->clear();
    if (pdf_in.empty()) {
      if (!mode_is("r")) return;
      fail_entry(i, "entry " + std::to_string(i + 1) + " of the batch names no file.");
      continue;
    }
    if (shows_file_name()) pdf_file->setText(QString::fromStdString(pdf_in.filename().string()));
    // Lets the file's name appear before the writer starts its work.
    progress_feedback_->tick();
    // Otherwise the note about an unchanged output could pass from one file to the next.
    output_unchanged = false;
    const bool ok = write_entry(i, [this] { return write_file(); });
    if (ok && output_unchanged) unchanged_.push_back(writer::no_page_changed_message(pdf_in));
    if (ok) {
      ++written;
      written_out = pdf_out;
      last_written = pdf_out;
      written_.push_back(pdf_out.filename().string());
    } else if (stops_on_failure() && common::script_mode.empty()) {
      // The return below skips the reset at the end of the pass, so it is done here.
      reset_controls();
      // The files after it are not tried; the operator learns which were written and which not.
      stopped_ = true;
      stopped_at_ = entry_name(i);
      for (std::size_t j = i + 1; j < common::input_files.size(); ++j) not_tried_.push_back(entry_name(j));
      // When the only file failed, its message has been shown already and a summary would add
      // nothing.
      if (written > 0 || !not_tried_.empty())
        prompter().message(result_message(written, written_out.filename().string()));
      return;
    }
    // One summary after the last entry, also when that entry failed but earlier ones were written.
    // If none was written, the messages for the single files have to do.
    if (i + 1 == common::input_files.size() && !mode_is("r") && written > 0)
      prompter().message(result_message(written, written_out.filename().string()));
    if (!common::script_mode.empty()) {
      // The output takes its input's place, so the script's next step works on it. A failed entry
      // keeps its input until drop_failed_entries takes it out.
      if (ok) common::input_files[i] = pdf_out;
    } else {
      reset_controls();
    }
    progress_feedback_->tick();
  }
  // After the loop, because `i` must match the entries' places until then.
  drop_failed_entries();
  finish_run();
}

void ModuleWindow::reset_controls() {
  action_button->setText(action_caption());
  progress->setValue(0);
  progress->hide();
  extra_reset();
}

void ModuleWindow::finish_run() {
  // In a script mode the name of the last file stays in the field.
  if (common::script_mode.empty()) pdf_file->clear();
  // A resumed step was started from the action button, which does not close the window as
  // script_button_Action does, so it is closed here. The members remain usable below, as deletion
  // waits for the event loop.
  if (mode_is("r") && common::script_wait) {
    close();
    common::script_wait = false;
  }
  // A refused step returned from do_action before this point and is therefore not recorded.
  if (mode_is("n")) write_script();
  std::error_code ec;
  // With `ec` a file system error counts as no file instead of throwing.
  if (common::view_imposed && !last_written.empty() && std::filesystem::exists(last_written, ec))
    viewer()(last_written);
}

void ModuleWindow::load_script() {
  // Takes exactly one line, the second of the two that write_script writes; the line with the
  // module's name must have been read before the window opens.
  const std::string line = common::script_in.read_line();
  for (const step_params::Item& item : step_params::read(line)) {
    apply_script_item(item);
    yield_once();
  }
}

void ModuleWindow::write_script() {
  // The parameter line is not tried when the name could not be written.
  const bool ok = common::script_out.write_line(module_name()) && common::script_out.write_line(script_params());
  if (!ok)
    prompter().message("Unable to write the " + module_name() + " step to the script " +
                       common::script_out.path().filename().string());
}

// ---------------------------------------------------------------------------------------------
void ModuleWindow::Event_Open() {
  // These steps wait for the first showing, because takes_files, action_caption and set_defaults
  // belong to the derived tool and cannot be reached from this class's constructor.
  copyright_label->setText(QString::fromStdString(common::copyright_text));
  action_button->setAcceptDrops(takes_files());
  action_button->setText(action_caption());
  set_defaults();
  progress->hide();
  // Comes last, so the values of the step replace the tool's defaults.
  if (mode_is("r")) load_script();
}

void ModuleWindow::Event_Close() {
  // The module host may remove the name again when the dialog reports that it has finished; the
  // second removal finds nothing.
  common::remove_first(common::open_modules, module_name());
  if (help_) help_->close();
  close_help(module_name());
}

void ModuleWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Qt sends a show event each time the window is shown again, which must not reset the controls
  // or start a replayed step once more.
  if (opened_) return;
  opened_ = true;
  Event_Open();
  Timer1->start();
}

void ModuleWindow::closeEvent(QCloseEvent* event) {
  // For a visible window the base class calls reject(), which leads to done(); closed_ is then
  // already set and the block below is skipped.
  QDialog::closeEvent(event);
  // A window closed while hidden gets no done().
  if (event->isAccepted() && !closed_) {
    closed_ = true;
    Event_Close();
  }
}

void ModuleWindow::done(int result) {
  if (!closed_) {
    closed_ = true;
    // A replay still waiting for its 100 ms must not start in a closed window.
    Timer1->stop();
    Event_Close();
  }
  // Emits finished after the closing steps, so whoever listens finds the module already off the
  // list.
  QDialog::done(result);
}
