/*
 * Builds the form for cutting large pages into tiles and turns its fields into the settings the
 * tiling writer works from. Picking a sheet preset fills the size fields through set_names_Change
 * and load_defaults. A run goes through current(), which reads the widgets afresh for both the
 * check and the write, so the widgets themselves hold the settings between calls. The unit in
 * common::unit is shared with code outside this window. Script items are put into the same widgets
 * one at a time, and script_params writes them out again under the same keys.
 */
#include "imposition/tile/gui/tile_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QThread>

#include "common/prompter.h"
#include "controls/help_windows.h"
#include "controls/measure.h"
#include "imposition/common/gui/sheet_controls.h"

namespace {

// The parent widget owns the label. Vertical centring is added to the given alignment, so callers
// name only the horizontal one.
QLabel* label(const QString& text, QWidget* parent, const QRect& r, Qt::Alignment align = Qt::AlignRight) {
  auto* l = new QLabel(text, parent);
  l->setGeometry(r);
  l->setAlignment(align | Qt::AlignVCenter);
  return l;
}

measure* length(const QString& text, QWidget* parent, const QRect& r) {
  auto* m = new measure(text, parent);
  m->setGeometry(r);
  m->setAlignment(Qt::AlignRight);
  return m;
}

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// The values set here are only a starting state: set_defaults replaces the sizes and the overlap,
// and turns Duplex off although it is ticked here.
tile::tile() : ModuleWindow("Tile Pages", "TILE PAGES") {
  Label30 = label("Sheet Size", tab, on_tab(294, 124, 88, 20));
  set_names = new QComboBox(tab);
  set_names->setGeometry(on_tab(392, 123, 164, 20));
  Label3 = label("Units", tab, on_tab(345, 156, 39, 20));
  Label3->setVisible(false);
  unit = new QComboBox(tab);
  unit->addItems({"Change Units to", "mm", "in", "cm"});
  unit->setCurrentIndex(0);
  unit->setGeometry(on_tab(395, 155, 130, 20));
  unit->setVisible(false);
  Label29 = label("Sheet Size", tab, on_tab(317, 191, 68, 20));
  sh_wd = length("320", tab, on_tab(395, 188, 60, 22));
  unit_label[0] = label("mm", tab, on_tab(459, 189, 31, 20), Qt::AlignHCenter);
  sh_ht = length("475", tab, on_tab(496, 188, 60, 22));
  BevelButton1 = new QPushButton("Switch", tab);
  BevelButton1->setGeometry(on_tab(567, 188, 57, 22));
  Label27 = label("Print Size", tab, on_tab(317, 222, 68, 20));
  prt_wd = length("315", tab, on_tab(395, 219, 60, 22));
  unit_label[1] = label("mm", tab, on_tab(460, 219, 31, 20), Qt::AlignHCenter);
  prt_ht = length("450", tab, on_tab(496, 219, 60, 22));
  Label25 = label("Overlap", tab, on_tab(283, 253, 100, 20));
  overlap = length("", tab, on_tab(395, 251, 60, 22));
  unit_label[2] = label("mm", tab, on_tab(459, 252, 31, 20), Qt::AlignHCenter);
  info_space = length("", tab, on_tab(496, 252, 60, 22));
  Label26 = label("Info Space", tab, on_tab(568, 252, 100, 20), Qt::AlignLeft);
  duplex = new QCheckBox("Duplex", tab);
  duplex->setGeometry(on_tab(395, 288, 69, 20));
  duplex->setChecked(true);
  auto_rotate = new QCheckBox("Auto Rotate", tab);
  auto_rotate->setGeometry(on_tab(395, 320, 100, 20));
  auto_rotate->setChecked(true);

  // The frame's rows sit below the options, as the form places them.
  Label1->setGeometry(on_tab(233, 359, 100, 20));
  pdf_file->setGeometry(on_tab(345, 358, 299, 22));
  action_button->setGeometry(on_tab(248, 390, 396, 78));
  action_button->setText("Tile Pages");
  Label11->setGeometry(on_tab(100, 471, 700, 20));  // the hint is wider than the button

  // Handlers last: the form's own values run none of them.
  connect(set_names, &QComboBox::currentIndexChanged, this, [this] { set_names_Change(); });
  connect(BevelButton1, &QPushButton::clicked, this, [this] { BevelButton1_Action(); });
  connect(unit, &QComboBox::currentIndexChanged, this, [this] { unit_Change(); });
}

// The QPointer turns null by itself when the window is destroyed, so a later call never sees a
// dangling pointer.
tile* tile_instance() {
  static QPointer<tile> window;
  return module_instance(window);
}

// ---------------------------------------------------------------------------------------------
void tile::set_names_Change() {
  // With no row selected the index is -1 and names no preset, so the fields keep their text.
  if (set_names->currentIndex() >= 0) load_defaults(set_names->currentText().toStdString());
}

void tile::unit_Change() {
  // Row 0 is the heading "Change Units to", not a unit. The reset below fires this handler again
  // with index 0, and this test ends that second call.
  if (unit->currentIndex() <= 0) return;
  // Has to come before the reset, because it takes the new unit from the combo's current text.
  load_units();
  unit->setCurrentIndex(0);
}

void tile::init_defaults() {
  {
    const QSignalBlocker quiet(set_names);  // rows added here apply no preset
    set_names->clear();
    for (const std::string& name : common::sheet_names) {
      set_names->addItem(q(name));
      QThread::yieldCurrentThread();
    }
    // Filling an empty combo selects row 0 by itself, and setCurrentIndex signals only a real
    // change. Going to -1 while signals are blocked makes the step to 0 below a change, which runs
    // set_names_Change and loads the first preset.
    set_names->setCurrentIndex(-1);
  }
  // An empty list can signal nothing, so the fixed sizes are then loaded directly.
  if (set_names->count() > 0) set_names->setCurrentIndex(0);
  else load_defaults("");
}

// An empty name or "Custom", in any letter case, gives the fixed sizes. A name that is not in the
// list leaves the four sizes alone, yet the overlap and the focus are still set.
void tile::load_defaults(const std::string& name) {
  if (name.empty() || common::equals_ci(name, "Custom")) {
    sh_wd->setText("320.00mm");
    sh_ht->setText("475.00mm");
    prt_wd->setText("315.00mm");
    prt_ht->setText("450.00mm");
  } else {
    const int at = common::index_of(common::sheet_names, name);
    // Names and records are matched by position, so the index is also checked against the length
    // of the second list.
    if (at >= 0 && at < static_cast<int>(common::sheet_records.size())) {
      measure* fields[] = {sh_wd, sh_ht, prt_wd, prt_ht};
      const char* keys[] = {"sh_wd", "sh_ht", "prt_wd", "prt_ht"};
      for (const common::PresetItem& item :
           common::preset_items(common::sheet_records[at], set_names->currentText().toStdString())) {
        // A skipped item leaves its field with the value it had.
        if (!item.complete) continue;
        for (int i = 0; i < 4; ++i)
          if (common::equals_ci(item.key, keys[i])) fields[i]->setText(q(item.converted));
        QThread::yieldCurrentThread();
      }
    }
  }
  // Reached on every path: changing the preset also discards an overlap typed before.
  overlap->setText("10mm");
  sh_wd->selectAll();
  sh_wd->setFocus();
}

void tile::load_units() {
  for (QLabel* l : unit_label) l->setText(unit->currentText());
  // Saved before common::unit changes, because the texts are still in the old unit: "320" typed
  // under "mm" is parsed as "320mm".
  const std::string old = common::unit;
  common::unit = unit->currentText().toStdString();
  for (measure* m : {sh_wd, sh_ht, overlap, prt_wd, prt_ht})
    m->setText(q(common::parse_measure(m->text().toStdString() + old)));
}

void tile::do_switch() { sheet_controls::swap_sides(sh_wd, sh_ht, prt_wd, prt_ht); }

// ---------------------------------------------------------------------------------------------
tiling::TileSettings tile::current() const {
  // Lengths are handed on as typed; the tiling code converts them to points.
  tiling::TileSettings s;
  s.input = pdf_in;
  s.sh_wd = sh_wd->text().toStdString();
  s.sh_ht = sh_ht->text().toStdString();
  s.prt_wd = prt_wd->text().toStdString();
  s.prt_ht = prt_ht->text().toStdString();
  s.overlap = overlap->text().toStdString();
  s.info_space = info_space->text().toStdString();
  s.duplex = duplex->isChecked();
  s.auto_rotate = auto_rotate->isChecked();
  return s;
}

// An empty result means no objection. write_tiles repeats this check on its own reading of the
// fields.
std::string tile::settings_error() { return tiling::settings_refusal(current()); }

// pdf_out is assigned before the settings are checked, so it names the intended output even when
// this returns false.
bool tile::write_pdf() { return tiling::write_tiles(current(), common::engine(), prompter(), feedback(), pdf_out); }

std::string tile::one_file_message(const std::string& output_name) const {
  return "Tiled " + output_name + " file created.";
}

std::string tile::several_files_message(int count) const { return std::to_string(count) + " files tiled."; }

void tile::extra_reset() {
  action_button->setText("Tiled Pages");
  action_button->repaint();
}

void tile::set_defaults() {
  init_defaults();
  for (QLabel* l : unit_label) {
    // The constructor labels the fields "mm"; this brings the labels in line with the shared unit.
    l->setText(q(common::unit));
    QThread::yieldCurrentThread();
  }
  duplex->setChecked(false);
  auto_rotate->setChecked(true);
}

// Order matters: a set_names item that changes the row loads a preset, overwriting sizes and
// overlap applied before it. Items with other keys are ignored.
void tile::apply_script_item(const step_params::Item& item) {
  const QString value = q(item.value);
  if (item.is("set_names")) {
    // Without a valid row the selection stays, and choosing the row already selected loads no
    // preset.
    if (auto row = step_params::popup_index(item.value, set_names->count())) set_names->setCurrentIndex(*row);
    set_names->repaint();
  } else if (item.is("sh_wd")) {
    sh_wd->setText(value);
  } else if (item.is("sh_ht")) {
    sh_ht->setText(value);
  } else if (item.is("prt_wd")) {
    prt_wd->setText(value);
  } else if (item.is("prt_ht")) {
    prt_ht->setText(value);
  } else if (item.is("overlap")) {
    overlap->setText(value);
  } else if (item.is("info_space")) {
    info_space->setText(value);
  } else if (item.is("duplex")) {
    duplex->setChecked(step_params::flag(item.value));
  } else if (item.is("auto_rotate")) {
    auto_rotate->setChecked(step_params::flag(item.value));
  }
}

// The keys must match those in apply_script_item. set_names is written first so that, on replay, a
// typed width of 330 lands after the preset's width and survives.
std::string tile::script_params() const {
  return step_params::Writer()
      .index("set_names", set_names->currentIndex())
      .text("sh_wd", sh_wd->text().toStdString())
      .text("sh_ht", sh_ht->text().toStdString())
      .text("prt_wd", prt_wd->text().toStdString())
      .text("prt_ht", prt_ht->text().toStdString())
      .text("overlap", overlap->text().toStdString())
      .text("info_space", info_space->text().toStdString())
      .flag("duplex", duplex->isChecked())
      .flag("auto_rotate", auto_rotate->isChecked())
      .line();
}

QDialog* tile::help_window() { return help_tile_instance(); }
